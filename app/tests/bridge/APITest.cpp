// The bridge client against a real HTTPS server on 127.0.0.1 whose certificate comes from an
// authority that only these tests trust.
#include "bridge/API.h"
#include "FakeBridge.h"
#include "TestAuthority.h"
#include "support/AwaitTask.h"
#include "support/Printing.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace orvanta;
using orvanta::test::settle;

using namespace std::chrono_literals;
using Answer = FakeBridge::Answer;
using Framing = FakeBridge::Answer::Framing;

namespace {

// A transaction id the client accepts as well-formed. The id checks build bad ones from it: cut to
// 63 characters it is too short, and cut to 60 or 61 characters with four or three characters
// appended it has the right length but characters that are not hexadecimal.
const QString txid =
    QStringLiteral("4a5e1e4baab89f3a32518a88c31bc87f618f76673e2cc77ab2127b7afdeda33b");
// An address the client accepts. It is sent as a path segment or in a JSON body, and the expected
// targets append it unchanged through toLatin1.
const QString address = QStringLiteral("D8vFz4p1L37jdg9xpF6MfKBvQEkwGG5qQj");

// A text of the bridge's as the wallet shows it: inside a first-strong isolate.
QString isolated(const QString &text)
{
    // U+2068 opens a first-strong isolate and U+2069 closes it. So a bridge error "x" must come
    // back as those three characters, and the refusal cases compare against this form.
    return QChar(0x2068) + text + QChar(0x2069);
}

// A complete info record. Its dogecoinNetwork "main" is the text infoOutcome reports. Other tests
// change it: vmFee made a number, "main" replaced, or padded with spaces to an exact size for the
// cap cases.
const QByteArray infoAnswer =
    R"({"dogecoinNetwork":"main","orvantaNetwork":"orvanta","pegAddress":"9p",
  "reserveAddress":"Dr","signers":{"required":1,"publicKeys":["02aa"]},"depositConfirmations":40,
  "vmFee":"1","dogeFee":"2","minDeposit":"10","minPegOut":"5","maxDeposit":"1000","maxCirculating":"9"})";
// Heights 7 and 9. Tests read them back as "7/9", "7" or "9", depending on how each test describes
// the record.
const QByteArray statusAnswer = R"({"orvantaHeight":7,"dogecoinHeight":9})";
// An address view that the endpoint cases describe as "D8v 1.5" or just "D8v".
const QByteArray viewAnswer =
    R"({"address":"D8v","confirmed":"1.5","pending":"0","utxos":[],"history":[]})";

// What a request ended in: a result text, an APIError, or a reader failure.
struct Outcome {
    // Every Outcome built here names its kind. The otherError default only matters for an Outcome
    // left unfilled.
    enum Kind { value, apiError, readError, otherError } kind = otherError;
    // For a value, the text the test's describe function made from it. For a failure, the error's
    // message.
    QString text;
    // Only an APIError fills this in. Zero then means the request got no HTTP answer at all. Every
    // other kind keeps -1.
    qint64 status = -1;
};

// Rethrows the stored exception so the catch clauses sort it by type. APIError and BridgeReadError
// come before std::exception so that the general clause does not swallow them. An exception not
// derived from std::exception leaves this function uncaught.
Outcome outcomeOfError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        return {Outcome::apiError, e.message, e.status};
    } catch (const BridgeReadError &e) {
        return {Outcome::readError, e.message()};
    } catch (const std::exception &e) {
        return {Outcome::otherError, QString::fromUtf8(e.what())};
    }
}

// settle drives the task under the time limit and hands back a value and an error. describe turns
// a value into text the test can compare. The 60 s default gives the client's own timeouts plenty
// of room to fire first.
template <typename T>
Outcome outcomeOf(QCoro::Task<T> task, const std::function<QString(const T &)> &describe,
                  std::chrono::milliseconds limit = 60s)
{
    auto [value, error] = settle(std::move(task), limit);
    if (error)
        return outcomeOfError(error);
    // Reached only when settle reported no error, so the value is dereferenced only then.
    return {Outcome::value, describe(*value)};
}

// For tasks with no result, settle returns just the exception_ptr. Success leaves the text empty,
// which is why the "watch" endpoint case expects "".
Outcome outcomeOf(QCoro::Task<> task)
{
    if (const std::exception_ptr error = settle(std::move(task)))
        return outcomeOfError(error);
    return {Outcome::value, {}};
}

// Reduces the info record to its dogecoinNetwork field: "main" for infoAnswer, and "second" for
// the edited copy used in the base-change test.
Outcome infoOutcome(API &api)
{
    return outcomeOf<BridgeInfo>(api.info(), [](const BridgeInfo &i) { return i.dogecoinNetwork; });
}

