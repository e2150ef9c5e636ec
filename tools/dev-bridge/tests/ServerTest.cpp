// The local bridge as the wallet meets it: HTTPS on 127.0.0.1 with a certificate from its own
// authority, the event stream, the request log, the demo folder, the typed commands, and the
// endless answers as the wallet's own client meets them.
#include "DevBridge.h"
#include "bridge/API.h"
#include "support/AwaitTask.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace {

using nlohmann::json;

// Runs a real DevBridge on a local HTTPS port and talks to it as the wallet would, through Qt's
// network stack and the wallet's own API client. Client trusts only the authority it is given,
// opens requests against the bridge's URL and waits for them to finish. openStream also waits
// until the bridge's logLine signal reports the event stream, so blocks mined after that are
// announced to it. The tests cover the served API and its events, outages, the demo folder's file
// modes and reused keys, the typed commands, and endless answers meeting the client's size cap.
// alice serves only as an address to look up.
constexpr const char *alice = "DH5yaieqoZN36fDVciNyRueRGvGLR3mr7L";

// A client that trusts only the given authority, as the wallet is told to.
class Client {
public:
    // Starts from Qt's default TLS settings but replaces the authority list, so only a server
    // certificate chained to authority is accepted.
    Client(const DevBridge &bridge, const QSslCertificate &authority) : base_(bridge.url())
    {
        tls_ = QSslConfiguration::defaultConfiguration();
        tls_.setCaCertificates({authority});
    }

    QNetworkReply *open(const QString &path)
    {
        // Resolves the path against the bridge's URL; the caller owns the returned reply, and the
        // helpers below hold it in a unique_ptr.
        QNetworkRequest request(base_.resolved(QUrl(path)));
        request.setSslConfiguration(tls_);
        return network_.get(request);
    }

