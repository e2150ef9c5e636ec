// Signing: the signature hashes, the layout of the signed transaction and of its signature
// scripts, low s, determinism, the ownership check, and the signed transaction read back through
// the C interface.
#include "lib/failure.h"
#include "lib/planning.h"
#include "lib/script.h"
#include "lib/signing.h"
#include "test_support.h"
#include "wallet_core.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <secp256k1.h>

#include <cstring>

using namespace wallet;
using namespace wallet::test;
using nlohmann::json;

namespace {

// Reads a 64-digit hex private key for the fixtures below.
SecretKey testKey(const char *hex)
{
    return keyFromHex(hex);
}

const char *const kKey1 = "0000000000000000000000000000000000000000000000000000000000000001";
const char *const kKey2 = "00000000000000000000000000000000000000000000000000000000c0ffee42";
// A script-hash payee built from a zero-initialised hash, so it differs from both keys' own
// scripts.
const Bytes kPayee = outputScript(Hash160{}, AddressKind::PayToScriptHash);

// A plan of `n` inputs paying the key's own script, with a payment, a data output and change.
Plan makePlan(const SecretKey &key, std::size_t n)
{
    Plan plan;
    // fromScript is the key's own pubkey-hash script, the only kind of source OnlyTheOwnerSigns
    // shows signPlan accepting.
    plan.fromScript = payToPubkeyHashScript(key);
    for (std::size_t i = 0; i < n; ++i) {
        PlanInput in;
        for (std::size_t b = 0; b < in.txid.size(); ++b)
            in.txid[b] = static_cast<std::uint8_t>(i * 7 + b * 13 + 1);
        // Every fifth input (i = 4, 9, …) gets vout 70000 + i, which needs more than 16 bits; the
        // other inputs cycle through 0, 1 and 2.
        in.vout = static_cast<std::uint32_t>(i % 5 == 4 ? 70000 + i : i % 3);
        in.value = 1'000'000 + i;
        plan.inputs.push_back(in);
        plan.totalIn += in.value;
    }
    plan.outputs.push_back({kPayee, 500'000});
    plan.outputs.push_back({Bytes{0x6a, 0x03, 0x01, 0x02, 0x03}, 0});
    // The change is what remains after the 500,000 payment and the 1,000 fee, so the outputs plus
    // the fee equal totalIn: one 1,000,000 input leaves 499,000. The data output pushes three
    // bytes after 6a and carries 0.
    plan.outputs.push_back({plan.fromScript, plan.totalIn - 500'000 - 1000});
    plan.fee = 1000;
    return plan;
}

// Input i's signature preimage, written out in full: every input with an empty script except
// input i, which holds the spent script; then the hash type.
Bytes fullPreimage(const Plan &plan, std::size_t i, ByteView spentScript)
{
    Transaction tx;
    for (std::size_t j = 0; j < plan.inputs.size(); ++j) {
        TxInput in{plan.inputs[j].txid, plan.inputs[j].vout, {}};
        if (j == i)
            in.script.assign(spentScript.begin(), spentScript.end());
        tx.inputs.push_back(in);
    }
    tx.outputs = plan.outputs;
    Bytes bytes = serializeTransaction(tx);
    // The hash type 1 follows the serialized transaction as a four-byte field.
    appendUint32(bytes, 1);
    return bytes;
}

// A transaction read field by field, every field kept.
struct ParsedTx {
    std::uint32_t version = 0;
    struct Input {
        TxId txid{};
        std::uint32_t vout = 0;
        Bytes script;
        std::uint32_t sequence = 0;
    };
    std::vector<Input> inputs;
    std::vector<TxOutput> outputs;
    std::uint32_t lockTime = 0;
    bool exact = false; // the bytes end right after the lock time
};

std::uint64_t little(ByteView b, std::size_t &p, int size)
{
    // Reads size bytes at p as a little-endian number and advances p; looping from the last byte
    // down leaves the first byte lowest, so 01 00 00 00 gives 1.
    std::uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = v << 8 | b[p + static_cast<std::size_t>(i)];
    p += static_cast<std::size_t>(size);
    return v;
}

ParsedTx parseTx(ByteView b)
{
    ParsedTx tx;
    std::size_t p = 0;
    tx.version = static_cast<std::uint32_t>(little(b, p, 4));
    // The fields are read in order: version, inputs, outputs, lock time; each count goes through
    // readCompactSize, so counts of 253 and more are read too.
    std::uint64_t inputs = readCompactSize(b, p);
    for (std::uint64_t i = 0; i < inputs; ++i) {
        ParsedTx::Input in;
        // The txid bytes are stored in the opposite order to TxId, so they are copied back
        // reversed before they are compared with the plan's txids.
        std::reverse_copy(b.begin() + static_cast<std::ptrdiff_t>(p),
                          b.begin() + static_cast<std::ptrdiff_t>(p + 32), in.txid.begin());
        p += 32;
        in.vout = static_cast<std::uint32_t>(little(b, p, 4));
        std::uint64_t length = readCompactSize(b, p);
        in.script.assign(b.begin() + static_cast<std::ptrdiff_t>(p),
                         b.begin() + static_cast<std::ptrdiff_t>(p + length));
        p += length;
        in.sequence = static_cast<std::uint32_t>(little(b, p, 4));
        tx.inputs.push_back(in);
    }
    std::uint64_t outputs = readCompactSize(b, p);
    for (std::uint64_t i = 0; i < outputs; ++i) {
        TxOutput out;
        out.value = little(b, p, 8);
        std::uint64_t length = readCompactSize(b, p);
        out.script.assign(b.begin() + static_cast<std::ptrdiff_t>(p),
                          b.begin() + static_cast<std::ptrdiff_t>(p + length));
        p += length;
        tx.outputs.push_back(out);
    }
    tx.lockTime = static_cast<std::uint32_t>(little(b, p, 4));
    tx.exact = p == b.size();
    return tx;
}

secp256k1_context *verifier()
{
    // One context, made on first use and kept for the rest of the run, is shared by every parse,
    // serialization, normalisation and verification in this file.
    static secp256k1_context *ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    return ctx;
}

// Checks one signature script's layout and returns its signature, strictly parsed.
secp256k1_ecdsa_signature checkSignatureScript(const Bytes &script, const PublicKey &publicKey)
{
    secp256k1_ecdsa_signature sig{};
    EXPECT_GE(script.size(), 2u + 9 + 1 + 33);
    // The size floor keeps the indexing below inside the script; when it is not met, the failed
    // expectation is already recorded and a zeroed signature is returned.
    if (script.size() < 2u + 9 + 1 + 33)
        return sig;
    // The layout is a push byte n, n − 1 DER bytes plus the hash type, then 0x21 and the 33-byte
    // key. With n at most 72 the DER part is at most 71 bytes, and a 71-byte DER gives a script of
    // 1 + 72 + 1 + 33 = 107 bytes.
    const std::size_t push = script[0];
    EXPECT_LE(push, 72u);
    EXPECT_EQ(script.size(), 1 + push + 1 + 33);
    const std::uint8_t *der = script.data() + 1;
    const std::size_t derLength = push - 1;
    EXPECT_EQ(der[0], 0x30);
    EXPECT_EQ(der[1], derLength - 2); // the sequence covers the rest of the signature exactly
    // script[push] is the last byte of the push, right after the DER bytes.
    EXPECT_EQ(script[push], 0x01);    // SIGHASH_ALL
    EXPECT_EQ(script[push + 1], 0x21);
    EXPECT_TRUE(std::equal(publicKey.begin(), publicKey.end(), script.begin() + 2 + push));
    EXPECT_TRUE(publicKey[0] == 0x02 || publicKey[0] == 0x03);

    // secp256k1_ecdsa_signature_parse_der accepts strict DER only, and it must succeed.
    EXPECT_EQ(secp256k1_ecdsa_signature_parse_der(verifier(), &sig, der, derLength), 1);
    // Strict DER: written back, it is the same bytes.
    std::uint8_t again[72];
    std::size_t againLength = sizeof again;
    secp256k1_ecdsa_signature_serialize_der(verifier(), again, &againLength, &sig);
    EXPECT_EQ(Bytes(again, again + againLength), Bytes(der, der + derLength));
    // Low s: normalising changes nothing.
    EXPECT_EQ(secp256k1_ecdsa_signature_normalize(verifier(), nullptr, &sig), 0);
    return sig;
}

bool verifies(const secp256k1_ecdsa_signature &sig, ByteView preimage, const PublicKey &publicKey)
{
    secp256k1_pubkey pub;
    if (secp256k1_ec_pubkey_parse(verifier(), &pub, publicKey.data(), publicKey.size()) != 1)
        return false;
    // The message signed is the double SHA-256 of the preimage, so any change to the preimage
    // makes verification fail.
    Hash256 z = sha256d(preimage);
    return secp256k1_ecdsa_verify(verifier(), &sig, z.data(), &pub) == 1;
}

} // namespace

TEST(Signing, SignatureHashesAreThoseOfTheFullPreimages)
{
    const SecretKey key = testKey(kKey2);
    // 253 inputs and more take a three-byte input count.
    for (std::size_t n : {1u, 2u, 3u, 252u, 253u, 300u}) {
        SCOPED_TRACE(n);
        Plan plan = makePlan(key, n);
        // signatureHashes gets only the inputs, the outputs and the spent script; each of its
        // results must equal the hash of the preimage built independently by fullPreimage, at
        // every count.
        std::vector<Hash256> hashes = signatureHashes(plan.inputs, plan.outputs, plan.fromScript);
        ASSERT_EQ(hashes.size(), n);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(hashes[i], sha256d(fullPreimage(plan, i, plan.fromScript))) << i;
    }
}

TEST(Signing, SignedTransactionLayout)
{
    for (const char *hex : {kKey1, kKey2}) {
        SCOPED_TRACE(hex);
        const SecretKey key = testKey(hex);
        const PublicKey publicKey = compressedPublicKey(key);
        Plan plan = makePlan(key, 3);
        SignedPayment signedTx = signPlan(key, plan);

        Bytes bytes = fromHex(signedTx.hex).value();
        // The hex is compared with a fresh toHex of its own bytes, so it must be lower case.
        EXPECT_EQ(signedTx.hex, toHex(bytes)); // lower case
        EXPECT_EQ(signedTx.txid, txidOf(bytes));
        EXPECT_EQ(signedTx.fee, plan.fee);

        ParsedTx tx = parseTx(bytes);
        // The parse must use up every byte, so nothing may follow the lock time.
        EXPECT_TRUE(tx.exact);
        EXPECT_EQ(tx.version, 1u);
        EXPECT_EQ(tx.lockTime, 0u);
        ASSERT_EQ(tx.inputs.size(), 3u);
        ASSERT_EQ(tx.outputs.size(), plan.outputs.size());
        for (std::size_t i = 0; i < plan.outputs.size(); ++i) {
            EXPECT_EQ(tx.outputs[i].value, plan.outputs[i].value);
            EXPECT_EQ(tx.outputs[i].script, plan.outputs[i].script);
        }
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const ParsedTx::Input &in = tx.inputs[i];
            EXPECT_EQ(in.txid, plan.inputs[i].txid);
            EXPECT_EQ(in.vout, plan.inputs[i].vout);
            // Every input's sequence is 0xffffffff.
            EXPECT_EQ(in.sequence, 0xffffffffu);
            secp256k1_ecdsa_signature sig = checkSignatureScript(in.script, publicKey);
            // Each signature covers its own input's preimage.
            EXPECT_TRUE(verifies(sig, fullPreimage(plan, i, plan.fromScript), publicKey));
            // A signature must fail against any other input's preimage, because each preimage puts
            // the spent script in a different input.
            for (std::size_t j = 0; j < 3; ++j) {
                if (j != i) {
                    EXPECT_FALSE(verifies(sig, fullPreimage(plan, j, plan.fromScript), publicKey));
                }
            }
        }

        // Input 1's signature covers a preimage in which inputs 0 and 2 have empty scripts: not
        // the signature script already made for input 0, nor the spent script in every input.
        secp256k1_ecdsa_signature sig1 = checkSignatureScript(tx.inputs[1].script, publicKey);
        Transaction withSignature;
        Transaction allScripts;
        for (std::size_t j = 0; j < 3; ++j) {
            withSignature.inputs.push_back({plan.inputs[j].txid, plan.inputs[j].vout,
                                            j == 1   ? plan.fromScript
                                            : j == 0 ? tx.inputs[0].script
                                                     : Bytes{}});
            allScripts.inputs.push_back(
                {plan.inputs[j].txid, plan.inputs[j].vout, plan.fromScript});
        }
        withSignature.outputs = allScripts.outputs = plan.outputs;
        for (Transaction *t : {&withSignature, &allScripts}) {
            Bytes preimage = serializeTransaction(*t);
            appendUint32(preimage, 1);
            EXPECT_FALSE(verifies(sig1, preimage, publicKey));
        }
        Bytes empties = fullPreimage(plan, 1, plan.fromScript);
        EXPECT_TRUE(verifies(sig1, empties, publicKey));
        // Nor a preimage without the hash type.
        empties.resize(empties.size() - 4);
        EXPECT_FALSE(verifies(sig1, empties, publicKey));
    }
}

// The fee pays for an estimate of the size; the transaction signed is never larger, whatever its
// signatures' lengths, its destination's kind and its data.
TEST(Signing, NeverLargerThanTheFeeEstimate)
{
    const Bytes payees[] = {kPayee, outputScript(Hash160{}, AddressKind::PayToPubkeyHash)};
    for (const char *keyHex : {kKey1, kKey2}) {
        const SecretKey key = testKey(keyHex);
        for (std::size_t n : {1u, 2u, 7u, 64u}) {
            for (const Bytes &payee : payees) {
                // A dataSize of −1 drops the data output at index 1; 75 and 76 lie either side of
                // the switch to the 4c push form, and 255 is the largest push.
                for (int dataSize : {-1, 1, 25, 75, 76, 255}) {
                    SCOPED_TRACE(std::to_string(n) + " inputs, data " + std::to_string(dataSize));
                    Plan plan = makePlan(key, n);
                    plan.outputs[0].script = payee;
                    // Without data the plain base estimate applies; with data, the data base plus
                    // the payload length; each input then adds kInputEstimateBytes.
                    std::uint64_t estimate = kBaseEstimateBytes;
                    if (dataSize < 0) {
                        plan.outputs.erase(plan.outputs.begin() + 1);
                    } else {
                        Bytes data(static_cast<std::size_t>(dataSize), 0x5a);
                        plan.outputs[1].script = Bytes{0x6a};
                        appendPush(plan.outputs[1].script, data);
                        estimate = kBaseEstimateBytesWithData + data.size();
                    }
                    estimate += kInputEstimateBytes * n;
                    // Two hex digits make one byte.
                    const std::size_t built = signPlan(key, plan).hex.size() / 2;
                    EXPECT_LE(built, estimate);
                }
            }
        }
    }
}

TEST(Signing, EverySignatureHasLowS)
{
    // About half of the raw signatures of 64 inputs have a high s; every one is written low.
    const SecretKey key = testKey(kKey2);
    const PublicKey publicKey = compressedPublicKey(key);
    Plan plan = makePlan(key, 64);
    ParsedTx tx = parseTx(fromHex(signPlan(key, plan).hex).value());
    ASSERT_EQ(tx.inputs.size(), 64u);
    for (std::size_t i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        // checkSignatureScript fails whenever normalising would change s, so each of the 64
        // signatures must already be low.
        secp256k1_ecdsa_signature sig = checkSignatureScript(tx.inputs[i].script, publicKey);
        EXPECT_TRUE(verifies(sig, fullPreimage(plan, i, plan.fromScript), publicKey));
    }
}

TEST(Signing, IsDeterministic)
{
    const SecretKey key = testKey(kKey2);
    Plan plan = makePlan(key, 5);
    // The same key and plan, signed twice, give the same bytes and txid, so signing uses no
    // randomness.
    SignedPayment a = signPlan(key, plan);
    SignedPayment b = signPlan(key, plan);
    EXPECT_EQ(a.hex, b.hex);
    EXPECT_EQ(a.txid, b.txid);
    // Another output, another transaction.
    plan.outputs[0].value += 1;
    EXPECT_NE(signPlan(key, plan).txid, a.txid);
}

TEST(Signing, OnlyTheOwnerSigns)
{
    const SecretKey key = testKey(kKey1);
    const Bytes own = payToPubkeyHashScript(key);
    // Each source script below differs from payToPubkeyHashScript(key): the key's own script
    // without its first byte, the same script with a trailing 00, a script-hash script of the same
    // hash160, key 2's script, and an empty script. Each one is refused with the same message.
    Bytes sameHashOtherForm = own;
    sameHashOtherForm.erase(sameHashOtherForm.begin()); // a9 14 <hash> 88 ac
    Bytes longer = own;
    longer.push_back(0x00);
    Bytes p2sh = outputScript(hash160(compressedPublicKey(key)), AddressKind::PayToScriptHash);
    for (const Bytes &from :
         {payToPubkeyHashScript(testKey(kKey2)), sameHashOtherForm, longer, p2sh, Bytes{}}) {
        Plan plan = makePlan(key, 2);
        plan.fromScript = from;
        EXPECT_EQ(failureOf([&] { signPlan(key, plan); }),
                  "this key does not own the plan's inputs");
    }
}

namespace {

std::string address(const Bytes &script)
{
    // Takes the address field from classifyOutput and encodes it with the default versions; it is
    // used only on address scripts.
    OutputClass c = classifyOutput(script);
    return encodeAddress(c.address, Versions{});
}

} // namespace

TEST(Signing, BuildPaymentReadsBackAsPlanned)
{
    // Key 2 holds outputs of three previous transactions, two of them in one transaction.
    const SecretKey key = testKey(kKey2);
    const Bytes own = payToPubkeyHashScript(key);
    const Bytes other = payToPubkeyHashScript(testKey(kKey1));
    json utxos = json::array();
    json rawTxs = json::object();
    std::vector<std::string> expectedInputs;
    for (int t = 0; t < 2; ++t) {
        Transaction prev;
        // A different first txid byte, t + 1, makes the two previous transactions differ; their
        // output 0 pays key 1 and is never listed in utxos.
        prev.inputs.push_back({TxId{static_cast<std::uint8_t>(t + 1)}, 3, Bytes{0x51}});
        // The second transaction's output 1 is one koinu larger, so the largest-first order has no
        // tie at 30,000,000.
        prev.outputs = {{other, 5}, {own, 30'000'000u + static_cast<Koinu>(t)}, {own, 20'000'000}};
        Bytes bytes = serializeTransaction(prev);
        std::string txid = txidOf(bytes);
        rawTxs[txid] = toHex(bytes);
        // utxos ends as tx0:1, tx0:2, tx1:1, tx1:2, which is why the expected inputs take entries
        // 2, 0 and then 1.
        for (int vout : {1, 2})
            utxos.push_back({{"txid", txid},
                             {"vout", vout},
                             {"value", std::to_string(prev.outputs[vout].value)},
                             {"script", toHex(own)},
                             {"confirmations", 2}});
    }
    // Largest first: 30,000,001, 30,000,000, then the first 20,000,000.
    expectedInputs = {utxos[2]["txid"].get<std::string>() + ":1",
                      utxos[0]["txid"].get<std::string>() + ":1",
                      utxos[1]["txid"].get<std::string>() + ":2"};

    const std::string payee = address(kPayee);
    for (bool withData : {false, true}) {
        // Both amounts need three inputs, 80,000,001 koinu in all; 65,000,000 leaves a change
        // output, while 79,000,000 leaves none.
        for (Koinu amount : {65'000'000u, 79'000'000u}) { // change, then none
            SCOPED_TRACE(std::to_string(amount) + (withData ? " with data" : ""));
            json request = {{"op", "buildPayment"}, {"key", kKey2},
                            {"utxos", utxos},       {"rawTxs", rawTxs},
                            {"toAddress", payee},   {"amount", std::to_string(amount)}};
            if (withData)
                request["data"] = "4f524e4f00" + std::string(40, '7');
            json built = answerOf(request);
            ASSERT_TRUE(built.contains("hex")) << built.dump();
            // Asking again gives text equal to the first answer's dump.
            EXPECT_EQ(ask(request), built.dump()); // the same bytes every time

            json plan = request;
            plan["op"] = "planPayment";
            plan.erase("key");
            // The plan names the key's own address instead of the key, and it must agree with the
            // built transaction on fee and outputs.
            plan["fromAddress"] = address(own);
            json planned = answerOf(plan);
            ASSERT_TRUE(planned.contains("outputs")) << planned.dump();
            EXPECT_EQ(built["fee"], planned["fee"]);
            EXPECT_EQ(planned["outputs"].size(),
                      1u + (withData ? 1 : 0) + (amount == 65'000'000u ? 1 : 0));

            json decoded = answerOf({{"op", "decodeTx"}, {"hex", built["hex"]}});
            EXPECT_EQ(decoded["txid"], built["txid"]);
            EXPECT_EQ(decoded["outputs"], planned["outputs"]);
            EXPECT_EQ(decoded["inputs"].get<std::vector<std::string>>(), expectedInputs);

            // The outputs plus the fee must add back to totalIn: 30,000,001 + 30,000,000 +
            // 20,000,000 = 80,000,001.
            Koinu out = std::stoull(built["fee"].get<std::string>());
            for (const json &o : decoded["outputs"])
                out += std::stoull(o["value"].get<std::string>());
            EXPECT_EQ(out, std::stoull(planned["totalIn"].get<std::string>()));
            EXPECT_EQ(out, 80'000'001u);
        }
    }

    // A key that does not own the outputs: they are not candidates.
    json request = {{"op", "buildPayment"}, {"key", kKey1},       {"utxos", utxos},
                    {"rawTxs", rawTxs},     {"toAddress", payee}, {"amount", "1000000"}};
    // None of the utxos pays key 1's script, so it has 0; the need shown is 0.01, which is
    // 1,000,000 koinu.
    EXPECT_EQ(answerOf(request)["error"],
              "not enough confirmed DOGE: have 0, need 0.01 including the fee");
}
