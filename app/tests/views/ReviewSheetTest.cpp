// The review sheet on a rendered window over a real model, for payments that the model really
// prepared (the real core's plans from outputs the fake bridge serves): every line it shows with
// its label, detail and amount, the explanation under them, and signing: the error and a second
// attempt, the signing state, the sent state, Return and Escape.
#include "ViewFixture.h"

#include "model/ReviewTexts.h"

#include <QJsonDocument>

using namespace viewtest;

namespace {

constexpr std::uint64_t kDoge = 100'000'000;

const QString kSubtitle =
    QStringLiteral("Check every line. Your device password signs exactly this.");

QString amount(std::uint64_t koinu)
{
    return ReviewTexts::amount(koinu);
}

class ReviewSheet : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        // Fees that differ from the texts' own fallbacks, and tiers where 10 DOGE needs one
        // confirmation and 20 DOGE six.
        state.info.insert("vmFee", "0.05");
        state.info.insert("dogeFee", "1");
        state.info.insert("confirmationTiers",
                          QJsonArray{QJsonObject{{"upTo", "10"}, {"confirmations", 1}},
                                     QJsonObject{{"upTo", "1000"}, {"confirmations", 6}}});
        address = serveWallet();
        state.depositAddresses.insert(address, CoreClient::depositAddress(address, signers()));
        fund(address, Network::dogecoin, 100 * kDoge, 0x51);
        fund(address, Network::orvanta, 50 * kDoge, 0x52);
    }

    // The sheet of the payment under review, once it is open.
    ViewWindow &showSheet(AppModel &model)
    {
        ViewWindow &window = show(model, QStringLiteral("Item {}"));
        const QString title = model.review()->title();
        EXPECT_TRUE(window.waitFor([&] { return window.shows(QAccessible::Dialog, title); }));
        return window;
    }

    QString address;
};

struct Lines {
    QStringList outputs; // label, detail (when there is one) and amount (when shown) of each
    QString explanation; // empty for none
};

} // namespace

