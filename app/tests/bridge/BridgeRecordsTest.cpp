// Reading the bridge's answers into records: strict types, required and optional fields, unknown
// keys, and the first fault failing the whole answer with a message that names it.
#include "bridge/BridgeRecords.h"
#include "support/Printing.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

using namespace orvanta;

using nlohmann::json;

namespace {

// A complete info answer: every amount is text and every count a JSON integer. Each case below
// changes one thing in it, so a case that expects success shows that change alone is accepted.
// dogeWallet and confirmationTiers are the optional keys that the later tests erase or set to
// null.
const char *const infoJson = R"({
  "dogecoinNetwork": "main", "orvantaNetwork": "orvanta-1",
  "pegAddress": "9peg", "reserveAddress": "Dreserve",
  "signers": {"required": 2, "publicKeys": ["02aa", "03bb", "02cc"]},
  "depositConfirmations": 40,
  "vmFee": "1", "dogeFee": "2.5", "minDeposit": "10", "minPegOut": "5",
  "maxDeposit": "100000", "maxCirculating": "1000000",
  "dogeWallet": true,
  "confirmationTiers": [{"upTo": "1000", "confirmations": 6}, {"upTo": "10000", "confirmations": 20}]
})";

// A complete status with no "paused" key, so reading it leaves paused empty. The digits 1700000000
// occur only once here, which lets the overflow case swap exactly that value for 1e400 with a
// plain byte replace.
const char *const statusJson = R"({
  "orvantaHeight": 120034, "dogecoinHeight": 5012345,
  "dogecoinSync": {"headers": 5012350, "progress": 0.9999, "syncing": false},
  "audit": {"locked": "12.5", "circulating": "12.4", "solvent": true},
  "dogecoinBlockTime": 1700000000
})";

// The second history entry has no "time", so it reads with an empty time. Both amounts and the
// utxo value are text and must stay text; pending is negative and is kept as written.
const char *const viewJson = R"({
  "address": "DAddr", "confirmed": "12.5", "pending": "-1.25",
  "utxos": [{"txid": "aa", "vout": 1, "value": "1250000000", "script": "76a9", "confirmations": 3}],
  "history": [{"txid": "aa", "net": "12.5", "confirmations": 3, "time": 1700000000},
              {"txid": "bb", "net": "-1.25", "confirmations": 0}]
})";

// The top level is a list, not an object. The first entry has neither credited nor creditTxid and
// carries a word with no state of its own. The second is fully credited. Their ids read as
// "ab12:0" and "cd34:10".
const char *const depositsJson = R"([
  {"txid": "ab12", "vout": 0, "amount": "100", "confirmations": 2, "required": 6, "status": "waiting"},
  {"txid": "cd34", "vout": 10, "amount": "5000", "confirmations": 40, "required": 40,
   "status": "credited", "credited": "4999", "creditTxid": "ef56"}
])";

const char *const pegOutJson =
    R"({"status": "paid", "pays": "98", "paymentTxid": "ff", "paymentConfirmations": 2})";

// A body made from a sample with one change, written as compact JSON.
QByteArray edited(const char *sample, const std::function<void(json &)> &edit)
{
    // The sample must itself be valid JSON, or parse throws before any reader runs.
    json value = json::parse(sample);
    edit(value);
    // nlohmann::json's default object keeps its keys sorted, so the dumped body's key order
    // differs from the sample's. Readers that follow their own field order are unaffected; the
    // "first fault in field order" case depends on this.
    return QByteArray::fromStdString(value.dump());
}

// Reads body with one of the readers and returns the failure message, or "" when it read.
using Reader = std::function<void(const QByteArray &)>;
// Each reader throws the parsed record away, so only whether it throws, and with what message,
// matters to failureOf.
const Reader info = [](const QByteArray &b) { readBridgeInfo(b); };
const Reader status = [](const QByteArray &b) { readBridgeStatus(b); };
const Reader view = [](const QByteArray &b) { readAddressView(b); };
const Reader deposits = [](const QByteArray &b) { readDeposits(b); };
const Reader pegOut = [](const QByteArray &b) { readPegOutStatus(b); };
const Reader textDictionary = [](const QByteArray &b) { readTextDictionary(b); };
const Reader anyObject = [](const QByteArray &b) { requireObject(b); };

