// Display texts and koinu from the bridge's decimal DOGE texts, and the deposit confirmation tiers.
#include "bridge/DecimalDoge.h"
#include "bridge/BridgeRecords.h"
#include "support/Printing.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvanta;

namespace {

const QString minus = QString(QChar(0x2212));
constexpr std::uint64_t koinu = 100'000'000;
constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();

BridgeInfo withTiers(QList<BridgeInfo::ConfirmationTier> tiers, qint64 depositConfirmations,
                     bool present = true)
{
    BridgeInfo info;
    info.depositConfirmations = depositConfirmations;
    if (present)
        info.confirmationTiers = std::move(tiers);
    return info;
}

// The default locale decides the grouping of displayAmount; each test sets its own.
class DecimalDoge : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST_F(DecimalDoge, DisplayAmount)
{
    const struct {
        const char *text;
        QString shown;
    } cases[] = {
        {"1234567.50000000", "1,234,567.5"},
        {"12.00000000", "12"},
        {"0.00000000", "0"},
        {"0.1", "0.1"},
        {"-3.25", minus + "3.25"},
        {".5", "0.5"},
        {"-.5", minus + "0.5"},
        {"7.", "7"},
        {"", "0"},
        {"0.123456789", "0.123456789"},
        {"1000000000", "1,000,000,000"},
        {"184467440737.09551615", "184,467,440,737.09551615"},
        {"9223372036854775807", "9,223,372,036,854,775,807"},
        // A whole part that does not read counts as 0; the fraction is kept as it is.
        {"9223372036854775808.5", "0.5"},
        {"abc", "0"},
        {"12x.50", "0.5"},
        {"1.2.30", "1.2.3"},
        {"-0", minus + "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(displayAmount(QString::fromUtf8(c.text)), c.shown);
    }
}

TEST_F(DecimalDoge, DisplayAmountGroupsByTheLocaleWithAFixedPoint)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(displayAmount("1234.5", german), "1.234.5");
    EXPECT_EQ(displayAmount("-1234567.125", german), minus + "1.234.567.125");
    // The default locale is read at every call.
    QLocale::setDefault(german);
    EXPECT_EQ(displayAmount("1234.5"), "1.234.5");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(displayAmount("1234.5"), "1,234.5");
}

TEST_F(DecimalDoge, KoinuFromDecimal)
{
    const struct {
        const char *text;
        std::uint64_t value;
    } cases[] = {
        {"1.5", 150'000'000},
        {"0.00000001", 1},
        {"1.123456789", 112'345'678},
        {".5", 50'000'000},
        {"5.", 5 * koinu},
        {"", 0},
        {"abc", 0},
        {"1.5x", koinu},
        {"1.12345678x", 112'345'678},
        {"+2", 2 * koinu},
        {"-2", 0},
        {"-2.5", 50'000'000},
        {"1,000", 0},
        {" 1", 0},
        // The largest koinu count, and what does not fit.
        {"184467440737.09551615", largest},
        {"184467440737.09551616", largest},
        {"184467440738", largest},
        {"18446744073709551615", largest},
        // A whole part of digits too large for 64 bits is the largest count too; a text that does
        // not read stays 0 however long it is.
        {"18446744073709551616", largest},
        {"18446744073709551616.5", largest},
        {"+100000000000000000000", largest},
        {"99999999999999999999999999999999999999.99", largest},
        {"-18446744073709551616", 0},
        {"18446744073709551616x", 0},
        {"1e30", 0},
        {"18446744073709551616.5x", largest},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(koinuFromDecimal(QString::fromUtf8(c.text)), c.value);
    }
}

TEST_F(DecimalDoge, ConfirmationsText)
{
    EXPECT_EQ(confirmationsText(0), "0 confirmations");
    EXPECT_EQ(confirmationsText(1), "1 confirmation");
    EXPECT_EQ(confirmationsText(2), "2 confirmations");
    EXPECT_EQ(confirmationsText(-1), "-1 confirmations");
}

TEST_F(DecimalDoge, ConfirmationsNeededTakesTheFirstTierThatCovers)
{
    const BridgeInfo tiered = withTiers({{"1000", 6}, {"10000", 20}}, 40);
    const struct {
        std::uint64_t amount;
        qint64 needed;
    } cases[] = {
        {0, 6},
        {1000 * koinu, 6},
        {1000 * koinu + 1, 20},
        {10000 * koinu, 20},
        {10000 * koinu + 1, 40},
        {largest, 40},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(tiered.confirmationsNeeded(c.amount), c.needed);
    }
    EXPECT_EQ(withTiers({}, 40, false).confirmationsNeeded(1), 40);
    EXPECT_EQ(withTiers({}, 40).confirmationsNeeded(1), 40);
    // The bridge's order holds: a later tier behind a larger bound never applies.
    const BridgeInfo unsorted = withTiers({{"10000", 20}, {"1000", 6}}, 40);
    EXPECT_EQ(unsorted.confirmationsNeeded(500 * koinu), 20);
    // A bound too large for 64 bits covers every amount.
    EXPECT_EQ(withTiers({{"999999999999", 3}}, 40).confirmationsNeeded(largest), 3);
    // "Everything above" written as a huge last bound: a large deposit falls in that tier.
    const BridgeInfo open = withTiers({{"1000", 10}, {"100000000000000000000", 20}}, 6);
    EXPECT_EQ(open.confirmationsNeeded(500 * koinu), 10);
    EXPECT_EQ(open.confirmationsNeeded(5000 * koinu), 20);
    EXPECT_EQ(open.confirmationsNeeded(largest), 20);
}

TEST_F(DecimalDoge, ConfirmationSummary)
{
    EXPECT_EQ(withTiers({{"1000", 6}, {"10000", 20}}, 40).confirmationSummary(),
              "6 confirmations for up to 1,000 DOGE, 20 for up to 10,000 DOGE, and 40 for anything "
              "larger");
    EXPECT_EQ(withTiers({{"500", 1}}, 12).confirmationSummary(),
              "1 confirmation for up to 500 DOGE, and 12 for anything larger");
    EXPECT_EQ(withTiers({{"0.50000000", 1}, {"2", 1}}, 1).confirmationSummary(),
              "1 confirmation for up to 0.5 DOGE, 1 for up to 2 DOGE, and 1 for anything larger");
    EXPECT_EQ(withTiers({}, 1).confirmationSummary(), "1 confirmation");
    EXPECT_EQ(withTiers({}, 40, false).confirmationSummary(), "40 confirmations");
}
