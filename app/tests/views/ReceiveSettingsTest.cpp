// The receive and settings views on a rendered window over a real model: the address as text and
// as a QR code that zbar reads back, the bridge server field with its https rule and its
// "Connected to" line, the backup block, and the removal of the wallet behind the device password.
#include "ViewFixture.h"
#include "support/ZbarDecode.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace viewtest;

namespace {

class ReceiveView : public ViewFixture {};
class SettingsView : public ViewFixture {};

const QString kReceive = QStringLiteral("ReceiveView { width: parent.width; model: window.model }");
const QString kSettings =
    QStringLiteral("SettingsView { width: parent.width; model: window.model }");

// The pixels of an item of the window.
QImage pixelsOf(const ViewWindow &window, QQuickItem *item)
{
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return window.grab().copy(area.toAlignedRect());
}

} // namespace

TEST_F(ReceiveView, ShowsTheAddressAsTextAndAsACodeThatReadsBack)
{
    const QString address = serveWallet();
    AppModel &model = walletModel();
    ViewWindow &window = show(model, kReceive);

    EXPECT_EQ(
        window.texts(),
        (QStringList{"Anyone can send you DOGE on Dogecoin or on Orvanta at this address.", address,
                     "From an exchange or another wallet, choose the Dogecoin network. To "
                     "get DOGE onto Orvanta, receive it on Dogecoin and use Move to "
                     "Orvanta."}));

    const Node code = window.find(QAccessible::Graphic, "QR code of your address");
    // The white card around the code, as a camera would see it.
    QQuickItem *card = item(window, "addressCode")->parentItem();
    const QImage cardPixels = pixelsOf(window, card);
    EXPECT_EQ(decodeQRCodes(cardPixels), std::vector<std::string>{address.toStdString()});
    EXPECT_TRUE(code.rect.isValid());
    // An address takes 29 modules: 7 pixels each (203, the nearest to 200), every one a sharp
    // square on one grid, and the card's white margin is the code's quiet zone of 4 modules.
    const std::optional<CodeGeometry> geometry = measureCode(cardPixels);
    ASSERT_TRUE(geometry.has_value());
    EXPECT_TRUE(geometry->sharp);
    EXPECT_EQ(geometry->modules, 29);
    EXPECT_EQ(geometry->module, 7);
    for (const int margin : {geometry->left, geometry->top, geometry->right, geometry->bottom})
        EXPECT_EQ(margin, 4 * 7);

    // The address is copied as plain text: not marked as a secret, nothing to clear.
    window.press("Copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), address);
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat("x-kde-passwordManagerHint"));
    EXPECT_TRUE(window.shows(QAccessible::Button, "Copied"));
}

TEST_F(ReceiveView, WithoutAnAddressShowsNoCode)
{
    AppModel &model = makeModel();
    ViewWindow &window = show(model, kReceive);
    EXPECT_FALSE(item(window, "addressCode")->property("hasCode").toBool());
    EXPECT_FALSE(window.shows(QAccessible::Graphic, "QR code of your address"));
    EXPECT_TRUE(decodeQRCodes(window.grab()).empty());
}

