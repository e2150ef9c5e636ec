// The client of the bridge server: one HTTPS request per bridge operation, its JSON answer read
// into the records of BridgeRecords.h.
//
// API lives on the GUI thread; QNetworkAccessManager does the network I/O on its own thread, the
// answers that list records (an address view, the deposits) are read on a worker thread, and
// every operation is a coroutine that the caller awaits. Several requests may be under way at once.
#pragma once

#include "bridge/BridgeRecords.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace orvanta {

// A failure to get a usable answer from the bridge. status is the HTTP status of a refused answer,
// and 0 when no HTTP answer arrived or a good answer lacked the field the operation needed.
// message is the text a user reads (the bridge's own words inside a bidirectional isolate, see
// ServerText.h); what() gives it in UTF-8.
class APIError : public std::exception {
public:
    APIError(qint64 status, QString message);
    const char *what() const noexcept override;

    qint64 status;
    QString message;

private:
    QByteArray what_;
};

class API : public QObject {
    Q_OBJECT
public:
    // Transport settings. The application uses the defaults; tests shorten the timeout and the
    // size cap and add the certificate authority of their own server.
    struct Options {
        // When not empty, the only certificate authorities trusted, in place of the system's
        // (tests trust the authority of their own server this way). Certificates are always
        // verified, host name included.
        QList<QSslCertificate> caCertificates;
        // How long a request may take, from its start to the end of its answer's body. An
        // answer still arriving then fails like one that never came, however steadily its bytes
        // come.
        std::chrono::milliseconds timeout{30'000};
        // The largest answer body accepted; a larger one fails the request.
        qint64 maxAnswerBytes = 16 * 1024 * 1024;
    };

    explicit API(QUrl base, QObject *parent = nullptr);
    API(QUrl base, Options options, QObject *parent = nullptr);
    // Requests still under way fail with status 0 once control returns to the event loop. The
    // network manager and its thread end here.
    ~API() override;

    QUrl base() const;
    // Requests that start afterwards go to the new base; those already sent are not redirected.
    void setBase(QUrl base);
    // Requests that start afterwards may take this long (as Options::timeout); those already sent
    // keep theirs.
    void setTimeout(std::chrono::milliseconds timeout);
    // Requests that start afterwards trust these authorities (as Options::caCertificates); those
    // already sent keep theirs.
    void setCaCertificates(QList<QSslCertificate> certificates);

    QCoro::Task<BridgeInfo> info();
    QCoro::Task<BridgeStatus> status();
    QCoro::Task<AddressView> addressView(QString address, Network network);
    // Asks the bridge to watch an address on Dogecoin; its answer is not looked at.
    QCoro::Task<> watchDogecoinAddress(QString address);
    QCoro::Task<QList<DepositEntry>> deposits(QString address);
    QCoro::Task<PegOutStatus> pegOutStatus(QString txid);
    // The raw transaction in hexadecimal.
    QCoro::Task<QString> rawTransaction(QString txid, Network network);
    // Relays a signed transaction; returns the id under which the bridge relayed it.
    QCoro::Task<QString> broadcast(QString hex, Network network);
    // The bridge's deposit address for a wallet address.
    QCoro::Task<QString> depositAddress(QString address);

private:
    // A POST body: a JSON object of texts.
    using Body = std::optional<QMap<QString, QString>>;
    // Sends one request to base + "/" + path and returns the body of a 2xx answer.
    QCoro::Task<QByteArray> request(QString path, Body body);

    QUrl base_;
    Options options_;
    std::unique_ptr<QNetworkAccessManager> network_;
    // Reset when the object goes; a request resumed after that touches nothing of it.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace orvanta