// The text is the task's result itself. The limit is passed through so the trickle test can give
// settle 20 s.
Outcome textOutcome(QCoro::Task<QString> task, std::chrono::milliseconds limit = 60s)
{
    return outcomeOf<QString>(
        std::move(task), [](const QString &s) { return s; }, limit);
}

// A port on 127.0.0.1 that nothing listens on.
quint16 closedPort()
{
    // Listening on port 0 lets the system pick a free port. Closing it afterwards leaves a port
    // number with no listener, so a connection to it is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// How many threads of this process are a network manager's ("QNetworkAccessManager thread", cut
// to 15 characters by the kernel).
int networkThreads()
{
    // Each entry under /proc/self/task is one thread, and its comm file holds the thread name. The
    // ignored error code makes a missing /proc count as zero threads instead of throwing.
    int count = 0;
    std::error_code ignored;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", ignored)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        // The comparison is a bool, so each matching thread adds exactly one.
        count += name == "QNetworkAccessM";
    }
    return count;
}

// The members are built in declaration order: the authority first, then a bridge serving a
// certificate issued by it, then a client aimed at that bridge. SetUp sets the base again after
// listen so the client addresses the server that is actually listening.
class BridgeClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bridge.listen());
        api.setBase(bridge.url());
    }

    // Trusts only this fixture's authority. The defaults are a 5 s timeout and a 64 KiB answer
    // cap; the timeout, cap and trickle tests pass smaller values.
    API::Options options(std::chrono::milliseconds timeout = 5s, qint64 cap = 64 * 1024) const
    {
        API::Options o;
        o.caCertificates = {authority.certificate()};
        o.timeout = timeout;
        o.maxAnswerBytes = cap;
        return o;
    }

    TestAuthority authority;
    FakeBridge bridge{authority.issue()};
    API api{bridge.url(), options()};
};

// One row per client method. It records what the fake server must see (method, target, body) and
// what the call must yield (result) when the server replies with answer.
struct EndpointCase {
    const char *name;
    // Issues the request on the given client and reduces it to an Outcome.
    std::function<Outcome(API &)> call;
    QByteArray method;
    QByteArray target;
    QByteArray body; // the expected request body; empty for a GET
    Answer answer;
    QString result;
};

} // namespace

