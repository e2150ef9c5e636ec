// The nodes' rules for a broadcast, through the bridge's API: what a node refuses with 400, and
// the life of a good transaction from the mempool into blocks.
#include "SimulationFixture.h"

namespace devbridge::test {
namespace {

using wallet::Koinu;

// Checks the simulated Dogecoin node's broadcast rules through the bridge API. Each malformed or
// conflicting transaction in a table must get 400 with a matching error and leave the mempool and
// alice's view unchanged, while a good payment must move from the mempool into blocks. Every test
// starts with alice funded. planFromAlice builds a one-input spend of her first listed output, and
// a case edits it before signing with sign, so each refusal breaks a single rule. RefusedCase
// hands over its hex through a callback that runs inside the fixture, which lets a case broadcast
// or mine before returning it.
class ChainRules : public SimulationTest {
public:
    void SetUp() override { fund(alice); }

    // A plan spending one of alice's confirmed Dogecoin outputs, to be changed by a case and then
    // signed with the wallet core's signing function.
    wallet::Plan planFromAlice(Koinu amount)
    {
        // Takes whichever output the view lists first; a case that spends it twice must plan both
        // spends before broadcasting either, because a spent output is no longer listed.
        const json utxo = view(alice, true)["utxos"][0];
        wallet::Plan plan;
        plan.fromScript = alice.script;
        wallet::TxId id{};
        wallet::decodeHexInto(utxo["txid"].get<std::string>(), id.data());
        const Koinu value = std::stoull(utxo["value"].get<std::string>());
        plan.inputs.push_back({id, utxo["vout"], value});
        // A single output to bob and no change, so whatever the input holds beyond amount is left
        // as the fee.
        plan.outputs.push_back({bob.script, amount});
        // Equal to the one input's value; OutputsAboveInputs reads it to exceed the inputs by one
        // koinu.
        plan.totalIn = value;
        return plan;
    }
    std::string sign(const wallet::SecretKey &key, const wallet::Plan &plan)
    {
        return wallet::signPlan(key, plan).hex;
    }

    TestWallet alice{1};
    TestWallet bob{2};
};

// One refused broadcast: name serves as both the test's name and its printed form, make builds the
// hex, and error must appear in the node's message.
struct RefusedCase {
    const char *name;
    std::function<std::string(ChainRules &)> make; // the hex of the broadcast
    const char *error;                             // a part of the error text
};

// Lets googletest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

class RefusedBroadcast : public ChainRules, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedBroadcast, AnswersBadRequestAndChangesNothing)
{
    const RefusedCase &c = GetParam();
    // The hex is built before the snapshots, so anything a case broadcasts or mines while building
    // it is part of the baseline, and only the refused broadcast is checked for side effects.
    const std::string hex = c.make(*this);
    const json before = view(alice, true);
    const std::size_t mempool = sim.dogecoin().mempoolSize();

    const Reply reply = broadcast(hex, true);

