// The move-in and withdraw views on a rendered window over a real model and the fake bridge: what
// they say with and without the bridge's parameters, the forms (what reaches the model, what the
// fields keep, the failure line, the review sheet that a preparation opens), and the deposit and
// withdrawal lists.
#include "ViewFixture.h"

using namespace viewtest;

namespace {

constexpr std::uint64_t kDoge = 100'000'000;

const QString kMoveIn = QStringLiteral("MoveInView { width: parent.width; model: window.model }");
const QString kWithdraw =
    QStringLiteral("WithdrawView { width: parent.width; model: window.model }");

QString txid(char digit)
{
    return QString(64, QLatin1Char(digit));
}

// What a TxLink shows for an id.
QString linkText(const QString &id)
{
    return id.left(10) + QChar(0x2026) + id.right(6);
}

// The names of the items of the list of that name, in reading order.
QStringList listItems(const ViewWindow &window, const QString &list)
{
    std::vector<Node> under;
    collect(window.find(QAccessible::List, list).iface, under);
    QStringList names;
    for (const Node &node : under)
        if (node.role == QAccessible::ListItem)
            names << node.name;
    return names;
}

class BridgeViews : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        state.info.insert("confirmationTiers",
                          QJsonArray{QJsonObject{{"upTo", "1000"}, {"confirmations", 6}}});
        state.info.insert("depositConfirmations", 20);
        state.info.insert("vmFee", "0.05");
        address = serveWallet();
        state.depositAddresses.insert(address, CoreClient::depositAddress(address, signers()));
    }

    // The bridge's parameters replaced by `info` (none for a null object), as the model sees them
    // after its next refresh.
    void serveInfo(AppModel &model, const QJsonObject &info)
    {
        state.info = info;
        if (info.isEmpty())
            state.override("GET", "api/info", FakeBridge::Answer::json(503, R"({"error":"down"})"));
        else
            state.removeOverride("GET", "api/info");
        testAccess(model).setInfo(std::nullopt);
        ASSERT_TRUE(await(model.requestRefresh()).ok());
        ASSERT_EQ(model.info().has_value(), !info.isEmpty());
    }

    QString address;
};

} // namespace

TEST_F(BridgeViews, SayWhatTheBridgeAsksWithAndWithoutItsParameters)
{
    const QString moveIntro = "Move DOGE from your Dogecoin balance to Orvanta. It's credited one "
                              "for one once Dogecoin has confirmed it enough for its size (%1, "
                              "about a minute each), less a %2 DOGE fee.";
    const QString withdrawIntro = "Withdraw DOGE from Orvanta to any Dogecoin address. The bridge "
                                  "pays it once the withdrawal is final on Orvanta, usually within "
                                  "a minute, less a %1 DOGE Dogecoin fee. The minimum is %2 DOGE.";
    const QJsonObject info = state.info;
    const auto with = [&](const char *key, const QJsonValue &value) {
        QJsonObject changed = info;
        changed.insert(key, value);
        return changed;
    };
    struct Case {
        const char *name;
        QJsonObject info;
        QString moveIntro;
        QString limits; // empty: no limits line
        QString withdrawIntro;
    };
    const Case cases[] = {
        {"the bridge's parameters", info,
         moveIntro.arg("6 confirmations for up to 1,000 DOGE, and 20 for anything larger", "0.05"),
         "The minimum is 10 DOGE. During the beta the maximum is 1,000 DOGE per deposit.",
         withdrawIntro.arg("1", "5")},
        {"no maximum", with("maxDeposit", "0.00000000"),
         moveIntro.arg("6 confirmations for up to 1,000 DOGE, and 20 for anything larger", "0.05"),
         "The minimum is 10 DOGE.", withdrawIntro.arg("1", "5")},
        {"a maximum of 0 written otherwise", with("maxDeposit", "0"),
         moveIntro.arg("6 confirmations for up to 1,000 DOGE, and 20 for anything larger", "0.05"),
         "The minimum is 10 DOGE. During the beta the maximum is 0 DOGE per deposit.",
         withdrawIntro.arg("1", "5")},
        {"no parameters", QJsonObject(), moveIntro.arg("20 confirmations", "0.01"), QString(),
         withdrawIntro.arg("0.1", "2")},
    };

    AppModel &model = walletModel();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        serveInfo(model, c.info);
        {
            ViewWindow &window = show(model, kMoveIn);
            const QStringList texts = window.texts();
            ASSERT_FALSE(texts.isEmpty());
            EXPECT_EQ(texts.first(), c.moveIntro);
            EXPECT_EQ(texts.filter("The minimum is"),
                      c.limits.isEmpty() ? QStringList() : QStringList{c.limits});
        }
        ViewWindow &window = show(model, kWithdraw);
        EXPECT_EQ(window.texts().value(0), c.withdrawIntro);
    }
}