TEST_F(BridgeClient, EveryEndpointAsksItsRequestAndReadsItsAnswer)
{
    // Each describe function reduces its record to one comparable text. The deposits case, for
    // instance, joins the entries' ids, and the expected "ab:1,cd:0" comes from two entries with
    // txid ab, vout 1 and txid cd, vout 0.
    const std::vector<EndpointCase> cases = {
        {"info",
         [](API &a) { return infoOutcome(a); },
         "GET",
         "/api/info",
         {},
         Answer::json(200, infoAnswer),
         "main"},
        {"status",
         [](API &a) {
             // With statusAnswer the heights 7 and 9 become "7/9".
             return outcomeOf<BridgeStatus>(a.status(), [](const BridgeStatus &s) {
                 return QString::number(s.orvantaHeight) + "/" + QString::number(s.dogecoinHeight);
             });
         },
         "GET",
         "/api/status",
         {},
         Answer::json(200, statusAnswer),
         "7/9"},
        {"address view on Orvanta",
         [](API &a) {
             // The view's address and confirmed amount are joined by a space: "D8v 1.5".
             return outcomeOf<AddressView>(
                 a.addressView(address, Network::orvanta),
                 [](const AddressView &v) { return v.address + " " + v.confirmed; });
         },
         "GET",
         "/api/address/" + address.toLatin1(),
         {},
         Answer::json(200, viewAnswer),
         "D8v 1.5"},
        {"address view on Dogecoin",
         [](API &a) {
             return outcomeOf<AddressView>(a.addressView(address, Network::dogecoin),
                                           [](const AddressView &v) { return v.address; });
         },
         "GET",
         "/api/doge/address/" + address.toLatin1(),
         {},
         Answer::json(200, viewAnswer),
         "D8v"},
        {"watch a Dogecoin address",
         [](API &a) { return outcomeOf(a.watchDogecoinAddress(address)); }, "POST",
         "/api/doge/watch", R"({"address":")" + address.toLatin1() + R"("})",
         Answer::json(200, R"({"watching":true,"since":[1,2]})"), ""},
        {"deposits",
         [](API &a) {
             // Entry ids are joined with commas, in the order the answer lists them.
             return outcomeOf<QList<DepositEntry>>(a.deposits(address),
                                                   [](const QList<DepositEntry> &d) {
                                                       QStringList ids;
                                                       for (const auto &e : d)
                                                           ids << e.id();
                                                       return ids.join(',');
                                                   });
         },
         "GET",
         "/api/deposits/" + address.toLatin1(),
         {},
         Answer::json(
             200,
             R"([{"txid":"ab","vout":1,"amount":"5","confirmations":1,"required":6,"status":"waiting"},
                               {"txid":"cd","vout":0,"amount":"7","confirmations":6,"required":6,"status":"credited"}])"),
         "ab:1,cd:0"},
        {"payout status",
         [](API &a) {
             // The status is reduced to its word, so the answer's "pending" is expected back
             // unchanged.
             return outcomeOf<PegOutStatus>(a.pegOutStatus(txid),
                                            [](const PegOutStatus &p) { return p.status.word(); });
         },
         "GET",
         "/api/pegout/" + txid.toLatin1(),
         {},
         Answer::json(200, R"({"status":"pending"})"),
         "pending"},
        {"raw transaction on Orvanta",
         [](API &a) { return textOutcome(a.rawTransaction(txid, Network::orvanta)); },
         "GET",
         "/api/rawtx/" + txid.toLatin1(),
         {},
         Answer::json(200, R"({"hex":"0100"})"),
         "0100"},
        {"raw transaction on Dogecoin",
         [](API &a) { return textOutcome(a.rawTransaction(txid, Network::dogecoin)); },
         "GET",
         "/api/doge/rawtx/" + txid.toLatin1(),
         {},
         Answer::json(200, R"({"hex":"0200"})"),
         "0200"},
        {"broadcast on Orvanta",
         [](API &a) { return textOutcome(a.broadcast("0100ab", Network::orvanta)); }, "POST",
         "/api/tx", R"({"hex":"0100ab"})", Answer::json(200, R"({"txid":"t1"})"), "t1"},
        {"broadcast on Dogecoin",
         [](API &a) { return textOutcome(a.broadcast("0100cd", Network::dogecoin)); }, "POST",
         "/api/doge/tx", R"({"hex":"0100cd"})",
         Answer::json(200, R"({"txid":"t2","note":"relayed"})"), "t2"},
        {"deposit address", [](API &a) { return textOutcome(a.depositAddress(address)); }, "POST",
         "/api/deposit-address", R"({"address":")" + address.toLatin1() + R"("})",
         Answer::json(200, R"({"depositAddress":"9dep"})"), "9dep"},
    };
    // SCOPED_TRACE tags every failure with the case name, because all cases share one test.
    for (const EndpointCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first makes the count of one below include only this case's request.
        bridge.clearRequests();
        bridge.route(c.method, c.target, c.answer);
        const Outcome outcome = c.call(api);
        EXPECT_EQ(outcome.kind, Outcome::value) << outcome.text.toStdString();
        EXPECT_EQ(outcome.text, c.result);

        const auto requests = bridge.requests();
        // ASSERT stops the test here, so requests[0] is never read from an empty list. A failure
        // also ends the remaining cases.
        ASSERT_EQ(requests.size(), 1);
        const FakeBridge::Request &r = requests[0];
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.target, c.target);
        EXPECT_EQ(r.body, c.body);
        // A GET carries no body and therefore no Content-Type. Every POST here sends JSON.
        if (c.method == "GET") {
            EXPECT_FALSE(r.hasHeader("Content-Type"));
        } else {
            EXPECT_EQ(r.header("Content-Type"), "application/json");
        }
        // The client must send no credentials or cookies with any request.
        EXPECT_FALSE(r.hasHeader("Authorization"));
        EXPECT_FALSE(r.hasHeader("Cookie"));
    }
}

// The base may end with or without a slash. Each pair shows that exactly one slash separates it
// from "api/info"; for example "/bridge/" and "/bridge" both give "/bridge/api/info".
TEST_F(BridgeClient, BaseAndPathAreJoinedByOneSlash)
{
    const struct {
        QString basePath;
        QByteArray target;
    } cases[] = {
        {"", "/api/info"},
        {"/", "/api/info"},
        {"/bridge", "/bridge/api/info"},
        {"/bridge/", "/bridge/api/info"},
        {"/a/b", "/a/b/api/info"},
    };
    // One handler answers every target, so each base path is served without a route of its own.
    bridge.setHandler([](const FakeBridge::Request &) { return Answer::json(200, infoAnswer); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.basePath.toStdString());
        bridge.clearRequests();
        api.setBase(bridge.url(c.basePath));
        EXPECT_EQ(infoOutcome(api).kind, Outcome::value);
        ASSERT_EQ(bridge.requests().size(), 1);
        EXPECT_EQ(bridge.requests()[0].target, c.target);
    }
}

