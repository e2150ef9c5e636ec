// The whole road with a screen reader alone: the real wallet program on a desktop of the test's
// own, against the local bridge, driven only as assistive technology drives it. Controls are
// found by role and name over the accessibility bus and pressed through their actions, focus is
// moved by the reader, text is typed with real keys into whatever has focus, and every step is
// checked by what a reader hears (focus, alerts, state changes) and reads (dialogs, list items).
// A person creates a wallet, mistypes the password's confirmation and hears so, chooses the
// password, saves the key by reading it, hears the faucet's DOGE arrive, prepares a payment on
// Dogecoin, reviews it in a sheet that holds the reader, signs it with the password, and hears it
// sent; the bridge receives the transaction, and when the bridge pauses, the person hears that too.
// Then the key file goes from the disk: the person hears so, restores the wallet from the key saved
// at the start, finds focus on the view again, and quits from the File menu.

#include "AtspiTree.h"
#include "DesktopSession.h"
#include "program/Programs.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace atspitest {
namespace {

using orvanta::testing::Bridge;
using orvanta::testing::kPatience;
using orvanta::testing::Profile;
using orvanta::testing::Program;

const QString kPassword = QStringLiteral("a device password");
// Someone else's address.
const QString kSomeoneElse = QStringLiteral("DFpN6QqFfUm3gKNaxN6tNcab1FArL9cZLE");

class ScreenReaderRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bridgeDir_.isValid());
        bridge_ = std::make_unique<Bridge>(bridgeDir_.path());
        ASSERT_TRUE(bridge_->url().isValid()) << bridge_->output().toStdString();
        profile_.setServer(bridge_->url());

        // This desktop, with the profile's folders.
        QProcessEnvironment environment = desktop_->environment();
        const QProcessEnvironment profile = profile_.environment();
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
            environment.insert(QString::fromLatin1(name), profile.value(QString::fromLatin1(name)));
        environment.insert(QStringLiteral("ORVANTA_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        wallet_.start(orvanta::testing::walletProgram(),
                      {QStringLiteral("--trust-ca"), bridge_->authority()}, environment,
                      QDir::rootPath());
        ASSERT_TRUE(wallet_.waitForLine(QStringLiteral("^first-frame "), kPatience))
            << wallet_.output().toStdString();
        // Keys go to the wallet's window, as to the window a person works in.
        ASSERT_TRUE(desktop_->xdotool(
            {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--name"), QStringLiteral("^Orvanta Wallet$"),
             QStringLiteral("windowfocus"), QStringLiteral("--sync"), QStringLiteral("%1")}));
        app_ = application(wallet_.process().processId(), kPatience);
        ASSERT_TRUE(app_) << "the wallet is not on the accessibility bus";
        // The person starts once the wallet speaks with the bridge: it trusts the bridge's
        // authority only once it has read it beside the system's store, which the sanitizers'
        // build takes many seconds for.
        ASSERT_TRUE(bridge_->waitForLine(QStringLiteral("GET /api/info 200"), kPatience))
            << wallet_.output().toStdString();
    }

    // The one showing node of that role and name, once there.
    Node find(const QString &role, const QString &name) const
    {
        const Node node = waitForNode(app_, role, name, kPatience);
        EXPECT_TRUE(node) << role.toStdString() << " \"" << name.toStdString()
                          << "\" is not shown once in\n"
                          << app_.describe();
        return node;
    }
    void press(const QString &role, const QString &name, const QString &action = "Press") const
    {
        const Node node = find(role, name);
        ASSERT_TRUE(node);
        ASSERT_TRUE(node.doAction(action))
            << "no " << action.toStdString() << " on \"" << name.toStdString() << "\"";
    }
    // Moves focus to the field as a reader does, and hears that it got there.
    void focus(const QString &role, const QString &name)
    {
        const Node node = find(role, name);
        ASSERT_TRUE(node);
        ASSERT_TRUE(node.doAction(QStringLiteral("SetFocus")));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return node.has(ATSPI_STATE_FOCUSED); }, int(kPatience.count())));
    }
    void type(const QString &text) const
    {
        ASSERT_TRUE(desktop_->xdotool({QStringLiteral("type"), text}));
    }
    void key(const QString &name) const
    {
        ASSERT_TRUE(desktop_->xdotool({QStringLiteral("key"), name}));
    }
    // Whether the reader was told `text` as an alert (a node of an alert's role that appeared,
    // or whose text changed, saying it).
    static bool alerted(const Events::Event &event, const QString &text)
    {
        return (event.role == QLatin1String("alert") ||
                event.role == QLatin1String("notification")) &&
               (event.name.contains(text) || event.text.contains(text)) &&
               (event.type != QLatin1String("object:state-changed:showing") || event.detail1 == 1);
    }
    void hearAlert(Events &events, const QString &text)
    {
        EXPECT_TRUE(
            events.waitFor([&](const Events::Event &e) { return alerted(e, text); }, kPatience))
            << "no alert saying \"" << text.toStdString() << "\" among\n"
            << events.describe();
    }
    // Whether focus came to a node of that role and name.
    static bool focusedOn(const Events::Event &event, const QString &role, const QString &name)
    {
        return event.type == QLatin1String("object:state-changed:focused") && event.detail1 == 1 &&
               event.role == role && event.name == name;
    }

    DesktopSession *desktop_ = &DesktopEnvironment::session();
    QTemporaryDir bridgeDir_;
    std::unique_ptr<Bridge> bridge_;
    Profile profile_;
    Program wallet_;
    Node app_;
};