TEST_F(ReviewSheet, ShowsEveryOutputWithItsLabelAndWhatHappensNext)
{
    struct Case {
        const char *name;
        std::function<ModelCall(AppModel &)> prepare;
        // After the preparation: the bridge's parameters are dropped (a new server was saved).
        bool dropInfo;
        std::function<Lines(const PendingPayment &, const QString &address)> expected;
    };
    const Case cases[] = {
        {"a send on Dogecoin with change",
         [](AppModel &m) { return m.prepareSend(kOtherAddress, "12.5", kinds::Network::Dogecoin); },
         false,
         [](const PendingPayment &p, const QString &a) {
             const std::uint64_t change = p.plan.totalIn - 1'250'000'000 - p.plan.fee;
             return Lines{{"To", kOtherAddress, amount(1'250'000'000), "Change, back to you", a,
                           amount(change)},
                          {}};
         }},
        {"a move needing six confirmations", [](AppModel &m) { return m.prepareMoveIn("20"); },
         false,
         [](const PendingPayment &p, const QString &a) {
             return Lines{{"To your deposit address", p.to, amount(20 * kDoge),
                           "Change, back to you", a,
                           amount(p.plan.totalIn - 20 * kDoge - p.plan.fee)},
                          "Your deposit address was derived on this computer from the signers' "
                          "keys and matches the bridge's. It's credited to you on Orvanta after 6 "
                          "Dogecoin confirmations, less a 0.05 DOGE fee."};
         }},
        {"a move needing one confirmation", [](AppModel &m) { return m.prepareMoveIn("10"); },
         false,
         [](const PendingPayment &p, const QString &a) {
             return Lines{{"To your deposit address", p.to, amount(10 * kDoge),
                           "Change, back to you", a,
                           amount(p.plan.totalIn - 10 * kDoge - p.plan.fee)},
                          "Your deposit address was derived on this computer from the signers' "
                          "keys and matches the bridge's. It's credited to you on Orvanta after 1 "
                          "Dogecoin confirmation, less a 0.05 DOGE fee."};
         }},
        {"a move whose bridge parameters are gone",
         [](AppModel &m) { return m.prepareMoveIn("10"); }, true,
         [](const PendingPayment &p, const QString &a) {
             return Lines{{"To your deposit address", p.to, amount(10 * kDoge),
                           "Change, back to you", a,
                           amount(p.plan.totalIn - 10 * kDoge - p.plan.fee)},
                          "Your deposit address was derived on this computer from the signers' "
                          "keys and matches the bridge's. It's credited to you on Orvanta after 20 "
                          "Dogecoin confirmations, less a 0.01 DOGE fee."};
         }},
        {"a withdrawal", [](AppModel &m) { return m.prepareWithdraw(kOtherAddress, "7"); }, false,
         [](const PendingPayment &p, const QString &a) {
             return Lines{{"To the bridge", kReserveAddress, amount(7 * kDoge),
                           "Instruction to the bridge: pay DFpN6QqF\u2026 on Dogecoin",
                           kOtherAddress, "Change, back to you", a,
                           amount(p.plan.totalIn - 7 * kDoge - p.plan.fee)},
                          "The bridge pays 7 DOGE, less its 1 DOGE Dogecoin fee, to " +
                              kOtherAddress + " once this is final on Orvanta."};
         }},
    };

    AppModel &model = walletModel();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result prepared = await(c.prepare(model));
        ASSERT_TRUE(prepared.ok()) << prepared.message().toStdString();
        if (c.dropInfo)
            testAccess(model).setInfo(std::nullopt);
        const PendingPayment payment = *model.review();
        ViewWindow &window = showSheet(model);

        const Lines lines = c.expected(payment, address);
        QStringList expected{payment.title(), kSubtitle};
        expected << lines.outputs << "Network fee" << amount(payment.plan.fee)
                 << "Leaves your wallet"
                 << amount(payment.plan.totalIn - ReviewTexts::changeAmount(payment, address));
        if (!lines.explanation.isEmpty())
            expected << lines.explanation;
        EXPECT_EQ(window.texts(QAccessible::Dialog, payment.title()), expected);

        if (payment.kind == PendingPayment::Kind::send) {
            // What leaves the wallet is the payment and the fee.
            EXPECT_EQ(expected.last(), amount(1'250'000'000 + payment.plan.fee));
        }
        window.press("Cancel");
        ASSERT_TRUE(window.waitFor([&] { return !model.review(); }));
        if (c.dropInfo) {
            ASSERT_TRUE(await(model.requestRefresh()).ok());
        }
    }
}

TEST_F(ReviewSheet, SigningShowsTheErrorThenTheSentTransaction)
{
    AppModel &model = walletModel();
    ASSERT_TRUE(await(model.prepareSend(kOtherAddress, "12.5", kinds::Network::Dogecoin)).ok());
    ViewWindow &window = showSheet(model);
    const QString title = "Send on Dogecoin";

    // A cancelled password prompt: the error in the sheet, which stays for another try.
    presence->then(ScriptedPresence::cancel());
    window.press("Sign with device password");
    const QString cancelled = "The password prompt was cancelled, so nothing was signed.";
    ASSERT_TRUE(window.waitForText(cancelled));
    EXPECT_TRUE(window.button("Sign with device password").enabled());
    EXPECT_TRUE(state.broadcasts.isEmpty());

    // The second attempt clears the error first; while it signs, Return does nothing.
    state.broadcastAnswer = [](const BridgeState::Broadcast &) {
        return FakeBridge::Answer::held();
    };
    window.press("Sign with device password");
    ASSERT_TRUE(window.waitFor([&] { return bridge.heldCount() == 1; }));
    EXPECT_FALSE(window.showsText(cancelled));
    EXPECT_FALSE(window.button("Signing\u2026").enabled());
    EXPECT_TRUE(window.button("Cancel").enabled());
    window.key(Qt::Key_Return);
    EXPECT_EQ(bridge.heldCount(), 1);
    EXPECT_EQ(state.broadcasts.size(), 1);

    const QString txid = BridgeState::transactionId(state.broadcasts.first().hex);
    bridge.releaseHeld(
        FakeBridge::Answer::json(200, QJsonDocument(QJsonObject{{"txid", txid}}).toJson()));
    const QString sent = "Sent. Transaction " + txid.left(12) + "\u2026";
    ASSERT_TRUE(window.waitForText(sent));
    // Only "Done" is left, and Return presses it.
    const auto buttons = [&] {
        QStringList names;
        for (const Node &node : window.nodes())
            if (node.role == QAccessible::Button)
                names << node.name;
        return names;
    };
    EXPECT_EQ(buttons(), QStringList{"Done"});
    EXPECT_TRUE(model.review());
    window.key(Qt::Key_Return);
    ASSERT_TRUE(window.waitFor([&] { return !model.review(); }));
    EXPECT_TRUE(window.waitFor([&] { return !window.shows(QAccessible::Dialog, title); }));
    ASSERT_EQ(model.outgoing().size(), 1);
    EXPECT_EQ(model.outgoing().first().txid, txid);
}

TEST_F(ReviewSheet, EscapeCancelsAlsoWhileSigning)
{
    AppModel &model = walletModel();
    ASSERT_TRUE(await(model.prepareWithdraw(kOtherAddress, "7")).ok());
    ViewWindow &window = showSheet(model);

    state.broadcastAnswer = [](const BridgeState::Broadcast &) {
        return FakeBridge::Answer::held();
    };
    window.press("Sign with device password");
    ASSERT_TRUE(window.waitFor([&] { return bridge.heldCount() == 1; }));
    window.key(Qt::Key_Escape);
    ASSERT_TRUE(window.waitFor([&] { return !model.review(); }));

    // The confirmation goes on without the sheet: the bridge's answer is recorded all the same.
    const QString txid = BridgeState::transactionId(state.broadcasts.first().hex);
    const int statuses = state.count("GET", "api/status");
    bridge.releaseHeld(
        FakeBridge::Answer::json(200, QJsonDocument(QJsonObject{{"txid", txid}}).toJson()));
    // The answer taken, the model refreshes soon after.
    ASSERT_TRUE(window.waitFor([&] { return state.count("GET", "api/status") > statuses; }));
    settleRefreshes(model);
    ASSERT_EQ(model.withdrawals().size(), 1);
    EXPECT_EQ(model.withdrawals().first().txid, txid);
    EXPECT_FALSE(window.showsText("Sent. Transaction " + txid.left(12) + "\u2026"));
}
