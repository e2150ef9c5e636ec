// The whole window at the keyboard alone, over real models and the fake bridge: every step is a key
// sent to the rendered window (no click), and every check reads where keyboard focus is and what
// the window shows. The device password is typed into the window's own password dialog (the real
// prompt, over the software secure element in the test's folder). A person creates a wallet and
// saves its key; creates one, chooses its device password, backs it up and signs and sends its
// first payment; restores a wallet whose device password is forgotten, with a new one, and
// unlocks it; prepares a payment and cancels it at the review; moves through the sidebar to
// Settings; and walks a list longer than the window link by link. Whatever came before, the
// password dialog opens with focus in its first field, and focus is never on a hidden control.
#include "FrozenAnimations.h"
#include "ViewFixture.h"

#include "vault/PlatformError.h"
#include "vault/PresencePrompt.h"

#include <algorithm>
#include <future>

using namespace viewtest;

namespace {

constexpr std::uint64_t kDoge = 100'000'000;

const QString kWindow = QStringLiteral(R"(
import Orvanta
Main { visible: true }
)");

const QString kAskPassword = QStringLiteral("Device Password");
const QString kChoosePassword = QStringLiteral("Choose a Device Password");
// What giving up the device key for a forgotten password means, said in the password prompt in
// place of the button that asked.
const char *const kRecoveryExplanation =
    "This removes this computer's device key. The wallet's key files stay, but no password opens "
    "them any more: you restore the wallet from its backup key and choose a new device password. "
    "Nothing is lost if the backup key is at hand; without it, the wallet's funds can't be reached "
    "from this computer again.";
const QString kDevicePassword = QStringLiteral("a device password");

// The vault's side of the password prompt, for the prompt alone: the software secure element in a
// folder of its own asks through `prompt` on a thread of its own, one request at a time, as the
// vault's jobs do. The first key it makes asks for the device password to be chosen; using that
// key asks for the password.
class VaultAsks {
public:
    VaultAsks(const std::filesystem::path &deviceDir, std::shared_ptr<PresencePrompt> prompt)
        : deviceDir_(deviceDir), prompt_(prompt),
          element_(std::make_shared<SoftwareSecureElement>(deviceDir, std::move(prompt),
                                                           vaulttest::kTestCost))
    {
    }
    // A request still waiting is answered as the application's end answers it.
    ~VaultAsks()
    {
        prompt_->shutDown();
        if (request_.valid())
            request_.wait();
    }

    // The key made earlier, with a device password chosen then (not in this prompt).
    void keyMadeBefore(const QString &password)
    {
        const auto earlier = std::make_shared<SoftwareSecureElement>(
            deviceDir_, std::make_shared<vaulttest::ScriptedPresence>(password.toStdString()),
            vaulttest::kTestCost);
        blob_ = earlier->createKey(access(*earlier))->dataRepresentation();
    }
    void makeKey()
    {
        start([this] { blob_ = element_->createKey(access(*element_))->dataRepresentation(); });
    }
    void useKey()
    {
        start([this] {
            // Any point of the curve will do as the other side: its generator.
            static const QByteArray peer = QByteArray::fromHex(
                "046b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296"
                "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5");
            AuthContext context("use the key");
            const auto key = element_->openKey(blob_, context);
            key->sharedSecretFromKeyAgreement(
                std::span(reinterpret_cast<const std::uint8_t *>(peer.constData()),
                          std::size_t(peer.size())));
        });
    }

    bool answered() const
    {
        return request_.valid() &&
               request_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    // Whether the last request was approved (the key made, or used); once it was answered.
    bool approved() { return request_.get(); }

private:
    static AccessControl access(const SecureElement &element)
    {
        return *element.makeAccessControl(kAccessPrivateKeyUsage | kAccessUserPresence);
    }
    void start(std::function<void()> work)
    {
        request_ = std::async(std::launch::async, [work = std::move(work)] {
            try {
                work();
                return true;
            } catch (const PlatformError &) {
                return false;
            }
        });
    }

    std::filesystem::path deviceDir_;
    std::shared_ptr<PresencePrompt> prompt_;
    std::shared_ptr<SoftwareSecureElement> element_;
    std::vector<std::uint8_t> blob_;
    std::future<bool> request_;
};

class Keyboard : public ViewFixture {
protected:
    void TearDown() override
    {
        window_.reset();
        // A vault job still waiting for the password ends, so that its model can end.
        prompt->shutDown();
        ViewFixture::TearDown();
    }