    // The event stream, opened, and what it has sent so far; returned once the bridge has logged
    // the request, so that what it announces from then on reaches it (none when it never does).
    struct Stream {
        std::unique_ptr<QNetworkReply> reply;
        QByteArray received;
    };
    std::unique_ptr<Stream> openStream(const QStringList &log)
    {
        // Kept on the heap so the pointer captured by the readyRead handler stays valid when the
        // unique_ptr is returned.
        auto stream = std::make_unique<Stream>();
        stream->reply.reset(open(QStringLiteral("/api/events")));
        // Appends each chunk as it arrives, so received keeps growing for as long as the stream
        // stays open.
        QObject::connect(stream->reply.get(), &QNetworkReply::readyRead,
                         [s = stream.get()] { s->received += s->reply->readAll(); });
        // Waits up to ten seconds while QTest::qWaitFor processes events, which lets the caller's
        // logLine connection fill the log.
        if (!QTest::qWaitFor([&] { return log.contains(QStringLiteral("GET /api/events 200")); },
                             10'000))
            return nullptr;
        return stream;
    }

    struct Answer {
        int status = 0;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        json body;
    };
    Answer get(const QString &path)
    {
        std::unique_ptr<QNetworkReply> reply(open(path));
        // On a timeout the failure is recorded, but the reply is still read.
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 10'000))
            << path.toStdString();
        Answer answer;
        // Zero when no HTTP answer arrived, as after a failed TLS handshake; error then holds the
        // reason.
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.error = reply->error();
        // Parsed without exceptions, so a body that is not JSON becomes a discarded value instead
        // of aborting the test.
        answer.body = json::parse(reply->readAll().toStdString(), nullptr, false);
        return answer;
    }

private:
    QUrl base_;
    QSslConfiguration tls_;
    QNetworkAccessManager network_;
};

TEST(DevBridgeServer, ServesTheApiAndAnnouncesBlocksOnTheEventStream)
{
    DevBridge bridge;
    QStringList log;
    QObject::connect(&bridge, &DevBridge::logLine, [&](const QString &line) { log << line; });
    ASSERT_TRUE(bridge.listen()) << bridge.errorString().toStdString();
    // Without a data folder the authority is never written to a file, so there is no path to give.
    EXPECT_TRUE(bridge.caCertificatePath().isEmpty());
    Client client(bridge, bridge.caCertificate());

    const Client::Answer info = client.get(QStringLiteral("/api/info"));
    ASSERT_EQ(info.status, 200);
    EXPECT_EQ(info.body["signers"]["publicKeys"].size(), 3u);
    EXPECT_EQ(info.body["dogeWallet"], true);
    const Client::Answer status = client.get(QStringLiteral("/api/status"));
    ASSERT_EQ(status.status, 200);
    const std::int64_t height = status.body["orvantaHeight"];
    const Client::Answer view = client.get(QStringLiteral("/api/address/") + QLatin1String(alice));
    EXPECT_EQ(view.status, 200);
    EXPECT_EQ(view.body["address"], alice);
    // An unwatched address is 404 in the Dogecoin view; the log records each request as method,
    // path and status.
    EXPECT_EQ(client.get(QStringLiteral("/api/doge/address/") + QLatin1String(alice)).status, 404);
    EXPECT_TRUE(log.contains(QStringLiteral("GET /api/info 200")))
        << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(
        log.contains(QStringLiteral("GET /api/doge/address/%1 404").arg(QLatin1String(alice))));

    const auto stream = client.openStream(log);
    ASSERT_TRUE(stream) << "the bridge logged no event stream";
    const QByteArray &received = stream->received;
    // One Orvanta block must push an event line holding both heights, with Orvanta's one above the
    // earlier status answer.
    bridge.mineOrvantaBlock();
    const QByteArray expected =
        "data: {\"dogecoinHeight\":" + QByteArray::number(bridge.simulation().dogecoin().height()) +
        ",\"orvantaHeight\":" + QByteArray::number(height + 1) + "}\n";
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.contains(expected); }, 10'000))
        << received.toStdString();
    // The stream was answered 200, although it never finishes on its own.
    EXPECT_EQ(stream->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);

    // An outage ends the stream and refuses every request until it is over.
    bridge.setOutage(true);
    // An outage closes the open stream; the wait ends once the reply has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream->reply->isFinished(); }, 10'000));
    const Client::Answer down = client.get(QStringLiteral("/api/status"));
    EXPECT_EQ(down.status, 503);
    EXPECT_TRUE(down.body.contains("error"));
    bridge.setOutage(false);
    EXPECT_EQ(client.get(QStringLiteral("/api/status")).status, 200);
}

TEST(DevBridgeServer, KeepsItsAuthorityAndSignersInTheDemoFolder)
{
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    DevBridgeConfig config;
    // A folder that does not exist yet; the first bridge creates it.
    config.dataDir = parent.filePath(QStringLiteral("demo"));

    QSslCertificate authority;
    json signers;
    {
        DevBridge first(config);
        authority = first.caCertificate();
        signers = first.simulation().info()["signers"];
    }
    // Returns a file's permission bits and fails the test if stat fails; "." stands for the folder
    // itself.
    const auto mode = [&](const char *name) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(config.dataDir + QLatin1Char('/') + QLatin1String(name))
                             .constData(),
                         &st),
                  0)
            << name;
        return st.st_mode & 0777;
    };
    // The folder, the private keys and bridge-seed are for the owner only; the certificate only
    // has to be unwritable by group and others.
    EXPECT_EQ(mode("."), 0700u);
    EXPECT_EQ(mode("ca-key.pem"), 0600u);
    EXPECT_EQ(mode("server-key.pem"), 0600u);
    EXPECT_EQ(mode("bridge-seed"), 0600u);
    EXPECT_EQ(mode("ca-cert.pem") & 0022, 0u);

    DevBridge second(config);
    // The second bridge reloads the same authority and signer keys instead of making new ones.
    EXPECT_EQ(second.caCertificate(), authority);
    EXPECT_EQ(second.simulation().info()["signers"], signers);
    ASSERT_TRUE(second.listen());
    // A client that trusts the authority's file, and nothing else, reaches the bridge.
    const auto fromFile = QSslCertificate::fromPath(second.caCertificatePath());
    ASSERT_EQ(fromFile.size(), 1);
    Client client(second, fromFile.first());
    EXPECT_EQ(client.get(QStringLiteral("/api/status")).status, 200);
    // Another authority's clients do not trust it.
    DevBridge stranger;
    Client wrong(second, stranger.caCertificate());
    EXPECT_EQ(wrong.get(QStringLiteral("/api/status")).error,
              QNetworkReply::SslHandshakeFailedError);
}