// The bridge's own message is used only when the body is an object whose error is text and whose
// other values are text too. Any number, a list, a missing error key or a non-JSON body gives
// "request failed (N)". A 401 is not retried with credentials, and a 302 is not followed.
TEST_F(BridgeClient, RefusalsCarryTheStatusAndTheBridgesOwnMessage)
{
    const struct {
        const char *name;
        Answer answer;
        qint64 status;
        QString message;
    } cases[] = {
        {"404 with an error text", Answer::json(404, R"({"error":"address not watched"})"), 404,
         isolated("address not watched")},
        {"400 with an error text",
         Answer::json(400, R"({"error":"bad-txns-inputs-missingorspent","hint":"x"})"), 400,
         isolated("bad-txns-inputs-missingorspent")},
        {"503 with an error text", Answer::json(503, R"({"error":"dogecoin node is syncing"})"),
         503, isolated("dogecoin node is syncing")},
        {"503 with an HTML page",
         Answer::text(503, "<html><body>Service Unavailable</body></html>", "text/html"), 503,
         "request failed (503)"},
        {"400 with an empty body", Answer::json(400, ""), 400, "request failed (400)"},
        {"404 without an error key", Answer::json(404, R"({"message":"nope"})"), 404,
         "request failed (404)"},
        {"500 with a number beside the error", Answer::json(500, R"({"error":"boom","code":5})"),
         500, "request failed (500)"},
        {"500 with a list", Answer::json(500, R"(["error"])"), 500, "request failed (500)"},
        {"500 with a number beyond any double", Answer::json(500, R"({"error":"boom","n":1e400})"),
         500, "request failed (500)"},
        {"401 is not answered with credentials", Answer::json(401, R"({"error":"who are you"})"),
         401, isolated("who are you")},
        {"302 is a refusal too", Answer::json(302, "{}"), 302, "request failed (302)"},
        // The bridge's words cannot turn the text around them: their controls go.
        {"an error that reverses what follows",
         Answer::json(400, "{\"error\":\"fee \\u202Etoo low\\u202C\\n(try\\tagain)\"}"), 400,
         isolated("fee too low (try again)")},
        {"an error of nothing but controls", Answer::json(400, "{\"error\":\" \\u2066\\u0007 \"}"),
         400, "request failed (400)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case routes the same request again with its own answer.
        bridge.route("POST", "/api/tx", c.answer);
        const Outcome outcome = textOutcome(api.broadcast("00", Network::orvanta));
        EXPECT_EQ(outcome.kind, Outcome::apiError) << outcome.text.toStdString();
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.text, c.message);
    }
}

