// The bridge's texts as the window shows them: their control characters removed (so that none can
// reorder or break the sentence around them), set inside a first-strong isolate, and the test of a
// sentence's end that the paused banner's full stop relies on.

#include "bridge/ServerText.h"

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

// U+2068, the first-strong isolate, is what isolatedServerText is expected to put before the
// cleaned text; kPDI, U+2069, is expected to close it.
const QChar kFSI(0x2068);
const QChar kPDI(0x2069);

} // namespace

// Each case pairs a raw text with the text plainServerText must give, and isolatedServerText is
// held to that same plain text inside the isolate pair, so the two functions are checked against
// each other. Line and paragraph separators and tabs become spaces rather than vanishing, while
// joiners and right-to-left letters stay.
TEST(ServerText, RemovesControlsAndIsolatesWhatIsLeft)
{
    const struct {
        const char *name;
        QString text;
        QString plain;
    } cases[] = {
        {"plain words", QStringLiteral("Upgrading the signers"),
         QStringLiteral("Upgrading the signers")},
        {"a right-to-left override and its end",
         QStringLiteral("Upgrading \u202Ethe signers\u202C now"),
         QStringLiteral("Upgrading the signers now")},
        {"every embedding and override", QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De\u202Ef"),
         QStringLiteral("abcdef")},
        {"isolates of its own, closed or not",
         QStringLiteral("a\u2066b\u2067c\u2068d\u2069e\u2069"), QStringLiteral("abcde")},
        {"C0 and C1 controls and DEL",
         QStringLiteral("a") + QChar(0) + QStringLiteral("b\u0007c\u001Bd\u007Fe\u0080f\u009Fg"),
         QStringLiteral("abcdefg")},
        {"breaks and tabs become spaces, the ends are trimmed",
         QStringLiteral("\n line one\r\nline\ttwo\u2028three\u2029four\u0085five \t"),
         QStringLiteral("line one  line two three four five")},
        {"right-to-left words and joiners are kept",
         QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627 \u200D\u200C"),
         QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627 \u200D\u200C")},
        {"nothing but controls", QStringLiteral(" \u202E\u2066\u0007\n "), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plainServerText(c.text), c.plain);
        // When nothing is left, as in the last case of spaces, an override, an isolate, a bell and
        // a line feed, the isolated form is empty too, not an isolate pair around nothing.
        EXPECT_EQ(isolatedServerText(c.text),
                  c.plain.isEmpty() ? QString() : kFSI + c.plain + kPDI);
    }
}

// In these cases the last visible mark decides: a full stop, ellipsis, exclamation or question
// mark ends a sentence, also when closing quotes or brackets follow it and in other scripts'
// forms. A colon, a bracket after a word, a full stop inside a number, a quote and bracket alone,
// and an empty text do not.
TEST(ServerText, KnowsWhenATextEndsASentence)
{
    const struct {
        QString text;
        bool ends;
    } cases[] = {
        {QStringLiteral("Upgrading the signers"), false},
        {QStringLiteral("Upgrading the signers."), true},
        {QStringLiteral("Back soon!"), true},
        {QStringLiteral("Why?"), true},
        {QStringLiteral("Upgrading\u2026"), true},
        {QStringLiteral("He said \"back soon.\""), true},
        {QStringLiteral("(Upgrading the signers.)"), true},
        {QStringLiteral("Upgrading (signers)"), false},
        {QStringLiteral("Upgrading:"), false},
        {QStringLiteral("\u4FDD\u5B88\u4E2D\u3002"), true},
        {QStringLiteral("\u0647\u0644 \u062A\u0639\u0645\u0644\u061F"), true},
        {QStringLiteral("1.5"), false},
        {QStringLiteral("."), true},
        {QStringLiteral("\")"), false},
        {QString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(endsSentence(c.text), c.ends);
    }
}