const QStringList kHeard = {
    QStringLiteral("object:state-changed"),    QStringLiteral("object:property-change"),
    QStringLiteral("object:children-changed"), QStringLiteral("object:text-changed"),
    QStringLiteral("window:activate"),         QStringLiteral("window:create")};

TEST_F(ScreenReaderRoad, CreatesSavesTheKeyAndSendsByTheReaderAlone)
{
    Events heard(kHeard);

    // Create: the password sheet opens, modal, with focus in its first field.
    press(QStringLiteral("push button"), QStringLiteral("Create a new wallet"));
    const QString choose = QStringLiteral("Choose a Device Password");
    const Node chooseSheet = find(QStringLiteral("dialog"), choose);
    ASSERT_TRUE(chooseSheet);
    EXPECT_TRUE(chooseSheet.has(ATSPI_STATE_MODAL));
    EXPECT_TRUE(heard.waitFor(
        [](const Events::Event &e) {
            return focusedOn(e, QStringLiteral("password text"), QStringLiteral("New password"));
        },
        kPatience))
        << heard.describe();

    // A confirmation that differs is said, and focus stays where it was typed.
    type(kPassword);
    focus(QStringLiteral("password text"), QStringLiteral("Type it again"));
    type(QStringLiteral("a device passwort"));
    press(QStringLiteral("push button"), QStringLiteral("Set Password"));
    hearAlert(heard, QStringLiteral("The two passwords differ."));
    EXPECT_TRUE(find(QStringLiteral("password text"), QStringLiteral("Type it again"))
                    .has(ATSPI_STATE_FOCUSED));

    key(QStringLiteral("ctrl+a"));
    type(kPassword);
    press(QStringLiteral("push button"), QStringLiteral("Set Password"));

    // The key to save: read from the sheet, its last six characters typed back, saved.
    const QString save = QStringLiteral("Save your wallet key");
    const Node saveSheet = find(QStringLiteral("dialog"), save);
    ASSERT_TRUE(saveSheet) << wallet_.output().toStdString();
    QString walletKey;
    const QRegularExpression keyShape(QStringLiteral("^[0-9A-Za-z]{51,64}$"));
    for (const Node &node : saveSheet.all())
        if (node.role() == QLatin1String("label") && node.has(ATSPI_STATE_SHOWING) &&
            keyShape.match(node.text().value_or(QString())).hasMatch())
            walletKey = *node.text();
    ASSERT_FALSE(walletKey.isEmpty()) << "the key is not read in\n" << saveSheet.describe();
    press(QStringLiteral("check box"), QStringLiteral("I've saved this key somewhere safe"),
          QStringLiteral("Toggle"));
    focus(QStringLiteral("text"), QStringLiteral("Last six characters"));
    type(walletKey.right(6));
    EXPECT_TRUE(heard.waitFor(
        [](const Events::Event &e) {
            return e.type == QLatin1String("object:state-changed:enabled") && e.detail1 == 1 &&
                   e.name == QLatin1String("Done");
        },
        kPatience))
        << heard.describe();
    key(QStringLiteral("Return"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !saveSheet.has(ATSPI_STATE_SHOWING); },
                                int(kPatience.count())))
        << "Return did not close the sheet";

    // The faucet's DOGE arrive on Dogecoin: an item of the activity list.
    const auto receivedItem = [&] {
        for (const Node &node : app_.all())
            if (node.role() == QLatin1String("list item") && node.has(ATSPI_STATE_SHOWING) &&
                node.name().startsWith(QStringLiteral("+15,000 DOGE, transaction ")))
                return true;
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(receivedItem, int(kPatience.count()))) << app_.describe();
    bridge_->process().write("mine doge\n");

    // A payment on Dogecoin, prepared in the form: Review turns usable, and is heard so.
    press(QStringLiteral("radio button"),
          QStringLiteral("Dogecoin \u00b7 a block about every minute"));
    focus(QStringLiteral("text"), QStringLiteral("To address"));
    type(kSomeoneElse);
    focus(QStringLiteral("text"), QStringLiteral("Amount (DOGE)"));
    type(QStringLiteral("100"));
    EXPECT_TRUE(heard.waitFor(
        [](const Events::Event &e) {
            return e.type == QLatin1String("object:state-changed:enabled") && e.detail1 == 1 &&
                   e.name == QLatin1String("Review");
        },
        kPatience))
        << heard.describe();
    press(QStringLiteral("push button"), QStringLiteral("Review"));

    // The review holds the reader: one modal dialog, nothing of the view behind showing.
    const Node review = find(QStringLiteral("dialog"), QStringLiteral("Send on Dogecoin"));
    ASSERT_TRUE(review) << wallet_.output().toStdString();
    EXPECT_TRUE(review.has(ATSPI_STATE_MODAL));
    EXPECT_TRUE(app_.find(QStringLiteral("push button"), QStringLiteral("Review")).empty())
        << "the form behind the review still reads as showing";

    // Signed with the password, and heard sent.
    press(QStringLiteral("push button"), QStringLiteral("Sign with device password"));
    EXPECT_TRUE(heard.waitFor(
        [](const Events::Event &e) {
            return focusedOn(e, QStringLiteral("password text"), QStringLiteral("Password"));
        },
        kPatience))
        << heard.describe();
    type(kPassword);
    key(QStringLiteral("Return"));
    hearAlert(heard, QStringLiteral("Sent. Transaction "));
    EXPECT_TRUE(bridge_->waitForLine(QStringLiteral("POST /api/doge/tx 200"), kPatience))
        << bridge_->output().toStdString();

    press(QStringLiteral("push button"), QStringLiteral("Done"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !review.has(ATSPI_STATE_SHOWING); }, int(kPatience.count())));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const Node &node : app_.all())
                // A card while it is on its way ("Sending 100 DOGE on Dogecoin"), then a row of
                // the activity with its fee ("−100.00227 DOGE, transaction …").
                if (node.role() == QLatin1String("list item") && node.has(ATSPI_STATE_SHOWING) &&
                    (node.name().contains(QStringLiteral("100 DOGE")) ||
                     node.name().startsWith(QStringLiteral("\u2212100"))))
                    return true;
            return false;
        },
        int(kPatience.count())))
        << "the payment is not in the activity:\n"
        << app_.describe();

    // The bridge pauses: the banner is spoken, whatever the person is doing.
    bridge_->process().write("pause upgrading the signers\n");
    hearAlert(heard, QStringLiteral("The bridge is paused"));

    // The key file goes from the disk. The next use of the key says so, and the person restores
    // the wallet from the key saved at the start; focus then lands on the view, not on the
    // banner's button that went with the problem.
    ASSERT_TRUE(QFile::remove(
        QDir(profile_.root()).filePath(QStringLiteral("data/Orvanta Wallet/wallet-key.bin"))));
    press(QStringLiteral("list item"), QStringLiteral("Settings"));
    press(QStringLiteral("push button"),
          QStringLiteral("Show key and back it up (device password)"));
    hearAlert(heard, QStringLiteral("The wallet's key files are missing from this computer."));
    press(QStringLiteral("push button"), QStringLiteral("Restore from backup key\u2026"));
    const Node restore =
        find(QStringLiteral("dialog"), QStringLiteral("Restore from your backup key"));
    ASSERT_TRUE(restore);
    EXPECT_TRUE(restore.has(ATSPI_STATE_MODAL));
    focus(QStringLiteral("password text"), QStringLiteral("Backup key"));
    type(walletKey);
    press(QStringLiteral("push button"), QStringLiteral("Restore"));
    ASSERT_TRUE(heard.waitFor(
        [](const Events::Event &e) {
            return focusedOn(e, QStringLiteral("password text"), QStringLiteral("Password"));
        },
        kPatience))
        << heard.describe();
    const std::size_t confirmed = heard.events.size();
    type(kPassword);
    key(QStringLiteral("Return"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !restore.has(ATSPI_STATE_SHOWING); }, int(kPatience.count())))
        << wallet_.output().toStdString();
    // A control of the window has focus, and the reader was told so once the password was typed.
    // (Looked for afresh each time: the view may make its controls anew as the wallet comes back.)
    QString lastFocused;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const Node &node : app_.all()) {
                if (!node.has(ATSPI_STATE_FOCUSED) || !node.has(ATSPI_STATE_SHOWING))
                    continue;
                const QString role = node.role();
                const QString name = node.name();
                if (name.isEmpty())
                    continue;
                lastFocused = role + QStringLiteral(" \"") + name + QLatin1Char('"');
                if (std::any_of(heard.events.begin() + std::ptrdiff_t(confirmed),
                                heard.events.end(),
                                [&](const Events::Event &e) { return focusedOn(e, role, name); }))
                    return true;
            }
            return false;
        },
        int(kPatience.count())))
        << "no control has focus after the restore, or its focus was not heard (last focused: "
        << lastFocused.toStdString() << "):\n"
        << app_.describe();

    // The person quits from the File menu, and the wallet ends by itself as it does for anyone
    // (the reader still listening to it as it closes).
    press(QStringLiteral("menu item"), QStringLiteral("File"));
    press(QStringLiteral("menu item"), QStringLiteral("Quit"));
    ASSERT_TRUE(wallet_.waitForExit(kPatience)) << wallet_.output().toStdString();
    EXPECT_TRUE(wallet_.exitedWith(0)) << "exit status " << wallet_.process().exitStatus()
                                       << ", code " << wallet_.process().exitCode() << "\n"
                                       << wallet_.output().toStdString();
}

} // namespace
} // namespace atspitest