// A 200 whose body cannot be read is a reader failure carrying the reader's message. A body that
// ends before its announced length is different: the transfer itself fails, so it is an APIError
// with status 0.
TEST_F(BridgeClient, AGoodStatusWithABadBodyIsTheReadersFailure)
{
    const struct {
        const char *name;
        Answer answer;
        Outcome::Kind kind;
        const char *text;
    } cases[] = {
        {"empty body", Answer::json(200, ""), Outcome::readError, "is not JSON"},
        {"HTML", Answer::text(200, "<html>hello</html>", "text/html"), Outcome::readError,
         "is not JSON"},
        {"a record of the wrong shape", Answer::json(200, "[]"), Outcome::readError,
         "must be an object"},
        {"a field of the wrong type",
         Answer::json(200, QByteArray(infoAnswer).replace(R"("vmFee":"1")", R"("vmFee":1)")),
         Outcome::readError, "vmFee must be text"},
        {"JSON cut short when the connection closed",
         [] {
             // 60 bytes of the record followed by a closed connection: the client receives a
             // complete response of broken JSON.
             Answer a = Answer::json(200, QByteArray(infoAnswer).left(60));
             a.framing = Framing::closeDelimited;
             return a;
         }(),
         Outcome::readError, "is not JSON"},
        {"fewer bytes than announced",
         [] {
             Answer a = Answer::json(200, infoAnswer);
             a.framing = Framing::truncated;
             return a;
         }(),
         Outcome::apiError, "Can't reach the bridge: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bridge.route("GET", "/api/info", c.answer);
        const Outcome outcome = infoOutcome(api);
        EXPECT_EQ(outcome.kind, c.kind) << outcome.text.toStdString();
        // Only a part is checked, since the reader's full message says more than these words.
        EXPECT_TRUE(outcome.text.contains(QString::fromUtf8(c.text))) << outcome.text.toStdString();
        if (c.kind == Outcome::apiError) {
            EXPECT_EQ(outcome.status, 0);
        }
    }
}

// An answer that is an object but lacks the needed key is an APIError with status 0 and a message
// naming what was missing. It is not a reader failure.
TEST_F(BridgeClient, DictionaryAnswersWithoutTheirKey)
{
    bridge.route("GET", "/api/rawtx/" + txid.toLatin1(), Answer::json(200, "{}"));
    Outcome raw = textOutcome(api.rawTransaction(txid, Network::orvanta));
    EXPECT_EQ(raw.kind, Outcome::apiError);
    EXPECT_EQ(raw.status, 0);
    EXPECT_EQ(raw.text, "no transaction " + txid);

    bridge.route("POST", "/api/doge/tx", Answer::json(200, R"({"id":"t"})"));
    Outcome sent = textOutcome(api.broadcast("00", Network::dogecoin));
    EXPECT_EQ(sent.kind, Outcome::apiError);
    EXPECT_EQ(sent.status, 0);
    EXPECT_EQ(sent.text, "no txid in the answer");

    bridge.route("POST", "/api/deposit-address", Answer::json(200, "{}"));
    Outcome deposit = textOutcome(api.depositAddress(address));
    EXPECT_EQ(deposit.kind, Outcome::apiError);
    EXPECT_EQ(deposit.status, 0);
    EXPECT_EQ(deposit.text, "no deposit address in the answer");

    // A value that is not text fails the whole answer before the key is looked up.
    bridge.route("POST", "/api/doge/tx", Answer::json(200, R"({"txid":"t","fee":1})"));
    Outcome fee = textOutcome(api.broadcast("00", Network::dogecoin));
    EXPECT_EQ(fee.kind, Outcome::readError);
    // The reader names the offending field isolated and in quotes.
    EXPECT_TRUE(fee.text.contains(QStringLiteral("\"\u2068fee\u2069\""))) << fee.text.toStdString();

    bridge.route("POST", "/api/doge/watch", Answer::json(200, "[]"));
    // The watch answer must be an object, so a list fails in the reader even though the call
    // returns no value.
    EXPECT_EQ(outcomeOf(api.watchDogecoinAddress(address)).kind, Outcome::readError);
}

// Connecting to a port with no listener is refused. The message must carry a reason after the
// fixed prefix.
TEST_F(BridgeClient, NoAnswerMeansStatusZero)
{
    API refused(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(closedPort())), options());
    const Outcome outcome = infoOutcome(refused);
    EXPECT_EQ(outcome.kind, Outcome::apiError);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.text.startsWith("Can't reach the bridge: ")) << outcome.text.toStdString();
    EXPECT_GT(outcome.text.size(), QStringLiteral("Can't reach the bridge: ").size());
}

TEST_F(BridgeClient, TheTimeoutEndsAWaitingRequest)
{
    // The held answer is never sent, so only the 300 ms client timeout can end the request.
    API impatient(bridge.url(), options(300ms));
    bridge.route("GET", "/api/status", Answer::held());
    const Outcome outcome =
        outcomeOf<BridgeStatus>(impatient.status(), [](const BridgeStatus &) { return QString(); });
    EXPECT_EQ(outcome.kind, Outcome::apiError);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.text, "Can't reach the bridge: the request timed out");
}

// An answer that keeps coming, a byte at a time and never silent for long, still ends at the
// request's deadline, like an answer that never came; the client keeps nothing of it, so the next
// request is answered. The deadline is shortened once the connection is up.
TEST_F(BridgeClient, AnAnswerThatTricklesForEverRunsOutOfTime)
{
    // The first info request under 5 s brings the connection up before the deadline is cut to 500
    // ms. A byte every 50 ms never leaves the line silent long enough to look idle. The 20 s
    // settle limit gives the client's deadline ample time to fire on its own.
    const struct {
        const char *name;
        QByteArray method;
        QByteArray target;
        std::function<Outcome(API &)> call;
    } cases[] = {
        {"a GET", "GET", "/api/status",
         [](API &a) {
             return outcomeOf<BridgeStatus>(
                 a.status(), [](const BridgeStatus &) { return QString(); }, 20s);
         }},
        {"a POST", "POST", "/api/tx",
         [](API &a) { return textOutcome(a.broadcast("0100ab", Network::orvanta), 20s); }},
    };
    bridge.route("GET", "/api/info", Answer::json(200, infoAnswer));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        api.setTimeout(5s);
        ASSERT_EQ(infoOutcome(api).kind, Outcome::value);
        // A byte every 50 ms: far more often than the deadline.
        bridge.route(c.method, c.target, Answer::trickle(50ms));
        api.setTimeout(500ms);
        const Outcome outcome = c.call(api);
        EXPECT_EQ(outcome.kind, Outcome::apiError);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.text, "Can't reach the bridge: the request timed out");
    }
    // The timeout is restored and status answered normally, to show the client is still usable
    // after two abandoned answers.
    api.setTimeout(5s);
    bridge.route("GET", "/api/status", Answer::json(200, statusAnswer));
    const Outcome next = outcomeOf<BridgeStatus>(
        api.status(), [](const BridgeStatus &s) { return QString::number(s.orvantaHeight); });
    EXPECT_EQ(next.kind, Outcome::value) << next.text.toStdString();
    EXPECT_EQ(next.text, "7");
}

