// The request reader: every fault answers "bad request: " and the reader's message, with the
// position for faults of the text itself.
#include "ffi/request.h"
#include "test_support.h"
#include "wallet_core.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

using namespace wallet;
using namespace wallet::test;

namespace {

// One reader fault: the full request text and the exact answer expected for it, prefix and
// position included.
struct Case {
    std::string request;
    std::string error;
};

// Faults in the text itself or in the "op" tag carry "at line L column C"; faults found in the
// other fields carry no position. A position points at the byte where reading stopped: in "{}"
// column 2 is the closing brace, and in the duplicate "op" case the second "op" key spans columns
// 16 to 19, so column 19 is reported. Numbers beyond u64 range, such as 18446744073709551616, are
// read as floating point, so they fail as a wrong type rather than a wrong value.
const Case kFaults[] = {
    {"{}", "bad request: missing field `op` at line 1 column 2"},
    {"  { }  ", "bad request: missing field `op` at line 1 column 5"},
    {"{\"op\":\"NewKey\"}",
     "bad request: unknown variant `NewKey`, expected one of `newKey`, `parseKey`, `keyInfo`, "
     "`wif`, `decodeAddress`, `depositAddress`, `pegOutData`, `parseDoge`, `formatDoge`, "
     "`planPayment`, `decodeTx`, `buildPayment` at line 1 column 14"},
    {"{\"op\":\"newKey\",\"op\":\"newKey\"}",
     "bad request: duplicate field `op` at line 1 column 19"},
    {"{\"op\":\"newKey\" , \"op\" }", "bad request: duplicate field `op` at line 1 column 23"},
    {"{\"op\":\"newKey\"}x", "bad request: trailing characters at line 1 column 16"},
    {"{\"op\":\"newKey\"}\n x", "bad request: trailing characters at line 2 column 2"},
    {"{\"op\":\"newKey\"} {}", "bad request: trailing characters at line 1 column 17"},
    {"{\"op\":5}",
     "bad request: invalid type: integer `5`, expected variant identifier at line 1 column 7"},
    {"{\"op\": {}}",
     "bad request: invalid type: map, expected variant identifier at line 1 column 7"},
    {"{\"op\":[1]}",
     "bad request: invalid type: sequence, expected variant identifier at line 1 column 6"},
    {"{\"op\":null}",
     "bad request: invalid type: unit value, expected variant identifier at line 1 column 10"},
    {"{\"op\":true}",
     "bad request: invalid type: boolean `true`, expected variant identifier at line 1 column 10"},
    {"{\"op\":-1.5}", "bad request: invalid type: floating point `-1.5`, expected variant "
                      "identifier at line 1 column 10"},
    {"{\"op\":\"formatDoge\"}", "bad request: missing field `koinu`"},
    {"{\"op\":\"formatDoge\",\"koinu\":\"1250000000\"}",
     "bad request: invalid type: string \"1250000000\", expected u64"},
    {"{\"op\":\"formatDoge\",\"koinu\":1.25e9}",
     "bad request: invalid type: floating point `1250000000.0`, expected u64"},
    {"{\"op\":\"formatDoge\",\"koinu\":-1}",
     "bad request: invalid value: integer `-1`, expected u64"},
    {"{\"op\":\"formatDoge\",\"koinu\":18446744073709551616}",
     "bad request: invalid type: floating point `18446744073709552000.0`, expected u64"},
    {"{\"op\":\"formatDoge\",\"koinu\":1250000000,\"koinu\":1}",
     "bad request: duplicate field `koinu`"},
    {"{\"op\":\"keyInfo\",\"key\":\"00\",\"versions\":{\"p2pkh\":30}}",
     "bad request: missing field `p2sh`"},
    {"{\"op\":\"keyInfo\",\"key\":\"00\",\"versions\":{\"p2pkh\":300,\"p2sh\":1,\"wif\":2}}",
     "bad request: invalid value: integer `300`, expected u8"},
    {"{\"op\":\"keyInfo\",\"key\":\"00\",\"versions\":[30,22]}",
     "bad request: invalid length 2, expected struct Versions with 3 elements"},
    {"{\"op\":\"keyInfo\",\"key\":\"00\",\"versions\":[30,22,158,1]}",
     "bad request: invalid length 4, expected 3 elements in sequence"},
    {"{\"op\":\"keyInfo\",\"key\":\"00\",\"versions\":5}",
     "bad request: invalid type: integer `5`, expected struct Versions"},
    {"{\"op\":\"parseKey\",\"text\":5}",
     "bad request: invalid type: integer `5`, expected a string"},
    {"{\"op\":\"parseKey\",\"text\":null}",
     "bad request: invalid type: unit value, expected a string"},
    {"{\"op\":\"parseKey\",\"text\":[\"x\"]}",
     "bad request: invalid type: sequence, expected a string"},
    {"{\"op\":\"parseKey\",\"text\":{\"a\":1}}",
     "bad request: invalid type: map, expected a string"},
    {"{\"op\":\"parseKey\",\"text\":false}",
     "bad request: invalid type: boolean `false`, expected a string"},
    {"{\"op\":\"planPayment\",\"fromAddress\":\"a\",\"utxos\":{},\"rawTxs\":{},\"toAddress\":\"b\","
     "\"amount\":\"1\"}",
     "bad request: invalid type: map, expected a sequence"},
    {"{\"op\":\"planPayment\",\"fromAddress\":\"a\",\"utxos\":[],\"rawTxs\":[],\"toAddress\":\"b\","
     "\"amount\":\"1\"}",
     "bad request: invalid type: sequence, expected a map"},
    {"{\"op\":\"planPayment\",\"fromAddress\":\"a\",\"utxos\":[],\"rawTxs\":{\"x\":5},"
     "\"toAddress\":\"b\",\"amount\":\"1\"}",
     "bad request: invalid type: integer `5`, expected a string"},
    {"{\"op\":\"planPayment\",\"fromAddress\":\"a\",\"utxos\":[{\"txid\":\"t\",\"vout\":4294967296,"
     "\"value\":\"1\",\"script\":\"s\",\"confirmations\":1}],\"rawTxs\":{},\"toAddress\":\"b\","
     "\"amount\":\"1\"}",
     "bad request: invalid value: integer `4294967296`, expected u32"},
    {"{\"op\":\"planPayment\",\"fromAddress\":\"a\",\"utxos\":[{\"txid\":\"t\",\"vout\":1,"
     "\"value\":\"1\",\"script\":\"s\",\"confirmations\":9223372036854775808}],\"rawTxs\":{},"
     "\"toAddress\":\"b\",\"amount\":\"1\"}",
     "bad request: invalid value: integer `9223372036854775808`, expected i64"},
    {"{\"op\":\"planPayment\",\"fromAddress\":\"a\",\"utxos\":[[\"t\",1,\"1\",\"s\"]],\"rawTxs\":{}"
     ",\"toAddress\":\"b\",\"amount\":\"1\"}",
     "bad request: invalid length 4, expected struct Utxo with 5 elements"},
    {"{\"op\":\"planPayment\",\"fromAddress\":\"a\",\"utxos\":[5],\"rawTxs\":{},\"toAddress\":"
     "\"b\",\"amount\":\"1\"}",
     "bad request: invalid type: integer `5`, expected struct Utxo"},
    {"{\"op\":\"planPayment\",\"fromAddress\":\"a\",\"utxos\":[],\"rawTxs\":{},\"toAddress\":\"b\","
     "\"amount\":1}",
     "bad request: invalid type: integer `1`, expected a string"},
    {"{\"op\":\"planPayment\",\"fromAddress\":\"a\",\"utxos\":[],\"rawTxs\":{},\"toAddress\":\"b\","
     "\"amount\":\"1\",\"feePerByte\":-5}",
     "bad request: invalid value: integer `-5`, expected u64"},
    {"{\"op\":\"planPayment\",\"fromAddress\":\"a\",\"utxos\":[],\"rawTxs\":{},\"toAddress\":\"b\","
     "\"amount\":\"1\",\"data\":7}",
     "bad request: invalid type: integer `7`, expected a string"},
    {"{\"op\":\"depositAddress\",\"address\":\"a\",\"signers\":{\"required\":256,\"publicKeys\":[]}"
     "}",
     "bad request: invalid value: integer `256`, expected u8"},
    {"{\"op\":\"depositAddress\",\"address\":\"a\",\"signers\":{\"required\":2,\"publicKeys\":"
     "\"02\"}}",
     "bad request: invalid type: string \"02\", expected a sequence"},
    {"{\"op\":\"depositAddress\",\"address\":\"a\",\"signers\":{\"required\":2,\"publicKeys\":[2]}"
     "}",
     "bad request: invalid type: integer `2`, expected a string"},
    {"{\"op\":\"depositAddress\",\"address\":\"a\",\"signers\":[2]}",
     "bad request: invalid length 1, expected struct Signers with 2 elements"},
    {"{\"op\":\"depositAddress\",\"address\":\"a\"}", "bad request: missing field `signers`"},
    {"[]", "bad request: missing field `op` at line 1 column 2"},
    {"[ ]", "bad request: missing field `op` at line 1 column 3"},
    {"[\"newKey\",1]", "bad request: invalid length 1, expected 0 elements in sequence"},
    {"[\"formatDoge\"]",
     "bad request: invalid length 0, expected struct variant Request::FormatDoge with 1 element"},
    {"[\"formatDoge\",1,2]", "bad request: invalid length 2, expected 1 element in sequence"},
    {"[\"planPayment\",\"a\",[],{},\"b\",\"1\"]",
     "bad request: invalid length 5, expected struct variant Request::PlanPayment with 8 elements"},
    {"[\"keyInfo\",\"k\"]",
     "bad request: invalid length 1, expected struct variant Request::KeyInfo with 2 elements"},
    {"[\"parseKey\"]",
     "bad request: invalid length 0, expected struct variant Request::ParseKey with 1 element"},
    {"[5]",
     "bad request: invalid type: integer `5`, expected variant identifier at line 1 column 2"},
    {"[\"NewKey\"]",
     "bad request: unknown variant `NewKey`, expected one of `newKey`, `parseKey`, `keyInfo`, "
     "`wif`, `decodeAddress`, `depositAddress`, `pegOutData`, `parseDoge`, `formatDoge`, "
     "`planPayment`, `decodeTx`, `buildPayment` at line 1 column 9"},
    {"\"newKey\"", "bad request: invalid type: string \"newKey\", expected internally tagged enum "
                   "Request at line 1 column 8"},
    {"5", "bad request: invalid type: integer `5`, expected internally tagged enum Request at line "
          "1 column 1"},
    {"null", "bad request: invalid type: unit value, expected internally tagged enum Request at "
             "line 1 column 4"},
    {"true", "bad request: invalid type: boolean `true`, expected internally tagged enum Request "
             "at line 1 column 4"},
    {"-0", "bad request: invalid type: floating point `-0.0`, expected internally tagged enum "
           "Request at line 1 column 2"},
    {"1.5", "bad request: invalid type: floating point `1.5`, expected internally tagged enum "
            "Request at line 1 column 3"},
    {"]", "bad request: expected value at line 1 column 1"},
    {"{\"op\":\"newKey\",}", "bad request: trailing comma at line 1 column 16"},
    {"{\"op\":\"newKey\" \"x\":1}", "bad request: expected `,` or `}` at line 1 column 16"},
    {"{\"op\" \"newKey\"}", "bad request: expected `:` at line 1 column 7"},
    {"{\"op\":\"newKey\",5:1}", "bad request: key must be a string at line 1 column 16"},
    {"{\"op\":\"newKey\",\"x\":[1,]}", "bad request: trailing comma at line 1 column 23"},
    {"{\"op\":\"newKey\",\"x\":[1 2]}", "bad request: expected `,` or `]` at line 1 column 23"},
    {"{\"op\":\"newKey\",\"x\":01}", "bad request: invalid number at line 1 column 21"},
    {"{\"op\":\"newKey\",\"x\":1.}", "bad request: invalid number at line 1 column 22"},
    {"{\"op\":\"newKey\",\"x\":1.e5}", "bad request: invalid number at line 1 column 22"},
    {"{\"op\":\"newKey\",\"x\":1e}", "bad request: invalid number at line 1 column 22"},
    {"{\"op\":\"newKey\",\"x\":-}", "bad request: invalid number at line 1 column 21"},
    {"{\"op\":\"newKey\",\"x\":1e999}", "bad request: number out of range at line 1 column 24"},
    {"{\"op\":\"newKey\",\"x\":tru}", "bad request: expected ident at line 1 column 23"},
    {"{\"op\":\"newKey\",\"x\":nul}", "bad request: expected ident at line 1 column 23"},
    {"{\"op\":\"newKey\",\"x\":\"\\x\"}", "bad request: invalid escape at line 1 column 22"},
    {"{\"op\":\"newKey\",\"x\":\"\\ud800\"}",
     "bad request: unexpected end of hex escape at line 1 column 27"},
    {"{\"op\":\"newKey\",\"x\":\"\\udc00\"}",
     "bad request: lone leading surrogate in hex escape at line 1 column 26"},
    {"{\"op\":\"newKey\",\"x\":\"\\ud800\\u0041\"}",
     "bad request: lone leading surrogate in hex escape at line 1 column 32"},
    {"{\"op\":\"newKey\",\"x\":\"\\u12\"}", "bad request: invalid escape at line 1 column 25"},
    {"{\"op\":\"newKey\",\"x\":\"abc",
     "bad request: EOF while parsing a string at line 1 column 23"},
    {"{\"op\":\"newKey\",\"x\":\"a\tb\"}", "bad request: control character (\\u0000-\\u001F) found "
                                           "while parsing a string at line 1 column 22"},
    {"{\"op\":\"newKey\"", "bad request: EOF while parsing an object at line 1 column 14"},
    {"{\"op\":\"newKey\",", "bad request: EOF while parsing a value at line 1 column 15"},
    {"{\"op\"", "bad request: EOF while parsing an object at line 1 column 5"},
    {"{\"op\":", "bad request: EOF while parsing a value at line 1 column 6"},
    {"{", "bad request: EOF while parsing an object at line 1 column 1"},
    {"[", "bad request: EOF while parsing a list at line 1 column 1"},
    {"[\"newKey\",", "bad request: EOF while parsing a value at line 1 column 10"},
    {"[\"newKey\"", "bad request: EOF while parsing a list at line 1 column 9"},
    {"[\"newKey\" 1]", "bad request: expected `,` or `]` at line 1 column 11"},
};

} // namespace

