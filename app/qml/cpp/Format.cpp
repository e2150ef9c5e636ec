#include "cpp/Format.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

#include <cstdlib>
#include <limits>

namespace orvanta {

QUrl Format::transactionUrl(const QString &txid, kinds::Network network, const QUrl &server) const
{
    return transactionUrlFor(txid, network, server);
}

QUrl Format::transactionUrlFor(const QString &txid, kinds::Network network, const QUrl &server)
{
    if (txid.isEmpty())
        return {};
    QUrl url;
    if (network == kinds::Network::Dogecoin) {
        // The id as one path segment: a text that is not an id cannot leave the explorer's page.
        url = QUrl::fromEncoded(QByteArray(kDogecoinExplorer) + QUrl::toPercentEncoding(txid),
                                QUrl::StrictMode);
    } else if (network == kinds::Network::Orvanta) {
        if (!server.isValid() || server.isRelative() || server.host().isEmpty())
            return {};
        url = server;
        QString path = url.path(QUrl::FullyEncoded);
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        url.setPath(path, QUrl::TolerantMode);
        url.setFragment(QStringLiteral("/tx/") + txid, QUrl::DecodedMode);
    }
    return url.isValid() ? url : QUrl();
}

QString Format::fixedFontFamily()
{
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
}

int Format::nearestWeight(const QString &family, int weight)
{
    // A name the font configuration stands in for ("Sans Serif") lists no faces of its own: the
    // family drawn does. It is looked up at the application's font size, whose font the window's
    // body text draws with anyway, rather than making a font of another size for the look-up.
    QFont font = QGuiApplication::font();
    font.setFamilies({family});
    const QString drawn = QFontInfo(font).family();
    int nearest = weight;
    int distance = std::numeric_limits<int>::max();
    bool tie = false;
    for (const QString &style : QFontDatabase::styles(drawn)) {
        const int candidate = QFontDatabase::weight(drawn, style);
        if (candidate < 0 || QFontDatabase::italic(drawn, style))
            continue;
        const int d = std::abs(candidate - weight);
        if (d < distance) {
            nearest = candidate;
            distance = d;
            tie = false;
        } else if (d == distance && candidate != nearest) {
            tie = true;
        }
    }
    return tie ? weight : nearest;
}

} // namespace orvanta