TEST_F(BridgeViews, MoveInTellsWhileTheDogecoinNodeCatchesUp)
{
    AppModel &model = walletModel();
    ViewWindow &window = show(model, kMoveIn);
    const QString notice = "The bridge's Dogecoin node is catching up (45%). Deposits are "
                           "credited once it reaches the present.";
    EXPECT_TRUE(window.texts().filter("catching up").isEmpty());

    for (const bool syncing : {true, false}) {
        QJsonObject status = statusJson();
        status.insert("dogecoinSync",
                      QJsonObject{{"headers", 5100}, {"progress", 0.4567}, {"syncing", syncing}});
        state.status = status;
        ASSERT_TRUE(await(model.requestRefresh()).ok());
        EXPECT_EQ(window.showsText(notice), syncing);
    }
}

TEST_F(BridgeViews, MoveInSendsTheAmountAsTypedAndOpensTheReview)
{
    fund(address, Network::dogecoin, 100 * kDoge);
    AppModel &model = walletModel();
    ViewWindow &window = show(model, kMoveIn);
    EXPECT_TRUE(window.showsText("Available to move"));

    // Nothing to review without an amount.
    EXPECT_FALSE(window.button("Review move").enabled());

    // A refusal keeps the amount for another try.
    window.type("Amount (DOGE)", "5");
    ASSERT_TRUE(window.button("Review move").enabled());
    window.press("Review move");
    ASSERT_TRUE(window.waitForText("The smallest deposit is 10 DOGE."));
    EXPECT_EQ(window.field("Amount (DOGE)").value(), "5");
    EXPECT_FALSE(model.review());

    // A prepared move opens the review; the field empties and the old failure goes.
    window.type("Amount (DOGE)", "20");
    window.press("Review move");
    ASSERT_TRUE(
        window.waitFor([&] { return window.shows(QAccessible::Dialog, "Move to Orvanta"); }));
    ASSERT_TRUE(model.review());
    EXPECT_EQ(model.review()->koinu, 20 * kDoge);
    EXPECT_EQ(model.review()->to, model.depositAddress());
    // (The form is out of reach behind the review; closed, the form is back.)
    window.key(Qt::Key_Escape);
    ASSERT_TRUE(
        window.waitFor([&] { return !window.shows(QAccessible::Dialog, "Move to Orvanta"); }));
    EXPECT_EQ(window.field("Amount (DOGE)").value(), "");
    EXPECT_FALSE(window.showsText("The smallest deposit is 10 DOGE."));
}

TEST_F(BridgeViews, MoveInWaitsForTheDogecoinBalance)
{
    // A bridge that keeps no Dogecoin wallet view: the tile says so, and nothing can be moved.
    state.info.insert("dogeWallet", false);
    AppModel &model = walletModel();
    ASSERT_FALSE(model.doge());
    ASSERT_TRUE(model.dogeNote());
    ViewWindow &window = show(model, kMoveIn);
    EXPECT_TRUE(window.showsText(*model.dogeNote()));
    EXPECT_FALSE(window.showsText("Available to move"));
    window.type("Amount (DOGE)", "20");
    EXPECT_FALSE(window.button("Review move").enabled());
}

