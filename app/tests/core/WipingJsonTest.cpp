// The wiping JSON of the core's requests and answers: the reader takes exactly what strict JSON
// allows and reads it as a general JSON reader does; the writer's text reads back as the value it
// wrote and refuses texts that are not UTF-8.
#include "core/WipingJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

using nlohmann::json;
using namespace orvanta;

namespace {

// The largest unsigned 64-bit value; the reader must keep it as an unsigned integer and the writer
// must print every digit.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// A double cannot hold this value exactly, so an exact match shows the reader kept it as an
// integer and did not round it through a double.
constexpr std::uint64_t kAbove2To53 = (std::uint64_t{1} << 53) + 1; // 9007199254740993

std::string plain(const SecureString &s)
{
    // Copies through data() and size() so that NUL bytes inside the text are kept instead of
    // ending the string.
    return std::string(s.data(), s.size());
}

// The value as a general JSON library holds it.
json general(const CoreJson &value)
{
    // Dumps the value and parses that text with nlohmann::json, so the tests can compare it with
    // what a general reader makes of the original text.
    return json::parse(plain(value.dump()));
}

// `depth` arrays and objects nested in one another, innermost empty.
std::string nested(int depth)
{
    // Odd levels are objects under key "k" and even levels are arrays; for example, nested(3)
    // gives {"k":[{}]} and nested(1) gives "{}".
    std::string text;
    for (int i = 1; i < depth; ++i)
        text += i % 2 == 0 ? "[" : R"({"k":)";
    text += depth % 2 == 0 ? "[]" : "{}";
    for (int i = depth - 1; i >= 1; --i)
        text += i % 2 == 0 ? "]" : "}";
    return text;
}

} // namespace

TEST(ReadJson, ReadsWhatAGeneralReaderReads)
{
    // The numbers include the values just above the unsigned 64-bit range and just below the
    // signed 64-bit range; nested(128) must read, while nested(129) must be refused below.
    const std::string readable[] = {
        R"({"a":"plain","b":"\"\\\/\b\f\n\r\t","c":"\u00e9\u20AC\ud83d\ude00\u0000","d":"é€😀"})",
        " \t\r\n{\"n\":[0,-0,7,-5,1.5,-2.5e3,1E2,0.5e-1,9007199254740993,18446744073709551615,"
        "18446744073709551616,-9223372036854775808,-9223372036854775809]} \n",
        R"({"t":true,"f":false,"z":null,"o":{"x":{"y":[[],{}]}},"":""})",
        "{}",
        "[]",
        R"("text")",
        "5",
        "null",
        nested(128),
    };
    for (const std::string &text : readable) {
        const std::optional<CoreJson> value = readJson(text);
        ASSERT_TRUE(value) << text;
        // Each accepted text must give the same value that nlohmann::json::parse gives for the
        // same text.
        EXPECT_EQ(general(*value), json::parse(text)) << text;
    }
}

TEST(ReadJson, IntegersKeepEveryDigit)
{
    // The two out-of-range integers and 1.0 become floats, and -0 becomes a signed integer.
    const std::optional<CoreJson> value =
        readJson("[9007199254740993,18446744073709551615,18446744073709551616,-9223372036854775808,"
                 "-9223372036854775809,-0,1.0]");
    ASSERT_TRUE(value);
    const CoreJson &n = *value;
    EXPECT_TRUE(n[0].is_number_unsigned());
    EXPECT_EQ(n[0].get<std::uint64_t>(), kAbove2To53);
    EXPECT_TRUE(n[1].is_number_unsigned());
    EXPECT_EQ(n[1].get<std::uint64_t>(), kMax);
    // 18446744073709551616 is one above the unsigned 64-bit maximum, so it can only be held as a
    // float.
    EXPECT_TRUE(n[2].is_number_float());
    EXPECT_TRUE(n[3].is_number_integer() && !n[3].is_number_unsigned());
    EXPECT_EQ(n[3].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
    EXPECT_TRUE(n[4].is_number_float());
    // -0 has no fraction or exponent, so it is read as the signed integer 0 and not as a float.
    EXPECT_TRUE(n[5].is_number_integer() && !n[5].is_number_unsigned());
    EXPECT_EQ(n[5].get<std::int64_t>(), 0);
    EXPECT_TRUE(n[6].is_number_float());
}

TEST(ReadJson, RefusesWhatIsNotStrictJson)
{
    // Covers trailing text, stray and missing commas or colons, unquoted keys, leading zeros,
    // numbers that overflow, lone or reversed surrogates, raw control characters, malformed UTF-8,
    // and duplicate keys even when their values are equal; the last text nests far past the depth
    // limit.
    const std::string unreadable[] = {
        "",
        " ",
        "nothing",
        R"({"a":1} x)",
        R"({"a":1}{})",
        R"({"a":1,})",
        R"({"a" 1})",
        R"({a:1})",
        R"({'a':1})",
        R"({"a":01})",
        R"({"a":1.})",
        R"({"a":.5})",
        R"({"a":+1})",
        R"({"a":-})",
        R"({"a":1e})",
        R"({"a":1e999})",
        R"({"a":NaN})",
        R"({"a":tru})",
        R"({"a":nul})",
        R"({"a":[1,]})",
        R"({"a":[1 2]})",
        R"({"a":"\x"})",
        R"({"a":"\u12"})",
        R"({"a":"\u12g4"})",
        R"({"a":"\ud800"})",
        R"({"a":"\udc00\ud800"})",
        R"({"a":"\ud800\u0041"})",
        "{\"a\":\"raw\ttab\"}",
        "{\"a\":\"raw\nline\"}",
        "{\"a\":\"\xff\"}",
        "{\"a\":\"\xc0\xaf\"}",
        "{\"a\":\"\xed\xa0\x80\"}",
        "{\"a\":\"\xf4\x90\x80\x80\"}",
        "{\"a\":\"\xe2\x82\"}",
        "{\"\xff\":1}",
        R"({"a":"open})",
        R"({"a":1,"a":2})",
        R"({"a":{"b":1,"b":1}})",
        nested(129),
        "{\"a\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}",
    };
    for (const std::string &text : unreadable)
        EXPECT_FALSE(readJson(text)) << text;
}

