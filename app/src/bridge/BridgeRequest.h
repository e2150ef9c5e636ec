// What every request to the bridge has in common, the API's and the event stream's.
#pragma once

#include <QList>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QUrl>

#include <chrono>

namespace orvanta {

// A request for `url` that keeps no state between requests (no cookies are sent or stored), ends
// after `timeout` without a byte, and trusts `authorities` for the server's certificate when there
// are any (the system's trust store otherwise).
QNetworkRequest bridgeRequest(const QUrl &url, std::chrono::milliseconds timeout,
                              const QList<QSslCertificate> &authorities);

} // namespace orvanta