TEST_F(BridgeViews, WithdrawSendsTheTrimmedAddressAndKeepsIt)
{
    fund(address, Network::orvanta, 50 * kDoge);
    AppModel &model = walletModel();
    ViewWindow &window = show(model, kWithdraw);
    EXPECT_TRUE(window.showsText("Available to withdraw"));
    EXPECT_FALSE(window.button("Review withdrawal").enabled());

    // The wallet's own address in one click.
    window.press("Use my Dogecoin address");
    EXPECT_EQ(window.field("To Dogecoin address").value(), address);
    EXPECT_FALSE(window.button("Review withdrawal").enabled());

    // A refusal keeps both fields.
    const QString typed = "  " + kOtherAddress + "  ";
    window.type("To Dogecoin address", typed);
    window.type("Amount (DOGE)", "1");
    window.press("Review withdrawal");
    ASSERT_TRUE(window.waitForText("The smallest withdrawal is 5 DOGE."));
    EXPECT_EQ(window.field("To Dogecoin address").value(), typed);
    EXPECT_EQ(window.field("Amount (DOGE)").value(), "1");

    // The model gets the address without the spaces; the field keeps it as typed.
    window.type("Amount (DOGE)", "7");
    window.press("Review withdrawal");
    ASSERT_TRUE(
        window.waitFor([&] { return window.shows(QAccessible::Dialog, "Withdraw to Dogecoin"); }));
    EXPECT_EQ(model.review()->withdrawalTo, kOtherAddress);
    // (The form is out of reach behind the review; closed, the form is back.)
    window.key(Qt::Key_Escape);
    ASSERT_TRUE(
        window.waitFor([&] { return !window.shows(QAccessible::Dialog, "Withdraw to Dogecoin"); }));
    EXPECT_EQ(window.field("To Dogecoin address").value(), typed);
    EXPECT_EQ(window.field("Amount (DOGE)").value(), "");
}

TEST_F(BridgeViews, ListTheDepositsAndWithdrawals)
{
    AppModel &model = walletModel();
    {
        ViewWindow &window = show(model, kMoveIn);
        EXPECT_TRUE(window.showsText("None yet. They show up here once Dogecoin sees them."));
    }

    QJsonObject confirming = depositJson(txid('a'), 0, "12.5", "confirming");
    confirming.insert("confirmations", 7);
    confirming.insert("required", 3);
    state.deposits.insert(address,
                          QJsonArray{depositJson(txid('b'), 1, "10", "credited", "9.95"),
                                     confirming, depositJson(txid('c'), 0, "20000", "held")});
    ASSERT_TRUE(await(model.requestRefresh()).ok());
    {
        ViewWindow &window = show(model, kMoveIn);
        // Each deposit one item, named by what its row shows, with the link to its transaction.
        EXPECT_EQ(
            listItems(window, "Your deposits"),
            (QStringList{"10 DOGE, Credited 9.95 DOGE, transaction " + linkText(txid('b')),
                         "12.5 DOGE, 3 of 3 confirmations, transaction " + linkText(txid('a')),
                         "20,000 DOGE, Held for a refund: , transaction " + linkText(txid('c'))}));
        for (const char digit : {'a', 'b', 'c'})
            EXPECT_TRUE(window.shows(QAccessible::Link, linkText(txid(digit))));
    }

    Withdrawal sending;
    sending.txid = txid('d');
    sending.to = kOtherAddress;
    sending.amount = 250'000'000;
    sending.status = PayoutState::sending;
    Withdrawal paid = sending;
    paid.txid = txid('e');
    paid.amount = 0;
    paid.status = PayoutState::paid;
    paid.pays = "2.4";
    paid.paymentTxid = txid('f');
    testAccess(model).setWithdrawals({sending, paid});
    ViewWindow &window = show(model, kWithdraw);
    // The withdrawal's own transaction, and the bridge's payment once there is one.
    EXPECT_EQ(listItems(window, "Your withdrawals"),
              (QStringList{"2.5 DOGE to DFpN6QqF\u2026, Waiting for a Orvanta block, transaction " +
                               linkText(txid('d')),
                           "0 DOGE to DFpN6QqF\u2026, Paid 2.4 DOGE on Dogecoin, transaction " +
                               linkText(txid('e')) + ", transaction " + linkText(txid('f'))}));
    for (const char digit : {'d', 'e', 'f'})
        EXPECT_TRUE(window.shows(QAccessible::Link, linkText(txid(digit))));
}