// Runs every row of kFaults and compares whole answers, so any change to message wording, prefix
// or column counting shows up here.
TEST(Reader, FaultsAnswerTheReadersMessage)
{
    for (const Case &c : kFaults) {
        // Tags each check with its request, so a failing row names the input that caused it.
        SCOPED_TRACE(c.request);
        EXPECT_EQ(errorOfText(c.request), c.error);
    }
}

// The reader accepts 127 nesting levels and reports the 128th, counting the request object as
// level one.
TEST(Reader, NestingUpTo127LevelsIsRead)
{
    // The request object is the first level.
    auto nested = [](int levels) {
        // Builds levels-1 empty arrays as the value of "x". The prefix before them is 19 bytes
        // long, so the brackets start at column 20.
        return "{\"op\":\"newKey\",\"x\":" + std::string(levels - 1, '[') +
               std::string(levels - 1, ']') + "}";
    };
    // Only the start of the answer is checked, since the rest of a newKey answer is not fixed
    // text.
    EXPECT_EQ(askText(nested(127)).substr(0, 8), "{\"key\":\"");
    // With 128 levels, 127 brackets fill columns 20 to 146, and the one at column 146 opens level
    // 128, so reading stops there.
    EXPECT_EQ(errorOfText(nested(128)),
              "bad request: recursion limit exceeded at line 1 column 146");
    // In the array form the first element must be the variant name. A nested array fails on that
    // check before any depth limit applies.
    EXPECT_EQ(
        errorOfText("[" + std::string(200, '[')),
        "bad request: invalid type: sequence, expected variant identifier at line 1 column 1");
    // Deep nesting never exhausts the stack.
    EXPECT_EQ(errorOfText("{\"op\":\"newKey\",\"x\":" + std::string(100000, '{')),
              "bad request: key must be a string at line 1 column 21");
    // The limit fires at the same column 146 however many brackets follow, so reading stops at the
    // limit instead of descending further.
    EXPECT_EQ(errorOfText("{\"op\":\"newKey\",\"x\":" + std::string(100000, '[')),
              "bad request: recursion limit exceeded at line 1 column 146");
}