    ViewWindow &showWindow(AppModel &model)
    {
        window_ = std::make_unique<ViewWindow>(
            kWindow, &model,
            QVariantMap{{"presencePrompt", QVariant::fromValue<QObject *>(prompt.get())}});
        return *window_;
    }

    // A model whose vault asks for the device password through the window's own password dialog:
    // the software secure element in this test's folder, with the window's prompt.
    AppModel &promptedModel()
    {
        AppModel::Environment environment = this->environment();
        environment.secureElement = std::make_shared<SoftwareSecureElement>(
            tmp.path() / "device", prompt, vaulttest::kTestCost);
        AppModel &model = makeUnstartedModel(environment);
        model.startNetwork();
        settleRefreshes(model);
        return model;
    }

    QQuickItem *focused() const { return window_->window()->activeFocusItem(); }

    // The accessible name of what has keyboard focus.
    std::string focusedName() const
    {
        QAccessibleInterface *iface =
            focused() ? QAccessible::queryAccessibleInterface(focused()) : nullptr;
        return iface ? iface->text(QAccessible::Name).toStdString() : std::string();
    }
    QAccessible::Role focusedRole() const
    {
        QAccessibleInterface *iface =
            focused() ? QAccessible::queryAccessibleInterface(focused()) : nullptr;
        return iface ? iface->role() : QAccessible::NoRole;
    }

    // Whether keyboard focus is inside the dialog of that title.
    bool focusIn(const QString &dialog) const
    {
        const Node node = window_->find(QAccessible::Dialog, dialog);
        // (The dialog's node is the sheet's own item.)
        auto *sheet = node.iface ? qobject_cast<QQuickItem *>(node.iface->object()) : nullptr;
        return sheet && focused() && (sheet == focused() || sheet->isAncestorOf(focused()));
    }

    // Keyboard focus is on the control of that name, and the control is shown. (A hidden control
    // that has focus takes the keys all the same: what is typed goes where no one sees it.)
    ::testing::AssertionResult focusOnShown(const std::string &name) const
    {
        if (!focused())
            return ::testing::AssertionFailure() << "focus is nowhere";
        if (focusedName() != name)
            return ::testing::AssertionFailure()
                   << "focus is on \"" << focusedName() << "\", not on \"" << name << "\"";
        if (!focused()->isVisible())
            return ::testing::AssertionFailure()
                   << "focus is on \"" << name << "\", which is hidden";
        return ::testing::AssertionSuccess();
    }

    // The password dialog of that title is shown and has settled, as a person waits for it to
    // appear before typing.
    bool promptOpen(const QString &title) const
    {
        const auto *dialog =
            window_->root()->findChild<QObject *>(QStringLiteral("presenceDialog"));
        return dialog && dialog->property("opened").toBool() &&
               window_->shows(QAccessible::Dialog, title);
    }
    bool promptGone() const
    {
        const auto *dialog =
            window_->root()->findChild<QObject *>(QStringLiteral("presenceDialog"));
        return !dialog || !dialog->property("visible").toBool();
    }

    // The person chooses the device password: typed into the first field, Return, typed again
    // into the second, Return.
    void choosePassword(const QString &password) const
    {
        ASSERT_TRUE(window_->waitFor([&] { return promptOpen(kChoosePassword); }))
            << window_->describe();
        ASSERT_TRUE(focusOnShown("New password"));
        typeText(password);
        key(Qt::Key_Return);
        ASSERT_TRUE(focusOnShown("Type it again"));
        typeText(password);
        EXPECT_TRUE(
            window_->findIn(kChoosePassword, QAccessible::Button, "Set Password").enabled());
        key(Qt::Key_Return);
        ASSERT_TRUE(window_->waitFor([&] { return !promptOpen(kChoosePassword); }));
    }

    // The person types the device password into the prompt, where the caret is, and presses
    // Return.
    void typePassword(const QString &password) const
    {
        ASSERT_TRUE(window_->waitFor([&] { return promptOpen(kAskPassword); }))
            << window_->describe();
        ASSERT_TRUE(focusOnShown("Password"));
        typeText(password);
        EXPECT_TRUE(window_->findIn(kAskPassword, QAccessible::Button, "Continue").enabled());
        key(Qt::Key_Return);
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(window_->window(), key, modifiers);
    }
    void typeText(const QString &text) const
    {
        for (const QChar c : text)
            QTest::keyClick(window_->window(), c.toLatin1());
    }