TEST_F(BridgeClient, CertificatesThatMustBeRejected)
{
    TestAuthority stranger(QStringLiteral("Someone else"));
    TestCertificateRequest otherHost;
    otherHost.dnsNames = {QStringLiteral("bridge.example")};
    otherHost.ipAddresses = {QStringLiteral("127.0.0.2")};
    TestCertificateRequest expired;
    expired.validFromDays = -30;
    expired.validUntilDays = -1;
    const struct {
        const char *name;
        TestIdentity identity;
    } cases[] = {
        {"self-signed", TestAuthority::selfSigned()},
        {"from an authority the client does not trust", stranger.issue()},
        {"for another host", authority.issue(otherHost)},
        {"expired", authority.issue(expired)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeBridge impostor(c.identity);
        ASSERT_TRUE(impostor.listen());
        impostor.route("GET", "/api/info", Answer::json(200, infoAnswer));
        API client(impostor.url(), options());
        const Outcome outcome = infoOutcome(client);
        EXPECT_EQ(outcome.kind, Outcome::apiError);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(outcome.text.startsWith("Can't reach the bridge: "))
            << outcome.text.toStdString();
        EXPECT_TRUE(impostor.requests().isEmpty());
    }
    // The same client setup does accept the trusted certificate.
    bridge.route("GET", "/api/info", Answer::json(200, infoAnswer));
    EXPECT_EQ(infoOutcome(api).kind, Outcome::value);
}

TEST_F(BridgeClient, WithoutTheTestAuthorityTheServerIsNotTrusted)
{
    // Without the test authority in the options, the fixture's certificate has no issuer the
    // client trusts.
    API::Options plain = options();
    plain.caCertificates.clear();
    API production(bridge.url(), plain);
    bridge.route("GET", "/api/info", Answer::json(200, infoAnswer));
    const Outcome outcome = infoOutcome(production);
    EXPECT_EQ(outcome.kind, Outcome::apiError);
    EXPECT_TRUE(outcome.text.startsWith("Can't reach the bridge: ")) << outcome.text.toStdString();
    EXPECT_TRUE(bridge.requests().isEmpty());
}

TEST_F(BridgeClient, OnlyHttpsBases)
{
    bridge.route("GET", "/api/info", Answer::json(200, infoAnswer));
    // http, ftp, an empty URL and an https URL with no host are all refused the same way, before
    // any connection is made.
    for (const QString &base : {QStringLiteral("http://127.0.0.1:%1/").arg(bridge.port()),
                                QStringLiteral("ftp://127.0.0.1:%1/").arg(bridge.port()), QString(),
                                QStringLiteral("https:///api")}) {
        SCOPED_TRACE(base.toStdString());
        api.setBase(QUrl(base));
        const Outcome outcome = infoOutcome(api);
        EXPECT_EQ(outcome.kind, Outcome::apiError);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.text, "Can't reach the bridge: the server address is not an https URL");
    }
    EXPECT_TRUE(bridge.requests().isEmpty());
}