// Faults found before the reader runs carry neither the "bad request: " prefix nor a position.
TEST(Reader, TextBeforeTheReader)
{
    EXPECT_EQ(errorOfText("\xff"), "request is not UTF-8");
    // Malformed bytes are rejected even inside a string value, so the whole text is checked before
    // anything is read.
    EXPECT_EQ(errorOfText("{\"op\":\"parseKey\",\"text\":\"\xc3\x28\"}"), "request is not UTF-8");
    EXPECT_EQ(errorOfText("{\"op\":\"parseKey\",\"text\":\"\xed\xa0\x80\"}"),
              "request is not UTF-8");
    EXPECT_EQ(errorOfText("{\"op\":\"parseKey\",\"text\":\"\xc0\xaf\"}"), "request is not UTF-8");
    // A null request gets its own JSON error answer instead of being read. Every answer from
    // wallet_core_request is released with wallet_core_free.
    char *answer = wallet_core_request(nullptr);
    EXPECT_STREQ(answer, "{\"error\":\"no request\"}");
    wallet_core_free(answer);
    // Only the text up to the first NUL is the request.
    std::string withNul = std::string("{\"op\":\"formatDoge\",\"koinu\":5}") + '\0' + "garbage";
    // c_str() ends the C string at the embedded NUL, so the reader never sees the bytes after it.
    answer = wallet_core_request(withNul.c_str());
    // Five koinu are written with eight decimal places.
    EXPECT_STREQ(answer, "{\"doge\":\"0.00000005\"}");
    wallet_core_free(answer);
}

