// The review sheet's rules that the sheet tests with real plans do not reach: the output labels'
// order of precedence, the confirmations phrase and the line after a payment was sent.
#include "model/ReviewTexts.h"
#include "support/Printing.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace orvanta;

namespace {

// kWallet is passed to outputLabel as the wallet's own address and kOther stands for any other
// destination. The peg-out label shows kOther's first eight characters followed by an ellipsis.
const QString kWallet = QStringLiteral("DH5yaieqoZN36fDVciNyRueRGvGLR3mr7L");
const QString kOther = QStringLiteral("DFpN6QqFfUm3gKNaxN6tNcab1FArL9cZLE");

// Every output built here has a value of 100 and the same script. For a data output that has no
// withdrawal target, outputDetail returns that script, so the "other data" case expects "6a19".
PlannedOutput output(std::optional<QString> address,
                     const QString &kind = QStringLiteral("address"),
                     std::optional<QString> withdrawalTo = std::nullopt)
{
    PlannedOutput o;
    o.value = 100;
    o.kind = kind;
    o.address = std::move(address);
    o.withdrawalTo = std::move(withdrawalTo);
    o.script = QStringLiteral("6a19");
    return o;
}

// Only the kind, destination and amount are set; the network keeps its default, and
// confirmationsText and explanation are called without one.
PendingPayment payment(PendingPayment::Kind kind, const QString &to, std::uint64_t koinu = 100)
{
    PendingPayment p;
    p.kind = kind;
    p.to = to;
    p.koinu = koinu;
    return p;
}

} // namespace

// The cases run from the most specific rule to the most general. A data output with a withdrawal
// target outranks plain data. An output to the wallet's own address reads as change even when the
// payment is a send to that same address. A move or a withdrawal outranks the plain "To". An
// output with no address still reads "To", and its detail is empty.
TEST(ReviewTexts, OutputLabelsTakeTheFirstRuleThatApplies)
{
    using Kind = PendingPayment::Kind;
    const struct {
        const char *name;
        PlannedOutput output;
        PendingPayment payment;
        const char *label;
        QString detail;
    } cases[] = {
        {"a peg-out instruction", output(std::nullopt, "data", kOther),
         payment(Kind::withdraw, kOther),
         "Instruction to the bridge: pay DFpN6QqF\u2026 on Dogecoin", kOther},
        {"other data", output(std::nullopt, "data"), payment(Kind::send, kOther), "Data", "6a19"},
        {"a send to the wallet itself", output(kWallet), payment(Kind::send, kWallet),
         "Change, back to you", kWallet},
        {"a move", output(kOther), payment(Kind::moveIn, kOther), "To your deposit address",
         kOther},
        {"a withdrawal's payment", output(kOther), payment(Kind::withdraw, kOther), "To the bridge",
         kOther},
        {"a send", output(kOther), payment(Kind::send, kOther), "To", kOther},
        {"an output of no address", output(std::nullopt, "other"), payment(Kind::send, kOther),
         "To", QString()},
    };
    for (const auto &c : cases) {
        // SCOPED_TRACE names the case in any failure raised inside the loop body.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReviewTexts::outputLabel(c.output, c.payment, kWallet), c.label);
        EXPECT_EQ(ReviewTexts::outputDetail(c.output), c.detail);
    }
    // Without a wallet address no output is change.
    EXPECT_EQ(ReviewTexts::outputLabel(output(kWallet), payment(Kind::send, kWallet), QString()),
              "To");
}

// Each tier pairs a DOGE amount with a confirmation count. Exactly 1 DOGE (100,000,000 koinu)
// stays in the first tier, so the tier limit is inclusive and the text is singular. One koinu more
// falls into the 1000 tier and needs 6 confirmations. 2000 DOGE exceeds every tier and takes
// depositConfirmations, 40. With no bridge info held, the text uses 20.
TEST(ReviewTexts, ConfirmationsFollowTheTiersInTheSingularForOne)
{
    BridgeInfo info;
    info.depositConfirmations = 40;
    info.confirmationTiers =
        QList<BridgeInfo::ConfirmationTier>{{QStringLiteral("1"), 1}, {QStringLiteral("1000"), 6}};
    const QVariant held = QVariant::fromValue(info);
    const auto text = [](std::uint64_t koinu, const QVariant &i) {
        return ReviewTexts::confirmationsText(payment(PendingPayment::Kind::moveIn, kOther, koinu),
                                              i);
    };
    EXPECT_EQ(text(100'000'000, held), "1 Dogecoin confirmation");
    EXPECT_EQ(text(100'000'001, held), "6 Dogecoin confirmations");
    EXPECT_EQ(text(200'000'000'000, held), "40 Dogecoin confirmations");
    EXPECT_EQ(text(100'000'000, QVariant()), "20 Dogecoin confirmations");
    // Bridge info is present here, yet a plain send gets no explanation at all.
    EXPECT_EQ(ReviewTexts::explanation(payment(PendingPayment::Kind::send, kOther), held), "");
}

TEST(ReviewTexts, SentShowsTheFirstTwelveCharactersOfTheTransaction)
{
    EXPECT_EQ(ReviewTexts::sent(QStringLiteral(
                  "75570b8780c1f7e7d3a5f0c6b1e3d6a8f2b4c6d8e0f2a4b6c8d0e2f4a62b6323")),
              "Sent. Transaction 75570b8780c1\u2026");
}

// The amounts are in koinu, shown in DOGE with trailing zeros dropped and with group separators. A
// send names its own network. A move or a withdrawal names the network the coins go to.
TEST(ReviewTexts, PresenceReasons)
{
    struct Case {
        PendingPayment::Kind kind;
        Network network;
        std::uint64_t koinu;
        const char *reason;
    };
    const Case cases[] = {
        {PendingPayment::Kind::send, Network::dogecoin, 150'000'000, "send 1.5 DOGE on Dogecoin"},
        {PendingPayment::Kind::send, Network::orvanta, 1, "send 0.00000001 DOGE on Orvanta"},
        {PendingPayment::Kind::moveIn, Network::dogecoin, 123'456'700'000'000,
         "move 1,234,567 DOGE to Orvanta"},
        {PendingPayment::Kind::withdraw, Network::orvanta, 500'000'000,
         "withdraw 5 DOGE to Dogecoin"},
    };
    // The default locale is saved, set to US English so the group separator is a comma, and
    // restored after the loop so that later tests see the earlier default.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case &c : cases) {
        PendingPayment p;
        p.kind = c.kind;
        p.network = c.network;
        p.koinu = c.koinu;
        EXPECT_EQ(ReviewTexts::reasonText(p), QString::fromUtf8(c.reason));
    }
    QLocale::setDefault(saved);
}