// Only BridgeReadError is caught. Any other exception escapes and fails the test, so every failure
// must come out as this one type.
QString failureOf(const Reader &reader, const QByteArray &body)
{
    try {
        reader(body);
        return {};
    } catch (const BridgeReadError &e) {
        // This is the full message, including the fixed prefix the test checks.
        return e.message();
    }
}

// One row of the table: a name for the trace, the reader to run, the exact body bytes, and the
// expected fault fragment.
struct ReadCase {
    const char *name;
    Reader reader;
    QByteArray body;
    const char *fault; // a part of the failure message, or nullptr when the answer reads
};

// Builds an object whose only key holds depth nested empty lists. For example, nested(2) is
// {"extra":[[]]}, which is three levels counting the object. So 50 gives 51 levels and 200 gives
// 201, and the depth limit lies between those.
QByteArray nested(int depth)
{
    return "{\"extra\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
}

} // namespace

// Runs each case through failureOf. A failure must carry the common prefix and contain the
// expected fragment, which names the field path and the reason. An empty failure means the body
// read.
TEST(BridgeRecords, ReadStrictlyAndNameTheFirstFault)
{
    // Integers beyond 64 bits, the 1e400 overflow and invalid UTF-8 are made with byte replaces on
    // the raw text rather than through json. A parsed json value could not hold 2^64 or 1e400
    // exactly, and it would not keep an invalid byte.
    const std::vector<ReadCase> cases = {
        {"complete info", info, infoJson, nullptr},
        {"info without the optional keys", info,
         edited(infoJson,
                [](json &j) {
                    // With both optional keys absent, the info must still read.
                    j.erase("dogeWallet");
                    j.erase("confirmationTiers");
                }),
         nullptr},
        {"amount as a JSON number", info, edited(infoJson, [](json &j) { j["vmFee"] = 0.01; }),
         "vmFee must be text, not"},
        {"required text missing", info, edited(infoJson, [](json &j) { j.erase("pegAddress"); }),
         "pegAddress is missing"},
        {"required text null", info,
         edited(infoJson, [](json &j) { j["reserveAddress"] = nullptr; }),
         "reserveAddress is null"},
        {"integer written with a fraction", info,
         edited(infoJson, [](json &j) { j["depositConfirmations"] = 40.0; }),
         "depositConfirmations must be an integer"},
        {"integer written as text", info,
         edited(infoJson, [](json &j) { j["depositConfirmations"] = "40"; }),
         "depositConfirmations must be an integer, not text"},
        {"integer above 64 bits signed", info,
         QByteArray(infoJson).replace("\"depositConfirmations\": 40",
                                      "\"depositConfirmations\": 9223372036854775808"),
         "depositConfirmations is outside the 64-bit integer range"},
        {"integer above 64 bits unsigned", info,
         QByteArray(infoJson).replace("\"depositConfirmations\": 40",
                                      "\"depositConfirmations\": 18446744073709551616"),
         "depositConfirmations is outside the 64-bit integer range"},
        {"flag written as text", info, edited(infoJson, [](json &j) { j["dogeWallet"] = "true"; }),
         "dogeWallet must be a flag"},
        {"optional list of another type", info,
         edited(infoJson, [](json &j) { j["confirmationTiers"] = json::object(); }),
         "confirmationTiers must be a list"},
        {"nested record missing a field", info,
         edited(infoJson, [](json &j) { j["signers"].erase("required"); }),
         "signers.required is missing"},
        {"one bad element of a list", info,
         edited(infoJson, [](json &j) { j["signers"]["publicKeys"][1] = 3; }),
         "signers.publicKeys[1] must be text"},
        {"tier without its confirmations", info,
         edited(infoJson, [](json &j) { j["confirmationTiers"][1].erase("confirmations"); }),
         "confirmationTiers[1].confirmations is missing"},
        {"first fault in field order", info,
         edited(infoJson,
                [](json &j) {
                    // Two required keys are removed. In the sorted body "maxCirculating" comes
                    // before "orvantaNetwork", yet the message must name orvantaNetwork. This
                    // shows that the reader reports faults in its own field order, not in the
                    // body's key order.
                    j.erase("orvantaNetwork");
                    j.erase("maxCirculating");
                }),
         "orvantaNetwork is missing"},
        {"unknown keys at every depth", info,
         edited(infoJson,
                [](json &j) {
                    // Unknown keys are added at the top, inside a nested record and inside a list
                    // element. Their values (a number, a list, null) would each fail a typed
                    // field, so passing shows that unknown keys are not read at all.
                    j["fee"] = 1;
                    j["signers"]["threshold"] = json::array();
                    j["confirmationTiers"][0]["note"] = nullptr;
                }),
         nullptr},
        {"array where an object belongs", info, "[]", "the answer must be an object, not a list"},
        {"empty body", info, "", "is not JSON"},
        {"HTML body", info, "<html>busy</html>", "is not JSON"},
        {"truncated JSON", info, QByteArray(infoJson).left(80), "is not JSON"},
        {"text that is not UTF-8", info,
         edited(infoJson, [](json &) {}).replace("\"main\"", "\"m\xff\""), "is not JSON"},
        {"deep nesting in an unknown key", info,
         edited(infoJson, [](json &j) { j["extra"] = json::parse(nested(50).toStdString()); }),
         nullptr},
        {"nesting beyond the limit", info, nested(200), "nests deeper than"},

        {"complete status", status, statusJson, nullptr},
        {"status paused with a reason", status,
         edited(statusJson,
                [](json &j) {
                    // paused is optional, but once present it is a record whose reason is
                    // required, as the next case shows.
                    j["paused"] = {{"reason", "upgrade"}};
                }),
         nullptr},
        {"status paused without a reason", status,
         edited(statusJson, [](json &j) { j["paused"] = json::object(); }),
         "paused.reason is missing"},
        {"progress written as an integer", status,
         edited(statusJson, [](json &j) { j["dogecoinSync"]["progress"] = 1; }), nullptr},
        {"progress written as text", status,
         edited(statusJson, [](json &j) { j["dogecoinSync"]["progress"] = "1"; }),
         "dogecoinSync.progress must be a number"},
        {"optional integer with a fraction", status,
         edited(statusJson, [](json &j) { j["dogecoinBlockTime"] = 1.5; }),
         "dogecoinBlockTime must be an integer"},
        {"a number beyond any double", status,
         QByteArray(statusJson).replace("1700000000", "1e400"), "number overflow"},

        {"complete address view", view, viewJson, nullptr},
        {"address view without utxos", view, edited(viewJson, [](json &j) { j.erase("utxos"); }),
         "utxos is missing"},
        {"history entry without confirmations", view,
         edited(viewJson, [](json &j) { j["history"][1].erase("confirmations"); }),
         "history[1].confirmations is missing"},
        {"utxo value as a number", view,
         edited(viewJson, [](json &j) { j["utxos"][0]["value"] = 1250000000; }),
         "utxos[0].value must be text"},
        {"unknown key in a utxo", view,
         edited(viewJson, [](json &j) { j["utxos"][0]["fee"] = "1"; }), nullptr},

        {"deposit list", deposits, depositsJson, nullptr},
        {"deposit list as an object", deposits, "{}", "the answer must be a list, not an object"},
        {"one deposit without required", deposits,
         edited(depositsJson, [](json &j) { j[1].erase("required"); }), "[1].required is missing"},
        {"deposit reason of another type", deposits,
         edited(depositsJson, [](json &j) { j[0]["reason"] = false; }),
         "[0].reason must be text, not a flag"},

        {"payout status", pegOut, pegOutJson, nullptr},
        {"payout status alone", pegOut, R"({"status":"unknown"})", nullptr},
        {"payout confirmations as text", pegOut,
         edited(pegOutJson, [](json &j) { j["paymentConfirmations"] = "2"; }),
         "paymentConfirmations must be an integer"},

        {"dictionary of texts", textDictionary, R"({"hex":"00ff","note":"x"})", nullptr},
        {"dictionary with a number", textDictionary, R"({"txid":"aa","fee":1})",
         "\"\u2068fee\u2069\" must be text, not an integer"},
        {"dictionary with a null", textDictionary, R"({"txid":null})",
         "\"\u2068txid\u2069\" must be text, not null"},
        {"dictionary as a list", textDictionary, R"(["txid"])", "the answer must be an object"},
        {"dictionary with a number beyond any double", textDictionary,
         R"({"error":"x","n":-1e400})", "number overflow"},
        {"any object, empty", anyObject, "{}", nullptr},
        {"any object of any values", anyObject,
         R"({"a":true,"b":1.5,"c":[1,{"d":null}],"e":{"f":"g"}})", nullptr},
        {"any object as a list", anyObject, "[]", "the answer must be an object"},
        {"any object as a bare text", anyObject, R"("ok")",
         "the answer must be an object, not text"},
    };
    // SCOPED_TRACE adds the case name to any failure inside this iteration, so one broken row is
    // easy to spot among the many.
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString failure = failureOf(c.reader, c.body);
        // A null fault means the body must read. The unexpected message, if any, is printed to
        // show why it did not.
        if (!c.fault) {
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        } else {
            // Every fault, from JSON syntax to a wrong type, is wrapped in the same lead-in.
            EXPECT_TRUE(
                failure.startsWith(QStringLiteral("the bridge's answer could not be read: ")))
                << failure.toStdString();
            // The fragments are UTF-8 and some contain the isolate marks U+2068 and U+2069 around
            // quoted keys. They are decoded with fromUtf8 so that they compare as the same
            // characters.
            EXPECT_TRUE(failure.contains(QString::fromUtf8(c.fault))) << failure.toStdString();
        }
    }
}

