// The fake bridge's event stream, as later tests of the application model will use it: a chunked
// answer that stays open, carries lines as the test sends them and ends when the test closes it.
#include "FakeBridge.h"
#include "TestAuthority.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTest>

#include <gtest/gtest.h>

TEST(FakeBridge, StreamsEventsUntilClosed)
{
    TestAuthority authority;
    FakeBridge bridge(authority.issue());
    ASSERT_TRUE(bridge.listen());
    bridge.route("GET", "/api/events", FakeBridge::Answer::eventStream());

    QNetworkRequest request(bridge.url(QStringLiteral("/api/events")));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({authority.certificate()});
    request.setSslConfiguration(tls);
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QByteArray received;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] { received += reply->readAll(); });

    ASSERT_TRUE(QTest::qWaitFor([&] { return bridge.streamCount() == 1; }, 30'000));
    bridge.sendToStreams("data: changed\n\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.contains("data: changed\n"); }, 30'000));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_FALSE(reply->isFinished());

    bridge.sendToStreams("data: again\n\n");
    bridge.closeStreams();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 30'000));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(received, "data: changed\n\ndata: again\n\n");
    EXPECT_EQ(bridge.streamCount(), 0);
}
