// The local bridge as a server: the simulation of both networks behind HTTPS on 127.0.0.1, with
// the event stream on "api/events", block clocks, and the switches that let every banner and note
// of the wallet be seen (a pause, a Dogecoin node that catches up, an outage, slow answers, blocks
// that stall, answers that never end). The executable runs the clocks on timers; an in-process test
// leaves them off and mines blocks by hand. Everything runs on the thread that creates it, driven
// by its event loop.
#pragma once

#include "DemoFolder.h"
#include "HttpsServer.h"
#include "Simulation.h"

#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>

struct DevBridgeConfig {
    // The demo folder (certificate authority, server certificate, key seed), created when
    // missing; empty: a fresh authority and seed that live in memory only.
    QString dataDir;
    std::chrono::milliseconds dogecoinBlockInterval{10'000};
    std::chrono::milliseconds orvantaBlockInterval{2'000};
    // How often an open event stream gets a comment line, well within a client's 60 seconds.
    std::chrono::milliseconds keepAliveInterval{15'000};
    devbridge::BridgeSettings settings;
};

class DevBridge : public QObject {
    Q_OBJECT
public:
    // Throws AuthorityFileError when the demo folder cannot be read or written.
    explicit DevBridge(DevBridgeConfig config = {}, QObject *parent = nullptr);
    ~DevBridge() override;

    // Listens on 127.0.0.1, on the given port or, with 0, on a free one.
    bool listen(quint16 port = 0);
    QString errorString() const;
    quint16 port() const;
    QUrl url() const;
    // The authority whose certificate a client must trust, and the file that holds it (empty
    // when it lives in memory).
    QSslCertificate caCertificate() const;
    QString caCertificatePath() const;

    devbridge::Simulation &simulation() { return *simulation_; }

    void mineDogecoinBlock();
    void mineOrvantaBlock();

    // Mines on timers at the configured intervals, skipping a stalled network (and Dogecoin while
    // its node catches up).
    void startClocks();
    void stopClocks();
    void setDogecoinStalled(bool stalled);
    void setOrvantaStalled(bool stalled);

    // Every request answers 503 while on; open event streams are closed.
    void setOutage(bool on);
    bool outage() const { return outage_; }
    // Each answer waits this long before it goes out.
    void setDelay(std::chrono::milliseconds delay);
    // Every request but the event stream's is answered with 200 and a body with no length that
    // never ends, sent as fast as the client reads it, while on.
    void setEndless(bool on);
    bool endless() const { return endless_; }
    // The Dogecoin node falls behind at `from` and reaches the present after `duration`,
    // moved on by a one-second timer.
    void startDogecoinSync(std::chrono::seconds duration, double from = 0.5);

    // Carries out one command line as typed on standard input; returns the text to show.
    QString command(const QString &line);
    static QString commandHelp();

signals:
    // One line for the log: each request with its status, and what the bridge did.
    void logLine(const QString &line);

private:
    std::optional<HttpAnswer> handle(const HttpRequest &request, quint64 exchange);
    HttpAnswer answer(const HttpRequest &request);
    void announce();
    void syncTick();

    devbridge::DemoIdentity identity_;
    QString caPath_;
    std::unique_ptr<devbridge::Simulation> simulation_;
    std::unique_ptr<HttpsServer> server_;
    DevBridgeConfig config_;

    QTimer dogecoinClock_;
    QTimer orvantaClock_;
    QTimer keepAlive_;
    QTimer syncClock_;
    bool dogecoinStalled_ = false;
    bool orvantaStalled_ = false;
    bool outage_ = false;
    bool endless_ = false;
    std::chrono::milliseconds delay_{0};
    double syncStep_ = 0;
    bool announcing_ = false;
};