// Reads the untouched sample and checks that each field keeps its exact text or integer, with no
// conversion of the amounts.
TEST(BridgeRecords, InfoKeepsEveryFieldExactly)
{
    const BridgeInfo i = readBridgeInfo(infoJson);
    EXPECT_EQ(i.dogecoinNetwork, "main");
    EXPECT_EQ(i.orvantaNetwork, "orvanta-1");
    EXPECT_EQ(i.pegAddress, "9peg");
    EXPECT_EQ(i.reserveAddress, "Dreserve");
    EXPECT_EQ(i.signers.required, 2);
    // The key list keeps the order and duplicates-as-given of the body.
    EXPECT_EQ(i.signers.publicKeys, (QList<QString>{"02aa", "03bb", "02cc"}));
    EXPECT_EQ(i.depositConfirmations, 40);
    EXPECT_EQ(i.vmFee, "1");
    EXPECT_EQ(i.dogeFee, "2.5");
    EXPECT_EQ(i.minDeposit, "10");
    EXPECT_EQ(i.minPegOut, "5");
    EXPECT_EQ(i.maxDeposit, "100000");
    EXPECT_EQ(i.maxCirculating, "1000000");
    EXPECT_EQ(i.dogeWallet, true);
    // ASSERT stops the test before the optional is dereferenced if it came back empty.
    ASSERT_TRUE(i.confirmationTiers);
    ASSERT_EQ(i.confirmationTiers->size(), 2);
    EXPECT_EQ(i.confirmationTiers->at(1).upTo, "10000");
    EXPECT_EQ(i.confirmationTiers->at(1).confirmations, 20);
}

