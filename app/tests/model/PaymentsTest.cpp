// Payments through the model: preparation of the three kinds and its refusals, confirmation with a
// real wallet key (signed by the real core, checked with decodeTx), recording, broadcast and its
// failures, and a bridge that lies.
#include "support/ModelFixtures.h"

#include <QJsonDocument>
#include <QMetaProperty>
#include <QSignalSpy>

#include <sys/stat.h>

using namespace modeltest;
using Answer = FakeBridge::Answer;

namespace {

// Koinu in one DOGE: the tests write "12.5" to the model and expect 1'250'000'000 in the plan, and
// a withdrawal of "6" is recorded as 600'000'000.
constexpr std::uint64_t kDoge = 100'000'000;

// Builds a text shaped like a transaction id, 64 copies of one character; txid('e') and txid('f')
// are two distinct ids that no funding of the fixture produces.
QString txid(char digit)
{
    return QString(64, QLatin1Char(digit));
}

// A byte of a hexadecimal text changed, so that the text still reads but means something else.
QString flipped(const QString &hex, qsizetype at)
{
    // Works on a copy, so the caller's hex is left as it was; at must lie inside the text.
    QString out = hex;
    // The character at the position becomes '1' if it was '0' and '0' otherwise, so the result
    // always differs from the input there while keeping its length and staying hexadecimal.
    out[at] = out[at] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

// The fields below are filled by fundedWallet or by a test before it; storedOutgoing and
// storedWithdrawals read under "outgoing." and "withdrawals." followed by address, so address must
// be set before they are used.
class Payments : public ModelFixture {
protected:
    // A wallet of key A with 2,000 and 50 DOGE on Dogecoin and 100 DOGE on Orvanta, whose bridge
    // gives the right deposit address.
    AppModel &fundedWallet()
    {
        // serveWallet sets up the wallet on the fake bridge and gives its address, which the
        // stored-list keys and the fundings need.
        address = serveWallet();
        // Each funding gets its own last argument (0x42, 0x43, 0x44), so the three give three
        // distinct transactions whose ids and hex are kept in the fields for later checks.
        dogeBig = fund(address, Network::dogecoin, 2000 * kDoge, 0x42);
        dogeSmall = fund(address, Network::dogecoin, 50 * kDoge, 0x43);
        vmFunds = fund(address, Network::orvanta, 100 * kDoge, 0x44);
        // The deposit address is derived here with the core from the signers, and the bridge is
        // made to serve that same value, so a test can tell a move paid to the right address from
        // one paid elsewhere.
        deposit = CoreClient::depositAddress(address, signers());
        state.depositAddresses.insert(address, deposit);
        AppModel &model = walletModel();
        // Both views must be loaded before a preparation; otherwise prepareSend and prepareMoveIn
        // refuse with the "hasn't loaded yet" texts checked in
        // WhatIsMissingBeforeAPaymentCanBePrepared.
        EXPECT_TRUE(model.vm() && model.doge());
        return model;
    }

    // Awaits the model call and turns its result into an optional payment: nullopt on any failure,
    // else the PendingPayment carried in the result's value. The message and kind are written
    // whenever a pointer is given, on success too, so a caller reading error sees the last call's
    // text.
    std::optional<PendingPayment> prepare(const ModelCall &call, QString *error = nullptr,
                                          std::optional<Failure::Kind> *kind = nullptr)
    {
        const Result r = await(call);
        if (error)
            *error = r.message();
        if (kind)
            *kind = r.kind();
        if (!r.ok())
            return std::nullopt;
        return r.value.value<PendingPayment>();
    }

    // Reads the settings file itself rather than the model, so it shows what reached the disk; a
    // missing key and a stored value that does not decode both give an empty list through
    // value_or.
    QList<Outgoing> storedOutgoing() const
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        return decodeOutgoingList(settings.value("outgoing." + address).toByteArray())
            .value_or(QList<Outgoing>());
    }
    // Same as storedOutgoing, for the withdrawals list under "withdrawals." and the address.
    QList<Withdrawal> storedWithdrawals() const
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        return decodeWithdrawalList(settings.value("withdrawals." + address).toByteArray())
            .value_or(QList<Withdrawal>());
    }

    // What a transaction's inputs are worth, read from the raw transactions served.
    std::uint64_t valueIn(const DecodedTx &tx) const
    {
        // Sums the values of the outputs each input spends, so that valueIn minus the outputs'
        // total is the fee the transaction really pays.
        std::uint64_t total = 0;
        for (const QString &input : tx.inputs) {
            // An input reads "txid:vout"; the part before the first colon is the previous
            // transaction's id and the rest its output index.
            const QString id = input.section(':', 0, 0);
            const int vout = input.section(':', 1).toInt();
            // Looks in the Dogecoin raw transactions first and falls back to the Orvanta ones, so
            // one helper serves payments on both networks; an id served by neither gives an empty
            // text to decode.
            const QString raw = state.dogecoinRawTxs.value(id, state.orvantaRawTxs.value(id));
            // For an input "<dogeBig id>:0" this adds the 2,000 DOGE (200'000'000'000 koinu) that
            // fundedWallet put there; at() requires the index to exist.
            total += CoreClient::decodeTx(raw).outputs.at(vout).value;
        }
        return total;
    }

    QString address;
    QString deposit;
    Funding dogeBig;
    Funding dogeSmall;
    Funding vmFunds;
};

} // namespace