    // Tab until `name` has focus, at most `limit` times; false when it never does.
    bool tabTo(const std::string &name, int limit = 12) const
    {
        for (int i = 0; i < limit && focusedName() != name; ++i)
            key(Qt::Key_Tab);
        return focusedName() == name;
    }

    // Saves the key in the backup sheet, which is opening, by keys alone: focus in its field,
    // the key's last six characters typed, the box ticked, "Done" pressed; the sheet goes.
    void saveKeyInTheBackupSheet() const
    {
        const QString backup = QStringLiteral("Save your wallet key");
        ViewWindow &window = *window_;
        ASSERT_TRUE(window.waitFor([&] { return window.shows(QAccessible::Dialog, backup); }))
            << window.describe();
        ASSERT_TRUE(window.waitFor([&] { return focusedName() == "Last six characters"; }))
            << focusedName();
        typeText(item(window, "key")->property("text").toString().right(6));
        key(Qt::Key_Tab);
        key(Qt::Key_Space);
        ASSERT_TRUE(tabTo("Done"));
        key(Qt::Key_Return);
        ASSERT_TRUE(window.waitFor([&] { return !window.shows(QAccessible::Dialog, backup); }));
    }

    std::string title() const
    {
        return item(*window_, "title")->property("text").toString().toStdString();
    }
    QStringList selectedRows() const
    {
        QStringList out;
        for (const Node &node : window_->nodes())
            if (node.role == QAccessible::ListItem && node.iface->state().selected)
                out << node.name;
        return out;
    }

    // The window's password prompt, answered in its dialog by the person at the keyboard.
    std::shared_ptr<PresencePrompt> prompt = std::make_shared<PresencePrompt>();
};

} // namespace

TEST_F(Keyboard, CreatesAWalletAndSavesItsKey)
{
    serveWallet();
    AppModel &model = makeModel();
    settleRefreshes(model);
    ViewWindow &window = showWindow(model);

    // At first, focus is on the first control of onboarding.
    EXPECT_EQ(focusedName(), "Create a new wallet");
    key(Qt::Key_Return);

    // The wallet is made and the backup sheet opens over the main view, focus on its field.
    const QString sheet = QStringLiteral("Save your wallet key");
    ASSERT_TRUE(window.waitFor([&] { return window.shows(QAccessible::Dialog, sheet); }))
        << window.describe();
    ASSERT_TRUE(window.waitFor([&] { return focusedName() == "Last six characters"; }))
        << focusedName();
    EXPECT_TRUE(focusIn(sheet));
    const QString wif = item(window, "key")->property("text").toString();
    ASSERT_EQ(wif.size(), 52);
    typeText(wif.right(6));
    // Return does nothing while "Done" cannot be pressed (the key is not said to be saved yet).
    key(Qt::Key_Return);
    EXPECT_TRUE(model.backupRequired());

    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "I've saved this key somewhere safe");
    key(Qt::Key_Space);
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "Later");
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "Done");
    // Back to the check box: once "Done" can be pressed, Return there presses it.
    key(Qt::Key_Backtab);
    key(Qt::Key_Backtab);
    EXPECT_EQ(focusedName(), "I've saved this key somewhere safe");
    key(Qt::Key_Return);

    // Saved; the sheet is gone, and so is the button that began it: focus goes to the first
    // control of the wallet view.
    ASSERT_TRUE(window.waitFor([&] { return !window.shows(QAccessible::Dialog, sheet); }));
    EXPECT_FALSE(model.backupRequired());
    EXPECT_EQ(title(), "Wallet");
    EXPECT_EQ(focusedName(), "Copy");
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "Orvanta \u00b7 final in seconds");
}