// An absent or null optional reads as empty, while an empty list reads as present and empty; the
// three cases stay distinct.
TEST(BridgeRecords, OptionalFieldsMissingNullOrEmpty)
{
    const BridgeInfo missing = readBridgeInfo(edited(infoJson, [](json &j) {
        j.erase("dogeWallet");
        j.erase("confirmationTiers");
    }));
    EXPECT_FALSE(missing.dogeWallet);
    EXPECT_FALSE(missing.confirmationTiers);

    // null is treated exactly like a missing key for optional fields, unlike required fields,
    // where null is its own fault.
    const BridgeInfo null = readBridgeInfo(edited(infoJson, [](json &j) {
        j["dogeWallet"] = nullptr;
        j["confirmationTiers"] = nullptr;
    }));
    EXPECT_FALSE(null.dogeWallet);
    EXPECT_FALSE(null.confirmationTiers);

    // An empty list is not collapsed into "absent".
    const BridgeInfo empty =
        readBridgeInfo(edited(infoJson, [](json &j) { j["confirmationTiers"] = json::array(); }));
    ASSERT_TRUE(empty.confirmationTiers);
    EXPECT_TRUE(empty.confirmationTiers->isEmpty());

    const BridgeStatus status =
        readBridgeStatus(edited(statusJson, [](json &j) { j["paused"] = nullptr; }));
    EXPECT_FALSE(status.paused);
    const BridgeStatus paused = readBridgeStatus(edited(statusJson, [](json &j) {
        j["paused"] = {{"reason", "upgrade"}};
    }));
    ASSERT_TRUE(paused.paused);
    EXPECT_EQ(paused.paused->reason, "upgrade");

    // An optional field inside a list element follows the same null-means-empty rule as one at the
    // top.
    const AddressView noTime =
        readAddressView(edited(viewJson, [](json &j) { j["history"][0]["time"] = nullptr; }));
    EXPECT_FALSE(noTime.history[0].time);
    // utxos is required, but an empty list satisfies it.
    const AddressView noUtxos =
        readAddressView(edited(viewJson, [](json &j) { j["utxos"] = json::array(); }));
    EXPECT_TRUE(noUtxos.utxos.isEmpty());
}