TEST(WriteJson, CompactTextInKeyOrder)
{
    // Pairs a value with the exact compact text expected for it; keys come out sorted whatever
    // order they were inserted in.
    struct Case {
        CoreJson value;
        const char *text;
    } cases[] = {
        {CoreJson::object(), "{}"},
        {CoreJson::array(), "[]"},
        {{{"op", "keyInfo"}, {"key", "00"}, {"amount", "12"}},
         R"({"amount":"12","key":"00","op":"keyInfo"})"},
        {{{"b", {1, -2, nullptr, true, false}}, {"a", {{"c", CoreJson::array()}}}},
         R"({"a":{"c":[]},"b":[1,-2,null,true,false]})"},
        {{{"max", kMax}, {"min", std::numeric_limits<std::int64_t>::min()}, {"half", 0.5}},
         R"({"half":0.5,"max":18446744073709551615,"min":-9223372036854775808})"},
        {CoreJson(SecureString("quote \" backslash \\ slash / \b\f\n\r\t \x01\x1f\x7f")),
         R"("quote \" backslash \\ slash / \b\f\n\r\t \u0001\u001f)"
         "\x7f\""},
        {CoreJson(SecureString("é € 😀 \xef\xbf\xbf")), "\"é € 😀 \xef\xbf\xbf\""},
        {CoreJson(SecureString("nul \0 inside", 12)), R"("nul \u0000 inside")"},
    };
    for (const Case &c : cases) {
        const std::optional<SecureString> text = writeJson(c.value);
        ASSERT_TRUE(text) << c.text;
        EXPECT_EQ(plain(*text), c.text);
        // What it wrote reads back as the same value.
        const std::optional<CoreJson> back = readJson(*text);
        ASSERT_TRUE(back) << c.text;
        EXPECT_EQ(*back, c.value) << c.text;
    }
}

TEST(WriteJson, RefusesTextsThatAreNotUtf8)
{
    const SecureString notUtf8[] = {
        "\xff\xfe",         // bytes that never start a sequence
        "a\xc0\xaf",        // an overlong "/"
        "\xed\xa0\x80",     // a surrogate
        "\xf4\x90\x80\x80", // above U+10FFFF
        "\xe2\x82",         // a sequence cut short
    };
    for (const SecureString &bad : notUtf8) {
        // The same bad bytes are refused as a top-level string, deep inside an array, and, below,
        // as an object key.
        EXPECT_FALSE(writeJson(CoreJson(bad))) << plain(bad);
        EXPECT_FALSE(writeJson({{"op", "x"}, {"list", {"fine", CoreJson(bad)}}})) << plain(bad);
        CoreJson keyed = CoreJson::object();
        keyed[bad] = 1;
        EXPECT_FALSE(writeJson(keyed)) << plain(bad);
    }
}

TEST(WriteJson, ValuesJsonCannotCarryRaise)
{
    const CoreJson cannot[] = {
        CoreJson(std::numeric_limits<double>::infinity()),
        CoreJson(-std::numeric_limits<double>::infinity()),
        CoreJson(std::nan("")),
        CoreJson{{"a", {1, std::numeric_limits<double>::quiet_NaN()}}},
        CoreJson::binary({1, 2, 3}),
    };
    // These cases throw std::invalid_argument, whereas text that is not UTF-8 only gives an empty
    // optional.
    for (const CoreJson &value : cannot)
        EXPECT_THROW(writeJson(value), std::invalid_argument);
}
