// Payment planning: which outputs are spent and in which order, the fee estimate, change, the fee
// cap, the checks of every previous transaction that selection reaches, and sums that never wrap.
#include "lib/failure.h"
#include "lib/planning.h"
#include "lib/script.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <limits>

using namespace wallet;

namespace {

constexpr Koinu kMax = std::numeric_limits<Koinu>::max();

SecretKey testKey(int n)
{
    std::string hex(64, '0');
    hex[63] = static_cast<char>('0' + n);
    return keyFromHex(hex);
}

const Bytes kOwn = payToPubkeyHashScript(testKey(1));
const Bytes kOther = payToPubkeyHashScript(testKey(2));
const Bytes kPayee = outputScript(Hash160{}, AddressKind::PayToScriptHash);

std::string upper(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The server's view of the wallet: unspent outputs and previous transactions, kept alive for the
// views that the planner's records hold.
class Chain {
public:
    // A previous transaction with the given outputs; `salt` makes its id unique.
    std::string addTx(const std::vector<TxOutput> &outputs, std::uint8_t salt = 0)
    {
        Transaction tx;
        TxInput in;
        in.txid.fill(static_cast<std::uint8_t>(++count_));
        in.txid[0] = salt;
        tx.inputs.push_back(in);
        tx.outputs = outputs;
        Bytes bytes = serializeTransaction(tx);
        std::string txid = txidOf(bytes);
        setRaw(txid, toHex(bytes));
        return txid;
    }

    // A previous transaction paying the wallet `value`, listed as an unspent output.
    std::string pay(Koinu value, std::string valueText = "")
    {
        std::string txid = addTx({{kOwn, value}});
        list(txid, 0, valueText.empty() ? std::to_string(value) : valueText);
        return txid;
    }

    void list(std::string_view txid, std::uint32_t vout, std::string_view value,
              std::int64_t confirmations = 6, std::string_view script = {})
    {
        Utxo u;
        u.txid = keep(txid);
        u.vout = vout;
        u.value = keep(value);
        u.script = keep(script.empty() ? toHex(kOwn) : std::string(script));
        u.confirmations = confirmations;
        utxos.push_back(u);
    }

    void setRaw(std::string_view txid, std::string_view hex) { raw[keep(txid)] = keep(hex); }

    Plan plan(Koinu amount, Koinu feePerByte = 1000, std::optional<Bytes> data = std::nullopt) const
    {
        return planPayment(kOwn, utxos, raw, kPayee, amount, data, feePerByte);
    }

    std::string failure(Koinu amount, Koinu feePerByte = 1000,
                        std::optional<Bytes> data = std::nullopt) const
    {
        try {
            Plan p = plan(amount, feePerByte, data);
            return "(planned, fee " + std::to_string(p.fee) + ")";
        } catch (const Failure &f) {
            return f.message;
        }
    }

    std::vector<Utxo> utxos;
    RawTxs raw;

private:
    std::string_view keep(std::string_view s) { return texts_.emplace_back(s); }

    std::deque<std::string> texts_;
    int count_ = 0;
};

// The spent outpoints of a plan as "txid:vout".
std::vector<std::string> spent(const Plan &p)
{
    std::vector<std::string> out;
    for (const PlanInput &in : p.inputs)
        out.push_back(txidText(in.txid) + ":" + std::to_string(in.vout));
    return out;
}

void expectBalanced(const Plan &p)
{
    Koinu out = p.fee;
    for (const TxOutput &o : p.outputs)
        out += o.value;
    EXPECT_EQ(out, p.totalIn);
    Koinu in = 0;
    for (const PlanInput &i : p.inputs)
        in += i.value;
    EXPECT_EQ(in, p.totalIn);
    EXPECT_FALSE(p.inputs.empty());
    EXPECT_EQ(p.fromScript, kOwn);
}

} // namespace

TEST(Planning, SmallestPayment)
{
    Chain empty;
    EXPECT_EQ(empty.failure(99'999), "the smallest payment is 0.001 DOGE");
    EXPECT_EQ(empty.failure(0), "the smallest payment is 0.001 DOGE");
    // 100,000 passes that test and fails for want of DOGE; no fee is counted without candidates.
    EXPECT_EQ(empty.failure(100'000),
              "not enough confirmed DOGE: have 0, need 0.001 including the fee");
    EXPECT_EQ(empty.failure(100'000, kMax),
              "not enough confirmed DOGE: have 0, need 0.001 including the fee");
}

TEST(Planning, OnlyConfirmedOutputsOfTheWalletAreCandidates)
{
    // None of these is a candidate; their transactions are missing, which no check ever notices.
    Chain c;
    const std::string own = toHex(kOwn);
    c.list(std::string(64, 'a'), 0, "10000000", 0);
    c.list(std::string(64, 'b'), 0, "10000000", -1);
    c.list(std::string(64, 'c'), 0, "10000000", std::numeric_limits<std::int64_t>::min());
    c.list(std::string(64, 'd'), 0, "10000000", 6, upper(own));
    c.list(std::string(64, 'e'), 0, "10000000", 6, toHex(kOther));
    c.list(std::string(64, 'f'), 0, "10000000", 6, own + "00");
    c.list(std::string(64, '1'), 0, "10000000", 6, own.substr(0, own.size() - 2));
    EXPECT_EQ(c.failure(150'000),
              "not enough confirmed DOGE: have 0, need 0.0015 including the fee");

    // One confirmation is enough.
    std::string txid = c.pay(10'000'000);
    c.utxos.back().confirmations = 1;
    Plan p = c.plan(150'000);
    EXPECT_EQ(spent(p), std::vector<std::string>{txid + ":0"});
}

TEST(Planning, LargestFirstStableOrderByValueText)
{
    // The value texts only order the candidates; the amounts come from the transactions (all 1
    // DOGE here). Unreadable texts count 0 and keep their place among the zeros.
    struct Case {
        const char *value;
        int rank; // expected position
    };
    const Case cases[] = {
        {"5", 4},
        {"abc", 7},
        {"9", 1},
        {"+9", 2}, // equal keys keep their order in utxos
        {"0009", 3},
        {"18446744073709551615", 0}, // the largest value there is
        {"18446744073709551616", 8}, // too large: 0
        {"", 9},
        {"+", 10},
        {"-", 11},
        {"-5", 12},
        {" 5", 13},
        {"5 ", 14},
        {"1", 5},
        {"+0", 15},
        {"0x10", 16},
        {"1.5", 17},
        {"1", 6},
    };
    Chain c;
    std::vector<std::string> expected(std::size(cases));
    for (const Case &k : cases) {
        std::string txid = c.addTx({{kOwn, 100'000'000}});
        c.list(txid, 0, k.value);
        expected[static_cast<std::size_t>(k.rank)] = txid + ":0";
    }
    // No fee at rate 0 and an amount of at least 0.01 DOGE: every candidate is needed.
    Plan p = c.plan(std::size(cases) * 100'000'000, 0);
    EXPECT_EQ(spent(p), expected);
    EXPECT_EQ(p.fee, 0u);
    expectBalanced(p);
}

TEST(Planning, AmountsComeFromThePreviousTransactions)
{
    Chain c;
    c.pay(5'000'000, "1000000000000");
    EXPECT_EQ(c.failure(10'000'000),
              "not enough confirmed DOGE: have 0.05, need 0.10227 including the fee");
    Plan p = c.plan(4'000'000);
    EXPECT_EQ(p.totalIn, 5'000'000u);
    EXPECT_EQ(p.inputs[0].value, 5'000'000u);
}

TEST(Planning, FeeEstimateAndChange)
{
    struct Case {
        const char *name;
        Koinu amount;
        std::size_t dataLength; // 0: no data output
        std::vector<Koinu> candidates;
        Koinu feePerByte;
        Koinu fee;
        Koinu change; // 0: no change output
        std::size_t inputs;
    };
    const Case cases[] = {
        {"one input", 2'000'000, 0, {10'000'000}, 1000, 227'000, 7'773'000, 1},
        {"small payment extra", 500'000, 0, {10'000'000}, 1000, 1'227'000, 8'273'000, 1},
        {"extra below 0.01 DOGE only", 999'999, 0, {10'000'000}, 1000, 1'227'000, 7'773'001, 1},
        {"no extra at 0.01 DOGE", 1'000'000, 0, {10'000'000}, 1000, 227'000, 8'773'000, 1},
        {"change too small joins the fee", 2'000'000, 0, {2'227'500}, 1000, 227'500, 0, 1},
        {"change of 0.00999999 is kept back", 2'000'000, 0, {3'226'999}, 1000, 1'226'999, 0, 1},
        {"change of 0.01 is returned", 2'000'000, 0, {3'227'000}, 1000, 227'000, 1'000'000, 1},
        {"exact fit", 2'000'000, 0, {2'227'000}, 1000, 227'000, 0, 1},
        {"data of 25 bytes", 2'000'000, 25, {10'000'000}, 1000, 289'000, 7'711'000, 1},
        {"data of 255 bytes", 2'000'000, 255, {10'000'000}, 1000, 519'000, 7'481'000, 1},
        {"two inputs", 2'000'000, 0, {1'500'000, 1'000'000}, 1000, 500'000, 0, 2},
        {"two inputs and change",
         2'000'000,
         0,
         {2'000'000, 2'000'000},
         1000,
         376'000,
         1'624'000,
         2},
        {"rate 0", 1'000'000, 0, {1'000'000}, 0, 0, 0, 1},
        {"rate 0, small payment", 999'999, 0, {1'999'999}, 0, 1'000'000, 0, 1},
        {"rate 0, with data", 1'000'000, 80, {1'000'000}, 0, 0, 0, 1},
        {"rate 1", 1'000'000, 0, {3'000'000}, 1, 227, 1'999'773, 1},
        {"selection stops when covered",
         2'000'000,
         0,
         {10'000'000, 10'000'000, 10'000'000},
         1000,
         227'000,
         7'773'000,
         1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Chain c;
        std::vector<std::string> txids;
        for (Koinu v : k.candidates)
            txids.push_back(c.pay(v));
        std::optional<Bytes> data;
        if (k.dataLength != 0)
            data = Bytes(k.dataLength, 0x5a);
        Plan p = c.plan(k.amount, k.feePerByte, data);
        EXPECT_EQ(p.fee, k.fee);
        ASSERT_EQ(p.inputs.size(), k.inputs);
        for (std::size_t i = 0; i < k.inputs; ++i)
            EXPECT_EQ(spent(p)[i], txids[i] + ":0");
        expectBalanced(p);

        // Payment, then data, then change.
        std::vector<TxOutput> outputs{{kPayee, k.amount}};
        if (data) {
            Bytes script{0x6a};
            appendPush(script, *data);
            outputs.push_back({script, 0});
        }
        if (k.change != 0)
            outputs.push_back({kOwn, k.change});
        ASSERT_EQ(p.outputs.size(), outputs.size());
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            EXPECT_EQ(p.outputs[i].script, outputs[i].script) << i;
            EXPECT_EQ(p.outputs[i].value, outputs[i].value) << i;
        }
    }
}

TEST(Planning, NotEnoughCountsTheFeeOfEveryCandidate)
{
    Chain c;
    c.pay(1'000'000);
    c.pay(2'000'000);
    // Both spent: fee(2) = (78 + 298) * 1000.
    EXPECT_EQ(c.failure(2'700'000),
              "not enough confirmed DOGE: have 0.03, need 0.03076 including the fee");
    // With data of 10 bytes: fee(2) = (125 + 298) * 1000.
    EXPECT_EQ(c.failure(2'700'000, 1000, Bytes(10, 1)),
              "not enough confirmed DOGE: have 0.03, need 0.03123 including the fee");
    // The small-payment extra counts too.
    Chain one;
    one.pay(1'100'000);
    EXPECT_EQ(one.failure(100'000),
              "not enough confirmed DOGE: have 0.011, need 0.01327 including the fee");
}

TEST(Planning, DataLongerThan255BytesIsRefused)
{
    Chain c;
    c.pay(10'000'000);
    EXPECT_EQ(c.failure(2'000'000, 1000, Bytes(256, 1)), "push too large");
    // Before any previous transaction is looked at.
    Chain broken;
    broken.list(std::string(64, 'a'), 0, "1");
    EXPECT_EQ(broken.failure(2'000'000, 1000, Bytes(300, 1)), "push too large");
}

TEST(Planning, PreviousTransactionChecks)
{
    // Each case breaks the first (largest) candidate; the second would cover the payment.
    struct Case {
        const char *name;
        std::function<std::string(Chain &)> setUp; // lists the broken candidate, gives its message
    };
    const Case cases[] = {
        {"missing",
         [](Chain &c) {
             std::string txid(64, 'a');
             c.list(txid, 0, "90000000");
             return "no transaction " + txid;
         }},
        {"missing under another letter case",
         [](Chain &c) {
             std::string txid = c.addTx({{kOwn, 90'000'000}});
             c.list(upper(txid), 0, "90000000");
             return "no transaction " + upper(txid);
         }},
        {"odd length",
         [](Chain &c) {
             std::string txid = c.addTx({{kOwn, 90'000'000}});
             c.setRaw(txid, std::string(c.raw.at(txid)) + "0");
             c.list(txid, 0, "90000000");
             return std::string("transaction is not hex");
         }},
        {"not a hexadecimal digit",
         [](Chain &c) {
             std::string txid = c.addTx({{kOwn, 90'000'000}});
             std::string hex(c.raw.at(txid));
             hex[10] = 'g';
             c.setRaw(txid, hex);
             c.list(txid, 0, "90000000");
             return std::string("transaction is not hex");
         }},
        {"blanks around it",
         [](Chain &c) {
             std::string txid = c.addTx({{kOwn, 90'000'000}});
             c.setRaw(txid, " " + std::string(c.raw.at(txid)) + " ");
             c.list(txid, 0, "90000000");
             return std::string("transaction is not hex");
         }},
        {"another transaction that would pay the wallet",
         [](Chain &c) {
             std::string txid = c.addTx({{kOwn, 90'000'000}});
             std::string other = c.addTx({{kOwn, 90'000'000}});
             c.setRaw(txid, c.raw.at(other));
             c.list(txid, 0, "90000000");
             return "the server sent the wrong transaction for " + txid;
         }},
        {"id in upper case",
         [](Chain &c) {
             std::string txid = c.addTx({{kOwn, 90'000'000}});
             c.setRaw(upper(txid), c.raw.at(txid));
             c.list(upper(txid), 0, "90000000");
             return "the server sent the wrong transaction for " + upper(txid);
         }},
        {"empty",
         [](Chain &c) {
             std::string txid = txidOf({});
             c.setRaw(txid, "");
             c.list(txid, 0, "90000000");
             return std::string("truncated transaction");
         }},
        {"truncated",
         [](Chain &c) {
             std::string full = c.addTx({{kOwn, 90'000'000}});
             std::string hex(c.raw.at(full));
             hex.resize(hex.size() - 12); // into the output script
             std::string txid = txidOf(fromHex(hex).value());
             c.setRaw(txid, hex);
             c.list(txid, 0, "90000000");
             return std::string("truncated transaction");
         }},
        {"too large",
         [](Chain &c) {
             std::string hex = "01000000ff";
             std::string txid = txidOf(fromHex(hex).value());
             c.setRaw(txid, hex);
             c.list(txid, 0, "90000000");
             return std::string("transaction too large");
         }},
        {"no such output",
         [](Chain &c) {
             std::string txid = c.addTx({{kOwn, 90'000'000}, {kOwn, 1}});
             c.list(txid, 2, "90000000");
             return "transaction " + txid + " has no output 2";
         }},
        {"the largest output index",
         [](Chain &c) {
             std::string txid = c.addTx({{kOwn, 90'000'000}});
             c.list(txid, 4294967295u, "90000000");
             return "transaction " + txid + " has no output 4294967295";
         }},
        {"pays someone else",
         [](Chain &c) {
             std::string txid = c.addTx({{kOwn, 1}, {kOther, 90'000'000}});
             c.list(txid, 1, "90000000");
             return "output " + txid + ":1 is not yours";
         }},
        {"pays the wallet's hash in another form",
         [](Chain &c) {
             Bytes p2sh = kOwn;
             p2sh.erase(p2sh.begin()); // a9 14 <hash> 88 ac: not the wallet's script
             std::string txid = c.addTx({{p2sh, 90'000'000}});
             c.list(txid, 0, "90000000");
             return "output " + txid + ":0 is not yours";
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Chain c;
        std::string message = k.setUp(c);
        std::string good = c.pay(50'000'000);
        // A later candidate is never looked at before the first one fails.
        c.list(std::string(64, '9'), 0, "1");
        EXPECT_EQ(c.failure(20'000'000), message);

        // When the same broken output is not needed, it causes no failure.
        Chain later;
        std::string first = later.pay(50'000'000);
        k.setUp(later);
        later.utxos.back().value = "1";
        Plan p = later.plan(20'000'000);
        EXPECT_EQ(spent(p), std::vector<std::string>{first + ":0"});
    }
}

TEST(Planning, PreviousTransactionsInEitherLetterCase)
{
    Chain c;
    std::string txid = c.addTx({{kOwn, 10'000'000}});
    c.setRaw(txid, upper(std::string(c.raw.at(txid))));
    c.list(txid, 0, "10000000");
    EXPECT_EQ(c.plan(2'000'000).totalIn, 10'000'000u);
}

TEST(Planning, OneTransactionServesManyCandidates)
{
    // Five outputs of one transaction, three of them the wallet's; then a missing output of the
    // same transaction, which is reached only when the first three do not cover the payment.
    Chain c;
    std::string txid = c.addTx({{kOwn, 4'000'000},
                                {kOther, 9'000'000},
                                {kOwn, 3'000'000},
                                {kOwn, 2'000'000},
                                {kOther, 1}});
    c.list(txid, 0, "4000000");
    c.list(txid, 2, "3000000");
    c.list(txid, 3, "2000000");
    c.list(txid, 7, "1");
    Plan p = c.plan(8'000'000);
    EXPECT_EQ(spent(p), (std::vector<std::string>{txid + ":0", txid + ":2", txid + ":3"}));
    EXPECT_EQ(p.fee, 1'000'000u); // fee(3) = 525,000 and the change of 475,000 kept back
    expectBalanced(p);
    EXPECT_EQ(c.failure(9'000'000), "transaction " + txid + " has no output 7");

    // An output of that transaction that pays someone else fails on its own.
    c.utxos.back().vout = 1;
    EXPECT_EQ(c.failure(9'000'000), "output " + txid + ":1 is not yours");
}

TEST(Planning, FeeCap)
{
    // fee(1) = 227 * 2,200,000 = 499,400,000; the rest below 0.01 DOGE joins the fee.
    const Koinu rate = 2'200'000;
    Chain exact;
    exact.pay(2'000'000 + 500'000'000);
    Plan p = exact.plan(2'000'000, rate);
    EXPECT_EQ(p.fee, 500'000'000u);
    EXPECT_EQ(p.outputs.size(), 1u);

    Chain over;
    over.pay(2'000'000 + 500'000'001);
    EXPECT_EQ(over.failure(2'000'000, rate), "the fee would be 5.00000001 DOGE; refusing to sign");

    // An estimate above the cap with change to return.
    Chain estimate;
    estimate.pay(10'000'000'000);
    EXPECT_EQ(estimate.failure(2'000'000, 3'000'000),
              "the fee would be 6.81 DOGE; refusing to sign");

    // Far too much change left in a small payment is returned, not paid as fee.
    Chain big;
    big.pay(10'000'000'000);
    EXPECT_EQ(big.plan(100'000).fee, 1'227'000u);
}

TEST(Planning, SumsNeverWrapAround)
{
    const std::string tooLarge = "the amount and the fee are too large";
    struct Case {
        const char *name;
        std::vector<Koinu> candidates;
        Koinu amount;
        Koinu feePerByte;
        const char *expected; // nullptr: too large
    };
    const Case cases[] = {
        {"amount plus fee", {kMax}, kMax, 1000, nullptr},
        {"amount plus fee at rate 0", {kMax}, kMax - 5, 0, "(planned, fee 5)"},
        {"size times rate", {kMax}, 2'000'000, kMax, nullptr},
        {"size times rate, just", {kMax}, 2'000'000, kMax / 227 + 1, nullptr},
        {"size times rate fits, amount does not", {kMax}, 2'000'000, kMax / 227, nullptr},
        {"extra on top of the size", {kMax}, 500'000, kMax / 227, nullptr},
        {"total in", {kMax / 2 + 1, kMax / 2 + 1}, kMax - 1'000'000'000, 1000, nullptr},
        {"the largest output is spent", {kMax}, 2'000'000, 1000, "(planned, fee 227000)"},
        {"the largest total in",
         {kMax / 2, kMax / 2 + 1},
         kMax - 376'000,
         1000,
         "(planned, fee 376000)"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Chain c;
        for (Koinu v : k.candidates)
            c.pay(v);
        EXPECT_EQ(c.failure(k.amount, k.feePerByte), k.expected ? k.expected : tooLarge);
    }

    // The largest plan adds up exactly.
    Chain c;
    c.pay(kMax);
    Plan p = c.plan(2'000'000);
    EXPECT_EQ(p.outputs.back().value, kMax - 2'000'000 - 227'000);
    expectBalanced(p);
}

TEST(Planning, AnOverflowEndsPlanningAtOnce)
{
    // The fee of one input cannot be written down: planning ends there, before the second
    // candidate's missing transaction is looked at.
    Chain c;
    c.pay(10'000'000);
    c.list(std::string(64, 'a'), 0, "1");
    EXPECT_EQ(c.failure(2'000'000, kMax), "the amount and the fee are too large");

    // The same for a sum of inputs that cannot be written down.
    Chain d;
    d.pay(kMax / 2 + 1);
    d.pay(kMax / 2 + 1);
    d.list(std::string(64, 'a'), 0, "1");
    EXPECT_EQ(d.failure(kMax - 1'000'000'000), "the amount and the fee are too large");
}

TEST(Planning, IsDeterministic)
{
    Chain c;
    for (Koinu v : {3'000'000u, 7'000'000u, 3'000'000u, 1'000'000u})
        c.pay(v);
    Plan a = c.plan(9'000'000, 1000, Bytes{1, 2, 3});
    Plan b = c.plan(9'000'000, 1000, Bytes{1, 2, 3});
    EXPECT_EQ(spent(a), spent(b));
    ASSERT_EQ(a.outputs.size(), b.outputs.size());
    for (std::size_t i = 0; i < a.outputs.size(); ++i) {
        EXPECT_EQ(a.outputs[i].script, b.outputs[i].script);
        EXPECT_EQ(a.outputs[i].value, b.outputs[i].value);
    }
    EXPECT_EQ(a.fee, b.fee);
    EXPECT_EQ(a.totalIn, b.totalIn);
}