// The first payment of a new wallet, from the first key to the sent transaction, with the device
// password chosen and then typed into the window's own password dialog.
TEST_F(Keyboard, CreatesAWalletAndSignsItsFirstPayment)
{
    AppModel &model = promptedModel();
    ViewWindow &window = showWindow(model);

    EXPECT_EQ(focusedName(), "Create a new wallet");
    key(Qt::Key_Return);
    // The first key asks for the device password to be chosen.
    ASSERT_NO_FATAL_FAILURE(choosePassword(kDevicePassword));

    // The key is backed up.
    ASSERT_NO_FATAL_FAILURE(saveKeyInTheBackupSheet());
    EXPECT_EQ(focusedName(), "Copy");

    // Coins arrive at the new address on Dogecoin; the person refreshes (Shift+Tab reaches the
    // toolbar's Refresh) and comes back to the form.
    const QString address = model.address().value_or(QString());
    state.orvantaViews.insert(address, viewJson(address));
    state.deposits.insert(address, QJsonArray());
    fund(address, Network::dogecoin, 50 * kDoge, 0x43);
    state.dogecoinViews[address].insert("confirmed", "50");
    key(Qt::Key_Backtab);
    ASSERT_EQ(focusedName(), "Refresh");
    key(Qt::Key_Return);
    ASSERT_TRUE(window.waitFor([&] {
        return window.texts(QAccessible::Pane, "On Dogecoin").contains("50");
    })) << window.describe();

    // A payment of 12.5 DOGE on Dogecoin, prepared and reviewed.
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "Copy");
    key(Qt::Key_Tab);
    key(Qt::Key_Down);
    EXPECT_EQ(focusedName(), "Dogecoin \u00b7 a block about every minute");
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "To address");
    typeText(kOtherAddress);
    key(Qt::Key_Tab);
    typeText("12.5");
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "Review");
    key(Qt::Key_Return);
    const QString sheet = QStringLiteral("Send on Dogecoin");
    ASSERT_TRUE(window.waitFor([&] { return window.shows(QAccessible::Dialog, sheet); }))
        << window.describe();
    ASSERT_TRUE(window.waitFor([&] { return focusIn(sheet); }));

    // Return signs: the device password is typed into the prompt that opens, where the caret is.
    key(Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(typePassword(kDevicePassword));

    // Sent: the bridge got the transaction, the sheet shows its id and keeps focus on "Done".
    ASSERT_TRUE(window.waitFor([&] {
        return !window.texts().filter("Sent. Transaction ").isEmpty();
    })) << window.describe();
    ASSERT_EQ(state.broadcasts.size(), 1);
    EXPECT_EQ(state.broadcasts.front().network, "dogecoin");
    EXPECT_TRUE(state.broadcasts.front().hex.contains(scriptOf(kOtherAddress)));
    const QString txid = BridgeState::transactionId(state.broadcasts.front().hex);
    EXPECT_TRUE(window.showsText("Sent. Transaction " + txid.left(12) + QChar(0x2026)))
        << window.describe();
    ASSERT_TRUE(window.waitFor([&] { return promptGone() && focusIn(sheet); }));
    EXPECT_TRUE(focusOnShown("Done"));
    key(Qt::Key_Return);
    ASSERT_TRUE(window.waitFor([&] { return !window.shows(QAccessible::Dialog, sheet); }));
}

