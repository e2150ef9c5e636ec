// Desktop notifications over a private D-Bus session bus started by the test: what the
// notification service receives, and a missing, refusing or unreachable service that is ignored.
#include "platform/Notifier.h"
#include "support/DBusSession.h"
#include "support/Printing.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace orvanta;

TEST(DesktopNotifier, SendsTitleBodyApplicationIconAndSound)
{
    dbustest::SessionBus bus;
    dbustest::NotificationService service;
    ASSERT_TRUE(service.serve(bus.connect("service")));
    DesktopNotifier notifier(bus.connect("wallet"));
    notifier.post("Withdrawal paid", "4.99 DOGE is on its way to DD4KSSuB\u2026 on Dogecoin.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.received.size() == 1; }, 10'000));
    const auto &n = service.received[0];
    EXPECT_EQ(service.signatures[0], "susssasa{sv}i");
    EXPECT_EQ(n.appName, "Orvanta Wallet");
    EXPECT_EQ(n.replacesId, 0u);
    EXPECT_EQ(n.icon, "org.orvanta.Wallet");
    EXPECT_EQ(n.summary, "Withdrawal paid");
    EXPECT_EQ(n.body, "4.99 DOGE is on its way to DD4KSSuB\u2026 on Dogecoin.");
    EXPECT_TRUE(n.actions.isEmpty());
    EXPECT_EQ(n.hints, QVariantMap({{"sound-name", "message-new-instant"},
                                    {"desktop-entry", "org.orvanta.Wallet"}}));
    EXPECT_EQ(n.timeout, -1);
}

// The body's markup (which most services render) is never made of the text: a bridge's amount
// that holds a tag or an entity is shown as the characters it is.
TEST(DesktopNotifier, TheBodyIsPlainText)
{
    dbustest::SessionBus bus;
    dbustest::NotificationService service;
    ASSERT_TRUE(service.serve(bus.connect("service")));
    DesktopNotifier notifier(bus.connect("wallet"));
    const struct {
        QString body;
        QString sent;
    } cases[] = {
        {"1.5<a href=\"https://x.invalid\">here</a> DOGE is in your Orvanta balance.",
         "1.5&lt;a href=\"https://x.invalid\"&gt;here&lt;/a&gt; DOGE is in your Orvanta balance."},
        {"2.<b>5</b> DOGE", "2.&lt;b&gt;5&lt;/b&gt; DOGE"},
        {"3.&amp;4 DOGE", "3.&amp;amp;4 DOGE"},
        {"4.99 DOGE is on its way", "4.99 DOGE is on its way"},
    };
    for (const auto &c : cases)
        notifier.post("Deposit credited", c.body);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::size_t(service.received.size()) == std::size(cases); }, 10'000));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(service.received[qsizetype(i)].body, cases[i].sent);
        EXPECT_EQ(service.received[qsizetype(i)].summary, "Deposit credited");
    }
}

TEST(DesktopNotifier, AMissingOrRefusingServiceIsIgnored)
{
    dbustest::SessionBus bus;
    const QDBusConnection wallet = bus.connect("wallet");
    DesktopNotifier notifier(wallet);
    // Nobody serves notifications yet: the bus answers with an error, which is dropped. Once the
    // bus has handled the call, the service below cannot receive it any more.
    notifier.post("Deposit credited", "1 DOGE is in your Orvanta balance.");
    ASSERT_TRUE(dbustest::SessionBus::flush(wallet));

    dbustest::NotificationService service;
    service.refuse = true;
    ASSERT_TRUE(service.serve(bus.connect("service")));
    notifier.post("Deposit credited", "2 DOGE is in your Orvanta balance.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.received.size() == 1; }, 10'000));

    // Still working after both.
    service.refuse = false;
    notifier.post("Deposit credited", "3 DOGE is in your Orvanta balance.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.received.size() == 2; }, 10'000));
    EXPECT_EQ(service.received[1].body, "3 DOGE is in your Orvanta balance.");
    EXPECT_EQ(service.received[0].body, "2 DOGE is in your Orvanta balance.");
}

// The tests' bus starts none of the machine's session services (a notification daemon, the
// accessibility bus), whatever is installed: only the bus itself can be activated on it.
TEST(TestSessionBus, OffersNothingOfTheMachineToActivate)
{
    dbustest::SessionBus bus;
    const QDBusConnection connection = bus.connect("client");
    ASSERT_TRUE(connection.isConnected());
    const QDBusMessage answer = connection.call(
        QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", "ListActivatableNames"));
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    EXPECT_EQ(answer.arguments().value(0).toStringList(), QStringList{"org.freedesktop.DBus"});
}

TEST(DesktopNotifier, NoBusAtAllIsIgnored)
{
    const QDBusConnection nowhere =
        QDBusConnection::connectToBus("unix:path=/nonexistent/orvanta-bus", "nowhere");
    ASSERT_FALSE(nowhere.isConnected());
    DesktopNotifier notifier(nowhere);
    notifier.post("Deposit credited", "1 DOGE is in your Orvanta balance.");
    QDBusConnection::disconnectFromBus("nowhere");
}
