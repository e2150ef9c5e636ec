// The bridge between the two simulated networks, through its API: the faucet, deposits from the
// first confirmation to the credit on Orvanta, the limits, withdrawals to their payout, and the
// switches that hold everything up.
#include "SimulationFixture.h"

#include "wallet_core.h"

namespace devbridge::test {
namespace {

using wallet::Koinu;

// Drives the bridge simulation end to end through its HTTP API: the Dogecoin faucet, the
// multisignature deposit address, deposits, held refunds, the circulation limit, pausing, peg-out
// withdrawals and node sync. The fixture's helpers wrap the calls the tests repeat. depositAddress
// asks the bridge for a wallet's deposit address, deposits and onlyDeposit read back its deposit
// list, and moveIn chains them with the simulation's mining calls to take a payment from sent to
// credited. Each test moves state forward only by mining blocks or flipping simulation switches.
// It then reads the resulting statuses, amounts and confirmation counts back from the API.
class BridgeFlow : public SimulationTest {
public:
    std::string depositAddress(const TestWallet &w)
    {
        const Reply reply = call("POST", "/api/deposit-address", {{"address", w.address}});
        EXPECT_EQ(reply.status, 200);
        return reply.body["depositAddress"];
    }
    json deposits(const TestWallet &w) { return get("/api/deposits/" + w.address); }
    json onlyDeposit(const TestWallet &w)
    {
        const json list = deposits(w);
        EXPECT_EQ(list.size(), 1u) << list.dump();
        // Returns an empty object instead of indexing an empty list, so a missing deposit shows up
        // as the size failure above rather than as an out-of-range read.
        return list.empty() ? json::object() : list[0];
    }
    void mineDogecoin(int blocks)
    {
        for (int i = 0; i < blocks; ++i)
            sim.mineDogecoin();
    }
    // Moves amount onto Orvanta for w and mines until it is credited.
    void moveIn(const TestWallet &w, Koinu amount)
    {
        send(w, true, scriptOf(depositAddress(w)), amount);
        // Mines exactly the confirmations the deposit's amount tier requires, then one Orvanta
        // block to confirm the credit transaction; the assertion stops any test whose later steps
        // rely on those funds.
        mineDogecoin(onlyDeposit(w)["required"]);
        sim.mineOrvanta();
        ASSERT_EQ(onlyDeposit(w)["status"], "credited");
    }