// A person who has forgotten the device password takes the way out that the password prompt offers
// (looked at, put off, then taken), restores the wallet from its backup key with a new device
// password, and unlocks the key with it.
TEST_F(Keyboard, RestoresAWalletWithANewDevicePasswordAndUnlocksIt)
{
    // The wallet of kKeyA, made here before with another device password, and its backup key.
    serveWallet();
    AppModel &before = walletModel();
    ASSERT_TRUE(await(before.revealKey()).ok());
    ASSERT_TRUE(before.pendingBackup());
    const QString wif = before.pendingBackup()->qmlWif();
    destroyModel(before);

    AppModel &model = promptedModel();
    ViewWindow &window = showWindow(model);
    // To Settings, through the sidebar and the toolbar to the key's backup.
    const std::string reveal = "Show key and back it up (device password)";
    key(Qt::Key_Backtab);
    key(Qt::Key_Backtab);
    key(Qt::Key_End);
    ASSERT_EQ(title(), "Settings");
    ASSERT_TRUE(tabTo(reveal));

    // A wrong password: nothing is unlocked.
    key(Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(typePassword("not the password"));
    ASSERT_TRUE(
        window.waitForText("The device password didn't match, so nothing was signed. Try again."))
        << window.describe();
    ASSERT_TRUE(window.waitFor([&] { return promptGone(); }));
    EXPECT_TRUE(focusOnShown(reveal));

    // The next prompt offers the way out. Looked at, its explanation takes focus, then its
    // Cancel; put off, the prompt is back with focus in its field.
    key(Qt::Key_Return);
    ASSERT_TRUE(window.waitFor([&] { return promptOpen(kAskPassword); })) << window.describe();
    EXPECT_TRUE(focusOnShown("Password"));
    const std::string recover = "Restore from backup key\u2026";
    ASSERT_TRUE(tabTo(recover));
    key(Qt::Key_Return);
    ASSERT_TRUE(window.shows(QAccessible::Button, "Remove Device Key")) << window.describe();
    EXPECT_TRUE(focusOnShown(kRecoveryExplanation));
    EXPECT_EQ(focusedRole(), QAccessible::StaticText);
    key(Qt::Key_Tab);
    EXPECT_TRUE(focusOnShown("Cancel"));
    EXPECT_TRUE(focusIn(kAskPassword));
    key(Qt::Key_Return);
    ASSERT_FALSE(window.shows(QAccessible::Button, "Remove Device Key")) << window.describe();
    EXPECT_TRUE(focusOnShown("Password"));

    // Taken: the device key is given up and the restore sheet opens, focus in its field.
    ASSERT_TRUE(tabTo(recover));
    key(Qt::Key_Return);
    ASSERT_TRUE(tabTo("Remove Device Key"));
    key(Qt::Key_Return);
    const QString restore = QStringLiteral("Restore from your backup key");
    ASSERT_TRUE(window.waitFor([&] { return window.shows(QAccessible::Dialog, restore); }))
        << window.describe();
    ASSERT_TRUE(window.waitFor([&] { return focusedName() == "Backup key"; })) << focusedName();
    EXPECT_TRUE(focusIn(restore));
    typeText(wif);
    ASSERT_TRUE(tabTo("Restore"));
    key(Qt::Key_Return);

    // The restore chooses a new device password, and checks the new vault with it.
    ASSERT_NO_FATAL_FAILURE(choosePassword(kDevicePassword));
    ASSERT_NO_FATAL_FAILURE(typePassword(kDevicePassword));
    ASSERT_TRUE(window.waitFor([&] {
        return !model.vaultProblem() && promptGone() && !window.shows(QAccessible::Dialog, restore);
    })) << window.describe();

    // The new password unlocks the key: it is shown for its backup.
    ASSERT_TRUE(tabTo(reveal, 20)) << focusedName();
    key(Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(typePassword(kDevicePassword));
    const QString backup = QStringLiteral("Save your wallet key");
    ASSERT_TRUE(window.waitFor([&] { return window.shows(QAccessible::Dialog, backup); }))
        << window.describe();
    EXPECT_EQ(item(window, "key")->property("text").toString(), wif);
}

// A setup cut off before the wallet's address was stored: from the welcome screen, by keyboard
// alone, the person opens the wallet with the device password, backs its key up as the wallet
// asks, and reaches the wallet's first control.
TEST_F(Keyboard, OpensAnUnfinishedWalletAndBacksItUp)
{
    serveWallet();
    // Stored by the person at the fixture's prompt, who chose the device password then.
    VaultStore(vaultDir()).save(kKeyA.toStdString());
    presetSetting("server", bridge.url().toString());
    AppModel &model = promptedModel();
    ViewWindow &window = showWindow(model);
    ASSERT_TRUE(model.unfinishedWallet());

    ASSERT_TRUE(tabTo("Open this wallet")) << focusedName();
    key(Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(typePassword(vaulttest::kPassword));

    // The wallet of the key, whose backup is asked for first.
    ASSERT_TRUE(window.waitFor([&] { return model.address().has_value(); })) << window.describe();
    EXPECT_EQ(model.address(), addressOf(kKeyA));
    EXPECT_TRUE(model.backupRequired());
    ASSERT_TRUE(window.waitFor([&] { return promptGone() && focused() != nullptr; }));
    ASSERT_TRUE(tabTo("Back up now", 20)) << focusedName();
    key(Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(typePassword(vaulttest::kPassword));
    ASSERT_NO_FATAL_FAILURE(saveKeyInTheBackupSheet());
    EXPECT_FALSE(model.backupRequired());
    EXPECT_TRUE(focusOnShown("Copy"));
}

// Whatever the requests before it and whatever the person did in them, the password prompt opens
// with keyboard focus in its first field, and focus is never on a control that is hidden: the
// second field once the password is chosen, the way out of a forgotten password while its question
// is asked, or that question's buttons once it is put off.
TEST_F(Keyboard, ThePasswordPromptKeepsFocusOnAControlThatIsShown)
{
    // A key typed, or a text; then where focus is, or nullptr once the prompt has closed.
    struct Step {
        Qt::Key key;
        QString typed;
        const char *focus;
    };
    // One request: the password chosen or asked for, what the person does, and the answer. The
    // next request may come while this one's prompt still fades out.
    struct Request {
        bool choosing;
        std::vector<Step> steps;
        bool approved;
        bool nextWhileFading = false;
    };
    const Qt::Key text = Qt::Key_unknown;
    const QString password = kDevicePassword;
    const std::vector<Step> chosen = {{text, password, "New password"},
                                      {Qt::Key_Return, {}, "Type it again"},
                                      {text, password, "Type it again"},
                                      {Qt::Key_Return, {}, nullptr}};
    const std::vector<Step> typed = {{text, password, "Password"}, {Qt::Key_Return, {}, nullptr}};
    const std::vector<Step> wrong = {{text, "not the password", "Password"},
                                     {Qt::Key_Return, {}, nullptr}};
    const char *recover = "Restore from backup key\u2026";
    const struct {
        const char *name;
        // The device key was made before, with the password (no request chooses it here).
        bool keyMadeBefore;
        std::vector<Request> requests;
    } cases[] = {
        {"a password chosen, then asked for", false, {{true, chosen, true}, {false, typed, true}}},
        {"asked for while the chosen one's prompt fades out",
         false,
         {{true, chosen, true, true}, {false, typed, true}}},
        {"choosing put off from the second field, then done",
         false,
         {{true,
           {{text, password, "New password"},
            {Qt::Key_Return, {}, "Type it again"},
            {Qt::Key_Escape, {}, nullptr}},
           false},
          {true, chosen, true},
          {false, typed, true}}},
        {"the way out of a forgotten password looked at, then put off",
         true,
         {{false, wrong, false},
          {false,
           {{Qt::Key_Tab, {}, recover},
            {Qt::Key_Return, {}, kRecoveryExplanation},
            {Qt::Key_Tab, {}, "Cancel"},
            {Qt::Key_Return, {}, "Password"},
            {text, password, "Password"},
            {Qt::Key_Return, {}, nullptr}},
           true}}},
        {"the prompt closed while the way out is looked at",
         true,
         {{false, wrong, false},
          {false,
           {{Qt::Key_Tab, {}, recover},
            {Qt::Key_Return, {}, kRecoveryExplanation},
            {Qt::Key_Escape, {}, nullptr}},
           false},
          {false, typed, true}}},
    };

    AppModel &model = makeModel();
    settleRefreshes(model);
    int folder = 0;
    // (A failure ends its case, not the others.)
    const auto run = [&](bool keyMadeBefore, const std::vector<Request> &requests) {
        // A window, a prompt and a device key of its own.
        window_.reset();
        prompt = std::make_shared<PresencePrompt>();
        ViewWindow &window = showWindow(model);
        VaultAsks vault(tmp.path() / ("device " + std::to_string(++folder)), prompt);
        if (keyMadeBefore)
            vault.keyMadeBefore(password);
        std::optional<FrozenAnimations> frozen;

        for (std::size_t r = 0; r < requests.size(); ++r) {
            const Request &request = requests[r];
            SCOPED_TRACE("request " + std::to_string(r + 1));
            const QString title = request.choosing ? kChoosePassword : kAskPassword;
            if (request.choosing)
                vault.makeKey();
            else
                vault.useKey();
            if (frozen) {
                // Shown again before the last prompt has gone; then the prompt settles.
                ASSERT_TRUE(window.waitFor(
                    [&] { return prompt->active() && window.shows(QAccessible::Dialog, title); }));
                frozen.reset();
            }
            ASSERT_TRUE(window.waitFor([&] { return promptOpen(title); })) << window.describe();
            ASSERT_TRUE(focusOnShown(request.choosing ? "New password" : "Password"));

            for (std::size_t s = 0; s < request.steps.size(); ++s) {
                const Step &step = request.steps[s];
                if (request.nextWhileFading && s + 1 == request.steps.size())
                    frozen.emplace();
                if (step.key == text)
                    typeText(step.typed);
                else
                    key(step.key);
                if (step.focus) {
                    ASSERT_TRUE(focusOnShown(step.focus)) << "after step " << s + 1;
                }
            }
            ASSERT_TRUE(window.waitFor([&] { return vault.answered(); }));
            EXPECT_EQ(vault.approved(), request.approved);
            if (frozen)
                ASSERT_FALSE(promptGone()) << "the prompt went before the next request";
            else
                ASSERT_TRUE(window.waitFor([&] { return promptGone(); }));
        }
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        run(c.keyMadeBefore, c.requests);
    }
}

// The payment is sent before the password prompt has faded out (held there by the test): focus,
// back in the review sheet once the prompt has gone, is on "Done", and Return closes the sheet.
TEST_F(Keyboard, ThePaymentSentAsThePromptFadesOutLeavesFocusOnDone)
{
    const QString address = serveWallet();
    fund(address, Network::dogecoin, 50 * kDoge, 0x43);
    // (The wallet imported before, with the device password vaulttest::kPassword.)
    destroyModel(walletModel());
    AppModel &model = promptedModel();
    ViewWindow &window = showWindow(model);
    ASSERT_TRUE(await(model.prepareSend(kOtherAddress, "12.5", kinds::Network::Dogecoin)).ok());
    const QString sheet = QStringLiteral("Send on Dogecoin");
    ASSERT_TRUE(window.waitFor([&] { return focusIn(sheet); })) << window.describe();

    // Signed with the button itself, which greys while it signs.
    ASSERT_TRUE(tabTo("Sign with device password"));
    key(Qt::Key_Return);
    ASSERT_TRUE(window.waitFor([&] { return promptOpen(kAskPassword); })) << window.describe();
    {
        FrozenAnimations frozen;
        ASSERT_NO_FATAL_FAILURE(typePassword(vaulttest::kPassword));
        ASSERT_TRUE(window.waitFor([&] {
            return !window.texts().filter("Sent. Transaction ").isEmpty();
        })) << window.describe();
        ASSERT_FALSE(promptGone()) << "the prompt went before the payment was sent";
    }
    ASSERT_TRUE(window.waitFor([&] { return promptGone() && focusIn(sheet); }));
    EXPECT_TRUE(focusOnShown("Done"));
    key(Qt::Key_Return);
    EXPECT_TRUE(window.waitFor([&] { return !window.shows(QAccessible::Dialog, sheet); }));
}

TEST_F(Keyboard, PreparesAPaymentAndCancelsItAtTheReview)
{
    const QString address = serveWallet();
    fund(address, Network::orvanta, 50 * kDoge);
    fund(address, Network::dogecoin, 50 * kDoge, 0x43);
    AppModel &model = walletModel();
    ViewWindow &window = showWindow(model);

    EXPECT_EQ(focusedName(), "Copy");
    // The network choice is one stop: Tab reaches the chosen option, the arrows move the choice.
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "Orvanta \u00b7 final in seconds");
    const std::string dogecoin = "Dogecoin \u00b7 a block about every minute";
    const struct {
        Qt::Key key;
        const char *chosen;
    } moves[] = {{Qt::Key_Down, "Dogecoin \u00b7 a block about every minute"},
                 {Qt::Key_Down, "Orvanta \u00b7 final in seconds"},
                 {Qt::Key_Up, "Dogecoin \u00b7 a block about every minute"},
                 {Qt::Key_Left, "Orvanta \u00b7 final in seconds"},
                 {Qt::Key_Right, "Dogecoin \u00b7 a block about every minute"}};
    for (const auto &move : moves) {
        key(move.key);
        EXPECT_EQ(focusedName(), move.chosen);
        EXPECT_EQ(focusedRole(), QAccessible::RadioButton);
        const Node chosen = window.find(QAccessible::RadioButton, move.chosen);
        EXPECT_TRUE(chosen.iface && chosen.iface->state().checked) << move.chosen;
    }
    // Tab leaves the group for the address; Shift+Tab comes back to the chosen option.
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "To address");
    key(Qt::Key_Backtab);
    EXPECT_EQ(focusedName(), dogecoin);
    key(Qt::Key_Tab);

    typeText(kOtherAddress);
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "Amount (DOGE)");
    typeText("12.5");
    const std::size_t asked = presence->asked().size();
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "Review");
    key(Qt::Key_Return);

    // The review of a payment on Dogecoin, the network chosen with the arrows; focus is in the
    // sheet on no button, so that Return would sign.
    const QString sheet = QStringLiteral("Send on Dogecoin");
    ASSERT_TRUE(window.waitFor([&] { return window.shows(QAccessible::Dialog, sheet); }))
        << window.describe();
    ASSERT_TRUE(window.waitFor([&] { return focusIn(sheet); }));
    EXPECT_NE(focusedRole(), QAccessible::Button) << focusedName();
    EXPECT_TRUE(window.showsText(kOtherAddress));

    // Return on a focused Cancel cancels: nothing is signed.
    ASSERT_TRUE(tabTo("Cancel"));
    key(Qt::Key_Return);
    ASSERT_TRUE(window.waitFor([&] { return !window.shows(QAccessible::Dialog, sheet); }));
    EXPECT_FALSE(model.review().has_value());
    EXPECT_EQ(presence->asked().size(), asked);

    // Focus comes back to the form. The preparation emptied it, so "Review" is greyed and cannot
    // take focus; the control before it does.
    EXPECT_FALSE(window.button("Review").enabled());
    EXPECT_EQ(focusedName(), "Amount (DOGE)");
    key(Qt::Key_Backtab);
    EXPECT_EQ(focusedName(), "To address");
}

