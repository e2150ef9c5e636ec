/*
 * Text rules for the backup, restore and settings views; each function is static and depends only
 * on its arguments.
 */
#include "model/KeyTexts.h"

#include <QUrl>

namespace orvanta {

QString KeyTexts::removeReason()
{
    return QStringLiteral("remove the wallet from this computer");
}

bool KeyTexts::endingMatches(const QString &ending, const QString &wif)
{
    // An empty key never matches, not even an empty ending. A key shorter than six characters is
    // compared whole: for "abc", right(6) is "abc", so the ending "abc" matches.
    return !wif.isEmpty() && ending.trimmed() == wif.right(6);
}

QString KeyTexts::restoreDescription(const QString &walletAddress)
{
    return QStringLiteral("Enter the key you saved (WIF or hex). It must be this wallet's key: its "
                          "address must be ") +
           (walletAddress.isEmpty() ? QStringLiteral("this wallet's") : walletAddress) +
           QStringLiteral(". The old vault files are kept, moved aside, and your device password "
                          "confirms the new one.");
}

Outcome KeyTexts::checkServer(const QString &typed)
{
    const QUrl url(typed, QUrl::StrictMode);
    // QUrl writes the scheme in lower case; the typed one must be "https" as it stands.
    const bool https =
        typed.startsWith(QLatin1String("https:")) && url.scheme() == QLatin1String("https");
    if (typed.isEmpty() || !url.isValid() || !https)
        return {false, QStringLiteral("Use an https:// address."), {}};
    const QString host = url.host(QUrl::FullyEncoded);
    return {true,
            QStringLiteral("Connected to ") + (host.isEmpty() ? typed : host) + QLatin1Char('.'),
            url};
}

} // namespace orvanta