TEST(DevBridgeServer, CommandsWorkTheSwitches)
{
    DevBridge bridge;
    devbridge::Simulation &sim = bridge.simulation();
    const std::int64_t dogecoin = sim.dogecoin().height();

    bridge.command(QStringLiteral("mine doge 3"));
    EXPECT_EQ(sim.dogecoin().height(), dogecoin + 3);
    bridge.command(QStringLiteral("pause Signer keys are being replaced."));
    EXPECT_EQ(sim.pausedReason(), "Signer keys are being replaced.");
    bridge.command(QStringLiteral("resume"));
    EXPECT_FALSE(sim.pausedReason());
    // The argument is not the progress itself: "sync 30" gives a progress of 0.5, and "sync 0"
    // ends syncing.
    bridge.command(QStringLiteral("sync 30"));
    EXPECT_TRUE(sim.dogecoinSyncing());
    EXPECT_DOUBLE_EQ(sim.dogecoinSyncProgress(), 0.5);
    bridge.command(QStringLiteral("sync 0"));
    EXPECT_FALSE(sim.dogecoinSyncing());
    // Given in whole DOGE and reported back with eight decimals.
    bridge.command(QStringLiteral("max-circulating 300000"));
    EXPECT_EQ(sim.info()["maxCirculating"], "300000.00000000");
    bridge.command(QStringLiteral("outage on"));
    EXPECT_TRUE(bridge.outage());
    bridge.command(QStringLiteral("outage off"));
    EXPECT_FALSE(bridge.outage());
    // Each command with a missing or bad argument answers with text starting "usage", and an
    // unknown word answers "unknown command".
    for (const char *bad :
         {"mine", "mine moon", "stall doge", "outage maybe", "delay -1", "max-circulating x"})
        EXPECT_TRUE(bridge.command(QLatin1String(bad)).startsWith(QLatin1String("usage"))) << bad;
    EXPECT_TRUE(bridge.command(QStringLiteral("fly")).startsWith(QLatin1String("unknown command")));
}

// The endless switch, as the wallet meets it: every answer but the event stream's goes on
// without end, and the wallet's client gives up at its size cap with the cap's own error.
TEST(DevBridgeServer, EndlessAnswersEndAtTheWalletsSizeCap)
{
    DevBridge bridge;
    QStringList log;
    QObject::connect(&bridge, &DevBridge::logLine, [&](const QString &line) { log << line; });
    ASSERT_TRUE(bridge.listen()) << bridge.errorString().toStdString();
    // The wallet's API client trusts the bridge's authority and gives up on any answer over 1 MiB,
    // the 1,048,576 bytes named in the expected message.
    orvanta::API::Options options;
    options.caCertificates = {bridge.caCertificate()};
    options.maxAnswerBytes = 1024 * 1024;
    orvanta::API api(bridge.url(), options);

    EXPECT_EQ(bridge.command(QStringLiteral("endless on")), QStringLiteral("answers never end"));
    EXPECT_TRUE(bridge.endless());
    EXPECT_TRUE(bridge.command(QStringLiteral("status")).contains(QLatin1String("never end")));
    // settle waits for each call and returns either its result or its exception.
    auto [status, statusError] = orvanta::test::settle(api.status());
    auto [view, viewError] =
        orvanta::test::settle(api.addressView(QLatin1String(alice), orvanta::Network::orvanta));
    for (const std::exception_ptr &error : {statusError, viewError}) {
        ASSERT_TRUE(error);
        try {
            std::rethrow_exception(error);
        } catch (const orvanta::APIError &e) {
            // Status 0 because the client stopped reading on its own, so there is no HTTP error to
            // report.
            EXPECT_EQ(e.status, 0);
            EXPECT_EQ(e.message,
                      QStringLiteral("the bridge's answer is larger than 1048576 bytes"));
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
    }
    // The bridge still logs the status request as 200; the failure lies only on the client side.
    EXPECT_TRUE(log.contains(QStringLiteral("GET /api/status 200")));

    // The event stream is still a stream of lines.
    Client client(bridge, bridge.caCertificate());
    const auto stream = client.openStream(log);
    ASSERT_TRUE(stream) << "the bridge logged no event stream";
    const QByteArray &received = stream->received;
    bridge.mineOrvantaBlock();
    // Only the start of the first event is checked, which shows the stream is still framed as data
    // lines.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.startsWith("data: {"); }, 10'000))
        << received.left(100).toStdString();

    bridge.command(QStringLiteral("endless off"));
    // With the switch off, the same client completes a status call again.
    auto [answered, failed] = orvanta::test::settle(api.status());
    EXPECT_FALSE(failed);
    EXPECT_TRUE(answered);
    // endless with no argument, or with a word other than on or off, answers with usage.
    for (const char *bad : {"endless", "endless maybe"})
        EXPECT_TRUE(bridge.command(QLatin1String(bad)).startsWith(QLatin1String("usage"))) << bad;
}

} // namespace