// Each malformed id fails with status 0 before a request is sent, which the empty request list
// after the loop confirms.
TEST_F(BridgeClient, IdsAreCheckedBeforeAnyRequest)
{
    const QString upper = txid.toUpper();
    const struct {
        const char *name;
        std::function<Outcome(API &)> call;
        QString message;
    } cases[] = {
        {"address with a path",
         [](API &a) {
             return outcomeOf<AddressView>(a.addressView("../info", Network::orvanta),
                                           [](const AddressView &) { return QString(); });
         },
         "invalid address"},
        {"empty address",
         [](API &a) {
             return outcomeOf<QList<DepositEntry>>(
                 a.deposits(""), [](const QList<DepositEntry> &) { return QString(); });
         },
         "invalid address"},
        {"address with a query",
         [](API &a) {
             return outcomeOf<QList<DepositEntry>>(
                 a.deposits("D8v?x=1"), [](const QList<DepositEntry> &) { return QString(); });
         },
         "invalid address"},
        {"address outside Base58",
         [](API &a) {
             return outcomeOf<AddressView>(a.addressView("D0OIl", Network::dogecoin),
                                           [](const AddressView &) { return QString(); });
         },
         "invalid address"},
        {"short transaction id",
         [](API &a) {
             return outcomeOf<PegOutStatus>(a.pegOutStatus(txid.left(63)),
                                            [](const PegOutStatus &) { return QString(); });
         },
         "invalid transaction id"},
        {"transaction id with a slash",
         [](API &a) {
             // 60 characters plus "/../" makes 64: the right length, but not hexadecimal.
             return textOutcome(a.rawTransaction(txid.left(60) + "/../", Network::orvanta));
         },
         "invalid transaction id"},
        {"transaction id with an encoded slash",
         [](API &a) {
             // 61 characters plus "%2F" makes 64 as well, so the check cannot be passing on length
             // alone.
             return textOutcome(a.rawTransaction(txid.left(61) + "%2F", Network::dogecoin));
         },
         "invalid transaction id"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = c.call(api);
        EXPECT_EQ(outcome.kind, Outcome::apiError);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.text, c.message);
    }
    EXPECT_TRUE(bridge.requests().isEmpty());

    // Either letter case of hexadecimal is a transaction id, sent as given.
    bridge.route("GET", "/api/rawtx/" + upper.toLatin1(), Answer::json(200, R"({"hex":"00"})"));
    // The uppercase id must appear in the path as written, not lowercased.
    EXPECT_EQ(textOutcome(api.rawTransaction(upper, Network::orvanta)).text, "00");
}

