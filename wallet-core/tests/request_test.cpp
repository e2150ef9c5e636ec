// Every operation through the C interface: answers, their keys and types, and the order in which
// each operation checks its fields.
#include "lib/keys.h"
#include "lib/transaction.h"
#include "test_support.h"
#include "wallet_core.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <string>

using namespace wallet;
using namespace wallet::test;
using nlohmann::json;

namespace {

// Concatenates n copies of s, giving an empty string when n is zero or less; DecodeTx uses 32
// copies of "42" to spell the txid that funding fills with the byte 0x42.
std::string repeated(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Sixty-three zeros and a final 1 make 64 hex digits, the 32-byte private key whose value is 1;
// the keyInfo expectations below tie kAddress1 and kScript1 to this key.
const std::string kKey1 = std::string(63, '0') + "1";
const std::string kAddress1 = "DFpN6QqFfUm3gKNaxN6tNcab1FArL9cZLE";
const std::string kScript1 = "76a914751e76e8199196d454941c45d1b3a323f1433bd688ac";
// Under the default versions, kP2sh decodes with kind 1 and kP2pkh with kind 0, as
// AddressOperations shows.
const std::string kP2sh = "A7HRQk3GFCW2QasvdZxXuYj8kkQK5QrYLs";
const std::string kP2pkh = "DD4KSSuBJqcjuTcvUg1CgUKeurPUFeEZkE";

// A previous transaction paying the wallet of key 1, and its unspent output.
struct Funding {
    // The serialized transaction as hex, its txid, and the unspent-output record that requests
    // carry in "utxos"; requests send the hex under rawTxs, keyed by the same txid.
    std::string hex;
    std::string txid;
    json utxo;
};

// Builds a transaction with one input and one output: the input names a txid of 32 bytes of 0x42,
// and the output pays value koinu to kScript1. The utxo record points at output 0, carries the
// value as a decimal string and 3 confirmations, and repeats the output's script, so it belongs to
// kAddress1.
Funding funding(Koinu value)
{
    Transaction tx;
    TxInput in;
    in.txid.fill(0x42);
    tx.inputs.push_back(in);
    tx.outputs.push_back({fromHex(kScript1).value(), value});
    Bytes bytes = serializeTransaction(tx);
    Funding f;
    f.hex = toHex(bytes);
    f.txid = txidOf(bytes);
    f.utxo = {{"txid", f.txid},
              {"vout", 0},
              {"value", std::to_string(value)},
              {"script", kScript1},
              {"confirmations", 3}};
    return f;
}

// A planPayment request spending one 10,000,000-koinu output of kAddress1 to kP2pkh; the amount is
// passed as text so tests can send malformed numbers, and each call rebuilds an identical funding
// transaction.
json plan(const std::string &amount)
{
    Funding f = funding(10'000'000);
    return {{"op", "planPayment"},         {"fromAddress", kAddress1},
            {"toAddress", kP2pkh},         {"utxos", json::array({f.utxo})},
            {"rawTxs", {{f.txid, f.hex}}}, {"amount", amount}};
}

} // namespace

TEST(Request, NewKey)
{
    // The whole answer must be one object with a single "key" of 64 lowercase hex digits; the
    // second request adds an unknown field "x", which does not cause an error, and the two keys
    // must differ.
    std::regex key("\\{\"key\":\"[0-9a-f]{64}\"\\}");
    std::string a = ask({{"op", "newKey"}});
    EXPECT_TRUE(std::regex_match(a, key)) << a;
    std::string b = ask({{"op", "newKey"}, {"x", json::array()}});
    EXPECT_TRUE(std::regex_match(b, key)) << b;
    EXPECT_NE(a, b);
}

TEST(Request, KeyOperations)
{
    // The answer's keys appear in alphabetical order, and the text is compared whole, so an extra
    // field or a change of order fails the test.
    EXPECT_EQ(ask({{"op", "keyInfo"}, {"key", kKey1}}),
              "{\"address\":\"" + kAddress1 +
                  "\",\"hash160\":\"751e76e8199196d454941c45d1b3a323f1433bd6\",\"publicKey\":"
                  "\"0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798\","
                  "\"script\":\"" +
                  kScript1 + "\"}");
    EXPECT_EQ(ask({{"op", "wif"}, {"key", kKey1}}),
              "{\"wif\":\"QNcdLVw8fHkixm6NNyN6nVwxKek4u7qrioRbQmjxac5TVoTtZuot\"}");
    // The WIF is read once the leading space and the trailing newline are dropped, and it gives
    // key 1 back as hex.
    EXPECT_EQ(ask({{"op", "parseKey"},
                   {"text", " QNcdLVw8fHkixm6NNyN6nVwxKek4u7qrioRbQmjxac5TVoTtZuot\n"}}),
              "{\"key\":\"" + kKey1 + "\"}");
    // A 64-digit hex key is also accepted, and its upper-case A comes back in lower case.
    EXPECT_EQ(ask({{"op", "parseKey"}, {"text", std::string(63, '0') + "A"}}),
              "{\"key\":\"" + std::string(63, '0') + "a\"}");
    // Other version bytes change the address and the WIF.
    json versions = {{"p2pkh", 113}, {"p2sh", 196}, {"wif", 241}};
    // Only the first character of the address is checked: the p2pkh version byte given here turns
    // it into 'n'.
    EXPECT_EQ(answerOf({{"op", "keyInfo"}, {"key", kKey1}, {"versions", versions}})["address"]
                  .get<std::string>()[0],
              'n');
    EXPECT_NE(ask({{"op", "wif"}, {"key", kKey1}, {"versions", versions}}),
              ask({{"op", "wif"}, {"key", kKey1}}));
    // Each error comes from a different check: "xyz" fails hex decoding, "00" decodes to one byte
    // instead of 32, and an address is not read as a key.
    EXPECT_EQ(errorOf({{"op", "wif"}, {"key", "xyz"}}), "key is not hex");
    EXPECT_EQ(errorOf({{"op", "keyInfo"}, {"key", "00"}}), "a private key is 32 bytes");
    EXPECT_EQ(errorOf({{"op", "parseKey"}, {"text", kP2pkh}}), "not a private key");
}

TEST(Request, AddressOperations)
{
    // kind is 1 for script hash and 0 for pubkey hash, and the script wraps the same hash160 in
    // the matching template.
    EXPECT_EQ(ask({{"op", "decodeAddress"}, {"address", kP2sh}}),
              "{\"hash160\":\"a2dd71f34fe73314d6e37c44035513f203aa400b\",\"kind\":1,"
              "\"script\":\"a914a2dd71f34fe73314d6e37c44035513f203aa400b87\"}");
    // A null versions field acts like an absent one, so the default versions apply.
    EXPECT_EQ(ask({{"op", "decodeAddress"}, {"address", kP2pkh}, {"versions", nullptr}}),
              "{\"hash160\":\"56d9b1d684d5abef32134ebc6883d75d3a53e9be\",\"kind\":0,"
              "\"script\":\"76a91456d9b1d684d5abef32134ebc6883d75d3a53e9be88ac\"}");
    // A versions object must carry every field; a partial one is refused during request parsing,
    // and the error names the missing field.
    EXPECT_EQ(
        errorOf({{"op", "decodeAddress"}, {"address", kP2pkh}, {"versions", {{"p2pkh", 30}}}}),
        "bad request: missing field `p2sh`");
    EXPECT_EQ(errorOf({{"op", "decodeAddress"}, {"address", "D"}}), "too short");

    // The data is four fixed bytes, a kind byte 01 matching the kind of kP2sh, then the hash160
    // that decodeAddress reported for it.
    EXPECT_EQ(ask({{"op", "pegOutData"}, {"address", kP2sh}}),
              "{\"data\":\"4f524e4f01a2dd71f34fe73314d6e37c44035513f203aa400b\"}");

    // Two of three signers; the second key is in upper case and comes back in lower case inside
    // the redeem script.
    json signers = {{"required", 2},
                    {"publicKeys",
                     {"02c6047f9441ed7d6d3045406e95c07cd85c778e4b8cef3ca7abac09b95c709ee5",
                      "02F9308A019258C31049344F85F89D5229B531C845836F99B08601F113BCE036F9",
                      "02e493dbf1c10d80f3581e4904930b1404cc6c13900ee0758474fa94abe8c4cd13"}}};
    // The redeem script starts with 1500 and the hash160 of kAddress1, then holds the three keys
    // in the order given.
    EXPECT_EQ(
        ask({{"op", "depositAddress"}, {"address", kAddress1}, {"signers", signers}}),
        "{\"address\":\"9uyL6CKThVtk44MqCsfNpArbuGRPuZM3Eh\",\"redeemScript\":\"1500751e76e8199"
        "196d454941c45d1b3a323f1433bd675522102c6047f9441ed7d6d3045406e95c07cd85c778e4b8cef3"
        "ca7abac09b95c709ee52102f9308a019258c31049344f85f89d5229b531c845836f99b08601f113bce"
        "036f92102e493dbf1c10d80f3581e4904930b1404cc6c13900ee0758474fa94abe8c4cd1353ae\"}");
    // The address is decoded before the signers are looked at.
    json badSigners = {{"required", 0}, {"publicKeys", json::array()}};
    // "x0" is not base58, whose alphabet has no zero, and that error comes before the invalid
    // signer set; with a good address the same signers fail.
    EXPECT_EQ(errorOf({{"op", "depositAddress"}, {"address", "x0"}, {"signers", badSigners}}),
              "not base58");
    EXPECT_EQ(errorOf({{"op", "depositAddress"}, {"address", kAddress1}, {"signers", badSigners}}),
              "invalid signer set");
}

TEST(Request, Amounts)
{
    // Eight decimal places, with trailing zeros dropped: 1,250,000,000 koinu is 12.5, and
    // UINT64_MAX shows that the full range formats.
    EXPECT_EQ(ask({{"op", "formatDoge"}, {"koinu", 1250000000}}), "{\"doge\":\"12.5\"}");
    EXPECT_EQ(ask({{"op", "formatDoge"}, {"koinu", UINT64_MAX}}),
              "{\"doge\":\"184467440737.09551615\"}");
    // Spaces around the text are trimmed, and the koinu count comes back as a string.
    EXPECT_EQ(ask({{"op", "parseDoge"}, {"text", " 12.5 "}}), "{\"koinu\":\"1250000000\"}");
    EXPECT_EQ(errorOf({{"op", "parseDoge"}, {"text", "12."}}), "enter an amount like 12.5");
    // koinu must be a JSON unsigned integer; a numeric string and a negative number are both
    // refused during request parsing, with a "bad request:" prefix.
    EXPECT_EQ(errorOf({{"op", "formatDoge"}, {"koinu", "1250000000"}}),
              "bad request: invalid type: string \"1250000000\", expected u64");
    EXPECT_EQ(errorOf({{"op", "formatDoge"}, {"koinu", -1}}),
              "bad request: invalid value: integer `-1`, expected u64");
}

TEST(Request, PaymentFieldsAreCheckedInOrder)
{
    // Both operations share the same checks; buildPayment takes a key in place of fromAddress.
    for (const char *op : {"planPayment", "buildPayment"}) {
        SCOPED_TRACE(op);
        json r = plan("100");
        if (std::string(op) == "buildPayment") {
            r.erase("fromAddress");
            r["key"] = kKey1;
        }
        r["op"] = op;
        // Each of these is refused as not koinu: empty text, a minus sign, a fraction, a leading
        // or trailing space, 2^64 (one past the largest u64), and a lone plus.
        for (const char *bad : {"", "-1", "1.5", " 5", "5 ", "18446744073709551616", "+"}) {
            r["amount"] = bad;
            EXPECT_EQ(errorOf(r), "amount must be koinu") << bad;
        }
        // A leading plus is accepted, but 100 koinu is below the minimum of 0.001 DOGE, which is
        // 100,000 koinu.
        r["amount"] = "+100";
        EXPECT_EQ(errorOf(r), "the smallest payment is 0.001 DOGE");
        // UINT64_MAX parses, but it is refused once the fee is added to it.
        r["amount"] = "18446744073709551615";
        EXPECT_EQ(errorOf(r), "the amount and the fee are too large");
        // With no utxos, the shortfall is reported instead, and the need it prints is UINT64_MAX
        // koinu written in DOGE.
        json empty = r;
        empty["utxos"] = json::array();
        EXPECT_EQ(
            errorOf(empty),
            "not enough confirmed DOGE: have 0, need 184467440737.09551615 including the fee");
        // Exactly 100,000 koinu, the minimum, succeeds; planPayment answers with outputs and
        // buildPayment with hex.
        r["amount"] = "+100000";
        EXPECT_TRUE(answerOf(r).contains(std::string(op) == "planPayment" ? "outputs" : "hex"));
        // Amount before data, data before planning.
        r["amount"] = "x";
        r["data"] = "abc";
        EXPECT_EQ(errorOf(r), "amount must be koinu");
        // "abc" has an odd number of digits and "zz" is not hex, so both are refused as data.
        r["amount"] = "100000";
        EXPECT_EQ(errorOf(r), "data is not hex");
        r["data"] = "zz";
        EXPECT_EQ(errorOf(r), "data is not hex");
        // The data is still "zz", yet the bad destination is the error reported, so toAddress is
        // checked before the data.
        r["toAddress"] = "bad0";
        EXPECT_EQ(errorOf(r), "not base58");
    }
    // The source address before the destination.
    json r = plan("100000");
    // The error is the one "0" gives, so the source address is reported before the empty
    // destination.
    r["fromAddress"] = "0";
    r["toAddress"] = "";
    EXPECT_EQ(errorOf(r), "not base58");
    // The key before everything else.
    json b = plan("x");
    // The amount "x" and the destination "?" are bad too, but only the key's error is reported.
    b["op"] = "buildPayment";
    b["key"] = "not hex";
    b["toAddress"] = "?";
    EXPECT_EQ(errorOf(b), "key is not hex");
}

TEST(Request, DataOutputs)
{
    json r = plan("2000000");
    // Empty data and null data both mean no data output: paying 2,000,000 out of 10,000,000 leaves
    // only the payment and change.
    r["data"] = "";
    json a = answerOf(r);
    ASSERT_EQ(a["outputs"].size(), 2u); // payment and change
    r["data"] = nullptr;
    EXPECT_EQ(answerOf(r), a);
    // Upper-case data comes back in lower case; the 5 + 20 = 25-byte payload gives push length
    // 0x19 after 6a, and the data output, with value 0, sits at index 1, between the payment and
    // the change.
    r["data"] = "4F524E4F00" + std::string(40, 'a');
    a = answerOf(r);
    ASSERT_EQ(a["outputs"].size(), 3u);
    // withdrawalTo is the pubkey-hash address, under the default versions, of the twenty 0xaa
    // bytes that follow the kind byte 00.
    EXPECT_EQ(a["outputs"][1].dump(), "{\"data\":\"4f524e4f00" + std::string(40, 'a') +
                                          "\",\"kind\":\"data\",\"script\":\"6a19"
                                          "4f524e4f00" +
                                          std::string(40, 'a') +
                                          "\",\"value\":\"0\",\"withdrawalTo\":\"" +
                                          encodeAddress({[] {
                                                             Hash160 h;
                                                             h.fill(0xaa);
                                                             return h;
                                                         }(),
                                                         AddressKind::PayToPubkeyHash},
                                                        Versions{}) +
                                          "\"}");
    EXPECT_EQ(a["outputs"][0].dump(),
              "{\"address\":\"" + kP2pkh +
                  "\",\"kind\":\"address\",\"script\":"
                  "\"76a91456d9b1d684d5abef32134ebc6883d75d3a53e9be88ac\",\"value\":\"2000000\"}");
    // 512 hex digits are 256 bytes, one more than the largest push that Push.LengthForms allows.
    r["data"] = std::string(512, 'a');
    EXPECT_EQ(errorOf(r), "push too large");
}

TEST(Request, DecodeTx)
{
    Funding f = funding(5);
    // The input is listed as txid:vout, here the 0x42 txid and index 0.
    EXPECT_EQ(ask({{"op", "decodeTx"}, {"hex", f.hex}}),
              "{\"inputs\":[\"" + repeated("42", 32) + ":0\"],\"outputs\":[{\"address\":\"" +
                  kAddress1 + "\",\"kind\":\"address\",\"script\":\"" + kScript1 +
                  "\",\"value\":\"5\"}],\"txid\":\"" + f.txid + "\"}");
    std::string upper = f.hex;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Upper-case hex decodes to the same txid.
    EXPECT_EQ(answerOf({{"op", "decodeTx"}, {"hex", upper}})["txid"], f.txid);
    // Empty hex holds no bytes, so decoding fails as truncated; an odd digit count or a leading
    // space fails as not hex, and unlike parseKey nothing is trimmed here.
    EXPECT_EQ(errorOf({{"op", "decodeTx"}, {"hex", ""}}), "truncated transaction");
    EXPECT_EQ(errorOf({{"op", "decodeTx"}, {"hex", "0"}}), "transaction is not hex");
    EXPECT_EQ(errorOf({{"op", "decodeTx"}, {"hex", " " + f.hex}}), "transaction is not hex");
    // After the version, a count byte ff is refused as too large, not as truncated.
    EXPECT_EQ(errorOf({{"op", "decodeTx"}, {"hex", "01000000ff"}}), "transaction too large");
    // An output that is neither an address nor data.
    EXPECT_EQ(answerOf({{"op", "decodeTx"},
                        {"hex", "0100000000"
                                "01"
                                "0700000000000000"
                                "0151"}})["outputs"][0]
                  .dump(),
              "{\"kind\":\"other\",\"script\":\"51\",\"value\":\"7\"}");
}

TEST(Request, AnswersOfEverySizeAreWrittenWhole)
{
    // Transactions whose decoded answers run from a few dozen bytes to many times the room the
    // answer is first given, so that its text is written across every growth.
    for (std::size_t count : {1u, 5u, 6u, 7u, 40u, 400u}) {
        SCOPED_TRACE(count);
        Transaction tx;
        tx.inputs.push_back(TxInput{});
        for (std::size_t i = 0; i < count; ++i)
            tx.outputs.push_back({fromHex(kScript1).value(), 1'000'000 + i});
        const std::string text =
            ask({{"op", "decodeTx"}, {"hex", toHex(serializeTransaction(tx))}});
        const json answer = json::parse(text);
        // The text must equal its own parse dumped again, so it is well-formed, complete and in
        // key order.
        EXPECT_EQ(text, answer.dump());
        ASSERT_EQ(answer["outputs"].size(), count);
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(answer["outputs"][i]["value"], std::to_string(1'000'000 + i));
    }
}
