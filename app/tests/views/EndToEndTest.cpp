// The whole window against the local bridge, used only as a person uses it: every step is a click
// or typed text on the rendered window (found through the accessibility tree), every check reads
// what the window shows, and the device password is typed into the window's own password dialog.
// The local bridge runs in this process on 127.0.0.1 with real transactions on both simulated
// networks; the test mines their blocks. Nothing here calls the model.
//
// The road: create a wallet (choosing the device password), save and confirm its key, point the
// wallet at the bridge, receive the faucet's DOGE at the address read back from the QR code, move
// DOGE to Orvanta, withdraw some back to Dogecoin, send on both networks, remove the wallet, and
// bring it back from the saved key.
#include "ViewDriver.h"
#include "support/VaultFixtures.h"
#include "support/ZbarDecode.h"

#include "DevBridge.h"
#include "model/AppModel.h"
#include "vault/PresencePrompt.h"
#include "vault/SecureElement.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace viewtest;
using namespace std::chrono_literals;

namespace {

const QString kPassword = QStringLiteral("a device password");
// Someone else's address, paid on both networks.
const QString kSomeoneElse = QStringLiteral("DFpN6QqFfUm3gKNaxN6tNcab1FArL9cZLE");

const QString kWindow = QStringLiteral(R"(
import Orvanta
Main { visible: true }
)");

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bridge.listen()) << bridge.errorString().toStdString();
        orvanta::SecureElement::install(std::make_shared<orvanta::SoftwareSecureElement>(
            tmp.path() / "device", prompt, vaulttest::kTestCost));

        orvanta::AppModel::Environment environment;
        environment.settingsFile =
            QString::fromStdString((tmp.path() / "config" / "settings.conf").string());
        environment.vaultDir = tmp.path() / "vault";
        environment.api.caCertificates = {bridge.caCertificate()};
        environment.api.timeout = 30s;
        environment.pollInterval = 2s;
        environment.reconnectDelay = 200ms;
        environment.refreshSoonDelay = 200ms;
        model = std::make_unique<orvanta::AppModel>(std::move(environment));
        model->startNetwork();
        window = std::make_unique<ViewWindow>(
            kWindow, model.get(),
            QVariantMap{{"presencePrompt", QVariant::fromValue<QObject *>(prompt.get())}});
    }

    void TearDown() override
    {
        window.reset();
        // A vault job still waiting for the password ends, so that the model can end.
        prompt->shutDown();
        const std::weak_ptr<const void> tasks = model->tasksToken();
        model.reset();
        EXPECT_TRUE(QTest::qWaitFor([&] { return tasks.expired(); }, 10'000));
        orvanta::SecureElement::install(nullptr);
    }

    // The texts of the section on show (everything under the section list and the chain status):
    // a text on its own, or one of the texts that name an item of a list (a row of a list is
    // read as one item, its texts joined by ", ").
    bool shows(const QString &text) const
    {
        const std::vector<Node> nodes = window->nodes();
        return std::any_of(nodes.begin(), nodes.end(), [&](const Node &node) {
            return (ViewWindow::isText(node) && node.name == text) ||
                   (node.role == QAccessible::ListItem &&
                    node.name.split(QStringLiteral(", ")).contains(text));
        });
    }
    void waitFor(const QString &text, int ms = 20'000) const
    {
        ASSERT_TRUE(window->waitFor([&] { return shows(text); }, ms))
            << "never shown: " << text.toStdString() << "\n"
            << window->describe();
    }

    void open(const QString &section) const
    {
        window->click(window->find(QAccessible::ListItem, section));
    }

    // The person types the device password into the window's password dialog.
    void typePassword() const
    {
        ASSERT_TRUE(window->waitFor([&] {
            return window->shows(QAccessible::Dialog, "Device Password");
        })) << window->describe();
        window->type(window->maskedField("Device Password"), kPassword);
        window->press("Continue");
        ASSERT_TRUE(window->waitFor(
            [&] { return !window->shows(QAccessible::Dialog, "Device Password"); }));
    }

    // Reviews the payment on show and signs it; the id of the sent transaction, as the sheet shows
    // its beginning.
    QString sign(const QString &title) const
    {
        EXPECT_TRUE(window->waitFor([&] { return window->shows(QAccessible::Dialog, title); }));
        window->press("Sign with device password");
        typePassword();
        QString sent;
        EXPECT_TRUE(window->waitFor([&] {
            const QStringList lines = window->texts().filter("Sent. Transaction ");
            if (lines.isEmpty())
                return false;
            sent = lines.first().mid(18, 12);
            return true;
        })) << window->describe();
        window->press("Done");
        EXPECT_TRUE(window->waitFor([&] { return !window->shows(QAccessible::Dialog, title); }));
        return sent;
    }

    // Mines blocks with `mine`, one at a time, until the window shows `text`.
    void mineUntilShown(const std::function<void()> &mine, const QString &text,
                        int blocks = 30) const
    {
        for (int i = 0; i < blocks && !shows(text); ++i) {
            mine();
            window->waitFor([&] { return shows(text); }, 1'500);
        }
        waitFor(text, 5'000);
    }

    vaulttest::TempDir tmp;
    DevBridge bridge;
    std::shared_ptr<orvanta::PresencePrompt> prompt = std::make_shared<orvanta::PresencePrompt>();
    std::unique_ptr<orvanta::AppModel> model;
    std::unique_ptr<ViewWindow> window;
};

} // namespace

TEST_F(EndToEnd, AWalletFromItsFirstKeyToItsRestore)
{
    const std::function<void()> mineDogecoin = [&] { bridge.mineDogecoinBlock(); };
    const std::function<void()> mineOrvanta = [&] { bridge.mineOrvantaBlock(); };

    // A new wallet: the device password is chosen on the way, typed twice.
    ASSERT_TRUE(
        window->waitFor([&] { return window->shows(QAccessible::Button, "Create a new wallet"); }));
    window->press("Create a new wallet");
    const QString choose = "Choose a Device Password";
    ASSERT_TRUE(window->waitFor([&] { return window->shows(QAccessible::Dialog, choose); }));
    for (std::size_t field = 0; field < 2; ++field) {
        const std::vector<Node> masked = window->maskedFields(choose);
        ASSERT_EQ(masked.size(), 2u);
        window->type(masked[field], kPassword);
    }
    window->press("Set Password");
    ASSERT_TRUE(window->waitFor([&] { return !window->shows(QAccessible::Dialog, choose); }))
        << window->describe();

    // The key, saved as a person saves it (copied), and the backup confirmed.
    ASSERT_TRUE(window->waitFor(
        [&] { return window->shows(QAccessible::Dialog, "Save your wallet key"); }));
    window->click(window->findIn("Save your wallet key", QAccessible::Button, "Copy"));
    const QString key = QGuiApplication::clipboard()->text();
    ASSERT_EQ(key.size(), 52);
    window->type("Last six characters", key.right(6));
    window->click(window->find(QAccessible::CheckBox, "I've saved this key somewhere safe"));
    window->press("Done");
    ASSERT_TRUE(window->waitFor(
        [&] { return !window->shows(QAccessible::Dialog, "Save your wallet key"); }));
    EXPECT_FALSE(shows("Your wallet key isn't backed up. If this computer is lost or reset, your "
                       "DOGE goes with it."));

    // The bridge, set in the settings.
    open("Settings");
    window->type("Server", bridge.url().toString());
    window->press("Save");
    waitFor("Connected to 127.0.0.1.");
    waitFor("Dogecoin block 5,120,000");

    // Receiving: the address as text and as a code that reads back the same.
    open("Receive");
    waitFor("Anyone can send you DOGE on Dogecoin or on Orvanta at this address.");
    const QStringList receive = window->texts();
    const QString address = receive.value(
        receive.indexOf("Anyone can send you DOGE on Dogecoin or on Orvanta at this address.") + 1);
    ASSERT_EQ(address.size(), 34);
    QQuickItem *code = item(*window, "addressCode")->parentItem();
    const QRectF area = code->mapRectToScene(QRectF(0, 0, code->width(), code->height()));
    EXPECT_EQ(decodeQRCodes(window->grab().copy(area.toAlignedRect())),
              std::vector<std::string>{address.toStdString()});

    // The faucet pays the new Dogecoin address; a block confirms it.
    open("Move to Orvanta");
    mineUntilShown(mineDogecoin, "15,000");

    // Moving 100 DOGE to Orvanta: six Dogecoin confirmations, then the credit in an Orvanta block.
    window->type("Amount (DOGE)", "100");
    window->press("Review move");
    ASSERT_TRUE(
        window->waitFor([&] { return window->shows(QAccessible::Dialog, "Move to Orvanta"); }));
    EXPECT_FALSE(
        window->texts().filter("after 6 Dogecoin confirmations, less a 0.01 DOGE fee.").isEmpty());
    const QString move = sign("Move to Orvanta");
    ASSERT_EQ(move.size(), 12);
    waitFor("0 of 6 confirmations");
    mineUntilShown(
        [&] {
            bridge.mineDogecoinBlock();
            bridge.mineOrvantaBlock();
        },
        "Credited 99.99 DOGE");

    // Withdrawing 50 DOGE to the wallet's own Dogecoin address.
    open("Withdraw to Dogecoin");
    waitFor("99.99");
    window->press("Use my Dogecoin address");
    window->type("Amount (DOGE)", "50");
    window->press("Review withdrawal");
    ASSERT_TRUE(window->waitFor(
        [&] { return window->shows(QAccessible::Dialog, "Withdraw to Dogecoin"); }));
    EXPECT_TRUE(shows("The bridge pays 50 DOGE, less its 0.1 DOGE Dogecoin fee, to " + address +
                      " once this is final on Orvanta."));
    sign("Withdraw to Dogecoin");
    waitFor("50 DOGE to " + address.left(8) + "\u2026");
    mineUntilShown(mineOrvanta, "Paid 49.9 DOGE on Dogecoin");

    // Sending on both networks from the wallet's own section.
    open("Wallet");
    struct Send {
        QString network;
        QString title;
        std::function<void()> mine;
    };
    for (const Send &send :
         {Send{"Orvanta \u00b7 final in seconds", "Send on Orvanta", mineOrvanta},
          Send{"Dogecoin \u00b7 a block about every minute", "Send on Dogecoin", mineDogecoin}}) {
        const QString &network = send.network;
        const QString &title = send.title;
        const std::function<void()> &mine = send.mine;
        SCOPED_TRACE(title.toStdString());
        window->click(window->find(QAccessible::RadioButton, network));
        window->type("To address", kSomeoneElse);
        window->type("Amount (DOGE)", "10");
        window->press("Review");
        const QString sent = sign(title);
        ASSERT_EQ(sent.size(), 12);
        // The payment shows in the activity once a block holds it.
        const auto listed = [&] {
            for (const Node &node : window->nodes())
                if (node.name.startsWith(sent.left(10) + QChar(0x2026)))
                    return true;
            return false;
        };
        for (int i = 0; i < 5 && !listed(); ++i) {
            mine();
            window->waitFor(listed, 1'500);
        }
        EXPECT_TRUE(listed()) << window->describe();
    }

    // Removing the wallet asks for the device password, then onboarding shows.
    open("Settings");
    window->press("Remove wallet from this computer\u2026");
    ASSERT_TRUE(window->waitFor([&] {
        return window->shows(QAccessible::Dialog, "Remove the wallet from this computer?");
    }));
    window->press("Remove");
    typePassword();
    ASSERT_TRUE(
        window->waitFor([&] { return window->shows(QAccessible::Button, "Create a new wallet"); }));

    // The saved key brings the same wallet back, with what it did.
    window->type("Or import a key you already have, or your backup (WIF or hex)", key);
    window->press("Import");
    ASSERT_TRUE(window->waitFor([&] { return window->shows(QAccessible::ListItem, "Receive"); }))
        << window->describe();
    open("Receive");
    waitFor(address);
    open("Withdraw to Dogecoin");
    waitFor("Paid 49.9 DOGE on Dogecoin");
}