TEST(Reader, FieldsInAnyFormAndOrder)
{
    // Escapes, unknown keys, white space, the array form of records, "op" last.
    EXPECT_EQ(
        askText("{\"text\":\"\\u0031\\u0032.5\",\"x\":[1,{\"y\":null}],\"op\":\"parseDoge\"}"),
        "{\"koinu\":\"1250000000\"}");
    // Leading and trailing white space, both around the array form and inside the parseDoge text,
    // is accepted.
    EXPECT_EQ(askText(" \r\n\t[\"parseDoge\" , \" 12.5\\t\"]\n"), "{\"koinu\":\"1250000000\"}");
    // A key that formatDoge does not use is ignored even when its value has a type that would be
    // wrong elsewhere.
    EXPECT_EQ(askText("{\"op\":\"formatDoge\",\"koinu\":1250000000,\"versions\":\"ignored\"}"),
              "{\"doge\":\"12.5\"}");
    // Escapes in the tag value are decoded before the tag is matched against the variant names.
    EXPECT_EQ(askText("{\"op\":\"\\u006eewKey\"}").substr(0, 8), "{\"key\":\"");

    // In the array form, fields follow a fixed order: fromAddress, utxos, rawTxs, toAddress,
    // amount, data, versions, feePerByte. Each Utxo may itself be an array or an object, and the
    // object form may carry unknown keys.
    reader::Parser p(
        "[\"planPayment\",\"from\",[[\"t\",1,\"5\",\"s\",-2],{\"txid\":\"u\",\"vout\":4294967295,"
        "\"value\":\"v\",\"script\":\"x\",\"confirmations\":9223372036854775807,\"more\":1}],"
        "{\"a\":\"1\",\"b\":\"2\",\"a\":\"3\"},\"to\",\"+9\",null,[1,2,3],7]");
    // readRequest works on the Parser directly, so the test can inspect the Request fields instead
    // of an answer text.
    Request r = readRequest(p);
    EXPECT_EQ(r.op, Op::PlanPayment);
    EXPECT_EQ(r.fromAddress, "from");
    ASSERT_EQ(r.utxos.size(), 2u);
    EXPECT_EQ(r.utxos[0].txid, "t");
    // A negative confirmations count is read as given; no range check applies at this stage.
    EXPECT_EQ(r.utxos[0].confirmations, -2);
    // The largest u32 vout is accepted, while 4294967296 fails in kFaults.
    EXPECT_EQ(r.utxos[1].vout, 4294967295u);
    // INT64_MAX is accepted, while one more fails as "expected i64" in kFaults.
    EXPECT_EQ(r.utxos[1].confirmations, INT64_MAX);
    EXPECT_EQ(r.rawTxs.size(), 2u);
    EXPECT_EQ(r.rawTxs.at("a"), "3"); // a key given twice keeps its last value
    EXPECT_EQ(r.toAddress, "to");
    // The amount string is kept as written, including the plus sign, since the reader does not
    // interpret it.
    EXPECT_EQ(r.amount, "+9");
    // A null in the data position leaves data empty.
    EXPECT_FALSE(r.data.has_value());
    // The versions array [1,2,3] is read by position as p2pkh, p2sh and wif.
    EXPECT_EQ(r.versions.p2pkh, 1);
    EXPECT_EQ(r.versions.wif, 3);
    EXPECT_EQ(r.feePerByte, 7u);

    reader::Parser q("{\"op\":\"keyInfo\",\"key\":\"k\",\"versions\":null}");
    // A null versions value keeps the default, whose p2pkh the test expects to be 30.
    EXPECT_EQ(readRequest(q).versions.p2pkh, 30);
}