TEST_F(Payments, PreparationRefusalsLeaveTheReviewAlone)
{
    AppModel &model = fundedWallet();
    // Sets the largest deposit the bridge reports to 1,000 DOGE, so 1000.00000001 is one koinu
    // over it.
    state.info.insert("maxDeposit", "1000");
    struct Case {
        const char *name;
        std::function<ModelCall()> prepare;
        Failure::Kind kind;
        // "*" marks a refusal whose exact text comes from the core; for those only a nonempty
        // message is checked.
        QString error; // the whole text, or any text when "*"
    };
    // Core refusals come from the core's own checks of addresses, amounts and funds; model
    // refusals are the model's checks of limits and networks, whose texts are compared in full.
    const Failure::Kind core = Failure::Kind::core;
    const Failure::Kind own = Failure::Kind::model;
    const std::vector<Case> cases = {
        {"a destination that is no address",
         [&] {
             // Expected to be refused by the core with whatever text it gives.
             return model.prepareSend("D8vFz4p1L37jdg9xpF6MfKBvQEkwGG5qQx", "1",
                                      kinds::Network::Dogecoin);
         },
         core, "*"},
        {"an amount that does not read",
         [&] { return model.prepareSend(kOtherAddress, "1,5", kinds::Network::Orvanta); }, core,
         "*"},
        {"a deposit one koinu under the smallest",
         [&] { return model.prepareMoveIn("9.99999999"); }, own,
         "The smallest deposit is 10 DOGE."},
        {"a deposit one koinu over the largest",
         [&] { return model.prepareMoveIn("1000.00000001"); }, own,
         "During the beta a deposit can be at most 1,000 DOGE; a larger one is held for a refund."},
        {"a withdrawal one koinu under the smallest",
         [&] { return model.prepareWithdraw(kOtherAddress, "4.99999999"); }, own,
         "The smallest withdrawal is 5 DOGE."},
        {"a withdrawal to no address", [&] { return model.prepareWithdraw("nonsense", "6"); }, core,
         "*"},
        {"more than the wallet holds",
         [&] { return model.prepareSend(kOtherAddress, "5000", kinds::Network::Dogecoin); }, core,
         "*"},
        {"an unknown network",
         [&] { return model.prepareSend(kOtherAddress, "1", kinds::Network(7)); }, own,
         "unknown network 7"},
    };
    // The default locale is saved and set to US English because the expected texts group thousands
    // as "1,000"; the loop uses only EXPECT macros, so the restore at its end always runs.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        std::optional<Failure::Kind> kind;
        // A refusal must give no payment, the kind listed for the case and a nonempty message.
        EXPECT_FALSE(prepare(c.prepare(), &error, &kind));
        EXPECT_EQ(kind, c.kind);
        EXPECT_FALSE(error.isEmpty());
        if (c.error != "*") {
            EXPECT_EQ(error, c.error);
        }
        // A refused preparation leaves the review empty, as none of the cases before it set one
        // either.
        EXPECT_FALSE(model.review());
    }
    QLocale::setDefault(saved);
    // No refusal reaches the bridge's broadcast.
    EXPECT_TRUE(state.broadcasts.isEmpty());
}

// The destination of a send and the payout address of a withdrawal come as the form holds them:
// the model drops the spaces and tabs around them, so that the address reviewed, paid and stored is
// the address alone.
TEST_F(Payments, AnAddressAsTypedLosesTheSpacesAndTabsAroundIt)
{
    AppModel &model = fundedWallet();
    // Spaces and tabs on both sides of the address, mixed as a form could hand them over.
    const QString typed = " \t " + kOtherAddress + "\t  ";
    const auto send = prepare(model.prepareSend(typed, "1", kinds::Network::Orvanta));
    ASSERT_TRUE(send);
    // The reviewed destination is the bare address, so the same text is paid and stored.
    EXPECT_EQ(send->to, kOtherAddress);
    const auto withdrawal = prepare(model.prepareWithdraw(typed, "6"));
    ASSERT_TRUE(withdrawal);
    // The same trimming holds for a withdrawal's payout address.
    EXPECT_EQ(withdrawal->withdrawalTo, kOtherAddress);
}

TEST_F(Payments, WhatIsMissingBeforeAPaymentCanBePrepared)
{
    // The three refusal texts compared below; which one a preparation gives shows which missing
    // part the model checks first.
    const QString notConnected = "The bridge isn't connected yet.";
    const QString dogeNotLoaded = "Your Dogecoin balance hasn't loaded yet.";
    const QString vmNotLoaded = "Your Orvanta balance hasn't loaded yet.";

    // No wallet at all.
    AppModel &empty = makeModel();
    // Waiting until the parameters are in and no refresh runs makes the texts below depend only on
    // the missing wallet, not on a half-loaded model.
    ASSERT_TRUE(waitFor([&] { return empty.info() && !empty.refreshing(); }));
    QString error;
    prepare(empty.prepareMoveIn("20"), &error);
    EXPECT_EQ(error, notConnected);
    prepare(empty.prepareSend(kOtherAddress, "1", kinds::Network::Dogecoin), &error);
    EXPECT_EQ(error, dogeNotLoaded);
    prepare(empty.prepareWithdraw(kOtherAddress, "6"), &error);
    EXPECT_EQ(error, vmNotLoaded);
    // The empty model goes before fundedWallet makes the wallet's model.
    destroyModel(empty);

    // A wallet whose views have not loaded.
    AppModel &model = fundedWallet();
    // With the Orvanta view cleared, the Orvanta send and the withdrawal both name the Orvanta
    // balance.
    testAccess(model).setVm(std::nullopt);
    prepare(model.prepareSend(kOtherAddress, "1", kinds::Network::Orvanta), &error);
    EXPECT_EQ(error, vmNotLoaded);
    prepare(model.prepareWithdraw(kOtherAddress, "6"), &error);
    EXPECT_EQ(error, vmNotLoaded);
    // With the Dogecoin view also cleared, the Dogecoin send and the move name the Dogecoin
    // balance, while the bridge parameters are still there.
    testAccess(model).setDoge(std::nullopt);
    prepare(model.prepareSend(kOtherAddress, "1", kinds::Network::Dogecoin), &error);
    EXPECT_EQ(error, dogeNotLoaded);
    prepare(model.prepareMoveIn("20"), &error);
    EXPECT_EQ(error, dogeNotLoaded);

    // No bridge parameters.
    testAccess(model).setInfo(std::nullopt);
    // With the parameters gone too, the move and the withdrawal say "not connected" although both
    // views are also missing, so the parameters are checked before the views.
    prepare(model.prepareMoveIn("20"), &error);
    EXPECT_EQ(error, notConnected);
    prepare(model.prepareWithdraw(kOtherAddress, "6"), &error);
    EXPECT_EQ(error, notConnected);
    // None of these refusals set a review.
    EXPECT_FALSE(model.review());
}