// With a 4096-byte cap, the limit applies to the bytes after decoding, whatever framing the answer
// uses. Every failure is an APIError with status 0 naming the cap, even when the status was a
// refusal.
TEST_F(BridgeClient, AnswersOverTheCapFail)
{
    constexpr qint64 cap = 4096;
    API capped(bridge.url(), options(5s, cap));
    // A valid answer padded with white space to an exact size.
    const auto padded = [](QByteArray body, qint64 size) {
        // Spaces after a JSON object are allowed, so the padded body still parses. Padded to 4096
        // it passes; padded to 4097 it fails.
        return body + QByteArray(size - body.size(), ' ');
    };
    const struct {
        const char *name;
        Answer answer;
        Outcome::Kind kind;
    } cases[] = {
        {"exactly at the cap", Answer::json(200, padded(infoAnswer, cap)), Outcome::value},
        {"one byte over, with its length", Answer::json(200, padded(infoAnswer, cap + 1)),
         Outcome::apiError},
        {"far over, without a length",
         [&] {
             Answer a = Answer::json(200, padded(infoAnswer, 2 * 1024 * 1024));
             a.framing = Framing::closeDelimited;
             return a;
         }(),
         Outcome::apiError},
        {"compressed, within the cap once inflated",
         [&] {
             // Inflated, this body is exactly 4096 bytes, so it is accepted even though the
             // compressed body is far smaller.
             Answer a = Answer::json(200, qCompress(padded(infoAnswer, cap), 9).mid(4));
             a.headers = {{"Content-Encoding", "deflate"}};
             return a;
         }(),
         Outcome::value},
        {"small on the wire, over the cap once inflated",
         [&] {
             // qCompress gives a 4-byte length, then a zlib stream: the "deflate" coding.
             Answer a = Answer::json(200, qCompress(padded(infoAnswer, 1024 * 1024), 9).mid(4));
             a.headers = {{"Content-Encoding", "deflate"}};
             return a;
         }(),
         Outcome::apiError},
        {"a refusal over the cap", Answer::json(503, padded(R"({"error":"x"})", cap + 100)),
         Outcome::apiError},
        {"an endless stream",
         [&] {
             // An event stream never ends on its own. The client must stop after the cap, since 3
             // × 4096 bytes keep arriving.
             Answer a = Answer::eventStream();
             a.body = QByteArray(cap * 3, 'x');
             return a;
         }(),
         Outcome::apiError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bridge.route("GET", "/api/info", c.answer);
        const Outcome outcome = infoOutcome(capped);
        EXPECT_EQ(outcome.kind, c.kind) << outcome.text.toStdString();
        if (c.kind == Outcome::apiError) {
            EXPECT_EQ(outcome.status, 0);
            EXPECT_EQ(outcome.text, "the bridge's answer is larger than 4096 bytes");
        }
    }
    // Ends the event stream that is still open on the server.
    bridge.closeStreams();
}

// Changing the base must not move a request already under way. The held first request stays with
// the first server, while the next one goes to the second.
TEST_F(BridgeClient, SetBaseRedirectsOnlyLaterRequests)
{
    FakeBridge second(authority.issue());
    ASSERT_TRUE(second.listen());
    second.route("GET", "/next/api/info",
                 Answer::json(200, QByteArray(infoAnswer).replace("\"main\"", "\"second\"")));
    bridge.route("GET", "/api/info", Answer::held());

    QCoro::Task<BridgeInfo> waiting = api.info();
    // qWaitFor processes events while it waits. This makes sure the first request has reached the
    // server before the base changes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bridge.heldCount() == 1; }, 30'000));

    api.setBase(second.url("/next"));
    EXPECT_EQ(api.base(), second.url("/next"));
    EXPECT_EQ(infoOutcome(api).text, "second");

    bridge.releaseHeld(Answer::json(200, infoAnswer));
    const Outcome first = outcomeOf<BridgeInfo>(
        std::move(waiting), [](const BridgeInfo &i) { return i.dogecoinNetwork; });
    EXPECT_EQ(first.kind, Outcome::value);
    EXPECT_EQ(first.text, "main");
    EXPECT_EQ(bridge.requests().size(), 1);
    EXPECT_EQ(second.requests().size(), 1);
}

TEST_F(BridgeClient, SeveralRequestsAreUnderWayAtOnce)
{
    bridge.setHandler([](const FakeBridge::Request &) { return Answer::held(); });
    QCoro::Task<BridgeInfo> one = api.info();
    QCoro::Task<BridgeStatus> two = api.status();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bridge.heldCount() == 2; }, 30'000));
    // The same answer is then released to both held requests. Its body therefore carries the
    // fields of both the status record and the info record.
    bridge.setHandler({});
    bridge.releaseHeld(
        Answer::json(200, R"({"orvantaHeight":1,"dogecoinHeight":2,"dogecoinNetwork":"main",
      "orvantaNetwork":"o","pegAddress":"p","reserveAddress":"r","signers":{"required":1,"publicKeys":[]},
      "depositConfirmations":1,"vmFee":"1","dogeFee":"1","minDeposit":"1","minPegOut":"1","maxDeposit":"1",
      "maxCirculating":"1"})"));
    EXPECT_EQ(
        outcomeOf<BridgeInfo>(std::move(one), [](const BridgeInfo &i) { return i.dogecoinNetwork; })
            .text,
        "main");
    EXPECT_EQ(
        outcomeOf<BridgeStatus>(
            std::move(two), [](const BridgeStatus &s) { return QString::number(s.dogecoinHeight); })
            .text,
        "2");
}

TEST_F(BridgeClient, ARequestOutlivingItsClientFailsQuietly)
{
    // The client starts a network thread of its own; the count taken after the request starts must
    // be higher than this one.
    const int threadsBefore = networkThreads();
    bridge.route("GET", "/api/status", Answer::held());
    auto owner = std::make_unique<API>(bridge.url(), options());
    QCoro::Task<BridgeStatus> orphan = owner->status();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bridge.heldCount() == 1; }, 30'000));
    ASSERT_GT(networkThreads(), threadsBefore);
    // The client is destroyed while its request is still held on the server.
    owner.reset();
    // The caller does not run inside the destructor...
    EXPECT_FALSE(orphan.isReady());
    // ...but the network thread ends with the client, without help from the event loop: left
    // running, it would still use OpenSSL while the process exits.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // Polled with sleeps rather than events. The thread has to end without the event loop running.
    while (networkThreads() > threadsBefore && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(networkThreads(), threadsBefore);

    const Outcome outcome =
        outcomeOf<BridgeStatus>(std::move(orphan), [](const BridgeStatus &) { return QString(); });
    // The orphaned task still completes, as an APIError with status 0 and the usual prefix.
    EXPECT_EQ(outcome.kind, Outcome::apiError);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.text.startsWith("Can't reach the bridge: ")) << outcome.text.toStdString();
    // A late answer finds nobody and harms nothing: a client made after it is answered.
    bridge.releaseHeld(Answer::json(200, statusAnswer));
    bridge.route("GET", "/api/status", Answer::json(200, statusAnswer));
    API next(bridge.url(), options());
    EXPECT_EQ(
        outcomeOf<BridgeStatus>(
            next.status(), [](const BridgeStatus &s) { return QString::number(s.dogecoinHeight); })
            .text,
        "9");
}
