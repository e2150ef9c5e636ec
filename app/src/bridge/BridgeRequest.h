// What every request to the bridge has in common, the API's and the event stream's. How long a
// request may take is each one's own rule: an API request has a deadline for the whole exchange,
// the event stream a limit on its silence.
#pragma once

#include <QList>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QUrl>

namespace orvanta {

// A request for `url` that keeps no state between requests (no cookies are sent or stored) and
// trusts `authorities` for the server's certificate when there are any (the system's trust store
// otherwise).
QNetworkRequest bridgeRequest(const QUrl &url, const QList<QSslCertificate> &authorities);

} // namespace orvanta
