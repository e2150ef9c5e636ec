/*
 * Tests parseDoge, formatDoge and parseKoinu on fixed cases and on a seeded round trip.
 */
#include "lib/amount.h"

#include <gtest/gtest.h>

#include <random>

using namespace wallet;

TEST(ParseDoge, ReadsAmountsAPersonTypes)
{
    // Each text comes with the koinu it must parse to, where one DOGE is 100,000,000 koinu.
    struct Case {
        const char *text;
        Koinu koinu;
    } cases[] = {
        {"12.5", 1'250'000'000},
        {"0.00000001", 1},
        {"1", 100'000'000},
        {"000.10", 10'000'000},
        {"0", 0},
        {"0.0", 0},
        {"007", 700'000'000},
        {" 7 ", 700'000'000},
        {"\xc2\xa0"
         "7\xc2\xa0",
         700'000'000},                      // no-break spaces
        {"\t\n7\xe3\x80\x80", 700'000'000}, // ideographic space
        {"99999999999.99999999", 9'999'999'999'999'999'999ull},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // ASSERT ends this case before an empty result would be dereferenced.
        ASSERT_TRUE(parseDoge(c.text).has_value());
        EXPECT_EQ(*parseDoge(c.text), c.koinu);
    }
}

TEST(ParseDoge, RefusesEverythingElse)
{
    // The cases include a trailing point, a missing whole part, a ninth fraction digit, twelve
    // whole digits, signs, exponents, inner spaces and non-ASCII digits, and every one must fail.
    const char *cases[] = {
        "",
        "   ",
        "12.",
        ".5",
        "1,5",
        "1.000000001",
        "999999999999",
        "+1",
        "-1",
        "1e3",
        "1.2.3",
        "1 000",
        "\xef\xbc\x91", // full-width digit one
        "\xd9\xa1",     // Arabic-Indic digit one
        "12.5x",
        "0x10",
        ("1.\xc2\xa0"
         "5"),
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseDoge(text).has_value());
    }
}

TEST(FormatDoge, WritesTheShortestText)
{
    struct Case {
        Koinu koinu;
        const char *text;
    } cases[] = {
        {0, "0"},           {1, "0.00000001"},       {100'000, "0.001"},
        {300'000'000, "3"}, {1'250'000'000, "12.5"}, {UINT64_MAX, "184467440737.09551615"},
    };
    // Trailing zeros and a bare point are dropped, and UINT64_MAX gives twelve whole digits.
    for (const Case &c : cases)
        EXPECT_EQ(formatDoge(c.koinu), c.text);
}

TEST(FormatDoge, ParsesBackToTheSameAmount)
{
    // The fixed seed makes every run test the same amounts.
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i) {
        // The remainder keeps amounts below 10^19 koinu, so they have at most eleven whole digits,
        // the range parseDoge accepts.
        Koinu koinu = random() % 10'000'000'000'000'000'000ull;
        if (i % 3 == 0)
            koinu %= 1'000'000'000; // small amounts have long fractions
        ASSERT_EQ(parseDoge(formatDoge(koinu)), koinu) << koinu;
    }
    EXPECT_EQ(parseDoge(formatDoge(9'999'999'999'999'999'999ull)), 9'999'999'999'999'999'999ull);
    // Twelve whole digits: formatted, but not accepted back.
    EXPECT_FALSE(parseDoge(formatDoge(10'000'000'000'000'000'000ull)).has_value());
}

// parseKoinu takes a plain decimal up to UINT64_MAX, with an optional plus sign and no white
// space.
TEST(ParseKoinu, ReadsDecimalKoinu)
{
    EXPECT_EQ(parseKoinu("+100"), 100u);
    EXPECT_EQ(parseKoinu("0"), 0u);
    EXPECT_EQ(parseKoinu("000042"), 42u);
    EXPECT_EQ(parseKoinu("18446744073709551615"), UINT64_MAX);
    for (const char *bad : {"18446744073709551616", "99999999999999999999", "", "+", "-", "-1",
                            "1.5", " 5", "5 ", "++5", "1e3"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseKoinu(bad).has_value());
    }
}