// Each value is put where a u8 is expected, and the message must name the value found exactly as
// shown.
TEST(Reader, FoundValuesAreNamedExactly)
{
    // Floats are written out in full; strings as quoted, escaped text.
    struct Named {
        const char *value;
        // Integers outside the i64 and u64 ranges are read as floating point and written with the
        // double's digits, for example 123456789012345678901 becomes 123456789012345680000.0.
        const char *found;
    } cases[] = {
        {"1e21", "floating point `1000000000000000000000.0`"},
        {"1.5e-7", "floating point `0.00000015`"},
        {"-0.0", "floating point `-0.0`"},
        {"123456789012345678901", "floating point `123456789012345680000.0`"},
        {"-9223372036854775809", "floating point `-9223372036854776000.0`"},
        {"\"tab\\there \\\"q\\\" \\\\ \\u0001 \\u00e9\"",
         "string \"tab\\there \\\"q\\\" \\\\ \\u{1} \xc3\xa9\""},
    };
    for (const Named &c : cases) {
        SCOPED_TRACE(c.value);
        // All values sit in the p2pkh slot of versions, so each fails before the other fields
        // matter.
        EXPECT_EQ(
            errorOfText(std::string("{\"op\":\"wif\",\"key\":\"k\",\"versions\":{\"p2pkh\":") +
                        c.value + ",\"p2sh\":1,\"wif\":1}}"),
            std::string("bad request: invalid type: ") + c.found + ", expected u8");
    }
    // The smallest i64 is still read as an integer, so it fails as an invalid value, not as an
    // invalid type.
    EXPECT_EQ(errorOfText("{\"op\":\"wif\",\"key\":\"k\",\"versions\":[-9223372036854775808,1,1]}"),
              "bad request: invalid value: integer `-9223372036854775808`, expected u8");
}

