// Backing up and restoring the key on a rendered window over a real model and a real vault: the
// backup sheet's "Done" rule and what closing it leaves, the key copied as a secret and gone with
// the sheet, the backup-required card, and the vault banner's reminder, problem bar, restore sheet
// and removal dialog.
#include "ViewFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

using namespace viewtest;

namespace {

const QString kCard =
    QStringLiteral("BackupRequiredCard { width: parent.width; model: window.model }");
const QString kReminder =
    QStringLiteral("Your wallet key isn't backed up. If this computer is lost "
                   "or reset, your DOGE goes with it.");
const QString kMissing = QStringLiteral("The wallet's key files are missing from this computer. "
                                        "Restore it from your backup key.");

class BackupViews : public ViewFixture {
protected:
    // The vault's files gone from under the model, and the next unlock finds out.
    void loseVaultFiles(ViewWindow &window)
    {
        std::filesystem::remove(vaultDir() / VaultStore::kWalletKey);
        window.press("Back up now");
        ASSERT_TRUE(window.waitForText(kMissing));
    }

    bool sheetShown(const ViewWindow &window, const QString &title) const
    {
        return window.shows(QAccessible::Dialog, title);
    }
};

} // namespace

TEST_F(BackupViews, DoneNeedsTheSavedBoxAndTheKeysLastSixCharacters)
{
    serveWallet();
    AppModel &model = walletModel();
    const SecureString key = CoreClient::wif(secure(kKeyA));
    const QString wif = QString::fromStdString(std::string(key.begin(), key.end()));
    const QString last = wif.right(6);
    QString wrongCase = last;
    for (QChar &c : wrongCase)
        c = c.isUpper() ? c.toLower() : c.toUpper();
    ASSERT_NE(wrongCase, last);

    ViewWindow &window = show(model, kCard);
    window.press("Back up now");
    ASSERT_TRUE(window.waitFor([&] { return sheetShown(window, "Save your wallet key"); }));
    EXPECT_TRUE(window.showsText(wif));

    struct Case {
        const char *name;
        QString ending;
        bool saved;
        bool done;
    };
    const Case cases[] = {
        {"five characters", last.right(5), true, false},
        {"seven characters", wif.right(7), true, false},
        {"the right six in the wrong case", wrongCase, true, false},
        {"the right six, not marked saved", last, false, false},
        {"the right six", last, true, true},
        {"the right six between spaces", "  " + last + " ", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window.type("Last six characters", c.ending);
        const Node box = window.find(QAccessible::CheckBox, "I've saved this key somewhere safe");
        if (box.iface->state().checked != c.saved)
            window.click(box);
        EXPECT_EQ(window.button("Done").enabled(), c.done);
    }
    EXPECT_FALSE(model.backupConfirmed() && model.backupRevision() > 1);
}

TEST_F(BackupViews, LaterKeepsTheBackupRequiredAndDoneConfirmsIt)
{
    serveWallet();
    AppModel &model = newWalletModel();
    const QString address = *model.address();
    ASSERT_TRUE(model.backupRequired());
    ViewWindow &window = show(model, kCard, true);
    EXPECT_TRUE(window.showsText(kReminder));
    EXPECT_TRUE(window.showsText("Until you've saved your wallet key, this computer holds the "
                                 "only copy, so receiving DOGE here is switched off."));

    // The card's "Back up now" asks for the device password, then shows the key.
    window.click(window.all(QAccessible::Button, "Back up now").back());
    ASSERT_TRUE(window.waitFor([&] { return sheetShown(window, "Save your wallet key"); }));
    const QString wif = model.pendingBackup()->qmlWif();
    EXPECT_EQ(CoreClient::keyInfo(CoreClient::parseKey(secure(wif))), address);
    EXPECT_TRUE(window.showsText(wif));

    // The key is copied as a secret: marked for clipboard managers, cleared after a minute.
    window.press("Copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), wif);
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("x-kde-passwordManagerHint"),
              "secret");
    EXPECT_TRUE(window.showsText("Copied keys are cleared from the clipboard after a minute."));

    // Later: the sheet goes with every copy of the key it held; the backup is still required.
    QPointer<QObject> keyText = window.root()->findChild<QObject *>("key");
    ASSERT_TRUE(keyText);
    window.press("Later");
    ASSERT_TRUE(window.waitFor([&] { return !model.pendingBackup(); }));
    ASSERT_TRUE(window.waitFor([&] { return !sheetShown(window, "Save your wallet key"); }));
    EXPECT_TRUE(!keyText || keyText->property("text").toString().isEmpty());
    EXPECT_FALSE(window.showsText(wif));
    EXPECT_TRUE(model.backupRequired());
    EXPECT_TRUE(window.showsText(kReminder));

    // The banner's "Back up now" leads to the same sheet; "Done" confirms the backup.
    const std::vector<Node> backUp = window.all(QAccessible::Button, "Back up now");
    ASSERT_EQ(backUp.size(), 2u);
    window.click(backUp.front());
    ASSERT_TRUE(window.waitFor([&] { return sheetShown(window, "Save your wallet key"); }));
    window.type("Last six characters", wif.right(6));
    window.click(window.find(QAccessible::CheckBox, "I've saved this key somewhere safe"));
    window.press("Done");
    ASSERT_TRUE(window.waitFor([&] { return !sheetShown(window, "Save your wallet key"); }));
    EXPECT_FALSE(model.pendingBackup());
    EXPECT_TRUE(model.backupConfirmed());
    EXPECT_FALSE(model.backupRequired());
    EXPECT_FALSE(window.showsText(kReminder));
}

TEST_F(BackupViews, ShowWhyTheKeyCouldNotBeShown)
{
    serveWallet();
    AppModel &model = newWalletModel();
    ViewWindow &window = show(model, kCard, true);
    const QString cancelled = "The password prompt was cancelled, so nothing was signed.";

    // The card's own line, and the banner's reminder under its row.
    for (const Node &button : window.all(QAccessible::Button, "Back up now")) {
        presence->then(ScriptedPresence::cancel());
        window.click(button);
    }
    ASSERT_TRUE(window.waitFor([&] { return window.texts().count(cancelled) == 2; }));
    EXPECT_FALSE(model.pendingBackup());
}

TEST_F(BackupViews, TheBannerShowsNothingForAWalletBackedUp)
{
    serveWallet();
    AppModel &model = walletModel();
    ViewWindow &window = show(model, QStringLiteral("Item {}"), true);
    EXPECT_TRUE(window.texts().isEmpty());
    EXPECT_TRUE(window.all(QAccessible::Button, "Back up now").empty());
}

TEST_F(BackupViews, RestoresTheWalletFromItsBackupKey)
{
    serveWallet();
    AppModel &model = newWalletModel();
    const QString address = *model.address();
    // The key the user saved, before the files went.
    ASSERT_TRUE(await(model.revealKey()).ok());
    const QString wif = model.pendingBackup()->qmlWif();
    testAccess(model).setPendingBackup(std::nullopt);
    ViewWindow &window = show(model, QStringLiteral("Item {}"), true);
    loseVaultFiles(window);
    EXPECT_EQ(model.vaultProblem(), VaultFailure::missing);

    window.press("Restore from backup key\u2026");
    const QString title = "Restore from your backup key";
    ASSERT_TRUE(window.waitFor([&] { return sheetShown(window, title); }));
    EXPECT_TRUE(window.showsText(
        "Enter the key you saved (WIF or hex). It must be this wallet's key: its address must be " +
        address +
        ". The old vault files are kept, moved aside, and your device password confirms the new "
        "one."));
    EXPECT_FALSE(window.button("Restore").enabled());
    window.type("Backup key", " ");
    EXPECT_TRUE(window.button("Restore").enabled());

    // Another wallet's key is refused, and the sheet stays for another try; Return does nothing.
    window.type("Backup key", kKeyB);
    window.key(Qt::Key_Return);
    EXPECT_TRUE(window.texts().filter("That key is for").isEmpty());
    window.press("Restore");
    const QString refusal = "That key is for " + addressOf(kKeyB) + ", not this wallet (" +
                            address + "). Remove the wallet first to use a different key.";
    ASSERT_TRUE(window.waitForText(refusal));
    EXPECT_TRUE(window.field("Backup key").iface->state().passwordEdit);
    EXPECT_EQ(window.field("Backup key").value().size(), kKeyB.size());

    // The right key: the sheet closes, the vault unlocks again and the bar goes.
    window.type("Backup key", wif);
    window.press("Restore");
    ASSERT_TRUE(window.waitFor([&] { return !model.vaultProblem(); }));
    ASSERT_TRUE(window.waitFor([&] { return !sheetShown(window, title); }));
    EXPECT_TRUE(window.texts().isEmpty());
    EXPECT_EQ(model.address(), address);
    EXPECT_TRUE(model.backupConfirmed());
    EXPECT_TRUE(std::filesystem::exists(vaultDir() / VaultStore::kWalletKey));
}

TEST_F(BackupViews, RemovesAWalletThatNoLongerUnlocks)
{
    serveWallet();
    AppModel &model = newWalletModel();
    ViewWindow &window = show(model, QStringLiteral("Item {}"), true);
    loseVaultFiles(window);

    window.press("Remove this wallet\u2026");
    const QString title = "Remove this wallet from the app?";
    ASSERT_TRUE(window.waitFor([&] { return sheetShown(window, title); }));
    EXPECT_TRUE(window.showsText("Its key can't be unlocked on this computer. Its files are kept, "
                                 "moved aside in the app's folder. Without your backup key, its "
                                 "DOGE can't be spent."));
    window.press("Cancel");
    ASSERT_TRUE(window.waitFor([&] { return !sheetShown(window, title); }));
    EXPECT_TRUE(model.address());

    window.press("Remove this wallet\u2026");
    ASSERT_TRUE(window.waitFor([&] { return sheetShown(window, title); }));
    window.press("Remove");
    ASSERT_TRUE(window.waitFor([&] { return !model.address(); }));
    EXPECT_FALSE(model.vaultProblem());
    EXPECT_TRUE(window.waitFor([&] { return window.texts().isEmpty(); }));
}