TEST_F(Keyboard, MovesThroughTheSidebarToSettings)
{
    serveWallet();
    AppModel &model = walletModel();
    ViewWindow &window = showWindow(model);

    EXPECT_EQ(focusedName(), "Copy");
    EXPECT_EQ(selectedRows(), QStringList{"Wallet"});
    // Back up to the sidebar: the toolbar's Refresh, then the list of sections at its selected
    // row.
    key(Qt::Key_Backtab);
    EXPECT_EQ(focusedName(), "Refresh");
    key(Qt::Key_Backtab);
    EXPECT_EQ(focusedName(), "Wallet");
    EXPECT_EQ(focusedRole(), QAccessible::ListItem);

    const struct {
        Qt::Key key;
        const char *section;
    } steps[] = {
        {Qt::Key_Down, "Move to Orvanta"}, {Qt::Key_End, "Settings"}, {Qt::Key_Up, "Receive"},
        {Qt::Key_Home, "Wallet"},          {Qt::Key_Up, "Wallet"},    {Qt::Key_End, "Settings"},
        {Qt::Key_Down, "Settings"}};
    for (const auto &step : steps) {
        key(step.key);
        EXPECT_EQ(title(), step.section);
        EXPECT_EQ(selectedRows(), QStringList{step.section});
        // The section changes beside the sidebar, which keeps focus on the selected row.
        EXPECT_EQ(focusedName(), step.section);
    }
    const std::vector<Node> shown = window.nodes();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const Node &node) {
        return node.name == "Back up your key";
    })) << window.describe();

    // Tab goes on through the toolbar to Settings' first control.
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "Refresh");
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "Show key and back it up (device password)");
}