TEST(BridgeRecords, StatusViewDepositsAndPayout)
{
    const BridgeStatus s = readBridgeStatus(statusJson);
    EXPECT_EQ(s.orvantaHeight, 120034);
    EXPECT_EQ(s.dogecoinHeight, 5012345);
    // Both sub-records are present in the sample, so they must read. ASSERT guards the
    // dereferences that follow.
    ASSERT_TRUE(s.dogecoinSync);
    EXPECT_EQ(s.dogecoinSync->headers, 5012350);
    // progress is a double, so it is compared with a tolerance. An integer 1 is also accepted, as
    // the table shows.
    EXPECT_DOUBLE_EQ(s.dogecoinSync->progress, 0.9999);
    EXPECT_FALSE(s.dogecoinSync->syncing);
    ASSERT_TRUE(s.audit);
    EXPECT_EQ(s.audit->locked, "12.5");
    EXPECT_EQ(s.audit->circulating, "12.4");
    EXPECT_TRUE(s.audit->solvent);
    EXPECT_FALSE(s.paused);
    EXPECT_EQ(s.dogecoinBlockTime, 1700000000);

    const AddressView v = readAddressView(viewJson);
    EXPECT_EQ(v.address, "DAddr");
    EXPECT_EQ(v.confirmed, "12.5");
    EXPECT_EQ(v.pending, "-1.25");
    ASSERT_EQ(v.utxos.size(), 1);
    EXPECT_EQ(v.utxos[0].txid, "aa");
    EXPECT_EQ(v.utxos[0].vout, 1);
    EXPECT_EQ(v.utxos[0].value, "1250000000");
    EXPECT_EQ(v.utxos[0].script, "76a9");
    EXPECT_EQ(v.utxos[0].confirmations, 3);
    ASSERT_EQ(v.history.size(), 2);
    EXPECT_EQ(v.history[0].time, 1700000000);
    // A history entry's id is its txid alone, while a deposit's id below adds ":vout".
    EXPECT_EQ(v.history[1].id(), "bb");
    EXPECT_EQ(v.history[1].net, "-1.25");
    EXPECT_FALSE(v.history[1].time);

    const QList<DepositEntry> d = readDeposits(depositsJson);
    ASSERT_EQ(d.size(), 2);
    EXPECT_EQ(d[0].id(), "ab12:0");
    EXPECT_EQ(d[1].id(), "cd34:10");
    EXPECT_EQ(d[0].required, 6);
    EXPECT_FALSE(d[0].credited);
    // "waiting" has no state, so it reads as other, and qmlStatus still returns the word exactly
    // as it came.
    EXPECT_EQ(d[0].status.state(), DepositState::other);
    EXPECT_EQ(d[0].qmlStatus(), "waiting");
    // A status compares equal to a bare state here, without going through state().
    EXPECT_EQ(d[1].status, DepositState::credited);
    EXPECT_EQ(d[1].credited, "4999");
    EXPECT_EQ(d[1].creditTxid, "ef56");

    const PegOutStatus p = readPegOutStatus(pegOutJson);
    // "paid" is a known payout word, so it maps to its own state rather than to other.
    EXPECT_EQ(p.status, PayoutState::paid);
    EXPECT_EQ(p.pays, "98");
    EXPECT_EQ(p.paymentTxid, "ff");
    EXPECT_EQ(p.paymentConfirmations, 2);
}