    // Two distinct test wallets: alice sends in most tests, and bob is the payee of payments and
    // withdrawals.
    TestWallet alice{1};
    TestWallet bob{2};
};

TEST_F(BridgeFlow, TheFaucetPaysANewDogecoinAddressWhenFirstWatched)
{
    // Until it is watched, the Dogecoin view does not know alice's address and answers 404.
    EXPECT_EQ(call("GET", "/api/doge/address/" + alice.address).status, 404);
    // Orvanta serves every address from the start.
    EXPECT_EQ(view(alice, false)["confirmed"], "0.00000000");

    ASSERT_EQ(call("POST", "/api/doge/watch", {{"address", alice.address}}).status, 200);
    json v = view(alice, true);
    EXPECT_EQ(v["confirmed"], "0.00000000");
    // The faucet's 15000 DOGE arrives as three unconfirmed outputs, so it counts as pending until
    // a block is mined.
    EXPECT_EQ(v["pending"], "15000.00000000");
    ASSERT_EQ(v["utxos"].size(), 3u);
    for (const json &u : v["utxos"])
        EXPECT_EQ(u["confirmations"], 0);

    // Watching again gives nothing more.
    ASSERT_EQ(call("POST", "/api/doge/watch", {{"address", alice.address}}).status, 200);
    // One block confirms the faucet payment, moving it from pending to confirmed; there are still
    // three outputs, not six, so the second watch paid nothing.
    sim.mineDogecoin();
    v = view(alice, true);
    EXPECT_EQ(v["confirmed"], "15000.00000000");
    EXPECT_EQ(v["pending"], "0.00000000");
    ASSERT_EQ(v["utxos"].size(), 3u);
    std::multiset<std::string> values;
    for (const json &u : v["utxos"]) {
        EXPECT_EQ(u["confirmations"], 1);
        values.insert(u["value"].get<std::string>());
    }
    // At 100,000,000 koinu per DOGE these are 500, 2,500 and 12,000 DOGE, which sum to the 15,000
    // above; a multiset makes the order in which the view lists them irrelevant.
    EXPECT_EQ(values, (std::multiset<std::string>{"50000000000", "250000000000", "1200000000000"}));
    ASSERT_EQ(v["history"].size(), 1u);
    EXPECT_EQ(v["history"][0]["net"], "15000.00000000");
    expectServedOutputsReal(alice, true);
}

TEST_F(BridgeFlow, TheDepositAddressIsTheWalletCoresDerivation)
{
    const json info = get("/api/info");
    // A 2-of-3 signer set: two signatures required out of three public keys.
    EXPECT_EQ(info["signers"]["required"], 2);
    ASSERT_EQ(info["signers"]["publicKeys"].size(), 3u);
    for (const TestWallet *w : {&alice, &bob}) {
        const json request = {
            {"op", "depositAddress"}, {"address", w->address}, {"signers", info["signers"]}};
        // The wallet core derives the address on its own from the same signer set; its answer is a
        // C string that is parsed and then handed back to wallet_core_free.
        char *answer = wallet_core_request(request.dump().c_str());
        const json derived = json::parse(answer);
        wallet_core_free(answer);
        EXPECT_EQ(depositAddress(*w), derived["address"]) << derived.dump();
    }
    // alice's and bob's deposit addresses must differ, as each is derived from its own Orvanta
    // address.
    EXPECT_NE(depositAddress(alice), depositAddress(bob));
}

TEST_F(BridgeFlow, ADepositCountsItsTiersConfirmationsThenIsCreditedLessTheFee)
{
    fund(alice);
    // Recorded before the deposit so the final check compares the change in circulation, not an
    // absolute figure.
    const Koinu circulatingBefore = sim.circulating();
    const std::string txid = send(alice, true, scriptOf(depositAddress(alice)), doge(500));

    json d = onlyDeposit(alice);
    EXPECT_EQ(d["txid"], txid);
    EXPECT_EQ(d["amount"], "500.00000000");
    EXPECT_EQ(d["required"], 6); // the tier up to 1,000 DOGE
    EXPECT_EQ(d["confirmations"], 0);
    EXPECT_EQ(d["status"], "confirming");

    // Five blocks leave the deposit one short of its six, so it is still confirming and has no
    // credit transaction.
    mineDogecoin(5);
    d = onlyDeposit(alice);
    EXPECT_EQ(d["confirmations"], 5);
    EXPECT_EQ(d["status"], "confirming");
    EXPECT_FALSE(d.contains("creditTxid"));

    mineDogecoin(1);
    d = onlyDeposit(alice);
    // The sixth confirmation starts the credit at once: 500 DOGE less the 0.01 fee gives 499.99,
    // sent in an Orvanta transaction that is still unconfirmed and so pending in alice's Orvanta
    // view.
    EXPECT_EQ(d["status"], "crediting");
    EXPECT_EQ(d["credited"], "499.99000000");
    const std::string credit = d["creditTxid"];
    json orvanta = view(alice, false);
    EXPECT_EQ(orvanta["pending"], "499.99000000");
    EXPECT_EQ(orvanta["history"][0]["txid"], credit);
    EXPECT_EQ(orvanta["history"][0]["confirmations"], 0);

    // One Orvanta block confirms that transaction, with the same credit txid, and the 499.99
    // becomes one confirmed output of 49,999,000,000 koinu.
    sim.mineOrvanta();
    d = onlyDeposit(alice);
    EXPECT_EQ(d["status"], "credited");
    EXPECT_EQ(d["creditTxid"], credit);
    orvanta = view(alice, false);
    EXPECT_EQ(orvanta["confirmed"], "499.99000000");
    ASSERT_EQ(orvanta["utxos"].size(), 1u);
    EXPECT_EQ(orvanta["utxos"][0]["value"], "49999000000");
    EXPECT_EQ(orvanta["utxos"][0]["confirmations"], 1);
    expectServedOutputsReal(alice, false);

    // Circulation grows by the deposit less vmFee, and the audit reports that same figure and
    // stays solvent.
    EXPECT_EQ(sim.circulating(), circulatingBefore + doge(500) - sim.settings().vmFee);
    const json audit = get("/api/status")["audit"];
    EXPECT_EQ(audit["circulating"], dogeText(sim.circulating()));
    EXPECT_EQ(audit["solvent"], true);
}

TEST_F(BridgeFlow, DepositsAboveTheMaximumAreHeldAndCanBeRefunded)
{
    fund(alice);
    const std::string deposit = depositAddress(alice);
    send(alice, true, scriptOf(deposit), doge(11'000));
    // 45 blocks are more than the deposit needs; being above the 10,000 DOGE maximum, it is held
    // instead of credited, and the reason text names that limit.
    mineDogecoin(45);
    json d = onlyDeposit(alice);
    EXPECT_EQ(d["status"], "held");
    EXPECT_NE(d["reason"].get<std::string>().find("10000.00000000"), std::string::npos) << d.dump();
    EXPECT_FALSE(d.contains("creditTxid"));
    EXPECT_EQ(view(alice, false)["confirmed"], "0.00000000");

    // The refund spends the deposit's multisignature output with two signers' signatures, which
    // the node checks like any other input.
    EXPECT_EQ(sim.refundHeld(), 1);
    d = onlyDeposit(alice);
    EXPECT_EQ(d["status"], "refunded");
    const std::string refund = d["refundTxid"];
    // After one block the refund is alice's newest Dogecoin history entry: the 11,000 DOGE came
    // back as 10,999.996, so the refund cost 0.004 DOGE.
    sim.mineDogecoin();
    const json v = view(alice, true);
    EXPECT_EQ(v["history"][0]["txid"], refund);
    EXPECT_EQ(v["history"][0]["net"], "10999.99600000");
    expectServedOutputsReal(alice, true);
}

TEST_F(BridgeFlow, ADepositWaitsForRoomUnderTheCirculationLimit)
{
    fund(alice);
    // Leaves room for only 100 DOGE more in circulation, far below the 2,000 DOGE deposit.
    sim.setMaxCirculating(sim.circulating() + doge(100));
    send(alice, true, scriptOf(depositAddress(alice)), doge(2'000));
    // A 2,000 DOGE deposit falls in a tier that needs 20 confirmations.
    EXPECT_EQ(onlyDeposit(alice)["required"], 20);
    mineDogecoin(20);
    EXPECT_EQ(onlyDeposit(alice)["status"], "waiting_for_capacity");
    // Mining on Orvanta frees no room, so the status stays waiting_for_capacity.
    sim.mineOrvanta();
    EXPECT_EQ(onlyDeposit(alice)["status"], "waiting_for_capacity");

    // Raising the limit to 2,000 DOGE above the current circulation leaves room for the 1,999.99
    // credit, and the deposit moves to crediting without any further block.
    sim.setMaxCirculating(sim.circulating() + doge(2'000));
    EXPECT_EQ(onlyDeposit(alice)["status"], "crediting");
    EXPECT_EQ(onlyDeposit(alice)["credited"], "1999.99000000");
}

TEST_F(BridgeFlow, WhilePausedNothingIsCreditedOrPaid)
{
    fund(alice);
    moveIn(alice, doge(500));
    // A withdrawal: 100 DOGE sent on Orvanta to the reserve address, with data naming bob's
    // Dogecoin address as the payee.
    const std::string pegOut = send(alice, false, scriptOf(sim.reserveAddress()), doge(100),
                                    wallet::pegOutData(wallet::decodeAddress(bob.address, {})));
    // A second, unconfirmed deposit of 600 DOGE, which falls in the six-confirmation tier.
    send(alice, true, scriptOf(depositAddress(alice)), doge(600));

    sim.pause("the signers are being replaced");
    EXPECT_EQ(get("/api/status")["paused"], json({{"reason", "the signers are being replaced"}}));
    // Ten Dogecoin blocks exceed what the deposit needs, and two Orvanta blocks are what makes a
    // withdrawal paid in the withdrawal test, yet neither moves while paused; index 0 is the 600
    // DOGE deposit, since the first one is already credited.
    mineDogecoin(10);
    sim.mineOrvanta();
    sim.mineOrvanta();
    EXPECT_EQ(deposits(alice)[0]["status"], "confirming");
    EXPECT_EQ(get("/api/pegout/" + pegOut)["status"], "pending");

    // Resuming acts at once: the deposit starts crediting and the withdrawal is paid without
    // another block.
    sim.resume();
    EXPECT_FALSE(get("/api/status").contains("paused"));
    EXPECT_EQ(deposits(alice)[0]["status"], "crediting");
    EXPECT_EQ(get("/api/pegout/" + pegOut)["status"], "paid");
}

TEST_F(BridgeFlow, AWithdrawalIsPendingThenPaidLessTheFeeAndItsPayoutConfirms)
{
    fund(alice);
    moveIn(alice, doge(500));
    // An id the bridge has never seen answers with nothing but an unknown status.
    EXPECT_EQ(get("/api/pegout/" + std::string(64, 'b')), json({{"status", "unknown"}}));

    const std::string txid = send(alice, false, scriptOf(sim.reserveAddress()), doge(100),
                                  wallet::pegOutData(wallet::decodeAddress(bob.address, {})));
    EXPECT_EQ(get("/api/pegout/" + txid), json({{"status", "unknown"}}))
        << "not final before a block";

    // The first Orvanta block makes the withdrawal final, so it becomes pending and pays 100 DOGE
    // less the 0.1 DOGE dogeFee.
    sim.mineOrvanta();
    EXPECT_EQ(get("/api/pegout/" + txid), json({{"status", "pending"}, {"pays", "99.90000000"}}));

    // The second block produces the Dogecoin payout, which has no confirmations yet.
    sim.mineOrvanta();
    json p = get("/api/pegout/" + txid);
    EXPECT_EQ(p["status"], "paid");
    EXPECT_EQ(p["pays"], "99.90000000");
    EXPECT_EQ(p["paymentConfirmations"], 0);
    const std::string payment = p["paymentTxid"];

    // Decodes the payout's raw transaction to check that its id matches the reported one and that
    // its first output pays bob's script the amount less dogeFee.
    const json raw = get("/api/doge/rawtx/" + payment);
    const auto bytes = wallet::fromHex(raw["hex"].get<std::string>());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(wallet::txidOf(*bytes), payment);
    const auto outputs = wallet::decodeTransaction(*bytes).outputs;
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(wallet::toHex(outputs[0].script), wallet::toHex(bob.script));
    EXPECT_EQ(outputs[0].value, doge(100) - sim.settings().dogeFee);

    // Each Dogecoin block adds one to the payout's confirmations, as reported on the withdrawal.
    for (int confirmations = 1; confirmations <= 2; ++confirmations) {
        sim.mineDogecoin();
        EXPECT_EQ(get("/api/pegout/" + txid)["paymentConfirmations"], confirmations);
    }
    // Bob sees the payout once his address is watched (after his faucet payment).
    ASSERT_EQ(call("POST", "/api/doge/watch", {{"address", bob.address}}).status, 200);
    // Index 0 is bob's newer faucet payment, so the payout is the entry behind it.
    EXPECT_EQ(view(bob, true)["history"][1]["txid"], payment);
}

TEST_F(BridgeFlow, WhileTheDogecoinNodeCatchesUpItsViewsAnswer503)
{
    fund(alice);
    // Puts the Dogecoin node at 45.67% synced, with more headers known than blocks held.
    sim.setDogecoinSync(0.4567);
    const json status = get("/api/status");
    EXPECT_EQ(status["dogecoinSync"]["syncing"], true);
    EXPECT_DOUBLE_EQ(status["dogecoinSync"]["progress"].get<double>(), 0.4567);
    EXPECT_GT(status["dogecoinSync"]["headers"].get<std::int64_t>(),
              status["dogecoinHeight"].get<std::int64_t>());
    // While syncing, the Dogecoin view and broadcast answer 503, the broadcast even for the
    // invalid hex "00", but the Orvanta view still answers 200.
    EXPECT_EQ(call("GET", "/api/doge/address/" + alice.address).status, 503);
    EXPECT_EQ(call("POST", "/api/doge/tx", {{"hex", "00"}}).status, 503);
    EXPECT_EQ(call("GET", "/api/address/" + alice.address).status, 200);

    // With full sync, the Dogecoin views come back and show the faucet's 15000 DOGE confirmed.
    sim.setDogecoinSync(1.0);
    EXPECT_EQ(get("/api/status")["dogecoinSync"]["syncing"], false);
    EXPECT_EQ(view(alice, true)["confirmed"], "15000.00000000");
}

} // namespace
} // namespace devbridge::test