// The deposit list makes rows only around what is in sight; Tab still visits every row's link in
// order, the page scrolling to each, however fast the keys come.
TEST_F(Keyboard, TabVisitsEveryRowOfAListLongerThanTheWindow)
{
    const QString address = serveWallet();
    QJsonArray deposits;
    QStringList ids;
    for (int i = 0; i < 60; ++i) {
        const QString n = QString::number(i);
        const QString txid = QString(64 - n.size(), QLatin1Char('d')) + n;
        deposits.append(depositJson(txid, 0, "12.5", "credited", "12.49"));
        // Each link shows its transaction shortened.
        ids.append(txid.left(10) + QChar(0x2026) + txid.right(6));
    }
    state.deposits.insert(address, deposits);
    AppModel &model = walletModel();
    ASSERT_EQ(model.deposits().size(), 60);
    ViewWindow &window = showWindow(model);
    key(Qt::Key_Backtab);
    key(Qt::Key_Backtab);
    key(Qt::Key_Down);
    ASSERT_EQ(title(), "Move to Orvanta");
    const QQuickItem *rows = item(window, "rows");
    ASSERT_NE(rows, nullptr);
    const auto made = [rows] {
        return rows->property("contentItem").value<QQuickItem *>()->childItems().size();
    };
    EXPECT_LT(made(), 40);

    QStringList visited;
    for (int i = 0; i < 120 && visited.size() < ids.size(); ++i) {
        key(Qt::Key_Tab);
        if (focusedName().starts_with("dddddddddd"))
            visited.append(QString::fromStdString(focusedName()));
    }
    EXPECT_EQ(visited, ids);
    EXPECT_LT(made(), 40);
    // The last link is in sight.
    const QRectF shown = focused()->mapRectToScene(focused()->boundingRect());
    EXPECT_LE(shown.bottom(), window.window()->height());
    EXPECT_GE(shown.top(), 0);

    // Shift+Tab walks back up through every one of them.
    QStringList back{visited.last()};
    for (int i = 0; i < 120 && back.size() < ids.size(); ++i) {
        key(Qt::Key_Backtab);
        if (!focusedName().starts_with("dddddddddd"))
            break;
        back.prepend(QString::fromStdString(focusedName()));
    }
    EXPECT_EQ(back, ids);
    EXPECT_LT(made(), 40);
}
