// The bridge's event stream: one long-lived GET of "api/events" whose lines say that something
// changed on the bridge. The caller opens it, reads it line by line and opens it again when it
// ends; this class keeps no loop of its own.
//
// It lives on the GUI thread beside API and, like API, leaves the network I/O to Qt's own thread.
// Its coroutines keep what they wait on in shared state, never in this object: when the object
// goes (or close() is called), a caller waiting in open() or nextLine() resumes from the event loop
// with a failure or the end, and touches nothing of the object.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace orvanta {

class EventStream : public QObject {
    Q_OBJECT
public:
    struct Options {
        // When not empty, the only certificate authorities trusted (as API::Options).
        QList<QSslCertificate> caCertificates;
        // The longest wait for the answer, and then for more data on the open stream.
        std::chrono::milliseconds silence{60'000};
    };

    explicit EventStream(Options options, QObject *parent = nullptr);
    ~EventStream() override;

    // The stream of the bridge at `base`: the base with the path "api/events" appended.
    static QUrl urlFor(const QUrl &base);

    // Opens the stream at `url`, ending any open one. True once the answer's head has come with
    // status 200; false when the request failed or was answered with any other status.
    QCoro::Task<bool> open(QUrl url);
    // The next line of the stream opened last, without its ending; none once that stream has
    // ended, failed or been closed.
    QCoro::Task<std::optional<QByteArray>> nextLine();
    // Ends the open stream at once.
    void close();
    // The silence allowed to streams opened afterwards; the open one keeps its own.
    void setSilence(std::chrono::milliseconds silence);
    // The authorities trusted by streams opened afterwards; the open one keeps its own.
    void setCaCertificates(QList<QSslCertificate> certificates);

private:
    struct Connection;

    Options options_;
    QNetworkAccessManager *network_;
    std::shared_ptr<Connection> connection_;
};

} // namespace orvanta