    EXPECT_EQ(reply.status, 400);
    ASSERT_TRUE(reply.body.contains("error")) << reply.body.dump();
    EXPECT_NE(reply.body["error"].get<std::string>().find(c.error), std::string::npos)
        << reply.body.dump();
    EXPECT_EQ(sim.dogecoin().mempoolSize(), mempool);
    EXPECT_EQ(view(alice, true), before);
}

INSTANTIATE_TEST_SUITE_P(
    Node, RefusedBroadcast,
    ::testing::Values(
        RefusedCase{"SignatureOverOtherOutputs",
                    [](ChainRules &t) {
                        // Signed, then one output changed: the signature no longer covers it.
                        NodeTransaction tx = readTransaction(
                            *wallet::fromHex(t.pay(t.alice, true, t.bob.script, doge(10))));
                        tx.outputs[0].value -= 1;
                        return wallet::toHex(writeTransaction(tx));
                    },
                    "signature does not verify"},
        RefusedCase{"SignedByAnotherKey",
                    [](ChainRules &t) {
                        wallet::Plan plan = t.planFromAlice(doge(10));
                        plan.fromScript = t.bob.script; // bob signs for alice's output
                        return t.sign(t.bob.key, plan);
                    },
                    "public key does not match"},
        RefusedCase{"OutputsAboveInputs",
                    [](ChainRules &t) {
                        wallet::Plan plan = t.planFromAlice(0);
                        // The zero was a placeholder; the output is then set one koinu above what
                        // the input holds.
                        plan.outputs[0].value = plan.totalIn + 1;
                        return t.sign(t.alice.key, plan);
                    },
                    "exceed the inputs"},
        RefusedCase{"UnknownInput",
                    [](ChainRules &t) {
                        wallet::Plan plan = t.planFromAlice(doge(10));
                        // Flips one bit of one byte of the input's txid, so the input names an
                        // output the node has never seen.
                        plan.inputs[0].txid[5] ^= 0x40;
                        return t.sign(t.alice.key, plan);
                    },
                    "unknown output"},
        RefusedCase{
            "InputSpentInTheMempool",
            [](ChainRules &t) {
                // The conflicting spend is signed while the output is still listed; only then is
                // the first spend of the same output broadcast into the mempool.
                const std::string second = t.sign(t.alice.key, t.planFromAlice(doge(20)));
                EXPECT_EQ(t.broadcast(t.sign(t.alice.key, t.planFromAlice(doge(10))), true).status,
                          200);
                return second;
            },
            "waiting for a block already spends"},
        RefusedCase{
            "InputSpentInABlock",
            [](ChainRules &t) {
                const std::string second = t.sign(t.alice.key, t.planFromAlice(doge(20)));
                EXPECT_EQ(t.broadcast(t.sign(t.alice.key, t.planFromAlice(doge(10))), true).status,
                          200);
                // Mining puts the first spend into a block, so the conflict is now with a
                // confirmed transaction.
                t.sim.mineDogecoin();
                return second;
            },
            "in a block already spends"},
        RefusedCase{"SameInputTwice",
                    [](ChainRules &t) {
                        wallet::Plan plan = t.planFromAlice(doge(10));
                        // The same input listed twice in one transaction.
                        plan.inputs.push_back(plan.inputs[0]);
                        return t.sign(t.alice.key, plan);
                    },
                    "a second time"},
        RefusedCase{"Truncated",
                    [](ChainRules &t) {
                        const std::string hex = t.sign(t.alice.key, t.planFromAlice(doge(10)));
                        // Drops the last byte, two hex characters, from a valid signed
                        // transaction.
                        return hex.substr(0, hex.size() - 2);
                    },
                    "truncated transaction"},
        RefusedCase{"NotHex", [](ChainRules &) { return std::string("01zz"); }, "not hexadecimal"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChainRules, AGoodPaymentWaitsThenConfirmsAndConfirmationsGrow)
{
    const std::string hex = pay(alice, true, bob.script, doge(100));
    const Reply reply = broadcast(hex, true);
    ASSERT_EQ(reply.status, 200);
    const std::string txid = reply.body["txid"];
    // The body holds only the txid, which equals the one computed locally from the bytes.
    EXPECT_EQ(reply.body, json({{"txid", wallet::txidOf(*wallet::fromHex(hex))}}));
    // A second broadcast of the same transaction gives the same id.
    EXPECT_EQ(broadcast(hex, true).body, reply.body);

    json bobView;
    EXPECT_EQ(call("GET", "/api/doge/address/" + bob.address).status, 404)
        << "bob was never watched";
    ASSERT_EQ(call("POST", "/api/doge/watch", {{"address", bob.address}}).status, 200);
    // Bob's own faucet payment and alice's payment both wait for a block.
    bobView = view(bob, true);
    EXPECT_EQ(bobView["confirmed"], "0.00000000");
    // Bob's 15,000 DOGE faucet payment plus alice's 100, both still unconfirmed.
    EXPECT_EQ(bobView["pending"], "15100.00000000");

    json aliceView = view(alice, true);
    EXPECT_EQ(aliceView["history"][0]["txid"], txid);
    EXPECT_EQ(aliceView["history"][0]["confirmations"], 0);
    EXPECT_EQ(aliceView["confirmed"], "15000.00000000");
    // Only the integer part is checked, so the fee that pay adds to alice's outflow does not
    // matter here.
    EXPECT_EQ(aliceView["pending"].get<std::string>().substr(0, 5), "-100.");
    // The spent output is no longer offered; the change is, unconfirmed.
    for (const json &u : aliceView["utxos"]) {
        // An output of the new transaction is alice's change, listed with zero confirmations.
        if (u["txid"] == txid) {
            EXPECT_EQ(u["confirmations"], 0);
        }
    }

    // Each block adds one confirmation to the payment on both sides and leaves alice with nothing
    // pending.
    for (int block = 1; block <= 3; ++block) {
        sim.mineDogecoin();
        aliceView = view(alice, true);
        EXPECT_EQ(aliceView["history"][0]["txid"], txid);
        EXPECT_EQ(aliceView["history"][0]["confirmations"], block);
        EXPECT_EQ(aliceView["pending"], "0.00000000");
        EXPECT_EQ(view(bob, true)["history"][0]["confirmations"], block);
    }
    // Four after this test's three blocks, so the faucet payment had one confirmation when the
    // test began.
    EXPECT_EQ(aliceView["history"][1]["confirmations"], 4); // the faucet's payment
    EXPECT_EQ(view(bob, true)["confirmed"], "15100.00000000");
    // In the mempool a repeat broadcast returned the same id; once the transaction is mined, the
    // same hex is refused.
    EXPECT_EQ(call("POST", "/api/doge/tx", {{"hex", hex}}).status, 400) << "already in a block";
    expectServedOutputsReal(alice, true);
    expectServedOutputsReal(bob, true);
}

TEST_F(ChainRules, UnknownTransactionsAndPaths)
{
    const std::string unknown(64, 'a');
    EXPECT_EQ(call("GET", "/api/rawtx/" + unknown).status, 404);
    EXPECT_EQ(call("GET", "/api/doge/rawtx/" + unknown).status, 404);
    // A malformed id answers 400 and a well-formed unknown one 404; an unknown path gives 404 and
    // a wrong method 405.
    EXPECT_EQ(call("GET", "/api/rawtx/xyz").status, 400);
    EXPECT_EQ(call("GET", "/api/address/not-an-address").status, 400);
    EXPECT_EQ(call("GET", "/api/nothing").status, 404);
    EXPECT_EQ(call("POST", "/api/info").status, 405);
    // A broadcast body without the hex field is a bad request.
    EXPECT_EQ(call("POST", "/api/tx", {{"hexx", "00"}}).status, 400);
    // The genesis allocation is a transaction like any other.
    EXPECT_EQ(
        get("/api/doge/rawtx/" + sim.dogecoin().genesisTxid())["hex"].get<std::string>().substr(0,
                                                                                                8),
        "01000000");
}

} // namespace
} // namespace devbridge::test
