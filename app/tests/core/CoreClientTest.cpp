// The core facade against the real wallet core: every operation's answer and the core's own
// refusals, the requests as the core receives them, answers that do not read, and the release of
// every answer.
#include "core/CoreClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/sha.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

using nlohmann::json;
using namespace orvanta;

// Lets gtest show a QString as quoted text in failure messages.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// Prints an output as {value, script, kind, address, withdrawalTo}, with "none" for an absent
// optional, so a failing comparison of output lists shows which field differs.
void PrintTo(const PlannedOutput &o, std::ostream *os)
{
    *os << "{" << o.value << ", " << o.script.toStdString() << ", " << o.kind.toStdString() << ", "
        << (o.address ? o.address->toStdString() : "none") << ", "
        << (o.withdrawalTo ? o.withdrawalTo->toStdString() : "none") << "}";
}

namespace {

// The largest koinu count; formatKoinuExact gives it as 184467440737.09551615 DOGE, the bound
// several cases below test at and just past.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// 2^53 + 1 is the first integer a double cannot hold, so an amount of this size changes if it
// passes through a floating-point number anywhere between the facade and the core.
constexpr std::uint64_t kAbove2To53 = (std::uint64_t{1} << 53) + 1; // 9007199254740993

// A 64-digit hex private key; the next three constants are the address, the WIF and the output
// script that the core derives from it.
const SecureString kKey1 = SecureString(63, '0') + "1";
const QString kAddress1 = "DFpN6QqFfUm3gKNaxN6tNcab1FArL9cZLE";
const QString kScript1 = "76a914751e76e8199196d454941c45d1b3a323f1433bd688ac";
const SecureString kWif1 = "QNcdLVw8fHkixm6NNyN6nVwxKek4u7qrioRbQmjxac5TVoTtZuot";
// decodeAddress turns kP2sh into kP2shScript and kP2pkh into kP2pkhScript; pegOutData(kP2sh) gives
// kPegOutToP2sh.
const QString kP2sh = "A7HRQk3GFCW2QasvdZxXuYj8kkQK5QrYLs";
const QString kP2shScript = "a914a2dd71f34fe73314d6e37c44035513f203aa400b87";
const QString kP2pkh = "DD4KSSuBJqcjuTcvUg1CgUKeurPUFeEZkE";
const QString kP2pkhScript = "76a91456d9b1d684d5abef32134ebc6883d75d3a53e9be88ac";
const QString kPegOutToP2sh = "4f524e4f01a2dd71f34fe73314d6e37c44035513f203aa400b";

// Two of three signers are required; the second key is written in upper-case hex and is sent as
// given.
const Signers kSigners{2,
                       {"02c6047f9441ed7d6d3045406e95c07cd85c778e4b8cef3ca7abac09b95c709ee5",
                        "02F9308A019258C31049344F85F89D5229B531C845836F99B08601F113BCE036F9",
                        "02e493dbf1c10d80f3581e4904930b1404cc6c13900ee0758474fa94abe8c4cd13"}};

// Lower-case hex, high nibble first: a byte 0xab gives "ab".
std::string hex(const std::vector<unsigned char> &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0xf]);
    }
    return out;
}

