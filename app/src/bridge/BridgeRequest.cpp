/*
 * Builds the common QNetworkRequest for bridge calls: cookies off, and trust limited to given
 * authorities if any.
 */
#include "bridge/BridgeRequest.h"

#include <QSslConfiguration>

namespace orvanta {

QNetworkRequest bridgeRequest(const QUrl &url, const QList<QSslCertificate> &authorities)
{
    QNetworkRequest request(url);
    // Manual cookie control means the network access manager neither attaches stored cookies nor
    // saves received ones.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (!authorities.isEmpty()) {
        // Starting from the default configuration keeps its other TLS settings; only the CA list
        // is replaced, which leaves the system trust store out.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(authorities);
        request.setSslConfiguration(tls);
    }
    return request;
}

} // namespace orvanta
