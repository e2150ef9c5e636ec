// Appearance follows the desktop's colour scheme and its animation setting as the XDG desktop
// portal states them, read and watched over D-Bus: a private session bus with a stand-in portal
// registered on it.

#include "platform/Appearance.h"
#include "support/DBusSession.h"
#include "support/QueuedCalls.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The portal's Settings interface, holding a colour-scheme value and, when set, the desktop's
// enable-animations value.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    uint scheme = 0;
    std::optional<bool> animations;
    // Reads of the colour scheme, and of the animation setting.
    int reads = 0;
    int animationReads = 0;

    void change(const QString &ns, const QString &key, const QVariant &value)
    {
        if (ns == QLatin1String("org.freedesktop.appearance") &&
            key == QLatin1String("color-scheme"))
            scheme = value.toUInt();
        if (ns == QLatin1String("org.gnome.desktop.interface") &&
            key == QLatin1String("enable-animations"))
            animations = value.toBool();
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        signal << ns << key << QVariant::fromValue(QDBusVariant(value));
        QDBusConnection(QStringLiteral("portal")).send(signal);
    }
    void change(const QString &ns, const QString &key, uint value)
    {
        change(ns, key, QVariant(value));
    }

public slots:
    // As the portal answers Read: the value in a variant inside the reply's variant.
    QDBusVariant Read(const QString &ns, const QString &key)
    {
        if (ns == QLatin1String("org.freedesktop.appearance") &&
            key == QLatin1String("color-scheme")) {
            ++reads;
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
        }
        if (ns == QLatin1String("org.gnome.desktop.interface") &&
            key == QLatin1String("enable-animations")) {
            ++animationReads;
            if (animations)
                return QDBusVariant(QVariant::fromValue(QDBusVariant(*animations)));
        }
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                       QStringLiteral("Requested setting not found"));
        return {};
    }
};

QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    return dark;
}

// A session bus of our own (activating nothing of the machine), gone with the fixture.
class AppearanceTest : public ::testing::Test {
protected:
    void TearDown() override { QGuiApplication::setPalette(QPalette()); }

    QDBusConnection connect(const QString &name) { return bus.connect(name); }

    // Puts the stand-in portal on the bus.
    void startPortal()
    {
        QDBusConnection bus = connect(QStringLiteral("portal"));
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                       QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    std::unique_ptr<orvanta::Appearance> appearanceOnBus()
    {
        return std::make_unique<orvanta::Appearance>(connect(QStringLiteral("app")));
    }

    // Once the portal has been asked, the bus has taken the appearance's subscription to changes
    // (sent before the question), and the answer reaches it before any later change.
    void waitUntilAsked(int reads = 1)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return portal.reads >= reads; }, 30'000));
    }

    // Returns once the appearance has handled every answer sent to it so far. The bus handles the
    // messages of one connection in order: once it has answered a call on the portal's connection,
    // it has passed on what the portal sent before; the answer to a call on the appearance's
    // connection comes after what came for it before; and the signals of those answers were
    // queued to this thread before a call queued now.
    void deliverAnswers()
    {
        for (const char *name : {"portal", "app"}) {
            const QDBusConnection connection(QString::fromLatin1(name));
            if (connection.isConnected()) {
                ASSERT_TRUE(dbustest::SessionBus::flush(connection)) << name;
            }
        }
        ASSERT_TRUE(orvanta::test::runQueuedCalls());
    }

    dbustest::SessionBus bus;
    FakePortal portal;
};