// Reads two digits at a time; an odd last digit is dropped. It is used only on kScript1.
std::vector<unsigned char> unhex(const std::string &text)
{
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// A previous transaction with one output of `value` koinu to the wallet of key 1, and that
// output as the bridge lists it.
struct Funding {
    // The whole funding transaction as hex, which decodeTx must read back.
    QString hex;
    // The double SHA-256 of the transaction, bytes reversed, as the core reports txids.
    QString txid;
    Utxo utxo;
    // Maps the txid to its hex, the form in which planPayment and buildPayment take previous
    // transactions.
    QMap<QString, QString> rawTxs;
};

// Builds the transaction byte by byte with one input and one output paying `value` to kScript1,
// then computes its id the way the core does, so the plan and build tests can spend output 0 of
// it.
Funding funding(std::uint64_t value)
{
    std::vector<unsigned char> tx = {1, 0, 0, 0, 1};
    tx.insert(tx.end(), 32, 0x42);                                   // previous txid
    tx.insert(tx.end(), {0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 1}); // vout, no script, sequence
    // The value goes lowest byte first: 10'000'000 koinu, 0x989680, is written 80 96 98 00 00 00
    // 00 00.
    for (int i = 0; i < 8; ++i)
        tx.push_back(static_cast<unsigned char>(value >> (8 * i)));
    const std::vector<unsigned char> script = unhex(kScript1.toStdString());
    // A one-byte length prefix, which suits kScript1's 25 bytes.
    tx.push_back(static_cast<unsigned char>(script.size()));
    tx.insert(tx.end(), script.begin(), script.end());
    tx.insert(tx.end(), 4, 0); // lock time

    unsigned char once[SHA256_DIGEST_LENGTH];
    unsigned char twice[SHA256_DIGEST_LENGTH];
    SHA256(tx.data(), tx.size(), once);
    SHA256(once, sizeof once, twice);
    // Reversing the digest gives the txid in display order; decodeTx(f.hex) is checked against it.
    std::vector<unsigned char> id(std::rbegin(twice), std::rend(twice));

    Funding f;
    f.hex = QString::fromStdString(hex(tx));
    f.txid = QString::fromStdString(hex(id));
    // Output 0, its value as a koinu text, and 3 confirmations, in the field order that the sent
    // utxos show in PaymentRequests.
    f.utxo = Utxo{f.txid, 0, QString::number(value), kScript1, 3};
    f.rawTxs.insert(f.txid, f.hex);
    return f;
}

// An output of kind "address" with no withdrawal target, as the core reports both payment and
// change outputs.
PlannedOutput paysAddress(std::uint64_t value, const QString &script, const QString &address)
{
    return PlannedOutput{value, script, "address", address, std::nullopt};
}

// Stands between the facade and the core. By default it passes each request on to the real core;
// with `scripted` set it answers with that text instead (the answers of a broken core), and with
// `answerNull` it answers nothing. It keeps every request text and checks that every answer comes
// back exactly once.
class Exchange {
public:
    // When set, each answer is a malloc'd copy of this text instead of the core's own.
    std::optional<std::string> scripted;
    bool answerNull = false;
    // Every request text in order, including those answered with nothing.
    std::vector<std::string> requests;
    // Counts only non-null answers; a null answer is neither counted nor tracked.
    int answered = 0;
    // Counts every call to give, even with a pointer that was never given, so a stray release
    // makes released exceed answered.
    int released = 0;
    // Collected while the facade releases answers and reported by TearDown.
    std::vector<std::string> faults;

    // Binds ask and give to this object, so the returned CoreExchange must not outlive it.
    CoreExchange core()
    {
        return CoreExchange{[this](const char *request) { return ask(request); },
                            [this](char *answer) { give(answer); }};
    }

    // The last request parsed, or a null json when none was sent; json::parse throws if a request
    // is not JSON.
    json lastRequest() const { return requests.empty() ? json() : json::parse(requests.back()); }

    // True only when every given answer has been erased from outstanding_ by its release and no
    // extra release happened.
    bool allReleased() const { return outstanding_.empty() && answered == released; }

private:
    // The request is kept before anything else, so NoAnswerAtAll can count requests that got no
    // answer.
    char *ask(const char *request)
    {
        requests.emplace_back(request);
        if (answerNull)
            return nullptr;
        char *answer =
            scripted ? strdup(scripted->c_str()) : CoreClient::walletCore().request(request);
        // A real answer is marked true so give hands it back to the core's release; a scripted
        // copy is marked false and freed by give itself.
        outstanding_[answer] = !scripted;
        ++answered;
        return answer;
    }

    // The release is counted first, so even an unknown pointer shows up as a mismatch in
    // allReleased.
    void give(char *answer)
    {
        ++released;
        const auto it = outstanding_.find(answer);
        if (it == outstanding_.end()) {
            faults.push_back("an answer was released twice or was never given");
            return;
        }
        const bool real = it->second;
        outstanding_.erase(it);
        if (real) {
            CoreClient::walletCore().release(answer);
        } else {
            // Like the core: zero it, so that a read after the release shows.
            std::memset(answer, 0, std::strlen(answer));
            std::free(answer);
        }
    }

    // Answers given and not yet released, each mapped to whether the core made it.
    std::map<char *, bool> outstanding_;
};

class CoreClientTest : public ::testing::Test {
protected:
    // Runs after each test: an answer left unreleased or released twice fails that test.
    void TearDown() override
    {
        EXPECT_TRUE(exchange.allReleased())
            << exchange.answered << " answers, " << exchange.released << " released";
        for (const std::string &fault : exchange.faults)
            ADD_FAILURE() << fault;
    }

    // The message of the CoreError that f raises, else "(no error)".
    std::string errorOf(const std::function<void()> &f)
    {
        // Only CoreError is caught; any other exception escapes and fails the test. A call that
        // returns normally gives "(no error)", which the tables use for answers the facade
        // accepts.
        try {
            f();
        } catch (const CoreError &e) {
            // The tables compare what(), so message() is held to the same text here.
            EXPECT_EQ(e.message().toStdString(), std::string(e.what()));
            return e.what();
        }
        return "(no error)";
    }

    Exchange exchange;
    // Declared after exchange, so it is built after it and destroyed before it, while the captured
    // this still points at a live Exchange.
    CoreExchange core = exchange.core();
};

// ---- the real core ----

TEST_F(CoreClientTest, KeyOperations)
{
    // These run against the real core, so TearDown also checks that each real answer went back to
    // the core's release.
    EXPECT_EQ(CoreClient::keyInfo(kKey1, core), kAddress1);
    EXPECT_EQ(CoreClient::wif(kKey1, core), kWif1);
    // parseKey trims the spaces and line feed around a WIF and gives back the hex key; the next
    // line shows that hex input is lower-cased.
    EXPECT_EQ(CoreClient::parseKey(" " + kWif1 + "\n", core), kKey1);
    EXPECT_EQ(CoreClient::parseKey(SecureString(63, '0') + "A", core), SecureString(63, '0') + "a");

    // Two new keys must differ and be 64 lower-case hex digits; a WIF round trip gives back the
    // same key, and its address has 34 characters like kAddress1.
    const SecureString a = CoreClient::newKey(core);
    const SecureString b = CoreClient::newKey(core);
    EXPECT_EQ(a.size(), 64u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), SecureString::npos);
    EXPECT_NE(a, b);
    EXPECT_EQ(CoreClient::parseKey(CoreClient::wif(a, core), core), a);
    EXPECT_EQ(CoreClient::keyInfo(a, core).size(), 34);

    // Keys come back only in wiping buffers.
    static_assert(std::is_same_v<decltype(CoreClient::newKey()), SecureString>);
    static_assert(std::is_same_v<decltype(CoreClient::wif(kKey1)), SecureString>);
    static_assert(std::is_same_v<decltype(CoreClient::parseKey(kKey1)), SecureString>);
    static_assert(std::is_same_v<decltype(CoreClient::callString({}, "key")), SecureString>);
}

