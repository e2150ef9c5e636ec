// The event stream against the fake bridge over HTTPS: the stream's URL, the status that opens it,
// its lines, and a caller that waits while the stream is closed or its object goes.
#include "bridge/EventStream.h"
#include "FakeBridge.h"
#include "TestAuthority.h"
#include "support/AwaitTask.h"
#include "support/Printing.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace orvanta;
using namespace std::chrono_literals;
using orvanta::test::settle;
using Answer = FakeBridge::Answer;

namespace {

class Stream : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bridge.listen());
        bridge.route("GET", "/api/events", Answer::eventStream());
    }
    // A silence that only a stream meant to be silent reaches.
    EventStream::Options options() const { return {{authority.certificate()}, 60s}; }

    // Sets up the stream's connection with a first answer that ends, read to its end, so that a
    // silence shortened afterwards does not count the time taken to connect.
    void warmUp(EventStream &stream)
    {
        bridge.route("GET", "/api/events", Answer::json(200, "data: warm\n"));
        auto [warm, warmError] = settle(stream.open(EventStream::urlFor(bridge.url())));
        ASSERT_TRUE(warm && *warm);
        while (true) {
            auto [line, failed] = settle(stream.nextLine());
            ASSERT_FALSE(failed);
            ASSERT_TRUE(line);
            if (!*line)
                break;
        }
    }

    TestAuthority authority;
    FakeBridge bridge{authority.issue()};
};

} // namespace

TEST(EventStreamUrl, EventsUnderTheBase)
{
    EXPECT_EQ(EventStream::urlFor(QUrl("https://bridge.example")),
              QUrl("https://bridge.example/api/events"));
    EXPECT_EQ(EventStream::urlFor(QUrl("https://bridge.example/")),
              QUrl("https://bridge.example/api/events"));
    EXPECT_EQ(EventStream::urlFor(QUrl("https://bridge.example:8443/v1")),
              QUrl("https://bridge.example:8443/v1/api/events"));
}

TEST_F(Stream, ReadsLinesUntilTheBridgeEndsIt)
{
    EventStream stream(options());
    auto [opened, error] = settle(stream.open(EventStream::urlFor(bridge.url())));
    ASSERT_FALSE(error);
    ASSERT_TRUE(opened && *opened);
    EXPECT_EQ(bridge.requests().last().method, "GET");

    bridge.sendToStreams("data: one\r\n\r\n");
    bridge.sendToStreams("data: t");
    bridge.sendToStreams("wo\n");
    QList<QByteArray> lines;
    while (lines.size() < 3) {
        auto [line, failed] = settle(stream.nextLine());
        ASSERT_FALSE(failed);
        ASSERT_TRUE(line && *line);
        lines.append(**line);
    }
    EXPECT_EQ(lines, QList<QByteArray>({"data: one", "", "data: two"}));

    bridge.closeStreams();
    auto [end, failed] = settle(stream.nextLine());
    ASSERT_TRUE(end);
    EXPECT_FALSE(*end);
}

TEST_F(Stream, OnlyStatus200OpensIt)
{
    for (const int status : {204, 404, 500, 301}) {
        SCOPED_TRACE(status);
        bridge.route("GET", "/api/events", Answer::json(status, "{}"));
        EventStream stream(options());
        auto [opened, error] = settle(stream.open(EventStream::urlFor(bridge.url())));
        ASSERT_TRUE(opened);
        EXPECT_FALSE(*opened);
        auto [line, failed] = settle(stream.nextLine());
        ASSERT_TRUE(line);
        EXPECT_FALSE(*line);
    }
    // Nobody listening.
    EventStream stream(options());
    auto [opened, error] = settle(stream.open(QUrl("https://127.0.0.1:1/api/events")));
    ASSERT_TRUE(opened);
    EXPECT_FALSE(*opened);
}

TEST_F(Stream, AWaitingCallerEndsWhenTheStreamIsClosedOrGoes)
{
    auto stream = std::make_unique<EventStream>(options());
    auto [opened, error] = settle(stream->open(EventStream::urlFor(bridge.url())));
    ASSERT_TRUE(opened && *opened);

    std::optional<std::optional<QByteArray>> got;
    const auto wait = [&]() -> QCoro::Task<> { got = co_await stream->nextLine(); };
    // A caller waits for a line: it gets the one the bridge sends next, not an end before it.
    wait();
    EXPECT_FALSE(got);
    bridge.sendToStreams("data: next\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 60'000));
    EXPECT_EQ(got->value_or("(the end)").toStdString(), "data: next");

    got.reset();
    wait();
    EXPECT_FALSE(got);
    stream->close();
    EXPECT_FALSE(got) << "resumed from the event loop, not inside close()";
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 60'000));
    EXPECT_FALSE(*got);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bridge.streamCount() == 0; }, 60'000));

    // Reopened, then the object goes while a caller waits.
    auto [again, failed] = settle(stream->open(EventStream::urlFor(bridge.url())));
    ASSERT_TRUE(again && *again);
    got.reset();
    wait();
    stream.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 60'000));
    EXPECT_FALSE(*got);
}

// The silence is what ends the stream, not the time taken to set up the connection: a first
// answer that ends leaves the connection open, the silent stream is asked for over it, and only
// then is the silence shortened.
TEST_F(Stream, ASilentStreamFails)
{
    EventStream stream(options());
    ASSERT_NO_FATAL_FAILURE(warmUp(stream));

    bridge.route("GET", "/api/events", Answer::eventStream());
    stream.setSilence(1s);
    auto [opened, error] = settle(stream.open(EventStream::urlFor(bridge.url())));
    ASSERT_TRUE(opened && *opened);
    auto [line, failed] = settle(stream.nextLine());
    ASSERT_FALSE(failed);
    ASSERT_TRUE(line);
    EXPECT_FALSE(*line);
    // The connection was ended, not left open.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bridge.streamCount() == 0; }, 60'000));
}

// Only silence ends the stream, however long it lasts: one that the bridge keeps alive, a comment
// line every 100 ms, stays open well past its silence (a deadline for the whole request, as the
// API's requests have, would have ended it by then). The silence is shortened once the connection
// is up, as above.
TEST_F(Stream, AStreamKeptAliveOutlastsItsSilence)
{
    EventStream stream(options());
    ASSERT_NO_FATAL_FAILURE(warmUp(stream));

    Answer kept = Answer::eventStream();
    kept.endlessPiece = ": keep-alive\n";
    kept.pieceInterval = 100ms;
    bridge.route("GET", "/api/events", kept);
    constexpr auto silence = 3s;
    stream.setSilence(silence);
    auto [opened, error] = settle(stream.open(EventStream::urlFor(bridge.url())));
    ASSERT_TRUE(opened && *opened);
    // Each line comes at least 95 ms after the one before (a timer may fire up to 5 % early), so
    // the last of these comes one and a half times the silence after the stream opened.
    constexpr int lines = int(silence * 3 / 2 / 95ms) + 1;
    for (int i = 0; i < lines; ++i) {
        auto [line, failed] = settle(stream.nextLine());
        ASSERT_FALSE(failed);
        ASSERT_TRUE(line);
        ASSERT_TRUE(*line) << "the stream ended after " << i << " lines";
        EXPECT_EQ(**line, ": keep-alive");
    }
    EXPECT_EQ(bridge.streamCount(), 1);
    bridge.closeStreams();
}
