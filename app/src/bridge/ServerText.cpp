/*
 * Cleans text from the server before it is shown. plainServerText drops control and direction
 * characters and turns breaks into spaces. isolatedServerText wraps that result in an isolate
 * pair. endsSentence looks past trailing closers for a mark that ends a sentence.
 */
#include "bridge/ServerText.h"

namespace orvanta {

namespace {

constexpr char16_t kFirstStrongIsolate = u'\u2068';
constexpr char16_t kPopDirectionalIsolate = u'\u2069';

// Characters that break a line or a paragraph (a paragraph break also ends every isolate).
bool isBreak(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == u'\u0085' ||
           c == u'\u2028' || c == u'\u2029';
}

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) // C0, DEL, C1
           || (c >= 0x202A && c <= 0x202E)      // embeddings and overrides
           || (c >= 0x2066 && c <= 0x2069);     // isolates
}

} // namespace

QString plainServerText(QStringView text)
{
    QString plain;
    plain.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Breaks are tested first: tab, the line feeds and U+0085 also fall inside the control
        // ranges, and would otherwise vanish and glue words together.
        if (isBreak(u))
            plain.append(QLatin1Char(' '));
        else if (!isControl(u))
            plain.append(c);
    }
    return plain.trimmed();
}

QString isolatedServerText(QStringView text)
{
    const QString plain = plainServerText(text);
    // An empty result stays empty rather than becoming a bare isolate pair.
    if (plain.isEmpty())
        return plain;
    return QChar(kFirstStrongIsolate) + plain + QChar(kPopDirectionalIsolate);
}

bool endsSentence(QStringView plainText)
{
    qsizetype end = plainText.size();
    // For `Done.")` the loop steps back over ")" and '"' to reach '.', so the text ends a
    // sentence. A text made only of closers and spaces gives false.
    while (end > 0) {
        const QChar c = plainText[end - 1];
        const QChar::Category category = c.category();
        if (category == QChar::Punctuation_Close || category == QChar::Punctuation_FinalQuote ||
            c == QLatin1Char('"') || c == QLatin1Char('\'') || c.isSpace())
            --end;
        else
            break;
    }
    if (end == 0)
        return false;
    static const QStringView kEnds = u".!?\u2026\u203C\u203D\u2047\u2048\u2049\u3002\uFF0E\uFF01"
                                     u"\uFF1F\uFF61\u061F\u06D4\u0964\u0965\u1362\u1367";
    return kEnds.contains(plainText[end - 1]);
}

} // namespace orvanta