TEST_F(CoreClientTest, AddressOperations)
{
    EXPECT_EQ(CoreClient::decodeAddress(kP2sh, core), kP2shScript);
    EXPECT_EQ(CoreClient::decodeAddress(kP2pkh, core), kP2pkhScript);
    EXPECT_EQ(CoreClient::pegOutData(kP2sh, core), kPegOutToP2sh);
    // The deposit address depends on the user's address and on the signer set, including the
    // upper-case key.
    EXPECT_EQ(CoreClient::depositAddress(kAddress1, kSigners, core),
              "9uyL6CKThVtk44MqCsfNpArbuGRPuZM3Eh");
    // The address checks of the core's request interface are reachable through call as well.
    const CoreJson answer = CoreClient::call(
        {{"op", "decodeAddress"}, {"address", "DD4KSSuBJqcjuTcvUg1CgUKeurPUFeEZkE"}}, core);
    // hash160 is the 20 bytes inside kP2pkhScript, between its first three bytes and its last two.
    EXPECT_EQ(answer["kind"], 0);
    EXPECT_EQ(answer["hash160"], "56d9b1d684d5abef32134ebc6883d75d3a53e9be");
}

TEST_F(CoreClientTest, Amounts)
{
    // 12.5 DOGE × 100'000'000 = 1'250'000'000 koinu.
    EXPECT_EQ(CoreClient::parseDoge("12.5", core), 1'250'000'000u);
    // The largest amount a person can type.
    EXPECT_EQ(CoreClient::parseDoge(" 99999999999.99999999 ", core), 9'999'999'999'999'999'999u);
    // 90071992.54740993 DOGE is 9007199254740993 koinu, 2^53 + 1, which a double would round to
    // 2^53.
    EXPECT_EQ(CoreClient::parseDoge("90071992.54740993", core), kAbove2To53);
    // formatKoinuExact's eight-decimal text must parse back to the same count, including 0, 1, odd
    // values above 2^53 and the typed maximum.
    for (std::uint64_t koinu : {std::uint64_t{0}, std::uint64_t{1}, kAbove2To53, kAbove2To53 + 2,
                                std::uint64_t{9'999'999'999'999'999'999u}})
        EXPECT_EQ(CoreClient::parseDoge(formatKoinuExact(koinu), core), koinu) << koinu;
}

TEST_F(CoreClientTest, CoreRefusalsPassThroughUnchanged)
{
    // 10'000'000 koinu, 0.1 DOGE, enough for 2'000'000 koinu plus the 227'000 fee but not for
    // 10'000'000 plus its fee.
    const Funding f = funding(10'000'000);
    Signers noSigners{0, {}};
    Signers notHex{1, {"zz"}};
    // 256 does not fit the core's byte-sized count, so the core's own request reader refuses it
    // and its message comes through as it stands.
    Signers tooMany{256, kSigners.publicKeys};
    struct Case {
        const char *name;
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {"keyInfo", [&] { CoreClient::keyInfo("xyz", core); }, "key is not hex"},
        {"wif", [&] { CoreClient::wif("00", core); }, "a private key is 32 bytes"},
        {"parseKey", [&] { CoreClient::parseKey(SecureString(kP2pkh.toStdString()), core); },
         "not a private key"},
        {"parseKey typo",
         [&] {
             CoreClient::parseKey("QNcdLVw8fHkixm6NNyN6nVwxKek4u7qrioRbQmjxac5TVoTtZuou", core);
         },
         "checksum mismatch: check for a typo"},
        {"parseDoge", [&] { CoreClient::parseDoge("12.", core); }, "enter an amount like 12.5"},
        {"decodeAddress", [&] { CoreClient::decodeAddress("D", core); }, "too short"},
        {"pegOutData", [&] { CoreClient::pegOutData("0OIl", core); }, "not base58"},
        {"depositAddress", [&] { CoreClient::depositAddress(kAddress1, noSigners, core); },
         "invalid signer set"},
        {"depositAddress key", [&] { CoreClient::depositAddress(kAddress1, notHex, core); },
         "signer key is not hex"},
        {"depositAddress bad request",
         [&] { CoreClient::depositAddress(kAddress1, tooMany, core); },
         "bad request: invalid value: integer `256`, expected u8"},
        {"planPayment small",
         [&] {
             // 99'999 koinu is one below 0.001 DOGE, which is 100'000 koinu.
             CoreClient::planPayment(kAddress1, {f.utxo}, f.rawTxs, kP2pkh, 99'999, {}, {}, core);
         },
         "the smallest payment is 0.001 DOGE"},
        {"planPayment no raw",
         [&] { CoreClient::planPayment(kAddress1, {f.utxo}, {}, kP2pkh, 200'000, {}, {}, core); },
         "no transaction " + f.txid.toStdString()},
        {"planPayment data",
         [&] {
             CoreClient::planPayment(kAddress1, {f.utxo}, f.rawTxs, kP2pkh, 200'000, QString("abc"),
                                     {}, core);
         },
         "data is not hex"},
        {"planPayment to",
         [&] {
             CoreClient::planPayment(kAddress1, {f.utxo}, f.rawTxs, "bad0", 200'000, {}, {}, core);
         },
         "not base58"},
        {"planPayment everything",
         [&] { CoreClient::planPayment(kAddress1, {}, {}, kP2pkh, kMax, {}, {}, core); },
         "not enough confirmed DOGE: have 0, need 184467440737.09551615 including the fee"},
        {"planPayment fee rate",
         [&] {
             // A rate of kMax koinu per byte makes the amount plus the fee too large for 64 bits.
             CoreClient::planPayment(kAddress1, {f.utxo}, f.rawTxs, kP2pkh, 2'000'000, {}, kMax,
                                     core);
         },
         "the amount and the fee are too large"},
        {"buildPayment key",
         [&] { CoreClient::buildPayment("not hex", {f.utxo}, f.rawTxs, "?", 1, {}, {}, core); },
         "key is not hex"},
        {"buildPayment funds",
         [&] {
             // Sending 10'000'000 koinu needs 10'000'000 + 227'000 = 10'227'000 koinu, which is
             // 0.10227 DOGE, against the 0.1 held.
             CoreClient::buildPayment(kKey1, {f.utxo}, f.rawTxs, kP2pkh, 10'000'000, {}, {}, core);
         },
         "not enough confirmed DOGE: have 0.1, need 0.10227 including the fee"},
        {"decodeTx hex", [&] { CoreClient::decodeTx("0", core); }, "transaction is not hex"},
        {"decodeTx empty", [&] { CoreClient::decodeTx("", core); }, "truncated transaction"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf(c.call), c.message) << c.name;
    // One answer per case: no refusal here came from the facade before it sent the request.
    EXPECT_EQ(exchange.answered, static_cast<int>(std::size(cases)));
}

TEST_F(CoreClientTest, PlanBuildAndDecodeAgree)
{
    const Funding f = funding(10'000'000);

    // The core's default rate of 1000 koinu per byte: (78 + 149) * 1000.
    const PaymentPlan plan =
        CoreClient::planPayment(kAddress1, {f.utxo}, f.rawTxs, kP2pkh, 2'000'000, {}, {}, core);
    EXPECT_EQ(plan.fee, 227'000u);
    EXPECT_EQ(plan.totalIn, 10'000'000u);
    const QList<PlannedOutput> outputs = {paysAddress(2'000'000, kP2pkhScript, kP2pkh),
                                          paysAddress(7'773'000, kScript1, kAddress1)};
    // Change is 10'000'000 − 2'000'000 − 227'000 = 7'773'000, back to key 1's own script and
    // address, after the payment output.
    EXPECT_EQ(plan.outputs, outputs);

    // 100 koinu per byte, as on Orvanta.
    const PaymentPlan cheaper =
        CoreClient::planPayment(kAddress1, {f.utxo}, f.rawTxs, kP2pkh, 2'000'000, {}, 100, core);
    // 227 bytes × 100 = 22'700 koinu.
    EXPECT_EQ(cheaper.fee, 22'700u);

    // Built from the same fields, the signed transaction pays exactly what was planned.
    for (const std::optional<std::uint64_t> rate :
         {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{100}}) {
        const PaymentPlan reviewed = rate ? cheaper : plan;
        const BuiltPayment built =
            CoreClient::buildPayment(kKey1, {f.utxo}, f.rawTxs, kP2pkh, 2'000'000, {}, rate, core);
        EXPECT_EQ(built.fee, reviewed.fee);
        EXPECT_EQ(built.txid.size(), 64);
        const DecodedTx decoded = CoreClient::decodeTx(built.hex, core);
        EXPECT_EQ(decoded.txid, built.txid);
        EXPECT_EQ(decoded.inputs, QList<QString>{f.txid + ":0"});
        // The decoded outputs must match the reviewed plan field by field and in order.
        EXPECT_TRUE(plannedOutputsEqual(decoded.outputs, reviewed.outputs));
    }

    // The funding transaction itself.
    const DecodedTx previous = CoreClient::decodeTx(f.hex, core);
    EXPECT_EQ(previous.txid, f.txid);
    // The funding input spends output 0 of a txid of 32 bytes of 0x42, shown as "42" repeated.
    EXPECT_EQ(previous.inputs, QList<QString>{QString("42").repeated(32) + ":0"});
    EXPECT_EQ(previous.outputs, QList<PlannedOutput>{paysAddress(10'000'000, kScript1, kAddress1)});
}

TEST_F(CoreClientTest, WithdrawalDataOutput)
{
    const Funding f = funding(10'000'000);
    const QString data = CoreClient::pegOutData(kP2sh, core);
    const PaymentPlan plan =
        CoreClient::planPayment(kAddress1, {f.utxo}, f.rawTxs, kP2pkh, 2'000'000, data, 100, core);
    // Base 115 + 25 data bytes, one input of 149, at 100 koinu per byte.
    EXPECT_EQ(plan.fee, 28'900u);
    const QList<PlannedOutput> outputs = {
        paysAddress(2'000'000, kP2pkhScript, kP2pkh),
        PlannedOutput{0, "6a19" + data, "data", std::nullopt, kP2sh},
        paysAddress(7'971'100, kScript1, kAddress1)};
    EXPECT_EQ(plan.outputs, outputs);

    const BuiltPayment built =
        CoreClient::buildPayment(kKey1, {f.utxo}, f.rawTxs, kP2pkh, 2'000'000, data, 100, core);
    EXPECT_TRUE(plannedOutputsEqual(CoreClient::decodeTx(built.hex, core).outputs, outputs));
}

TEST_F(CoreClientTest, AmountsAbove2To53StayExact)
{
    const Funding f = funding(kAbove2To53);
    // Leaves 1'000'000'000 koinu over, so the change is 1'000'000'000 − 227'000 = 999'773'000.
    const std::uint64_t amount = kAbove2To53 - 1'000'000'000;
    const PaymentPlan plan =
        CoreClient::planPayment(kAddress1, {f.utxo}, f.rawTxs, kP2pkh, amount, {}, {}, core);
    EXPECT_EQ(plan.totalIn, kAbove2To53);
    EXPECT_EQ(plan.fee, 227'000u);
    ASSERT_EQ(plan.outputs.size(), 2);
    EXPECT_EQ(plan.outputs[0].value, amount);
    EXPECT_EQ(plan.outputs[1].value, 1'000'000'000u - 227'000u);
    // The amount goes out as a decimal text, so 9007198254740993 reaches the core digit for digit.
    EXPECT_EQ(exchange.lastRequest()["amount"], "9007198254740993");

    const BuiltPayment built =
        CoreClient::buildPayment(kKey1, {f.utxo}, f.rawTxs, kP2pkh, amount, {}, {}, core);
    EXPECT_TRUE(plannedOutputsEqual(CoreClient::decodeTx(built.hex, core).outputs, plan.outputs));
}

// ---- what the core receives ----

TEST_F(CoreClientTest, RequestsOfTheSimpleOperations)
{
    struct Case {
        const char *name;
        std::function<void()> call;
        json request;
    } cases[] = {
        {"newKey", [&] { CoreClient::newKey(core); }, {{"op", "newKey"}}},
        {"keyInfo",
         [&] { CoreClient::keyInfo(kKey1, core); },
         {{"op", "keyInfo"}, {"key", std::string(kKey1.data(), kKey1.size())}}},
        {"wif",
         [&] { CoreClient::wif(kKey1, core); },
         {{"op", "wif"}, {"key", std::string(kKey1.data(), kKey1.size())}}},
        {"parseKey",
         [&] { CoreClient::parseKey(" x ", core); },
         {{"op", "parseKey"}, {"text", " x "}}},
        {"parseDoge",
         [&] { CoreClient::parseDoge("1.5", core); },
         {{"op", "parseDoge"}, {"text", "1.5"}}},
        {"decodeAddress",
         [&] { CoreClient::decodeAddress(kP2sh, core); },
         {{"op", "decodeAddress"}, {"address", kP2sh.toStdString()}}},
        {"pegOutData",
         [&] { CoreClient::pegOutData(kP2sh, core); },
         {{"op", "pegOutData"}, {"address", kP2sh.toStdString()}}},
        {"depositAddress",
         [&] { CoreClient::depositAddress(kAddress1, kSigners, core); },
         {{"op", "depositAddress"},
          {"address", kAddress1.toStdString()},
          {"signers",
           {{"required", 2},
            {"publicKeys",
             {kSigners.publicKeys[0].toStdString(), kSigners.publicKeys[1].toStdString(),
              kSigners.publicKeys[2].toStdString()}}}}}},
        {"decodeTx",
         [&] { CoreClient::decodeTx("00ff", core); },
         {{"op", "decodeTx"}, {"hex", "00ff"}}},
    };
    // errorOf swallows refusals, since only the request matters here; inputs such as " x " and
    // "00ff" go out as given.
    for (const Case &c : cases) {
        errorOf(c.call);
        // The whole request is compared, so any extra field sent would fail the case.
        EXPECT_EQ(exchange.lastRequest(), c.request) << c.name;
    }
}

TEST_F(CoreClientTest, PaymentRequests)
{
    // One scripted answer that both planPayment and buildPayment read, so the odd utxo fields
    // below reach the request without a core judging them.
    exchange.scripted = R"({"fee":"1","outputs":[],"totalIn":"2","hex":"00","txid":"ab"})";
    // "+12", "x", vout 4294967295, an empty script and −1 confirmations are passed through as they
    // are; the value stays a text and the others stay numbers.
    const QList<Utxo> utxos = {Utxo{"aa", 1, "+12", "76ab", 3},
                               Utxo{"bb", 4294967295, "x", "", -1}};
    const QMap<QString, QString> rawTxs = {{"aa", "0100"}, {"bb", "0200"}};
    const json utxosSent = json::array(
        {{{"txid", "aa"}, {"vout", 1}, {"value", "+12"}, {"script", "76ab"}, {"confirmations", 3}},
         {{"txid", "bb"},
          {"vout", 4294967295},
          {"value", "x"},
          {"script", ""},
          {"confirmations", -1}}});
    const json rawSent = {{"aa", "0100"}, {"bb", "0200"}};

    // Neither "data" nor "feePerByte" when not given, and never "versions".
    CoreClient::planPayment(kAddress1, utxos, rawTxs, kP2pkh, 2'000'000, {}, {}, core);
    EXPECT_EQ(exchange.lastRequest(), (json{{"op", "planPayment"},
                                            {"fromAddress", kAddress1.toStdString()},
                                            {"utxos", utxosSent},
                                            {"rawTxs", rawSent},
                                            {"toAddress", kP2pkh.toStdString()},
                                            {"amount", "2000000"}}));

    CoreClient::planPayment(kAddress1, utxos, rawTxs, kP2pkh, 2'000'000, QString("6a"), 100, core);
    json sent = exchange.lastRequest();
    EXPECT_EQ(sent["data"], "6a");
    // feePerByte goes out as an unsigned JSON integer, not as a text like amount.
    EXPECT_TRUE(sent["feePerByte"].is_number_unsigned());
    EXPECT_EQ(sent["feePerByte"], 100);
    EXPECT_NE(exchange.requests.back().find(R"("feePerByte":100)"), std::string::npos);
    // Eight fields: op, fromAddress, utxos, rawTxs, toAddress, amount, data and feePerByte.
    EXPECT_EQ(sent.size(), 8u);

    // The largest amount and rate go out digit for digit: the amount as a text, the rate as an
    // integer.
    CoreClient::planPayment(kAddress1, {}, {}, kP2pkh, kMax, {}, kMax, core);
    EXPECT_NE(exchange.requests.back().find(R"("amount":"18446744073709551615")"),
              std::string::npos);
    EXPECT_NE(exchange.requests.back().find(R"("feePerByte":18446744073709551615)"),
              std::string::npos);
    EXPECT_EQ(exchange.lastRequest()["feePerByte"].get<std::uint64_t>(), kMax);

    // buildPayment sends the key in place of the source address.
    CoreClient::buildPayment(kKey1, utxos, rawTxs, kP2pkh, 2'000'000, {}, {}, core);
    EXPECT_EQ(exchange.lastRequest(), (json{{"op", "buildPayment"},
                                            {"key", std::string(kKey1.data(), kKey1.size())},
                                            {"utxos", utxosSent},
                                            {"rawTxs", rawSent},
                                            {"toAddress", kP2pkh.toStdString()},
                                            {"amount", "2000000"}}));
    // A rate of 0 is given, not absent, so it is sent as 0 rather than left out.
    CoreClient::buildPayment(kKey1, utxos, rawTxs, kP2pkh, 1, QString("00"), 0, core);
    sent = exchange.lastRequest();
    EXPECT_EQ(sent["data"], "00");
    EXPECT_EQ(sent["feePerByte"], 0);
}

TEST_F(CoreClientTest, TextsReachTheCoreUnchanged)
{
    // Any answer that reads will do; only the request sent is checked.
    exchange.scripted = R"({"koinu":"1"})";
    // Quotes, backslashes, control characters, an embedded NUL, multi-byte UTF-8 and an empty
    // text, each of which must be escaped or carried whole for the request to stay JSON holding
    // the same text.
    const std::string texts[] = {
        "quote \" backslash \\ slash /",
        "\b\f\n\r\t and \x01\x1f\x7f",
        std::string("nul \0 inside", 12),
        "é € 😀 \xef\xbf\xbf",
        "",
    };
    for (const std::string &text : texts) {
        CoreClient::parseDoge(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                              core);
        EXPECT_EQ(exchange.lastRequest()["text"], text);
        // The request's C string is as long as the std::string, so the NUL inside a text went out
        // escaped and did not cut the request short.
        EXPECT_EQ(std::strlen(exchange.requests.back().c_str()), exchange.requests.back().size());
    }
    // A key text that is not UTF-8 is refused before anything is sent.
    const std::size_t sent = exchange.requests.size();
    // Each of these byte sequences is not valid UTF-8; the facade answers "bad request" itself,
    // and the request count below stays the same.
    EXPECT_EQ(errorOf([&] { CoreClient::parseKey("\xff\xfe", core); }), "bad request");
    EXPECT_EQ(errorOf([&] { CoreClient::keyInfo("a\xc0\xaf", core); }), "bad request");
    EXPECT_EQ(errorOf([&] { CoreClient::wif("\xed\xa0\x80", core); }), "bad request");
    EXPECT_EQ(exchange.requests.size(), sent);
}

// ---- answers that a broken core could give ----

TEST_F(CoreClientTest, AnswersThatDoNotRead)
{
    const Funding f = funding(10'000'000);
    // Each call is wrapped once so the table can pair it with several broken answers.
    const std::function<void()> keyInfo = [&] { CoreClient::keyInfo(kKey1, core); };
    const std::function<void()> wif = [&] { CoreClient::wif(kKey1, core); };
    const std::function<void()> parseKey = [&] { CoreClient::parseKey(kWif1, core); };
    const std::function<void()> newKey = [&] { CoreClient::newKey(core); };
    const std::function<void()> parseDoge = [&] { CoreClient::parseDoge("1", core); };
    const std::function<void()> deposit = [&] {
        CoreClient::depositAddress(kAddress1, kSigners, core);
    };
    const std::function<void()> decodeAddress = [&] { CoreClient::decodeAddress(kP2sh, core); };
    const std::function<void()> plan = [&] {
        CoreClient::planPayment(kAddress1, {f.utxo}, f.rawTxs, kP2pkh, 2'000'000, {}, {}, core);
    };
    const std::function<void()> build = [&] {
        CoreClient::buildPayment(kKey1, {f.utxo}, f.rawTxs, kP2pkh, 2'000'000, {}, {}, core);
    };
    const std::function<void()> decode = [&] { CoreClient::decodeTx(f.hex, core); };
    // The facade's messages for an answer that lacks a field it needs or has one of the wrong
    // type.
    const std::string noPlan = "the wallet core returned no plan";
    const std::string noTx = "the wallet core returned no transaction";
    const std::string goodPlanOutputs = R"("outputs":[])";
    // The cases show the reading rules: text that is not JSON, a trailing word, a duplicate key or
    // a top-level array reads as nothing; an "error" that is not a string is ignored; koinu fields
    // must be texts that fit 64 bits, "+1" passing and an empty text failing; a plan without
    // outputs is accepted.
    struct Case {
        std::function<void()> call;
        std::string answer;
        std::string message;
    } cases[] = {
        {keyInfo, "not json", "the wallet core returned no address"},
        {keyInfo, "", "the wallet core returned no address"},
        {keyInfo, R"([{"address":"D"}])", "the wallet core returned no address"},
        {keyInfo, R"({"address":5})", "the wallet core returned no address"},
        {keyInfo, R"({"address":null})", "the wallet core returned no address"},
        {keyInfo, R"({"address":"D"} x)", "the wallet core returned no address"},
        {keyInfo, R"({"address":"D","address":"E"})", "the wallet core returned no address"},
        {keyInfo, R"({"error":5,"address":"D"})", "(no error)"},
        {keyInfo, R"({"error":"key is not hex"})", "key is not hex"},
        {keyInfo, R"({"error":"caf\u00e9 \"x\"","address":"D"})", "café \"x\""},
        {wif, R"({"key":"x"})", "the wallet core returned no wif"},
        {parseKey, "[]", "the wallet core returned no key"},
        {newKey, R"({"key":true})", "the wallet core returned no key"},
        {deposit, R"({"redeemScript":"00"})", "the wallet core returned no address"},
        {decodeAddress, R"({"hash160":"00","kind":0})", "the wallet core returned no script"},
        {parseDoge, R"({"koinu":12})", "the wallet core returned no koinu"},
        {plan, "not json", noPlan},
        {plan, R"([{"fee":"1","totalIn":"2"}])", noPlan},
        {plan, R"({"fee":227000,"totalIn":"10000000",)" + goodPlanOutputs + "}", noPlan},
        {plan, R"({"fee":"227000",)" + goodPlanOutputs + "}", noPlan},
        {plan, R"({"fee":"1.5","totalIn":"2",)" + goodPlanOutputs + "}", noPlan},
        {plan, R"({"fee":"1","totalIn":"18446744073709551616"})", noPlan},
        {plan, R"({"fee":"1","totalIn":"18446744073709551615"})", "(no error)"},
        {build, "not json", noTx},
        {build, R"({"fee":"1","txid":"ab"})", noTx},
        {build, R"({"fee":"1","hex":"00","txid":7})", noTx},
        {build, R"({"fee":"","hex":"00","txid":"ab"})", noTx},
        {build, R"({"fee":"+1","hex":"00","txid":"ab"})", "(no error)"},
        {decode, "not json", noTx},
        {decode, "[]", noTx},
        {decode, "{}", noTx},
        {decode, R"({"inputs":[],"outputs":[]})", noTx},
        {decode, R"({"txid":5,"inputs":[],"outputs":[]})", noTx},
    };
    for (const Case &c : cases) {
        exchange.scripted = c.answer;
        EXPECT_EQ(errorOf(c.call), c.message) << c.answer;
    }
    // The facade asked the core once per case and never answered in its place.
    EXPECT_EQ(exchange.answered, static_cast<int>(std::size(cases)));
}

TEST_F(CoreClientTest, NoAnswerAtAll)
{
    exchange.answerNull = true;
    // A null answer becomes this error for any operation.
    EXPECT_EQ(errorOf([&] { CoreClient::keyInfo(kKey1, core); }), "the wallet core did not answer");
    EXPECT_EQ(errorOf([&] { CoreClient::decodeTx("00", core); }), "the wallet core did not answer");
    EXPECT_EQ(exchange.requests.size(), 2u);
    // Nothing was released, because a null answer is not tracked and nothing was given.
    EXPECT_EQ(exchange.released, 0);
}

TEST_F(CoreClientTest, KoinuTexts)
{
    // The cases show the rule: an optional leading +, then only decimal digits, up to kMax;
    // spaces, a minus sign, a fraction, an exponent or a + alone give "bad amount".
    struct Case {
        const char *koinu;
        std::optional<std::uint64_t> value; // none: "bad amount"
    } cases[] = {
        {"12", 12},
        {"+12", 12},
        {"0", 0},
        {"007", 7},
        {"9007199254740993", kAbove2To53},
        {"18446744073709551615", kMax},
        {"18446744073709551616", {}},
        {"1.5", {}},
        {"", {}},
        {"+", {}},
        {"-1", {}},
        {" 12", {}},
        {"12 ", {}},
        {"1e3", {}},
    };
    for (const Case &c : cases) {
        // The parseDoge input "x" does not matter: the scripted answer decides the result.
        exchange.scripted = json{{"koinu", c.koinu}}.dump();
        if (c.value)
            EXPECT_EQ(CoreClient::parseDoge("x", core), *c.value) << c.koinu;
        else
            EXPECT_EQ(errorOf([&] { CoreClient::parseDoge("x", core); }), "bad amount") << c.koinu;
    }
}

TEST_F(CoreClientTest, OutputObjects)
{
    const PlannedOutput full{5, "76ab", "address", QString("D1"), std::nullopt};
    // The cases show the rules: a missing kind is "other", a missing, numeric or too large value
    // is 0, a null or wrongly typed address or withdrawalTo is none, and outputs that are not an
    // array of objects, even with one non-object inside, give no outputs.
    struct Case {
        const char *outputs;
        QList<PlannedOutput> expected;
    } cases[] = {
        {R"([{"address":"D1","kind":"address","script":"76ab","value":"5"}])", {full}},
        {R"([{"address":"D1","script":"76ab","value":"5"}])",
         {{5, "76ab", "other", QString("D1"), std::nullopt}}},
        {R"([{"address":"D1","kind":"address","script":"76ab"}])",
         {{0, "76ab", "address", QString("D1"), std::nullopt}}},
        {R"([{"kind":"address","script":"76ab","value":5}])",
         {{0, "76ab", "address", std::nullopt, std::nullopt}}},
        {R"([{"address":null,"kind":"data","script":"6a00","value":"0","withdrawalTo":null}])",
         {{0, "6a00", "data", std::nullopt, std::nullopt}}},
        {R"([{"kind":"data","script":"6a","value":"0","withdrawalTo":"A7"}])",
         {{0, "6a", "data", std::nullopt, QString("A7")}}},
        {R"([{"value":"18446744073709551615"},{"value":"9007199254740993"},{"value":"18446744073709551616"}])",
         {{kMax, "", "other", std::nullopt, std::nullopt},
          {kAbove2To53, "", "other", std::nullopt, std::nullopt},
          {0, "", "other", std::nullopt, std::nullopt}}},
        {R"([{"kind":7,"script":[],"address":{}}])",
         {{0, "", "other", std::nullopt, std::nullopt}}},
        {R"([])", {}},
        {R"({"value":"5"})", {}},
        {R"("x")", {}},
        {R"([{"value":"5"},3])", {}},
    };
    // Each outputs text is read the same way inside a plan and inside a decoded transaction.
    for (const Case &c : cases) {
        exchange.scripted = std::string(R"({"fee":"1","totalIn":"2","outputs":)") + c.outputs + "}";
        const PaymentPlan plan =
            CoreClient::planPayment(kAddress1, {}, {}, kP2pkh, 1, {}, {}, core);
        EXPECT_EQ(plan.outputs, c.expected) << c.outputs;
        exchange.scripted =
            std::string(R"({"txid":"ab","inputs":["cd:0"],"outputs":)") + c.outputs + "}";
        EXPECT_EQ(CoreClient::decodeTx("00", core).outputs, c.expected) << c.outputs;
    }
    // Without "outputs" the plan and the decoded transaction hold none.
    exchange.scripted = R"({"fee":"1","totalIn":"2"})";
    EXPECT_TRUE(
        CoreClient::planPayment(kAddress1, {}, {}, kP2pkh, 1, {}, {}, core).outputs.isEmpty());
    exchange.scripted = R"({"txid":"ab"})";
    const DecodedTx bare = CoreClient::decodeTx("00", core);
    EXPECT_EQ(bare.txid, "ab");
    EXPECT_TRUE(bare.inputs.isEmpty());
    EXPECT_TRUE(bare.outputs.isEmpty());
}

// The facade's side of reading (WipingJsonTest has the reader itself): an answer that reads is
// returned whole; one that does not read, or is not an object, is an empty one.
TEST_F(CoreClientTest, AnswersReadAsObjects)
{
    // Non-ASCII text, nesting, a null and a number at the top of the 64-bit range must all survive
    // the read; comparing the parsed forms ignores key order and spacing.
    exchange.scripted = R"({"a":"é","b":[1,{"c":null}],"d":18446744073709551615})";
    const CoreJson answer = CoreClient::call({{"op", "x"}}, core);
    const SecureString dumped = answer.dump();
    EXPECT_EQ(json::parse(std::string(dumped.data(), dumped.size())),
              json::parse(*exchange.scripted));

    // Trailing text and a duplicated key count as not reading, the same as empty and non-object
    // texts.
    const std::string notObjects[] = {
        "", "nothing", "[]", R"("text")", "5", "null", R"({"a":1} x)", R"({"a":1,"a":2})",
    };
    for (const std::string &text : notObjects) {
        exchange.scripted = text;
        const CoreJson empty = CoreClient::call({{"op", "x"}}, core);
        EXPECT_TRUE(empty.is_object() && empty.empty()) << text;
    }
}

TEST_F(CoreClientTest, EveryAnswerIsReleasedOnce)
{
    // Success, the core's refusal, an answer that does not read and an answer the facade refuses
    // after reading it: each answer goes back exactly once, before the call returns.
    const Funding f = funding(10'000'000);
    CoreClient::planPayment(kAddress1, {f.utxo}, f.rawTxs, kP2pkh, 2'000'000, {}, {}, core);
    EXPECT_TRUE(exchange.allReleased());
    errorOf([&] { CoreClient::keyInfo("xyz", core); });
    EXPECT_TRUE(exchange.allReleased());
    exchange.scripted = "garbage";
    errorOf([&] { CoreClient::decodeTx("00", core); });
    EXPECT_TRUE(exchange.allReleased());
    exchange.scripted = R"({"fee":"x","totalIn":"1"})";
    errorOf([&] { CoreClient::planPayment(kAddress1, {}, {}, kP2pkh, 1, {}, {}, core); });
    EXPECT_TRUE(exchange.allReleased());
    // Four calls, each with one answer and one release.
    EXPECT_EQ(exchange.answered, 4);
    EXPECT_EQ(exchange.released, 4);
}

// ---- plan values ----

TEST(FormatKoinuExact, AlwaysEightDecimals)
{
    // Whole DOGE, a point, then the remainder of 100'000'000 as exactly eight digits: 150'000'000
    // gives 1 and 50'000'000, so 1.50000000.
    const std::pair<std::uint64_t, const char *> cases[] = {
        {0, "0.00000000"},
        {5, "0.00000005"},
        {99'999'999, "0.99999999"},
        {100'000'000, "1.00000000"},
        {150'000'000, "1.50000000"},
        {1'250'000'000, "12.50000000"},
        {kAbove2To53, "90071992.54740993"},
        {kMax, "184467440737.09551615"},
    };
    for (const auto &[koinu, text] : cases)
        EXPECT_EQ(formatKoinuExact(koinu), text) << koinu;
}

TEST(PlannedOutputsEqual, FieldByFieldInOrder)
{
    const PlannedOutput pay = paysAddress(2'000'000, kP2pkhScript, kP2pkh);
    const PlannedOutput change = paysAddress(7'773'000, kScript1, kAddress1);
    const PlannedOutput data{0, "6a19" + kPegOutToP2sh, "data", std::nullopt, kP2sh};
    // Copies an output and changes one field, so each case differs from the original in that field
    // alone.
    auto with = [](PlannedOutput o, auto edit) {
        edit(o);
        return o;
    };
    struct Case {
        const char *name;
        QList<PlannedOutput> a, b;
        bool equal;
    } cases[] = {
        {"both empty", {}, {}, true},
        {"empty and one", {}, {pay}, false},
        {"same", {pay, data, change}, {pay, data, change}, true},
        {"other order", {pay, change}, {change, pay}, false},
        {"one more", {pay, change}, {pay, change, change}, false},
        {"value", {pay}, {with(pay, [](auto &o) { o.value += 1; })}, false},
        {"script", {pay}, {with(pay, [](auto &o) { o.script = kScript1; })}, false},
        {"kind", {pay}, {with(pay, [](auto &o) { o.kind = "other"; })}, false},
        {"address none", {pay}, {with(pay, [](auto &o) { o.address.reset(); })}, false},
        {"address other", {pay}, {with(pay, [](auto &o) { o.address = kAddress1; })}, false},
        {"withdrawalTo none", {data}, {with(data, [](auto &o) { o.withdrawalTo.reset(); })}, false},
        {"withdrawalTo other",
         {data},
         {with(data, [](auto &o) { o.withdrawalTo = kP2pkh; })},
         false},
        {"both none",
         {with(data, [](auto &o) { o.withdrawalTo.reset(); })},
         {with(data, [](auto &o) { o.withdrawalTo.reset(); })},
         true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(plannedOutputsEqual(c.a, c.b), c.equal) << c.name;
        // Checked both ways, so the result must not depend on which list comes first.
        EXPECT_EQ(plannedOutputsEqual(c.b, c.a), c.equal) << c.name;
    }

    // Outputs, fee and total in; equality holds only when all three match, with the outputs in the
    // same order.
    const PaymentPlan plan{{pay, change}, 227'000, 10'000'000};
    EXPECT_EQ(plan, (PaymentPlan{{pay, change}, 227'000, 10'000'000}));
    EXPECT_NE(plan, (PaymentPlan{{pay, change}, 227'001, 10'000'000}));
    EXPECT_NE(plan, (PaymentPlan{{pay, change}, 227'000, 10'000'001}));
    EXPECT_NE(plan, (PaymentPlan{{change, pay}, 227'000, 10'000'000}));
}

} // namespace
