// The rules of the backup sheet's "Done" and of the settings' server field, as tables.
#include "model/KeyTexts.h"
#include "support/Printing.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace orvanta;

// The key's last six characters are "SPznYt". Spaces and a tab around the typed text are ignored.
// Case, length and a space inside are not: "PznYt" is one character short and "HSPznYt" one too
// long, so both fail although each is a tail of the key.
TEST(KeyTexts, TheEndingMustBeTheKeysLastSixCharactersExactly)
{
    const QString wif = QStringLiteral("QRhKA1Yt7edwGUKsHi4VTfZASKi1C8F4FA5tkJitimeBqHSPznYt");
    const struct {
        const char *ending;
        bool matches;
    } cases[] = {
        {"SPznYt", true},  {"  SPznYt ", true}, {"\tSPznYt", true},
        {"PznYt", false},  {"HSPznYt", false},  {"spznyt", false},
        {"SPZNYT", false}, {"SPz nYt", false},  {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeyTexts::endingMatches(QString::fromLatin1(c.ending), wif), c.matches)
            << c.ending;
    // Without a key nothing matches, the empty text included.
    EXPECT_FALSE(KeyTexts::endingMatches(QString(), QString()));
}

// checkServer returns an Outcome whose ok flag, message and value are checked together. Only a
// lowercase "https" scheme at the very start is taken. The line names the host alone, without
// port, path or query. When there is no host, as in "https:bridge", it names the whole typed text.
TEST(KeyTexts, OnlyAnHttpsServerIsTaken)
{
    const struct {
        const char *typed;
        bool taken;
        const char *line;
    } cases[] = {
        {"https://bridge.example.org/", true, "Connected to bridge.example.org."},
        {"https://bridge.example.org:8443/api/?x=1", true, "Connected to bridge.example.org."},
        {"https://127.0.0.1:40089/", true, "Connected to 127.0.0.1."},
        {"https:bridge", true, "Connected to https:bridge."},
        {"http://bridge.example.org/", false, "Use an https:// address."},
        {"HTTPS://bridge.example.org/", false, "Use an https:// address."},
        {"wss://bridge.example.org/", false, "Use an https:// address."},
        {" https://bridge.example.org/", false, "Use an https:// address."},
        {"https://bridge example.org/", false, "Use an https:// address."},
        {"bridge.example.org", false, "Use an https:// address."},
        {"", false, "Use an https:// address."},
    };
    for (const auto &c : cases) {
        const Outcome entry = KeyTexts::checkServer(QString::fromLatin1(c.typed));
        EXPECT_EQ(entry.ok, c.taken) << c.typed;
        EXPECT_EQ(entry.message, c.line) << c.typed;
        // A taken address carries the QUrl parsed from exactly the typed text, and a refused one
        // carries an empty QUrl.
        EXPECT_EQ(entry.value.toUrl(), c.taken ? QUrl(QString::fromLatin1(c.typed)) : QUrl())
            << c.typed;
    }
}