// Integers are read as 64-bit integers without passing through a double, so every digit survives.
TEST(BridgeRecords, IntegersAndTextsKeepTheirExactValues)
{
    // Beyond 2^53 a double would lose the last digits.
    const BridgeInfo largest = readBridgeInfo(QByteArray(infoJson).replace(
        "\"depositConfirmations\": 40", "\"depositConfirmations\": 9223372036854775807"));
    // 9223372036854775807 is 2^63-1, the largest qint64. One more than this fails, as the first
    // test shows.
    EXPECT_EQ(largest.depositConfirmations, std::numeric_limits<qint64>::max());
    // 9007199254740993 is 2^53+1. A double would round it to 9007199254740992, so an exact match
    // shows that no double was involved.
    const BridgeInfo odd = readBridgeInfo(QByteArray(infoJson).replace(
        "\"depositConfirmations\": 40", "\"depositConfirmations\": 9007199254740993"));
    EXPECT_EQ(odd.depositConfirmations, 9007199254740993);
    const BridgeInfo smallest = readBridgeInfo(QByteArray(infoJson).replace(
        "\"depositConfirmations\": 40", "\"depositConfirmations\": -9223372036854775808"));
    // The most negative qint64 reads, even though its magnitude is one more than the largest
    // positive value.
    EXPECT_EQ(smallest.depositConfirmations, std::numeric_limits<qint64>::min());

    // Texts are not trimmed, checked or changed in case.
    const BridgeInfo texts = readBridgeInfo(edited(infoJson, [](json &j) {
        // Surrounding spaces and a trailing zero must survive; the reader does not normalise
        // amount text.
        j["vmFee"] = " 1.50 ";
        // A non-ASCII letter and U+2212 check that text passes through UTF-8 decoding unchanged.
        j["pegAddress"] = "ÄbC\u2212";
    }));
    EXPECT_EQ(texts.vmFee, " 1.50 ");
    EXPECT_EQ(texts.pegAddress, QString::fromUtf8("ÄbC\u2212"));
}

