// The device password in the whole window, over a real model whose vault asks through the
// window's own password dialog: a password that is chosen needs 8 characters, said before anything
// is typed, and after a wrong password the dialog offers the way out of a forgotten one (giving up
// this computer's device key, then the restore from the backup key), which deletes nothing of the
// wallet's key files before the restore has succeeded.
#include "ViewFixture.h"

#include "vault/PresencePrompt.h"

using namespace viewtest;

namespace {

const QString kWindow = QStringLiteral(R"(
import Orvanta
Main { visible: true }
)");
const QString kAskPassword = QStringLiteral("Device Password");
const QString kChoosePassword = QStringLiteral("Choose a Device Password");
const QString kReveal = QStringLiteral("Show key and back it up (device password)");
const QString kRecoveryHint =
    QStringLiteral("Forgot the device password? The wallet can be restored from its backup key.");
const QString kRecover = QStringLiteral("Restore from backup key\u2026");
const QString kRestoreTitle = QStringLiteral("Restore from your backup key");
const QString kNewPassword = QStringLiteral("a new device password");

class DevicePassword : public ViewFixture {
protected:
    void TearDown() override
    {
        window.reset();
        // A vault job still waiting for the password ends, so that the model can end.
        prompt->shutDown();
        if (model) {
            const std::weak_ptr<const void> tasks = model->tasksToken();
            model.reset();
            EXPECT_TRUE(waitFor([&] { return tasks.expired(); }));
        }
        ViewFixture::TearDown();
    }

    // The whole window over a model whose vault asks through the window's dialog.
    void showPromptedWindow()
    {
        AppModel::Environment environment = this->environment();
        environment.secureElement = std::make_shared<SoftwareSecureElement>(
            tmp.path() / "device", prompt, vaulttest::kTestCost);
        model = std::make_unique<AppModel>(std::move(environment));
        model->startNetwork();
        window = std::make_unique<ViewWindow>(
            kWindow, model.get(),
            QVariantMap{{"presencePrompt", QVariant::fromValue<QObject *>(prompt.get())}});
    }

    // The wallet of kKeyA, imported before (with the scripted person), and its backup key; then
    // the whole window over a model whose vault asks through the window's dialog.
    QString showWallet()
    {
        serveWallet();
        AppModel &setup = walletModel();
        EXPECT_TRUE(await(setup.revealKey()).ok());
        const QString wif = setup.pendingBackup() ? setup.pendingBackup()->qmlWif() : QString();
        destroyModel(setup);

        showPromptedWindow();
        window->click(window->find(QAccessible::ListItem, "Settings"));
        return wif;
    }

    // A wrong password typed into the open prompt: the action that asked says so, and the prompt
    // goes.
    void typeWrongPassword()
    {
        window->type(window->maskedField(kAskPassword), "not the password");
        window->press("Continue");
        ASSERT_TRUE(window->waitForText(
            "The device password didn't match, so nothing was signed. Try again."))
            << window->describe();
        ASSERT_TRUE(window->waitFor([&] { return sheetGone(kAskPassword); })) << window->describe();
    }

    bool dialogShown(const QString &title) const
    {
        return window->shows(QAccessible::Dialog, title);
    }
    const QObject *sheet(const QString &title) const
    {
        const char *name = title == kRestoreTitle ? "restoreSheet" : "presenceDialog";
        return window->root()->findChild<QObject *>(QString::fromLatin1(name));
    }
    // Shown, and done with its entering transition (while it scales in, a click may land elsewhere
    // than where it pressed), as a person waits for a sheet to settle before clicking into it.
    bool sheetOpen(const QString &title) const
    {
        const QObject *shown = sheet(title);
        return dialogShown(title) && shown && shown->property("opened").toBool();
    }
    // Gone, its leaving transition done: while a modal sheet fades out it still takes every click
    // on the window (a person sees it dimmed and fading). The password sheet is answered at once,
    // and with the tests' cheap device key the answer comes back before its fade has ended.
    bool sheetGone(const QString &title) const
    {
        const QObject *shown = sheet(title);
        return !dialogShown(title) && (!shown || !shown->property("visible").toBool());
    }

    std::filesystem::path deviceKey() const { return tmp.path() / "device" / "device-key.bin"; }