// Moves the string's stop point across 24 offsets so that it lands at each place within the
// scanned chunks.
TEST(Reader, StringsEndAndEscapeAtEveryPlace)
{
    // Strings are scanned several bytes at a time: a quote, an escape or a control character must
    // be found wherever it stands, and nothing else (non-ASCII bytes, DEL, blanks) may stop the
    // scan.
    const std::string filler = " !~\x7f#\xc3\xa9z0";
    // Reads one value at depth zero and returns its decoded string. Text after that value is never
    // looked at, so the trailing x's are harmless.
    auto stringOf = [](const std::string &text) {
        reader::Parser p(text);
        return std::string(p.node(p.parseValue(0)).string);
    };
    // Returns the Parser's own message, which lacks the "bad request: " prefix, or "(read)" when
    // no fault occurs.
    auto faultOf = [](const std::string &text) {
        try {
            reader::Parser p(text);
            p.parseValue(0);
        } catch (const reader::ReadError &e) {
            return e.message;
        }
        return std::string("(read)");
    };
    // For at = 0 to 23, before holds at bytes taken in a cycle from filler, so spaces, DEL and
    // non-ASCII bytes appear at every position before the stop point.
    for (std::size_t at = 0; at < 24; ++at) {
        SCOPED_TRACE(at);
        std::string before;
        while (before.size() < at)
            before += filler[before.size() % filler.size()];
        // Seventeen bytes after the stop point give the scan more data to run over, so a stop
        // point it misses would show up as a wrong result.
        const std::string after(17, 'x');
        // The first closing quote must end the string even though more text follows.
        EXPECT_EQ(stringOf("\"" + before + "\"" + after + "\""), before);
        EXPECT_EQ(stringOf("\"" + before + "\\n" + after + "\""), before + "\n" + after);
        EXPECT_EQ(stringOf("\"" + before + "\\\\" + after + "\""), before + "\\" + after);
        EXPECT_EQ(stringOf("\"" + before + "\\u0041" + after + "\""), before + "A" + after);
        // The text is a std::string, so '\0' stays part of it and must be rejected like any other
        // control byte.
        for (char control : {'\x01', '\x1f', '\t', '\0'}) {
            std::string text = "\"" + before + control + after + "\"";
            // The opening quote is column 1 and before fills columns 2 to at+1, so the control
            // byte sits at column at+2; for at = 0 that is column 2.
            EXPECT_EQ(faultOf(text),
                      "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
                      "column " +
                          std::to_string(at + 2));
        }
        // With no closing quote the text ends at its last byte, column 1 + at + 17; for at = 0
        // that is column 18.
        EXPECT_EQ(faultOf("\"" + before + after), "EOF while parsing a string at line 1 column " +
                                                      std::to_string(1 + at + after.size()));
    }
}
