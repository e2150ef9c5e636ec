// The whole window at the keyboard alone, over real models and the fake bridge: every step is a key
// sent to the rendered window (no click), and every check reads where keyboard focus is and what
// the window shows. A person creates a wallet and saves its key, prepares a payment and cancels it
// at the review, moves through the sidebar to Settings, and walks a list longer than the window
// link by link.
#include "ViewFixture.h"

#include <algorithm>

using namespace viewtest;

namespace {

constexpr std::uint64_t kDoge = 100'000'000;

const QString kWindow = QStringLiteral(R"(
import Orvanta
Main { visible: true }
)");

class Keyboard : public ViewFixture {
protected:
    ViewWindow &showWindow(AppModel &model)
    {
        window_ = std::make_unique<ViewWindow>(kWindow, &model);
        return *window_;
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
        const auto *item = node.iface ? qobject_cast<QQuickItem *>(node.iface->object()) : nullptr;
        // (The dialog's node is the sheet's content item; the sheet's own item holds it.)
        QQuickItem *sheet = item ? item->parentItem() : nullptr;
        return sheet && focused() && (sheet == focused() || sheet->isAncestorOf(focused()));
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

    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "I've saved this key somewhere safe");
    key(Qt::Key_Space);
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "Later");
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "Done");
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