// What a message quotes of the server's answer is a text of the server's: its control characters
// go and it stands inside an isolate, so that it cannot turn the message around it; a long key
// is cut, never inside a character.
TEST(BridgeRecords, WhatAMessageQuotesOfTheAnswerIsShownAsTheServersText)
{
    // Each case names the exact text that must follow the prefix. An empty after selects the
    // looser check for a body that is not JSON.
    const struct {
        const char *name;
        Reader reader;
        QByteArray body;
        QString after; // the message's text after "the bridge's answer could not be read: "
    } cases[] = {
        // (An empty `after`: the message names the reason the body is no JSON, isolated.)
        {"a key that turns the text after it around", textDictionary,
         "{\"\\u202e\\u0007fee\\r\\n\\u2066x\":1}",
         QStringLiteral("\"\u2068fee  x\u2069\" must be text, not an integer")},
        {"a key of control characters alone", textDictionary, "{\"\\u202e\\u0085\\u001b\":null}",
         QStringLiteral("\"\" must be text, not null")},
        {"a long key", textDictionary, "{\"" + QByteArray(5000, 'k') + "\":1}",
         QStringLiteral("\"\u2068") + QString(64, 'k') +
             QStringLiteral("\u2026\u2069\" must be text, not an integer")},
        {"a long key cut beside a character of two units", textDictionary,
         "{\"" + QByteArray(63, 'k') + "\xf0\x9f\x90\xb6" + QByteArray(10, 'k') + "\":1}",
         QStringLiteral("\"\u2068") + QString(63, 'k') +
             QStringLiteral("\u2026\u2069\" must be text, not an integer")},
        {"a body that is no JSON, quoted where it stops", info,
         "\"\xe2\x80\xae\xe2\x81\xa7"
         "busy",
         QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString failure = failureOf(c.reader, c.body);
        const QString prefix = QStringLiteral("the bridge's answer could not be read: ");
        ASSERT_TRUE(failure.startsWith(prefix)) << failure.toStdString();
        // Only the part after the prefix is checked, since the prefix was asserted just above.
        const QString message = failure.mid(prefix.size());
        if (!c.after.isEmpty()) {
            EXPECT_EQ(message, c.after);
        } else {
            // For a body that is not JSON, the message quotes where parsing stopped inside one
            // isolate. "busy" is the only part whose presence is fixed.
            EXPECT_TRUE(message.startsWith(QStringLiteral("it is not JSON (\u2068")) &&
                        message.endsWith(QStringLiteral("\u2069)")) && message.contains("busy"))
                << message.toStdString();
        }
        // Nothing of the server's turns what follows it: no embedding, override or isolate of
        // its own, and none of the isolates the message opens is left open.
        for (const QChar ch : message) {
            // Rejects the embeddings and overrides U+202A to U+202E, the isolates U+2066 and
            // U+2067, C0 controls, DEL and C1 controls. Only U+2068 and U+2069, which the message
            // adds itself, may appear.
            EXPECT_FALSE((ch >= QChar(0x202A) && ch <= QChar(0x202E)) || ch == QChar(0x2066) ||
                         ch == QChar(0x2067) || ch < QChar(0x20) ||
                         (ch >= QChar(0x7F) && ch <= QChar(0x9F)))
                << "U+" << std::hex << int(ch.unicode());
        }
        // Every isolate opened by the message is closed, so nothing quoted can leak its direction
        // into the text after it.
        EXPECT_EQ(message.count(QChar(0x2068)), message.count(QChar(0x2069)));
    }
}

// allNetworks lists orvanta first, then dogecoin. A raw value maps back only on an exact,
// case-sensitive match.
TEST(Network, RawValuesAndOrder)
{
    EXPECT_EQ(allNetworks[0], Network::orvanta);
    EXPECT_EQ(allNetworks[1], Network::dogecoin);
    EXPECT_EQ(networkRawValue(Network::orvanta), "orvanta");
    EXPECT_EQ(networkRawValue(Network::dogecoin), "dogecoin");
    EXPECT_EQ(networkId(Network::dogecoin), "dogecoin");
    EXPECT_EQ(networkFromRawValue("dogecoin"), Network::dogecoin);
    EXPECT_EQ(networkFromRawValue("orvanta"), Network::orvanta);
    // A wrong case, a shortened word, an empty text and a trailing space all fail; the input is
    // neither trimmed nor folded.
    for (const char *text : {"Orvanta", "doge", "", "dogecoin ", "DOGECOIN"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(networkFromRawValue(QString::fromUtf8(text)));
    }
}

// Each known word maps to its state. Any other word maps to other, and word() always returns the
// input unchanged, even for other.
TEST(StatusWords, KnownWordsGiveTheirStateOthersAreKeptAsTheyCame)
{
    const struct {
        const char *word;
        DepositState state;
    } deposits[] = {
        {"credited", DepositState::credited},
        {"crediting", DepositState::crediting},
        {"held", DepositState::held},
        {"refunded", DepositState::refunded},
        {"waiting_for_capacity", DepositState::waitingForCapacity},
        {"waiting", DepositState::other},
        {"Credited", DepositState::other},
        {"credited ", DepositState::other},
        {"waiting-for-capacity", DepositState::other},
        {"", DepositState::other},
    };
    for (const auto &c : deposits) {
        SCOPED_TRACE(c.word);
        // Known words use underscores, so "waiting-for-capacity" with hyphens is not recognised.
        const DepositStatus status = DepositStatus::fromWord(QString::fromUtf8(c.word));
        EXPECT_EQ(status.state(), c.state);
        EXPECT_EQ(status.word(), QString::fromUtf8(c.word));
    }
    const struct {
        const char *word;
        PayoutState state;
    } payouts[] = {
        {"sending", PayoutState::sending}, {"pending", PayoutState::pending},
        {"paid", PayoutState::paid},       {"unknown", PayoutState::unknown},
        {"PAID", PayoutState::other},      {"queued", PayoutState::other},
    };
    for (const auto &c : payouts) {
        SCOPED_TRACE(c.word);
        const PayoutStatus status = PayoutStatus::fromWord(QString::fromUtf8(c.word));
        EXPECT_EQ(status.state(), c.state);
        EXPECT_EQ(status.word(), QString::fromUtf8(c.word));
    }

    // Two words the wallet does not tell apart are still two statuses; a state is its own word.
    EXPECT_NE(DepositStatus::fromWord("waiting"), DepositStatus::fromWord("confirming"));
    // A status built from a state equals one read from that state's word. The previous check shows
    // that two other-words still differ, so equality compares the words.
    EXPECT_EQ(DepositStatus::fromWord("held"), DepositStatus(DepositState::held));
    // Building a status from a state gives it that state's word.
    EXPECT_EQ(PayoutStatus(PayoutState::sending).word(), "sending");
    EXPECT_EQ(DepositStatus().word(), "");
}