TEST_F(SettingsView, SavesOnlyAnHttpsServerAndSaysWhereItConnects)
{
    serveWallet();
    AppModel &model = walletModel();
    const QUrl before = model.server();

    struct Case {
        const char *typed;
        const char *line;
        bool taken;
    };
    const Case cases[] = {
        {"http://bridge.example.org/", "Use an https:// address.", false},
        {"HTTPS://bridge.example.org/", "Use an https:// address.", false},
        {"ftp://bridge.example.org/", "Use an https:// address.", false},
        {" https://bridge.example.org/", "Use an https:// address.", false},
        {"https://bridge.example.org:8443/api/", "Connected to bridge.example.org.", true},
        {"https:bridge", "Connected to https:bridge.", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // The field shows the server in use whenever the view is shown anew.
        ViewWindow &window = show(model, kSettings);
        EXPECT_EQ(window.field("Server").value(), model.server().toString());

        const QUrl current = model.server();
        window.type("Server", QString::fromUtf8(c.typed));
        // Return in the field saves nothing.
        window.key(Qt::Key_Return);
        EXPECT_EQ(model.server(), current);
        EXPECT_TRUE(window.texts().filter("Connected to").isEmpty());

        window.press("Save");
        EXPECT_TRUE(window.showsText(QString::fromUtf8(c.line)));
        EXPECT_EQ(model.server(), c.taken ? QUrl(QString::fromUtf8(c.typed)) : current);
    }
    EXPECT_NE(model.server(), before);
}

TEST_F(SettingsView, SaysWhetherTheKeyWasBackedUp)
{
    serveWallet();
    AppModel &model = walletModel();
    ViewWindow &window = show(model, kSettings);
    EXPECT_TRUE(window.showsText("You've confirmed a backup of this key."));
    EXPECT_TRUE(window.showsText(QStringLiteral("Orvanta Wallet ") + ORVANTA_TEST_VERSION));

    // A wallet made here, not yet backed up.
    model.clearWallet();
    std::filesystem::remove_all(vaultDir());
    ASSERT_TRUE(await(model.createWallet()).ok());
    testAccess(model).setPendingBackup(std::nullopt);
    EXPECT_TRUE(window.waitForText("You haven't confirmed a backup of this key yet."));
    ASSERT_TRUE(window.waitFor([&] { return !window.showsText("Save your wallet key"); }));

    // Showing the key asks for the device password, then the backup sheet opens.
    presence->forget();
    window.press("Show key and back it up (device password)");
    ASSERT_TRUE(window.waitForText("Save your wallet key"));
    EXPECT_TRUE(model.pendingBackup());
    ASSERT_EQ(presence->asked().size(), 1u);
    EXPECT_EQ(presence->asked()[0].reason, "show your wallet key");
}

TEST_F(SettingsView, RemovesTheWalletOnlyAfterTheDevicePassword)
{
    serveWallet();
    AppModel &model = walletModel();
    ViewWindow &window = show(model, kSettings);

    // Cancelling the dialog does nothing; a cancelled password prompt removes nothing.
    window.press("Remove wallet from this computer\u2026");
    ASSERT_TRUE(window.waitForText("Remove the wallet from this computer?"));
    EXPECT_TRUE(
        window.showsText("Make sure you have backed up the key. Your device password confirms."));
    window.press("Cancel");
    EXPECT_TRUE(
        window.waitFor([&] { return !window.showsText("Remove the wallet from this computer?"); }));

    presence->forget();
    presence->then(ScriptedPresence::cancel());
    window.press("Remove wallet from this computer\u2026");
    ASSERT_TRUE(window.waitForText("Remove the wallet from this computer?"));
    window.press("Remove");
    ASSERT_TRUE(window.waitForText("The password prompt was cancelled, so nothing was signed."));
    // The dialog fades out; until it has gone its modal overlay takes the clicks.
    EXPECT_TRUE(
        window.waitFor([&] { return !window.showsText("Remove the wallet from this computer?"); }));
    EXPECT_TRUE(std::filesystem::exists(vaultDir() / VaultStore::kWalletKey));
    EXPECT_TRUE(model.address());
    ASSERT_EQ(presence->asked().size(), 1u);
    EXPECT_EQ(presence->asked()[0].reason, "remove the wallet from this computer");

    // With the password the files go and the model forgets the wallet.
    window.press("Remove wallet from this computer\u2026");
    ASSERT_TRUE(window.waitForText("Remove the wallet from this computer?"));
    window.press("Remove");
    ASSERT_TRUE(window.waitFor([&] { return !model.address(); }));
    EXPECT_FALSE(std::filesystem::exists(vaultDir() / VaultStore::kWalletKey));
    EXPECT_FALSE(model.hasWalletFile());
}

TEST_F(SettingsView, PointsToTheBarWhenTheKeyNoLongerUnlocks)
{
    serveWallet();
    AppModel &model = walletModel();
    ViewWindow &window = show(model, kSettings);
    const QString explanation = "This wallet's key can't be unlocked on this computer: use the bar "
                                "at the top to restore it from your backup, or to remove it.";

    for (const auto kind : {VaultFailure::cancelled, VaultFailure::authFailed}) {
        testAccess(model).setVaultProblem(kind);
        EXPECT_TRUE(window.shows(QAccessible::Button, "Remove wallet from this computer\u2026"));
        EXPECT_FALSE(window.showsText(explanation));
    }
    for (const auto kind :
         {VaultFailure::invalidated, VaultFailure::missing, VaultFailure::corrupt}) {
        testAccess(model).setVaultProblem(kind);
        EXPECT_FALSE(window.shows(QAccessible::Button, "Remove wallet from this computer\u2026"));
        EXPECT_TRUE(window.showsText(explanation));
    }
}