TEST_F(AppearanceTest, ReadsTheDesktopPreferenceAtStart)
{
    startPortal();
    struct Case {
        uint scheme;
        bool paletteDark;
        bool dark;
    };
    // 1 prefers dark, 2 prefers light; with no preference (0, or a value not known) the palette
    // decides.
    const Case cases[] = {{1, false, true}, {2, true, false}, {0, true, true}, {7, false, false}};
    for (const Case c : cases) {
        SCOPED_TRACE(c.scheme);
        QGuiApplication::setPalette(c.paletteDark ? darkPalette() : QPalette());
        portal.scheme = c.scheme;
        const int asked = portal.reads;
        auto appearance = appearanceOnBus();
        EXPECT_EQ(appearance->dark(), c.paletteDark);
        QSignalSpy changed(appearance.get(), &orvanta::Appearance::darkChanged);
        waitUntilAsked(asked + 1);
        if (c.dark != c.paletteDark && changed.isEmpty()) {
            ASSERT_TRUE(changed.wait(30'000));
        }
        EXPECT_EQ(appearance->dark(), c.dark);
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    }
}

TEST_F(AppearanceTest, FollowsAChangeWhileOpen)
{
    portal.scheme = 2;
    startPortal();
    auto appearance = appearanceOnBus();
    QSignalSpy changed(appearance.get(), &orvanta::Appearance::darkChanged);
    waitUntilAsked();
    EXPECT_FALSE(appearance->dark());

    // The subscription to changes is active a moment after the object is made (the bus first
    // resolves the portal's name): until the first change gets through, the portal repeats it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!appearance->dark())
                portal.change(QStringLiteral("org.freedesktop.appearance"),
                              QStringLiteral("color-scheme"), 1);
            return appearance->dark();
        },
        30'000));
    EXPECT_EQ(changed.size(), 1);

    // Other settings leave it alone: the signals arrive in order, so by the time the last change
    // is seen, the two before it have been read and ignored.
    portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 2);
    portal.change(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), 2);
    portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2);
    ASSERT_TRUE(changed.wait(30'000));
    EXPECT_FALSE(appearance->dark());
    EXPECT_EQ(changed.size(), 2);
}

TEST_F(AppearanceTest, WithoutAPortalOrAPreferenceThePaletteDecides)
{
    // No portal on the bus: the bus refuses the questions at once.
    auto appearance = appearanceOnBus();
    ASSERT_NO_FATAL_FAILURE(deliverAnswers());
    EXPECT_FALSE(appearance->dark());

    QSignalSpy changed(appearance.get(), &orvanta::Appearance::darkChanged);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    // The application tells of a new palette at once.
    QGuiApplication::setPalette(dark);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(appearance->dark());

    QGuiApplication::setPalette(QPalette());
    EXPECT_EQ(changed.size(), 2);
    EXPECT_FALSE(appearance->dark());
}

TEST_F(AppearanceTest, AForcedAppearanceOverridesTheDesktopUntilCleared)
{
    portal.scheme = 1;
    startPortal();
    auto appearance = appearanceOnBus();
    QSignalSpy changed(appearance.get(), &orvanta::Appearance::darkChanged);
    ASSERT_TRUE(changed.wait(30'000));
    ASSERT_TRUE(appearance->dark());

    appearance->setForced(QStringLiteral("light"));
    EXPECT_FALSE(appearance->dark());

    // A second appearance on the same connection hears each change at the same time; once it has
    // heard a first one, both subscriptions are active.
    orvanta::Appearance witness(connect(QStringLiteral("app")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return witness.dark(); }, 30'000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (witness.dark())
                portal.change(QStringLiteral("org.freedesktop.appearance"),
                              QStringLiteral("color-scheme"), 2);
            return !witness.dark();
        },
        30'000));
    for (const uint scheme : {1u, 2u, 1u}) {
        portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                      scheme);
        ASSERT_TRUE(QTest::qWaitFor([&] { return witness.dark() == (scheme == 1); }, 30'000));
        EXPECT_FALSE(appearance->dark());
    }

    appearance->setForced(QString());
    EXPECT_TRUE(appearance->dark());
    appearance->setForced(QStringLiteral("sepia"));
    EXPECT_EQ(appearance->forced(), QString());
}

TEST_F(AppearanceTest, ReducesMotionWhenTheDesktopTurnsAnimationsOff)
{
    // Without the setting, motion is not reduced.
    startPortal();
    {
        auto appearance = appearanceOnBus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return portal.animationReads >= 1; }, 30'000));
        ASSERT_NO_FATAL_FAILURE(deliverAnswers());
        EXPECT_FALSE(appearance->reduceMotion());
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    }

    portal.animations = false;
    auto appearance = appearanceOnBus();
    QSignalSpy changed(appearance.get(), &orvanta::Appearance::reduceMotionChanged);
    ASSERT_TRUE(changed.wait(30'000));
    EXPECT_TRUE(appearance->reduceMotion());

    // Turned on again while open: as with the colour scheme, repeated until the subscription
    // hears it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (appearance->reduceMotion())
                portal.change(QStringLiteral("org.gnome.desktop.interface"),
                              QStringLiteral("enable-animations"), QVariant(true));
            return !appearance->reduceMotion();
        },
        30'000));

    // A forced setting wins until cleared; an unknown one counts as none.
    appearance->setForcedMotion(QStringLiteral("reduce"));
    EXPECT_TRUE(appearance->reduceMotion());
    appearance->setForcedMotion(QStringLiteral("slow"));
    EXPECT_EQ(appearance->forcedMotion(), QString());
    EXPECT_FALSE(appearance->reduceMotion());

    // A second appearance on the same connection hears the change at the same time.
    orvanta::Appearance witness(connect(QStringLiteral("app")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.animationReads >= 3; }, 30'000));
    appearance->setForcedMotion(QStringLiteral("full"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!witness.reduceMotion())
                portal.change(QStringLiteral("org.gnome.desktop.interface"),
                              QStringLiteral("enable-animations"), QVariant(false));
            return witness.reduceMotion();
        },
        30'000));
    EXPECT_FALSE(appearance->reduceMotion());
    appearance->setForcedMotion(QString());
    EXPECT_TRUE(appearance->reduceMotion());
}

} // namespace

#include "AppearanceTest.moc"