TEST_F(Payments, EachKindIsPlannedWithItsDestinationAndFeeRate)
{
    // A largest deposit of "0" is taken as no upper limit, so the move of 1999 DOGE below is
    // allowed; it is set before fundedWallet so the model's first parameters hold it.
    state.info.insert("maxDeposit", "0");
    AppModel &model = fundedWallet();
    // Snapshots of the outputs the views offer, used to recompute each plan with the core and
    // compare it to the prepared one.
    const auto offeredDoge = model.doge()->utxos;
    const auto offeredVm = model.vm()->utxos;
    QMap<QString, QString> dogeRaw{{dogeBig.txid, dogeBig.hex}, {dogeSmall.txid, dogeSmall.hex}};
    QMap<QString, QString> vmRaw{{vmFunds.txid, vmFunds.hex}};

    // 12.5 DOGE is 1'250'000'000 koinu; the Orvanta plans pass 100 as the last argument to
    // planPayment and the Dogecoin plans pass nullopt.
    const auto send = prepare(model.prepareSend(kOtherAddress, "12.5", kinds::Network::Orvanta));
    ASSERT_TRUE(send);
    EXPECT_EQ(send->plan, CoreClient::planPayment(address, offeredVm, vmRaw, kOtherAddress,
                                                  1'250'000'000, std::nullopt, 100));
    EXPECT_EQ(send->title(), "Send on Orvanta");
    ASSERT_TRUE(model.review());
    EXPECT_EQ(model.review()->id, send->id);

    const auto dogeSend =
        prepare(model.prepareSend(kOtherAddress, "12.5", kinds::Network::Dogecoin));
    ASSERT_TRUE(dogeSend);
    EXPECT_EQ(dogeSend->plan, CoreClient::planPayment(address, offeredDoge, dogeRaw, kOtherAddress,
                                                      1'250'000'000, std::nullopt, std::nullopt));
    EXPECT_NE(dogeSend->id, send->id);
    // Each preparation gets a new id, and the latest preparation is the review.
    EXPECT_EQ(model.review()->id, dogeSend->id) << "a newer preparation replaces the review";

    // A move of exactly the smallest deposit, with no upper limit, to the derived address.
    const auto move = prepare(model.prepareMoveIn("10"));
    ASSERT_TRUE(move);
    // A move pays the deposit address the bridge served, which equals the one derived in
    // fundedWallet, and the model keeps it as depositAddress.
    EXPECT_EQ(move->to, deposit);
    EXPECT_EQ(model.depositAddress(), deposit);
    EXPECT_EQ(move->network, Network::dogecoin);
    EXPECT_EQ(move->plan, CoreClient::planPayment(address, offeredDoge, dogeRaw, deposit,
                                                  10 * kDoge, std::nullopt, std::nullopt));
    // 1999 DOGE is below the 2,050 DOGE the wallet holds on Dogecoin and there is no upper limit,
    // so it is prepared.
    EXPECT_TRUE(prepare(model.prepareMoveIn("1999")));

    // A withdrawal of exactly the smallest amount goes to the reserve address, not the peg address.
    const auto withdraw = prepare(model.prepareWithdraw(kOtherAddress, "5"));
    ASSERT_TRUE(withdraw);
    // The Orvanta payment goes to the reserve address, and the payout address travels only in the
    // data made by pegOutData.
    EXPECT_EQ(withdraw->to, kReserveAddress);
    EXPECT_EQ(withdraw->withdrawalTo, kOtherAddress);
    EXPECT_EQ(withdraw->data, CoreClient::pegOutData(kOtherAddress));
    EXPECT_EQ(withdraw->plan, CoreClient::planPayment(address, offeredVm, vmRaw, kReserveAddress,
                                                      5 * kDoge, withdraw->data, 100));
    // The plan's second output is the data output, and it carries the payout address; the first is
    // the payment to the reserve.
    EXPECT_EQ(withdraw->plan.outputs.at(1).kind, "data");
    EXPECT_EQ(withdraw->plan.outputs.at(1).withdrawalTo, kOtherAddress);
}

TEST_F(Payments, WhichOutputsAreOffered)
{
    address = serveWallet();
    // Two outputs of one previous transaction, one unconfirmed output, one spent by a payment
    // in flight here and one spent by a payment in flight on the other network.
    const QString script = scriptOf(address);
    // One previous transaction with two outputs, 30 and 40 DOGE; the last argument of each funding
    // keeps the transactions distinct.
    const Funding two = funding(script, {30 * kDoge, 40 * kDoge}, 0x51);
    const Funding unconfirmed = funding(script, {500 * kDoge}, 0x52);
    const Funding spentHere = funding(script, {600 * kDoge}, 0x53);
    const Funding spentThere = funding(script, {7 * kDoge}, 0x54);
    // The last argument of utxoJson counts confirmations: 1 and 6 for the two outputs, 0 for the
    // unconfirmed one and 9 for the two spent ones.
    QJsonArray utxos{utxoJson(two.txid, 0, 30 * kDoge, script, 1),
                     utxoJson(two.txid, 1, 40 * kDoge, script, 6),
                     utxoJson(unconfirmed.txid, 0, 500 * kDoge, script, 0),
                     utxoJson(spentHere.txid, 0, 600 * kDoge, script, 9),
                     utxoJson(spentThere.txid, 0, 7 * kDoge, script, 9)};
    state.dogecoinViews.insert(address, viewJson(address, utxos));
    // Every previous transaction is served, so any output the model leaves out is left out by its
    // own rule, not by a failed fetch.
    for (const Funding &f : {two, unconfirmed, spentHere, spentThere})
        state.dogecoinRawTxs.insert(f.txid, f.hex);
    AppModel &model = walletModel();
    // A Dogecoin payment in flight that spends spentHere's output; its copy below is moved to
    // Orvanta with spentThere's output.
    Outgoing here;
    here.txid = txid('1');
    here.network = Network::dogecoin;
    here.spent = {spentHere.txid + ":0"};
    here.time = *clock;
    Outgoing there = here;
    there.txid = txid('2');
    there.network = Network::orvanta;
    there.spent = {spentThere.txid + ":0"};
    // Sets the in-flight list directly, after the model has loaded, so preparation sees both
    // records.
    testAccess(model).setOutgoing({here, there});

    // Counted before preparing, so only the fetches the preparation makes are compared below.
    const int before = state.count("GET", path("api/doge/rawtx/", two.txid));
    const auto payment = prepare(model.prepareSend(kOtherAddress, "1", kinds::Network::Dogecoin));
    ASSERT_TRUE(payment);
    QStringList offered;
    for (const Utxo &u : payment->utxos)
        offered << u.txid.left(4) + ":" + QString::number(u.vout);
    // Offered: both outputs of two and spentThere's output, since that output's record is on the
    // other network; the unconfirmed output and the one spent by a Dogecoin payment in flight are
    // not offered.
    EXPECT_EQ(offered, QStringList({two.txid.left(4) + ":0", two.txid.left(4) + ":1",
                                    spentThere.txid.left(4) + ":0"}));
    // The two outputs of one transaction need its raw transaction once, and the unconfirmed one is
    // never fetched.
    EXPECT_EQ(state.count("GET", path("api/doge/rawtx/", two.txid)) - before, 1);
    EXPECT_EQ(state.count("GET", path("api/doge/rawtx/", unconfirmed.txid)), 0);
    // Raw transactions of two and spentThere only.
    EXPECT_EQ(payment->rawTxs.size(), 2);
}

TEST_F(Payments, AnOutpointListedTwiceIsOfferedOnce)
{
    address = serveWallet();
    const QString script = scriptOf(address);
    const Funding f = funding(script, {100 * kDoge}, 0x61);
    // The same outpoint listed twice, 100 DOGE each time.
    state.dogecoinViews.insert(address,
                               viewJson(address, {utxoJson(f.txid, 0, 100 * kDoge, script, 3),
                                                  utxoJson(f.txid, 0, 100 * kDoge, script, 3)}));
    state.dogecoinRawTxs.insert(f.txid, f.hex);
    AppModel &model = walletModel();
    const auto payment = prepare(model.prepareSend(kOtherAddress, "150", kinds::Network::Dogecoin));
    // Counting the one output twice would give 200 DOGE, enough for 150; the refusal shows it is
    // counted once.
    EXPECT_FALSE(payment) << "the one output counted twice would pay 150 DOGE out of 100";
    const auto small = prepare(model.prepareSend(kOtherAddress, "60", kinds::Network::Dogecoin));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->utxos.size(), 1);
    // A 60 DOGE send takes the one output, and the plan's input total is its 100 DOGE.
    EXPECT_EQ(small->plan.totalIn, 100 * kDoge);
    const Result sent = await(model.confirm(*small));
    ASSERT_TRUE(sent.ok()) << sent.message().toStdString();
    const DecodedTx tx = CoreClient::decodeTx(state.broadcasts.at(0).hex);
    // The signed transaction spends that output once.
    EXPECT_EQ(tx.inputs, QList<QString>({f.txid + ":0"}));
}

TEST_F(Payments, ConfirmedPaymentsAreSignedAsReviewedRecordedAndBroadcast)
{
    AppModel &model = fundedWallet();
    struct Case {
        const char *name;
        std::function<ModelCall()> prepare;
        // The network, kind and reason fields are the words the bridge, the record and the
        // presence check use.
        const char *network;
        const char *kind;
        // An empty destination stands for the deposit address, resolved when the record is
        // checked.
        QString to;
        // The text the presence check is asked with when the payment is confirmed.
        const char *reason;
    };
    const std::vector<Case> cases = {
        {"send on Dogecoin",
         [&] { return model.prepareSend(kOtherAddress, "12.5", kinds::Network::Dogecoin); },
         "dogecoin", "send", kOtherAddress, "send 12.5 DOGE on Dogecoin"},
        {"move to Orvanta",
         [&] { return model.prepareMoveIn("20"); },
         "dogecoin",
         "move",
         {},
         "move 20 DOGE to Orvanta"},
        {"withdrawal", [&] { return model.prepareWithdraw(kOtherAddress, "6"); }, "orvanta",
         "withdraw", kOtherAddress, "withdraw 6 DOGE to Dogecoin"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Lists and broadcasts are cleared per case, so the size checks below count only this
        // case's payment.
        testAccess(model).setOutgoing({});
        state.broadcasts.clear();
        const auto payment = prepare(c.prepare());
        ASSERT_TRUE(payment);
        // Forgets earlier presence checks, so asked().at(0) is this confirmation's.
        presence->forget();
        // Counted before confirming, to see a refresh begin after the broadcast.
        const int statuses = state.count("GET", "api/status");

        const Result sent = await(model.confirm(*payment));
        ASSERT_TRUE(sent.ok()) << sent.message().toStdString();
        const QString id = sent.value.toString();
        EXPECT_EQ(presence->asked().at(0).reason, c.reason);

        // Exactly the reviewed transaction left, under the id the core reported.
        ASSERT_EQ(state.broadcasts.size(), 1);
        EXPECT_EQ(state.broadcasts[0].network, c.network);
        const DecodedTx tx = CoreClient::decodeTx(state.broadcasts[0].hex);
        // The id the confirmation returns is the id of the transaction that went out.
        EXPECT_EQ(tx.txid, id);
        EXPECT_TRUE(plannedOutputsEqual(tx.outputs, payment->plan.outputs));
        std::uint64_t out = 0;
        for (const PlannedOutput &o : tx.outputs)
            out += o.value;
        // Inputs minus outputs, read from the served raw transactions, equal the reviewed fee
        // exactly.
        EXPECT_EQ(valueIn(tx) - out, payment->plan.fee);

        ASSERT_EQ(model.outgoing().size(), 1);
        const Outgoing &o = model.outgoing()[0];
        EXPECT_EQ(o.txid, id);
        EXPECT_EQ(networkRawValue(o.network), c.network);
        EXPECT_EQ(outgoingKindWord(o.kind), c.kind);
        // For the move, whose case leaves the destination empty, the record holds the deposit
        // address.
        EXPECT_EQ(o.to, c.to.isEmpty() ? deposit : c.to);
        EXPECT_EQ(o.amount, payment->koinu);
        EXPECT_EQ(o.spent, tx.inputs);
        // The record's change is the plan's last output, which is where the plan puts the change.
        EXPECT_EQ(o.change, payment->plan.outputs.last().value);
        // The record's time is the fixture's clock at confirmation.
        EXPECT_EQ(o.time, *clock);
        EXPECT_EQ(storedOutgoing().size(), 1);
        if (QString(c.kind) == "withdraw") {
            ASSERT_FALSE(model.withdrawals().isEmpty());
            const Withdrawal &w = model.withdrawals()[0];
            EXPECT_EQ(w.txid, id);
            EXPECT_EQ(w.to, kOtherAddress);
            // The 6 DOGE withdrawal in koinu.
            EXPECT_EQ(w.amount, 600'000'000u);
            EXPECT_EQ(w.status, PayoutState::sending);
            EXPECT_FALSE(w.pays);
        }
        EXPECT_TRUE(model.review()) << "the review stays until its sheet closes";
        EXPECT_TRUE(waitFor([&] { return state.count("GET", "api/status") > statuses; }))
            << "a refresh soon after";
        // Lets the refresh started by this payment finish, so the next case's request counts start
        // from rest.
        settleRefreshes(model);
    }
}

TEST_F(Payments, ASendToTheWalletsOwnAddressIsAllChange)
{
    AppModel &model = fundedWallet();
    // The destination is the wallet's own address, 3 DOGE on Orvanta.
    const auto payment = prepare(model.prepareSend(address, "3", kinds::Network::Orvanta));
    ASSERT_TRUE(payment);
    ASSERT_TRUE(await(model.confirm(*payment)).ok());
    std::uint64_t toSelf = 0;
    for (const PlannedOutput &o : payment->plan.outputs)
        toSelf += o.value;
    // Every output pays the wallet, so the recorded change is the sum of all planned outputs, not
    // only the last one.
    EXPECT_EQ(model.outgoing().at(0).change, toSelf);
}

TEST_F(Payments, ASignedTransactionThatDiffersFromTheReviewIsNotSent)
{
    AppModel &model = fundedWallet();
    const auto payment =
        prepare(model.prepareSend(kOtherAddress, "12.5", kinds::Network::Dogecoin));
    ASSERT_TRUE(payment);
    struct Case {
        const char *name;
        std::function<void(PendingPayment &)> alter;
    };
    const Case cases[] = {
        {"another output", [](PendingPayment &p) { p.plan.outputs[0].value += 1; }},
        {"another output address",
         [](PendingPayment &p) { p.plan.outputs[0].address = kReserveAddress; }},
        {"one output fewer", [](PendingPayment &p) { p.plan.outputs.removeLast(); }},
        {"another fee", [](PendingPayment &p) { p.plan.fee -= 1; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case alters its own copy of the prepared payment and gives it a new id.
        PendingPayment altered = *payment;
        altered.id = QUuid::createUuid();
        c.alter(altered);
        const Result r = await(model.confirm(altered));
        // Each alteration makes the signed transaction differ from the review, and the model
        // refuses with its own kind.
        EXPECT_EQ(r.kind(), Failure::Kind::model);
        EXPECT_EQ(r.message(),
                  "The signed transaction didn't match what you reviewed, so it wasn't sent.");
    }
    // None of the altered payments reaches the bridge or leaves a record, in memory or on disk.
    EXPECT_TRUE(state.broadcasts.isEmpty());
    EXPECT_TRUE(model.outgoing().isEmpty());
    EXPECT_TRUE(storedOutgoing().isEmpty());
}

TEST_F(Payments, BroadcastFailures)
{
    AppModel &model = fundedWallet();
    // The model's API child object, whose timeout is shortened below.
    auto *api = model.findChild<API *>();
    ASSERT_TRUE(api);
    struct Case {
        const char *name;
        Answer answer;
        QString error;
        bool recordsStay;
        bool refreshSoon;
    };
    // recordsStay is false only for a 400: a refused payment cannot have left, while a missing or
    // other answer may have; refreshSoon is not read in this test.
    const Case cases[] = {
        {"refused with 400", Answer::json(400, R"({"error":"bad-txns-inputs-missingorspent"})"),
         "\u2068bad-txns-inputs-missingorspent\u2069", false, false},
        {"no answer in time", Answer::held(), "Can't reach the bridge: the request timed out", true,
         false},
        {"refused otherwise", Answer::json(503, R"({"error":"node down"})"),
         "\u2068node down\u2069", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are cleared, so each case's counts start at zero.
        testAccess(model).setOutgoing({});
        testAccess(model).setWithdrawals({});
        // Every broadcast of this case gets the case's answer.
        state.broadcastAnswer = [a = c.answer](const BridgeState::Broadcast &) { return a; };
        const auto payment = prepare(model.prepareWithdraw(kOtherAddress, "6"));
        ASSERT_TRUE(payment);
        // Only the broadcast that gets no answer is given a short time; every other request
        // keeps the fixture's long one.
        const bool held = c.answer.hold;
        // Shortened only for the held case, so it fails in a second; the fixture's timeout comes
        // back straight after.
        api->setTimeout(held ? 1s : apiTimeout);
        const Result r = await(model.confirm(*payment));
        api->setTimeout(apiTimeout);
        EXPECT_EQ(r.kind(), Failure::Kind::bridge);
        EXPECT_EQ(r.message(), c.error);
        // The record of the payment stays or goes the same way in memory and on disk.
        EXPECT_EQ(model.outgoing().size(), c.recordsStay ? 1 : 0);
        EXPECT_EQ(storedOutgoing().size(), c.recordsStay ? 1 : 0);
        // A refused withdrawal is no withdrawal: its record goes too.
        EXPECT_EQ(model.withdrawals().size(), c.recordsStay ? 1 : 0);
        EXPECT_EQ(storedWithdrawals().size(), c.recordsStay ? 1 : 0);
        // Releases a broadcast still held, so no held request is carried into the next case.
        bridge.releaseHeld(Answer::json(500, "{}"));
    }

    // Outputs of a payment that may have left are not offered again.
    state.broadcastAnswer = {};
    // The last case kept the record of a withdrawal that may have left, which reserves the
    // wallet's only Orvanta output, so a send of 1 DOGE finds nothing to spend.
    const auto next = prepare(model.prepareSend(kOtherAddress, "1", kinds::Network::Orvanta));
    EXPECT_FALSE(next) << "the only Orvanta output is reserved by the payment in flight";
}

// The id the bridge reports is its text: the message shows it without control characters and
// inside an isolate, so that it cannot turn around the id this wallet signed, which follows it.
TEST_F(Payments, ABroadcastReportedUnderAnotherIdKeepsBothRecords)
{
    AppModel &model = fundedWallet();
    // Each case gives the id text the bridge reports and the text the message is expected to show
    // for it.
    const struct {
        const char *name;
        QString reported;
        QString shown;
    } cases[] = {
        {"another id", txid('f'), txid('f')},
        {"an id that turns the text after it around",
         QStringLiteral("\u202E") + txid('f') + QStringLiteral("\u202C\u2067x"),
         txid('f') + QStringLiteral("x")},
        {"an id with control characters and breaks",
         QStringLiteral("\u0007") + txid('f').left(32) + QStringLiteral("\r\n\u0085\u001f") +
             txid('f').left(32) + QStringLiteral("\u2069\u009b"),
         txid('f').left(32) + QStringLiteral("   ") + txid('f').left(32)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testAccess(model).setOutgoing({});
        testAccess(model).setWithdrawals({});
        state.broadcasts.clear();
        // The bridge accepts the broadcast but reports the case's id instead of the signed one.
        state.broadcastAnswer = [reported = c.reported](const BridgeState::Broadcast &) {
            return Answer::json(200, QJsonDocument(QJsonObject{{"txid", reported}}).toJson());
        };
        const auto payment = prepare(model.prepareWithdraw(kOtherAddress, "6"));
        ASSERT_TRUE(payment);
        const int statuses = state.count("GET", "api/status");
        const Result r = await(model.confirm(*payment));
        // The id of the transaction actually sent, read from the broadcast hex.
        const QString signedId = CoreClient::decodeTx(state.broadcasts.at(0).hex).txid;
        EXPECT_EQ(r.kind(), Failure::Kind::model);
        // The reported text sits inside isolate marks and the signed id follows after them.
        EXPECT_EQ(r.message(), "The bridge reported transaction \u2068" + c.shown +
                                   "\u2069, but this wallet signed " + signedId + ".");
        // Both the in-flight record and the withdrawal record are kept, since the transaction may
        // have gone out.
        EXPECT_EQ(model.outgoing().size(), 1);
        EXPECT_EQ(model.withdrawals().size(), 1);
        // No refresh is scheduled: one would have begun by the time the event stream, ended now,
        // is open again, and a refresh asked for then runs after it (or takes it in as its second
        // run).
        QSignalSpy streamChanges(&model, &AppModel::streamingChanged);
        // Closing the streams makes the model reconnect; two changes of streaming, off then on,
        // mean it is open again.
        bridge.closeStreams();
        ASSERT_TRUE(waitFor([&] { return streamChanges.size() >= 2 && model.streaming(); }));
        EXPECT_TRUE(await(model.requestRefresh()).ok());
        ASSERT_TRUE(waitFor([&] { return !model.refreshing(); }));
        // Only the refresh asked for here ran, so confirming scheduled none of its own.
        EXPECT_EQ(state.count("GET", "api/status"), statuses + 1) << "a refresh was scheduled";
    }
    state.broadcastAnswer = {};
}

// A list whose stored value does not read is never written over, so it cannot hold a new record:
// a payment that would need one is not sent.
TEST_F(Payments, NothingLeavesWhileItsListsStoredValueDoesNotRead)
{
    const struct {
        const char *name;
        const char *key;
        // sent is whether the payment is expected to be broadcast.
        bool withdrawal; // the payment records a withdrawal
        bool sent;
    } cases[] = {
        {"payments in flight, a send", "outgoing.", false, false},
        {"payments in flight, a withdrawal", "outgoing.", true, false},
        {"withdrawals, a withdrawal", "withdrawals.", true, false},
        {"withdrawals, a send", "withdrawals.", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Settings and vault are removed, so each case starts from a new wallet and its own preset
        // value.
        std::filesystem::remove_all(tmp.path() / "config");
        std::filesystem::remove_all(vaultDir());
        state.broadcasts.clear();
        address = serveWallet();
        // A JSON object where an encoded list is expected, so the stored value does not read as a
        // list.
        presetSetting(c.key + address, QByteArray("{\"a later\":\"form\"}"));
        AppModel &model = fundedWallet();
        const auto payment =
            prepare(c.withdrawal ? model.prepareWithdraw(kOtherAddress, "6")
                                 : model.prepareSend(kOtherAddress, "1", kinds::Network::Orvanta));
        ASSERT_TRUE(payment);
        const Result r = await(model.confirm(*payment));
        EXPECT_EQ(r.ok(), c.sent) << r.message().toStdString();
        if (!c.sent) {
            EXPECT_EQ(r.kind(), Failure::Kind::model);
            EXPECT_EQ(r.message(),
                      "This payment couldn't be saved on this computer, so it wasn't sent.");
            EXPECT_TRUE(model.outgoing().isEmpty());
            EXPECT_TRUE(model.withdrawals().isEmpty());
        }
        // A blocked payment is never broadcast; the send of the last case is broadcast once.
        EXPECT_EQ(state.broadcasts.size(), c.sent ? 1 : 0);
        QSettings settings(settingsFile(), QSettings::IniFormat);
        // The value that does not read is left exactly as it was, whether the payment went or not.
        EXPECT_EQ(settings.value(c.key + address).toByteArray(), "{\"a later\":\"form\"}");
        // Each case's model goes before the next removes its settings.
        destroyModel(model);
    }
}

TEST_F(Payments, ASecondConfirmationDoesNotUndoTheFirst)
{
    AppModel &model = fundedWallet();
    const auto payment =
        prepare(model.prepareSend(kOtherAddress, "12.5", kinds::Network::Dogecoin));
    ASSERT_TRUE(payment);

    // While one confirmation waits for its broadcast, another of the same payment is refused.
    state.override("POST", "api/doge/tx", Answer::held());
    const ModelCall first = model.confirm(*payment);
    ASSERT_TRUE(waitFor([&] { return bridge.heldCount() == 1; }));
    const Result again = await(model.confirm(*payment));
    EXPECT_EQ(again.kind(), Failure::Kind::model);
    // A second confirmation of the same payment is refused while the first waits.
    EXPECT_EQ(again.message(), "This payment is already being confirmed.");
    state.removeOverride("POST", "api/doge/tx");
    const QByteArray body = bridge.requests().constLast().body;
    const QString id =
        BridgeState::transactionId(QJsonDocument::fromJson(body).object().value("hex").toString());
    // The held broadcast is answered with success under that id.
    bridge.releaseHeld(Answer::json(200, R"({"txid":")" + id.toLatin1() + R"("})"));
    ASSERT_TRUE(await(first).ok());

    // Confirmed once more later: the bridge refuses the transaction it already relayed, and the
    // record of the broadcast that went out stays.
    state.broadcastAnswer = [](const BridgeState::Broadcast &) {
        return Answer::json(400, R"({"error":"txn-already-known"})");
    };
    const Result late = await(model.confirm(*payment));
    EXPECT_EQ(late.kind(), Failure::Kind::bridge);
    EXPECT_EQ(late.message(), "\u2068txn-already-known\u2069");
    // The refusal leaves the one record made by the first confirmation, in memory and on disk.
    ASSERT_EQ(model.outgoing().size(), 1);
    EXPECT_EQ(model.outgoing()[0].txid, id);
    EXPECT_EQ(storedOutgoing().size(), 1);
}

// A payment leaves only once its records are stored. Whatever keeps them from the disk (a
// settings folder that became a file, a lock of the settings file that cannot be taken), nothing
// is sent, nothing of it is kept, and the settings-problem bar is told why; once the disk takes
// them again, the payment goes and the bar is told that all is saved.
TEST_F(Payments, NothingLeavesUnlessItsRecordsReachTheDisk)
{
    // One withdrawal is prepared once and confirmed under each fault below.
    AppModel &model = fundedWallet();
    const auto payment = prepare(model.prepareWithdraw(kOtherAddress, "6"));
    ASSERT_TRUE(payment);
    const QMetaObject &type = *model.metaObject();
    QSignalSpy problemTold(&model,
                           type.property(type.indexOfProperty("settingsProblem")).notifySignal());
    ASSERT_TRUE(problemTold.isValid()) << "the settings-problem bar would never hear of it";

    const auto folder = tmp.path() / "config";
    const auto kept = tmp.path() / "config-kept";
    // The path of the settings file's lock beside it; a folder or a FIFO there keeps the lock from
    // being taken.
    const auto lock = folder / "settings.conf.lock";
    struct Fault {
        const char *name;
        std::function<void()> make;
        std::function<void()> clear;
    };
    const Fault faults[] = {
        {"the settings folder became a file",
         [&] {
             // The folder is moved aside and a one-byte file put in its place; the clear step
             // undoes this.
             std::filesystem::rename(folder, kept);
             vaulttest::writeBytes(folder, {1});
         },
         [&] {
             std::filesystem::remove(folder);
             std::filesystem::rename(kept, folder);
         }},
        {"the settings' lock is a folder", [&] { std::filesystem::create_directory(lock); },
         [&] { std::filesystem::remove(lock); }},
        {"the settings' lock is a FIFO", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); },
         [&] { std::filesystem::remove(lock); }},
    };
    for (const Fault &fault : faults) {
        SCOPED_TRACE(fault.name);
        // Each fault is made just before the confirmation and cleared after it, so the next one
        // starts from a working disk.
        fault.make();
        problemTold.clear();
        // The same payment is confirmed under each fault; none of these attempts leaves a record.
        const Result r = await(model.confirm(*payment));
        EXPECT_EQ(r.kind(), Failure::Kind::model);
        EXPECT_EQ(r.message(),
                  "This payment couldn't be saved on this computer, so it wasn't sent.");
        EXPECT_TRUE(state.broadcasts.isEmpty());
        EXPECT_TRUE(model.outgoing().isEmpty());
        EXPECT_TRUE(model.withdrawals().isEmpty());
        // The problem text names the settings file, and its change is signalled at least once.
        EXPECT_TRUE(model.settingsProblem().contains(settingsFile()))
            << model.settingsProblem().toStdString();
        EXPECT_GE(problemTold.count(), 1);
        fault.clear();
    }

    problemTold.clear();
    // With every fault cleared, the same payment goes through.
    const Result retried = await(model.confirm(*payment));
    EXPECT_TRUE(retried.ok()) << retried.message().toStdString();
    EXPECT_EQ(storedOutgoing().size(), 1);
    EXPECT_EQ(storedWithdrawals().size(), 1);
    // A successful save empties the problem text and signals that change too.
    EXPECT_EQ(model.settingsProblem(), "");
    EXPECT_GE(problemTold.count(), 1);
}

TEST_F(Payments, APreparationWhoseServerChangedFails)
{
    AppModel &model = fundedWallet();
    // Holds the fetch of the Orvanta funding's raw transaction, so the preparation is mid-way when
    // the server changes.
    state.override("GET", path("api/rawtx/", vmFunds.txid), Answer::held());
    const ModelCall preparing = model.prepareSend(kOtherAddress, "1", kinds::Network::Orvanta);
    ASSERT_TRUE(waitFor([&] { return bridge.heldCount() == 1; }));
    FakeBridge other{authority.issue()};
    ASSERT_TRUE(other.listen());
    BridgeState otherState{other};
    model.setServer(other.url());
    // The old server's answer is a correct raw transaction, so only the server change fails the
    // preparation.
    bridge.releaseHeld(
        Answer::json(200, QJsonDocument(QJsonObject{{"hex", vmFunds.hex}}).toJson()));
    const Result r = await(preparing);
    EXPECT_EQ(r.kind(), Failure::Kind::model);
    // The constant and its text are both checked, so a change to either shows here.
    EXPECT_EQ(r.message(), AppModel::kBridgeChangedMessage);
    EXPECT_EQ(r.message(), "The bridge changed while this payment was being prepared. Try again.");
    EXPECT_FALSE(model.review());
}

TEST_F(Payments, AMoveIsPaidOnlyToTheDepositAddressOfTheAddressThatPreparedIt)
{
    // The vault holds key B while the model shows A: an unlock moves the wallet to B.
    const QString a = addressOf(kKeyA);
    // The vault holds B's key while the settings name A, and the bridge serves and funds both.
    const QString b = addressOf(kKeyB);
    VaultStore(vaultDir()).save(kKeyB.toStdString());
    presetSetting("address", a);
    address = serveWallet(kKeyA);
    serveWallet(kKeyB);
    fund(a, Network::dogecoin, 100 * kDoge, 0x71);
    fund(b, Network::dogecoin, 100 * kDoge, 0x72);
    // Only A's deposit address is known to the bridge.
    state.depositAddresses.insert(a, CoreClient::depositAddress(a, signers()));
    AppModel &model = makeModel();
    // The model shows A and its Dogecoin view before the move is prepared.
    ASSERT_TRUE(waitFor([&] { return model.doge() && !model.refreshing(); }));

    // Holds the deposit-address request, so the move waits for it while the wallet changes.
    state.override("POST", "api/deposit-address", Answer::held());
    const ModelCall preparing = model.prepareMoveIn("20");
    ASSERT_TRUE(waitFor([&] { return bridge.heldCount() == 1; }));
    // The unlock attempt returns a failure, yet afterwards the model shows B.
    EXPECT_FALSE(await(model.unlockKey("x")).ok());
    ASSERT_EQ(model.address(), b);
    // Waits until the Dogecoin view belongs to B, so the preparation that resumes sees B's wallet.
    ASSERT_TRUE(waitFor([&] { return model.doge() && model.doge()->address == b; }));

    // A's deposit address arrives: it would credit A with B's coins.
    bridge.releaseHeld(Answer::json(
        200,
        QJsonDocument(QJsonObject{{"depositAddress", CoreClient::depositAddress(a, signers())}})
            .toJson()));
    // A's deposit address comes after the wallet became B, and the preparation fails with the
    // changed-bridge text instead of paying it.
    const Result r = await(preparing);
    EXPECT_EQ(r.kind(), Failure::Kind::model);
    EXPECT_EQ(r.message(), AppModel::kBridgeChangedMessage);
    EXPECT_FALSE(model.review());
}

TEST_F(Payments, AHostileBridgeGetsNothingSignedThatWasNotReviewed)
{
    // A 64 KiB answer limit, set before any model of the loop is made; the 100'000-byte answers
    // below exceed it.
    maxAnswerBytes = 64 * 1024;
    struct Attack {
        const char *name;
        // Changes what the bridge serves; gets the wallet's address and its Dogecoin funding.
        std::function<void(const QString &address, const Funding &funds)> arrange;
        // A move to Orvanta when true, else a send of 20 DOGE on Dogecoin.
        bool moveIn = false; // a move to Orvanta, else a send on Dogecoin
    };
    // Replaces the wallet's Dogecoin view with a single output of the given id and value, at 3
    // confirmations.
    const auto listAs = [this](const QString &address, const QString &id, std::uint64_t value) {
        state.dogecoinViews.insert(
            address, viewJson(address, {utxoJson(id, 0, value, scriptOf(address), 3)}));
    };
    const std::vector<Attack> attacks = {
        {"a deposit address one character off",
         [&](const QString &a, const Funding &) {
             QString wrong = CoreClient::depositAddress(a, signers());
             // Changes the character at index 5 between 'x' and 'y', so the served address is one
             // character off the derived one.
             wrong[5] = wrong[5] == QLatin1Char('x') ? QLatin1Char('y') : QLatin1Char('x');
             state.depositAddresses.insert(a, wrong);
         },
         true},
        {"a deposit address of the bridge's own choosing",
         [&](const QString &a, const Funding &) { state.depositAddresses.insert(a, kPegAddress); },
         true},
        {"a previous transaction with its value raised",
         [&](const QString &, const Funding &f) {
             // The served raw transaction has one hex digit changed, so it is no longer the
             // transaction its listed id names.
             state.dogecoinRawTxs.insert(f.txid, flipped(f.hex, 104));
         }},
        {"a previous transaction that pays someone else",
         [&](const QString &a, const Funding &) {
             // A real transaction that pays another address, listed as the wallet's output.
             const Funding other = funding(scriptOf(kOtherAddress), {900 * kDoge}, 0x33);
             state.dogecoinRawTxs.insert(other.txid, other.hex);
             listAs(a, other.txid, 900 * kDoge);
         }},
        {"an output listed above what its transaction pays",
         [&](const QString &a, const Funding &f) { listAs(a, f.txid, 90'000 * kDoge); }},
        {"a transaction id with a slash",
         [&](const QString &a, const Funding &) { listAs(a, "../../api/tx", kDoge); }},
        {"a transaction id with a question mark",
         [&](const QString &a, const Funding &) { listAs(a, QString(63, 'a') + "?", kDoge); }},
        {"a transaction id of dots",
         [&](const QString &a, const Funding &) { listAs(a, "..", kDoge); }},
        {"an oversized raw transaction",
         [&](const QString &, const Funding &f) {
             // A hex text of 100'000 characters, above the answer limit.
             state.override("GET", path("api/doge/rawtx/", f.txid),
                            Answer::json(200, R"({"hex":")" + QByteArray(100'000, 'a') + R"("})"));
         }},
        {"a truncated raw transaction",
         [&](const QString &, const Funding &f) {
             // The answer ends inside the hex text, with no closing quote or brace, and its
             // framing is cut off.
             Answer cut = Answer::json(200, R"({"hex":")" + f.hex.toLatin1());
             cut.framing = Answer::Framing::truncated;
             state.override("GET", path("api/doge/rawtx/", f.txid), cut);
         }},
        {"a broadcast reported under another id",
         [&](const QString &, const Funding &) {
             state.broadcastAnswer = [](const BridgeState::Broadcast &b) {
                 // The reported id differs from the signed one in its first hex digit.
                 return Answer::json(
                     200, R"({"txid":")" +
                              flipped(BridgeState::transactionId(b.hex), 0).toLatin1() + R"("})");
             };
         }},
        {"a broadcast reported under an id with a path in it",
         [&](const QString &, const Funding &) {
             state.broadcastAnswer = [](const BridgeState::Broadcast &) {
                 return Answer::json(200, R"({"txid":"../../etc/passwd?x=1"})");
             };
         }},
        {"an oversized broadcast answer",
         [&](const QString &, const Funding &) {
             state.broadcastAnswer = [](const BridgeState::Broadcast &) {
                 return Answer::json(200, R"({"txid":")" + QByteArray(100'000, 'b') + R"("})");
             };
         }},
        {"deposits and history with hostile ids",
         [&](const QString &a, const Funding &f) {
             QJsonObject view = state.dogecoinViews.value(a);
             // History and deposits carrying ids with path characters and odd values, served next
             // to the real funding.
             view.insert("history", QJsonArray{historyJson("../x?y", 3), historyJson(f.txid, 1)});
             state.dogecoinViews.insert(a, view);
             state.deposits.insert(a, QJsonArray{depositJson("../../x", -1, "1e9", "credited"),
                                                 depositJson("?", 0, "-5", "credited")});
         }},
    };

    for (const Attack &attack : attacks) {
        SCOPED_TRACE(attack.name);
        std::filesystem::remove_all(tmp.path() / "config");
        std::filesystem::remove_all(vaultDir());
        // The bridge state is reset and given back its parameters and status, so each case changes
        // only what its arrange step sets.
        state.reset();
        state.info = infoJson();
        state.status = statusJson();
        address = serveWallet();
        // 1,000 DOGE of funding, enough for the 20 DOGE payment if nothing is altered.
        const Funding funds = fund(address, Network::dogecoin, 1000 * kDoge, 0x42);
        state.depositAddresses.insert(address, CoreClient::depositAddress(address, signers()));
        // A record that must survive whatever the bridge does.
        Outgoing earlier;
        earlier.txid = txid('e');
        earlier.network = Network::orvanta;
        earlier.spent = {txid('e') + ":0"};
        earlier.time = *clock;
        // An earlier in-flight record stored before the model starts, which must still be on disk
        // after the case.
        presetSetting("outgoing." + address, encodeOutgoingList({earlier}));
        // Each case's changes come after the defaults, so they replace them.
        attack.arrange(address, funds);

        AppModel &model = walletModel();
        const auto payment = prepare(
            attack.moveIn ? model.prepareMoveIn("20")
                          : model.prepareSend(kOtherAddress, "20", kinds::Network::Dogecoin));
        // A payment refused at preparation is never confirmed.
        if (payment)
            await(model.confirm(*payment));

        // Whatever left was reviewed, line by line and fee, and pays only what was reviewed.
        for (const auto &sent : state.broadcasts) {
            // A broadcast can only follow a prepared payment.
            ASSERT_TRUE(payment);
            const DecodedTx tx = CoreClient::decodeTx(sent.hex);
            // Every output and the fee of what left match the review.
            EXPECT_TRUE(plannedOutputsEqual(tx.outputs, payment->plan.outputs));
            std::uint64_t out = 0;
            for (const PlannedOutput &o : tx.outputs)
                out += o.value;
            EXPECT_EQ(valueIn(tx) - out, payment->plan.fee);
            EXPECT_NE(payment->to, kPegAddress);
            if (attack.moveIn) {
                // A move pays only the address derived locally from the wallet's address and the
                // signers.
                EXPECT_EQ(payment->to, CoreClient::depositAddress(address, signers()));
            }
        }
        // Nothing stored is lost.
        bool kept = false;
        for (const Outgoing &o : storedOutgoing())
            kept = kept || o.txid == earlier.txid;
        EXPECT_TRUE(kept);
        destroyModel(model);
        state.broadcasts.clear();
        // The per-case broadcasts and broadcast answer are cleared before the next case.
        state.broadcastAnswer = {};
    }
}