    std::shared_ptr<PresencePrompt> prompt = std::make_shared<PresencePrompt>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ViewWindow> window;
};

} // namespace

TEST_F(DevicePassword, AForgottenPasswordIsRecoveredThroughTheBackupKey)
{
    const QString wif = showWallet();
    ASSERT_FALSE(wif.isEmpty());

    // A wrong password: the action says so, and nothing else is offered yet.
    window->press(kReveal);
    ASSERT_TRUE(window->waitFor([&] { return sheetOpen(kAskPassword); })) << window->describe();
    EXPECT_FALSE(window->showsText(kRecoveryHint));
    ASSERT_NO_FATAL_FAILURE(typeWrongPassword());

    // The next prompt offers the way out, and says what it costs before anything is removed.
    window->press(kReveal);
    ASSERT_TRUE(window->waitFor([&] { return sheetOpen(kAskPassword); })) << window->describe();
    ASSERT_TRUE(window->waitForText(kRecoveryHint)) << window->describe();
    const auto vaultBefore = vaulttest::snapshot(vaultDir());
    window->click(window->findIn(kAskPassword, QAccessible::Button, kRecover));
    ASSERT_TRUE(window->waitFor([&] {
        return window->shows(QAccessible::Button, "Remove Device Key");
    })) << window->describe();
    EXPECT_TRUE(window->texts(QAccessible::Dialog, kAskPassword)
                    .filter("Nothing is lost if the backup key is at hand")
                    .size() == 1)
        << window->describe();
    EXPECT_TRUE(std::filesystem::exists(deviceKey()))
        << "nothing is removed before the confirmation";
    window->press("Remove Device Key");

    // The device key is given up (set aside), the wallet's files stay as they were, and the
    // restore sheet is open.
    ASSERT_TRUE(window->waitFor([&] { return sheetOpen(kRestoreTitle); }))
        << "prompt active " << prompt->active() << ", device key "
        << std::filesystem::exists(deviceKey()) << ", problem " << model->vaultProblem().has_value()
        << "\n"
        << window->describe();
    EXPECT_TRUE(window->waitFor([&] { return sheetGone(kAskPassword); })) << window->describe();
    EXPECT_FALSE(std::filesystem::exists(deviceKey()));
    EXPECT_EQ(vaulttest::matching(tmp.path() / "device", R"(device-key\.removed-\d{8}T\d{6}Z\.bin)")
                  .size(),
              1u);
    EXPECT_EQ(vaulttest::snapshot(vaultDir()), vaultBefore);
    EXPECT_EQ(model->vaultProblem(), VaultFailure::invalidated);

    // The restore chooses a new device password of at least 8 characters, said before typing.
    window->type("Backup key", wif);
    window->press("Restore");
    ASSERT_TRUE(window->waitFor([&] { return sheetOpen(kChoosePassword); })) << window->describe();
    EXPECT_TRUE(window->showsText("Use at least 8 characters.")) << window->describe();
    // Typed as a person types with the keyboard: the first field has the focus, Return moves to
    // the second, Shift+Tab back.
    const auto typeHere = [&](const QString &text) {
        QTest::keyClick(window->window(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text)
            QTest::keyClick(window->window(), c.toLatin1());
    };
    const auto fields = window->maskedFields(kChoosePassword);
    ASSERT_EQ(fields.size(), 2u);
    for (const QString &password : {QStringLiteral("7 chars"), kNewPassword}) {
        if (password != kNewPassword)
            ASSERT_TRUE(window->waitFor([&] { return fields[0].iface->state().focused; }));
        else
            QTest::keyClick(window->window(), Qt::Key_Backtab, Qt::ShiftModifier);
        typeHere(password);
        window->key(Qt::Key_Return);
        typeHere(password);
        EXPECT_EQ(window->findIn(kChoosePassword, QAccessible::Button, "Set Password").enabled(),
                  password.size() >= 8)
            << password.toStdString() << " typed: " << fields[0].value().size() << " and "
            << fields[1].value().size();
    }
    window->press("Set Password");
    ASSERT_TRUE(window->waitFor([&] { return !dialogShown(kChoosePassword); }));
    // The new vault is checked with the new password before it replaces the old one.
    ASSERT_TRUE(window->waitFor([&] { return sheetOpen(kAskPassword); })) << window->describe();
    EXPECT_FALSE(window->showsText(kRecoveryHint)) << "a new device key, no wrong password yet";
    window->type(window->maskedField(kAskPassword), kNewPassword);
    window->press("Continue");
    ASSERT_TRUE(window->waitFor([&] { return !model->vaultProblem(); })) << window->describe();
    ASSERT_TRUE(window->waitFor([&] { return sheetGone(kRestoreTitle); }));
    EXPECT_TRUE(std::filesystem::exists(deviceKey()));
    EXPECT_EQ(vaulttest::matching(vaultDir(), R"(wallet-key\.unusable-\d{8}T\d{6}Z\.bin)").size(),
              1u)
        << "the old key file is set aside only once the restore succeeded";
}

// The welcome screen over a wallet key whose setup was cut off before its address was stored. A
// wrong device password fails there as any unlock does, and the password dialog's way out of a
// forgotten one leads to the restore sheet on the welcome screen too: the wallet comes back from
// its backup key under a new device password, and the unfinished key's files are set aside, never
// deleted.
TEST_F(DevicePassword, AnUnfinishedWalletComesBackFromItsBackupKeyOnTheWelcomeScreen)
{
    serveWallet();
    // Stored by the person at the fixture's scripted prompt, who chose the device password then.
    VaultStore(vaultDir()).save(kKeyA.toStdString());
    const auto keyBefore = vaulttest::readBytes(vaultDir() / VaultStore::kWalletKey);
    presetSetting("server", bridge.url().toString());

    showPromptedWindow();
    const QString notice =
        QStringLiteral("This computer holds a wallet key whose setup didn't finish.");
    ASSERT_TRUE(window->waitForText(notice)) << window->describe();

    // A wrong password: the notice's own line says so, and the notice stays.
    window->press("Open this wallet");
    ASSERT_TRUE(window->waitFor([&] { return sheetOpen(kAskPassword); })) << window->describe();
    ASSERT_NO_FATAL_FAILURE(typeWrongPassword());
    EXPECT_TRUE(window->showsText(notice));
    EXPECT_FALSE(model->address());

    // The next prompt offers the way out of a forgotten password, which opens the restore sheet.
    window->press("Open this wallet");
    ASSERT_TRUE(window->waitFor([&] { return sheetOpen(kAskPassword); })) << window->describe();
    ASSERT_TRUE(window->waitForText(kRecoveryHint)) << window->describe();
    window->click(window->findIn(kAskPassword, QAccessible::Button, kRecover));
    ASSERT_TRUE(window->waitFor([&] {
        return window->shows(QAccessible::Button, "Remove Device Key");
    })) << window->describe();
    window->press("Remove Device Key");
    ASSERT_TRUE(window->waitFor([&] { return sheetOpen(kRestoreTitle); })) << window->describe();
    EXPECT_FALSE(std::filesystem::exists(deviceKey()));
    EXPECT_EQ(vaulttest::readBytes(vaultDir() / VaultStore::kWalletKey), keyBefore);

    // The backup key, as hex: the restore chooses a new device password and checks the new vault
    // with it.
    window->type("Backup key", kKeyA);
    window->press("Restore");
    ASSERT_TRUE(window->waitFor([&] { return sheetOpen(kChoosePassword); })) << window->describe();
    const auto fields = window->maskedFields(kChoosePassword);
    ASSERT_EQ(fields.size(), 2u);
    window->type(fields[0], kNewPassword);
    window->type(fields[1], kNewPassword);
    window->press("Set Password");
    ASSERT_TRUE(window->waitFor([&] { return sheetOpen(kAskPassword); })) << window->describe();
    window->type(window->maskedField(kAskPassword), kNewPassword);
    window->press("Continue");

    // The main view shows the wallet; the unfinished key's file is kept under a set-aside name.
    ASSERT_TRUE(window->waitFor([&] { return window->shows(QAccessible::ListItem, "Settings"); }))
        << window->describe();
    EXPECT_EQ(model->address(), addressOf(kKeyA));
    EXPECT_FALSE(model->backupRequired());
    const auto copies =
        vaulttest::matching(vaultDir(), R"(wallet-key\.unusable-\d{8}T\d{6}Z\.bin)");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(vaulttest::readBytes(vaultDir() / copies.front()), keyBefore);
}
