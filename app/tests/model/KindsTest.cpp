// The kinds that QML compares (model/Kinds.h): each network and state of the bridge's records, and
// each vault failure as the model shows it, reaches QML as the kind of the same name, and every
// kind stands for one of them. The names are what the views write, so a kind mapped from another
// state than its own would draw one state as another with nothing to warn of it.
#include "model/Kinds.h"
#include "support/ModelFixtures.h"

#include <QMetaEnum>
#include <QStringList>

#include <iterator>

using namespace modeltest;

namespace {

// The name QML gives the kind of a word: the word with a capital first and each "_" dropped
// before a capital ("waiting_for_capacity" is WaitingForCapacity); the empty word of a state the
// wallet does not tell apart is Other.
QString kindName(const QString &word)
{
    if (word.isEmpty())
        return QStringLiteral("Other");
    QString name;
    bool capital = true;
    for (const QChar c : word) {
        if (c == QLatin1Char('_')) {
            capital = true;
            continue;
        }
        name += capital ? c.toUpper() : c;
        capital = false;
    }
    return name;
}

template <typename Kind>
QString nameOf(Kind kind)
{
    return QString::fromLatin1(QMetaEnum::fromType<Kind>().valueToKey(int(kind)));
}

template <typename Kind>
int kindCount()
{
    return QMetaEnum::fromType<Kind>().keyCount();
}

// Each of `words` read as a status keeps its word and reaches QML as the kind of its name, and
// every kind of that status stands for one of the words.
template <typename Status>
void expectEachWordItsKind(const QStringList &words)
{
    using Kind = decltype(kinds::kindOf(Status().state()));
    for (const QString &word : words) {
        SCOPED_TRACE(word.toStdString());
        const Status status = Status::fromWord(word);
        EXPECT_EQ(status.word(), word);
        EXPECT_EQ(nameOf(kinds::kindOf(status.state())), kindName(word));
    }
    EXPECT_EQ(kindCount<Kind>(), words.size());
}

class Kinds : public ModelFixture {};

} // namespace

TEST_F(Kinds, EachNetworkAndStateReachesQmlAsTheKindOfItsName)
{
    for (const Network network : allNetworks) {
        const QString word = networkRawValue(network);
        SCOPED_TRACE(word.toStdString());
        EXPECT_EQ(nameOf(kinds::kindOf(network)), kindName(word));
        EXPECT_EQ(kinds::networkOf(kinds::kindOf(network)), network);
    }
    EXPECT_EQ(kindCount<kinds::Network>(), int(allNetworks.size()));
    EXPECT_EQ(kinds::networkOf(kinds::Network(2)), std::nullopt)
        << "a number from QML that names no network";

    // Each state by its own word, and the empty word of the one the wallet does not tell apart.
    expectEachWordItsKind<DepositStatus>(
        {"", "credited", "crediting", "held", "refunded", "waiting_for_capacity"});
    expectEachWordItsKind<PayoutStatus>({"", "sending", "pending", "paid", "unknown"});
    // A word the wallet does not tell apart is Other, and stays the word it was.
    EXPECT_EQ(kinds::kindOf(DepositStatus::fromWord("confirming").state()),
              kinds::DepositState::Other);
    EXPECT_EQ(kinds::kindOf(PayoutStatus::fromWord("queued").state()), kinds::PayoutState::Other);
}

TEST_F(Kinds, TheVaultProblemReachesQmlAsTheKindOfItsFailure)
{
    AppModel &model = makeModel(false);
    EXPECT_FALSE(model.property("vaultProblem").isValid());
    EXPECT_FALSE(model.property("hasVaultProblem").toBool());

    struct Case {
        VaultFailure::Kind failure;
        const char *name;
        bool lasting; // the key no longer unlocks here
    };
    const Case cases[] = {
        {VaultFailure::cancelled, "Cancelled", false},
        {VaultFailure::authFailed, "AuthFailed", false},
        {VaultFailure::invalidated, "Invalidated", true},
        {VaultFailure::missing, "Missing", true},
        {VaultFailure::corrupt, "Corrupt", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testAccess(model).setVaultProblem(c.failure);
        const QVariant problem = model.property("vaultProblem");
        ASSERT_EQ(problem.metaType(), QMetaType::fromType<kinds::VaultFailure>());
        EXPECT_EQ(nameOf(problem.value<kinds::VaultFailure>()), QString::fromLatin1(c.name));
        EXPECT_EQ(model.property("hasVaultProblem").toBool(), c.lasting);
    }
    EXPECT_EQ(kindCount<kinds::VaultFailure>(), int(std::size(cases)));

    testAccess(model).setVaultProblem(std::nullopt);
    EXPECT_FALSE(model.property("vaultProblem").isValid());
    EXPECT_FALSE(model.property("hasVaultProblem").toBool());
}
