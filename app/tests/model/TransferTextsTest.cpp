// The texts of the move-in and withdraw sections as tables: the deposit and withdrawal statuses,
// the withdrawal's title, the limits line and the sync notice.
#include "model/TransferTexts.h"
#include "support/Printing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvanta;

namespace {

class TransferTextRules : public ::testing::Test {
protected:
    // The US English default gives comma grouping. TearDown sets the system locale rather than
    // whatever default was in place before.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

DepositEntry deposit(const QString &status, qint64 confirmations = 1, qint64 required = 6)
{
    DepositEntry d;
    // The txid is 64 repeats of one letter. Only the amount, status and confirmation counts take
    // part in the texts tested.
    d.txid = QString(64, QLatin1Char('a'));
    d.amount = QStringLiteral("1250.5");
    d.status = status;
    d.confirmations = confirmations;
    d.required = required;
    return d;
}

Withdrawal withdrawal(const QString &status, const QString &amount = QStringLiteral("250000000"))
{
    Withdrawal w;
    w.txid = QString(64, QLatin1Char('b'));
    w.to = QStringLiteral("DH5yaieqoZN36fDVciNyRueRGvGLR3mr7L");
    // The withdrawal amount is a string of koinu: the default 250000000 shows as "2.5 DOGE" in the
    // title.
    w.amount = amount;
    w.status = status;
    return w;
}

} // namespace

// A credited deposit shows its credited amount, or its own amount when none is given. A held
// reason is wrapped in U+2068 and U+2069, and direction marks such as U+202E and U+202C are
// dropped from it. Statuses are matched exactly, so "Credited" and unknown statuses fall back to
// the confirmations text. The confirmation count is capped at the required number, so 7 of 3 reads
// "3 of 3".
TEST_F(TransferTextRules, DepositStatuses)
{
    DepositEntry credited = deposit("credited");
    credited.credited = QStringLiteral("1250.49");
    DepositEntry held = deposit("held");
    held.reason = QStringLiteral("over the limit");
    DepositEntry heldTurning = deposit("held");
    heldTurning.reason = QStringLiteral("\u202Eover the limit\u202C");
    const struct {
        DepositEntry deposit;
        const char *text;
    } cases[] = {
        {credited, "Credited 1,250.49 DOGE"},
        {deposit("credited"), "Credited 1,250.5 DOGE"},
        {deposit("refunded"), "Refunded"},
        {held, "Held for a refund: \u2068over the limit\u2069"},
        {heldTurning, "Held for a refund: \u2068over the limit\u2069"},
        {deposit("held"), "Held for a refund: "},
        {deposit("waiting_for_capacity"), "Waiting for room under the beta limit"},
        {deposit("crediting"), "Crediting now"},
        {deposit("confirming", 1, 6), "1 of 6 confirmations"},
        {deposit("confirming", 7, 3), "3 of 3 confirmations"},
        {deposit("something new", 0, 1), "0 of 1 confirmations"},
        {deposit("Credited", 2, 6), "2 of 6 confirmations"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TransferTexts::depositStatus(c.deposit), c.text)
            << c.deposit.status.toStdString();
}

// "pays" is a DOGE string shown as given, and it shows as 0 when unset. The amount parses as koinu
// only as plain digits or with a leading "+", so "+1" is 0.00000001 DOGE. Decimals, a leading
// space, the empty string and 2^64, one past the largest 64-bit unsigned value, all show 0. Only
// "pending" waits for the bridge, and every other status, unknown ones included, waits for an
// Orvanta block.
TEST_F(TransferTextRules, WithdrawalStatusesAndTitles)
{
    Withdrawal paid = withdrawal("paid");
    paid.pays = QStringLiteral("2.4");
    const struct {
        Withdrawal withdrawal;
        const char *status;
        const char *title;
    } cases[] = {
        {paid, "Paid 2.4 DOGE on Dogecoin", "2.5 DOGE to DH5yaieq\u2026"},
        {withdrawal("paid"), "Paid 0 DOGE on Dogecoin", "2.5 DOGE to DH5yaieq\u2026"},
        {withdrawal("pending", "100000000000"), "Waiting for the bridge",
         "1,000 DOGE to DH5yaieq\u2026"},
        {withdrawal("sending", "+1"), "Waiting for a Orvanta block",
         "0.00000001 DOGE to DH5yaieq\u2026"},
        {withdrawal("unknown", "2.5"), "Waiting for a Orvanta block", "0 DOGE to DH5yaieq\u2026"},
        {withdrawal("sending", " 5"), "Waiting for a Orvanta block", "0 DOGE to DH5yaieq\u2026"},
        {withdrawal("sending", "18446744073709551616"), "Waiting for a Orvanta block",
         "0 DOGE to DH5yaieq\u2026"},
        {withdrawal("sending", ""), "Waiting for a Orvanta block", "0 DOGE to DH5yaieq\u2026"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.withdrawal.status.toStdString() + " " + c.withdrawal.amount.toStdString());
        EXPECT_EQ(TransferTexts::withdrawalStatus(c.withdrawal), c.status);
        EXPECT_EQ(TransferTexts::withdrawalTitle(c.withdrawal), c.title);
    }
}

TEST_F(TransferTextRules, LimitsAndSyncNotice)
{
    BridgeInfo info;
    info.minDeposit = QStringLiteral("10");
    const struct {
        const char *maxDeposit;
        const char *line;
    } limits[] = {
        {"10000",
         "The minimum is 10 DOGE. During the beta the maximum is 10,000 DOGE per deposit."},
        {"0.00000000", "The minimum is 10 DOGE."},
        {"0", "The minimum is 10 DOGE. During the beta the maximum is 0 DOGE per deposit."},
    };
    for (const auto &c : limits) {
        info.maxDeposit = QString::fromLatin1(c.maxDeposit);
        EXPECT_EQ(TransferTexts::moveInLimits(QVariant::fromValue(info)), c.line);
    }
    EXPECT_EQ(TransferTexts::moveInLimits(QVariant()), "");

    // The progress fraction is truncated to a whole percent, not rounded: 0.4567 gives 45 and
    // 0.999 gives 99. The notice appears only when the last field is true. No sync entry, or no
    // status at all, gives an empty text.
    const auto notice = [](std::optional<BridgeSync> sync) {
        BridgeStatus status;
        status.dogecoinSync = sync;
        return TransferTexts::syncNotice(QVariant::fromValue(status));
    };
    const QString caughtUp = "The bridge's Dogecoin node is catching up (%1%). Deposits are "
                             "credited once it reaches the present.";
    EXPECT_EQ(notice(BridgeSync{1, 0.4567, true}), caughtUp.arg("45"));
    EXPECT_EQ(notice(BridgeSync{1, 0.999, true}), caughtUp.arg("99"));
    // A progress that is no number does not stop anything.
    EXPECT_EQ(notice(BridgeSync{1, std::numeric_limits<double>::quiet_NaN(), true}),
              caughtUp.arg("0"));
    EXPECT_EQ(notice(BridgeSync{1, 0.4567, false}), "");
    EXPECT_EQ(notice(std::nullopt), "");
    EXPECT_EQ(TransferTexts::syncNotice(QVariant()), "");
}
