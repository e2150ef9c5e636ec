// The model as QML sees it: a QML object bound to a real model reads nested values of the bridge
// records, the review and the lists, follows their changes, and calls the model's operations,
// getting back success with a value or the error's own text. The kinds that views compare read as
// numbers, which the window's module names (`Kinds`), and go back to the model as they came.
#include "model/ReviewTexts.h"
#include "support/GuiTestMain.h"
#include "support/ModelFixtures.h"

#include <QGuiApplication>
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>

using namespace modeltest;

namespace {

// Builds a QML object from the inline component below, hands it a wallet model prepared by the
// fixture, and checks what its bindings read before and after the model refreshes. The test then
// calls the model's operations through the component's QML functions. Each function stores its
// promise's result in `outcome`, which the C++ side polls with waitFor. The steps depend on each
// other in order: a failing send, a successful send that sets the review, confirming that review
// (which broadcasts), then closing it. Before each call after the first, `outcome` is cleared so
// the wait only sees the new result.
const QByteArray kView = R"(
import QtQuick

QtObject {
    required property var model

    // Nested values, absent ones as undefined.
    readonly property var address: model.address
    readonly property int historyCount: model.vm ? model.vm.history.length : -1
    readonly property var firstConfirmations: model.vm && model.vm.history.length > 0
                                              ? model.vm.history[0].confirmations : -1
    readonly property var firstTime: model.vm && model.vm.history.length > 0
                                     ? model.vm.history[0].time : "none"
    readonly property string dogeConfirmed: model.doge ? model.doge.confirmed : ""
    readonly property string reserve: model.info ? model.info.reserveAddress : ""
    readonly property int signerCount: model.info ? model.info.signers.publicKeys.length : -1
    readonly property bool syncAbsent: model.status !== undefined
                                       && model.status.dogecoinSync === undefined
    readonly property string title: model.review ? model.review.title : ""
    readonly property int outputCount: model.review ? model.review.plan.outputs.length : -1
    readonly property var firstOutputAddress: model.review ? model.review.plan.outputs[0].address
                                                           : undefined
    readonly property string fee: model.review ? model.review.plan.fee : ""
    readonly property string withdrawalStatus: model.withdrawals.length > 0
                                               ? model.withdrawals[0].status : ""
    readonly property var withdrawalPays: model.withdrawals.length > 0
                                          ? model.withdrawals[0].pays : "none"
    readonly property int outgoingCount: model.outgoing.length

    // The kinds, and what QML takes them for.
    readonly property var reviewNetwork: model.review ? model.review.network : undefined
    readonly property var withdrawalState: model.withdrawals.length > 0
                                           ? model.withdrawals[0].state : undefined
    readonly property var vaultProblem: model.vaultProblem
    readonly property string kindTypes: [typeof reviewNetwork, typeof withdrawalState,
                                         typeof vaultProblem].join(" ")

    property var outcome: null

    function send(to, amount, network) {
        model.prepareSend(to, amount, network).then(function (r) { outcome = r })
    }
    function confirmReview() {
        model.confirm(model.review).then(function (r) { outcome = r })
    }
    function closeReview() { model.review = null }
}
)";

// Empty subclass so TEST_F has a fixture name; all setup comes from ModelFixture.
class QmlExposure : public ModelFixture {};

} // namespace

TEST_F(QmlExposure, ViewsReadNestedValuesAndCallOperations)
{
    const QString address = serveWallet();
    // Funds 40 coins in base units: 40 × 100'000'000 = 4'000'000'000.
    fund(address, Network::dogecoin, 40 * 100'000'000ull, 0x42);
    // The served view is edited as a local copy and inserted back, so the served state carries a
    // one-entry history with 4 confirmations.
    QJsonObject vm = state.orvantaViews.value(address);
    vm.insert("history", QJsonArray{historyJson(QString(64, 'a'), 4)});
    state.orvantaViews.insert(address, vm);
    AppModel &model = walletModel();
    Withdrawal w;
    w.txid = QString(64, 'b');
    w.to = kOtherAddress;
    w.amount = 1;
    w.status = PayoutStatus::fromWord("paid");
    // This withdrawal has a status but no pays value, so `withdrawalPays` later reads as
    // undefined.
    testAccess(model).setWithdrawals({w});

    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The URL only names the inline data for error messages and relative imports; nothing is
    // loaded from it.
    component.setData(kView, QUrl("qrc:/QmlExposureTest.qml"));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // The view is declared after the engine, so it is destroyed first, while its engine still
    // exists.
    std::unique_ptr<QObject> view(
        component.createWithInitialProperties({{"model", QVariant::fromValue(&model)}}));
    ASSERT_TRUE(view) << component.errorString().toStdString();
    // QML undefined arrives as an invalid QVariant, which the isValid checks below rely on.
    const auto read = [&](const char *name) { return view->property(name); };

    EXPECT_EQ(read("address").toString(), address);
    EXPECT_EQ(read("historyCount").toInt(), 1);
    EXPECT_EQ(read("firstConfirmations").toInt(), 4);
    // The history entry was built without a time, so the binding yields undefined instead of the
    // "none" fallback.
    EXPECT_FALSE(read("firstTime").isValid()) << "an absent time reads as undefined";
    EXPECT_EQ(read("dogeConfirmed").toString(), "1");
    EXPECT_EQ(read("reserve").toString(), kReserveAddress);
    EXPECT_EQ(read("signerCount").toInt(), 3);
    EXPECT_TRUE(read("syncAbsent").toBool());
    EXPECT_EQ(read("withdrawalStatus").toString(), "paid");
    EXPECT_FALSE(read("withdrawalPays").isValid());
    // No review exists yet, so the binding takes its empty-string branch.
    EXPECT_EQ(read("title").toString(), "");

    // Bindings follow the model's changes.
    vm.insert("history",
              QJsonArray{historyJson(QString(64, 'a'), 9), historyJson(QString(64, 'c'), 1)});
    state.orvantaViews.insert(address, vm);
    // The refresh re-reads the served state. The assertions that follow pass only if the model's
    // change signals re-evaluate the bindings.
    ASSERT_TRUE(await(model.requestRefresh()).ok());
    EXPECT_EQ(read("historyCount").toInt(), 2);
    EXPECT_EQ(read("firstConfirmations").toInt(), 9);

    // An operation that fails gives its error's own text.
    const QVariant dogecoin = QVariant::fromValue(kinds::Network::Dogecoin);
    QMetaObject::invokeMethod(view.get(), "send", Q_ARG(QVariant, "nonsense"), Q_ARG(QVariant, "1"),
                              Q_ARG(QVariant, dogecoin));
    // `outcome` starts as null, so the wait ends only once the promise has assigned a result.
    ASSERT_TRUE(waitFor([&] { return !read("outcome").isNull() && read("outcome").isValid(); }));
    QJSValue outcome = read("outcome").value<QJSValue>();
    EXPECT_FALSE(outcome.property("ok").toBool());
    EXPECT_FALSE(outcome.property("message").toString().isEmpty());

    // One that succeeds sets the review, which the view reads field by field.
    view->setProperty("outcome", QVariant());
    QMetaObject::invokeMethod(view.get(), "send", Q_ARG(QVariant, kOtherAddress),
                              Q_ARG(QVariant, "12.5"), Q_ARG(QVariant, dogecoin));
    ASSERT_TRUE(waitFor([&] { return read("outcome").isValid() && !read("outcome").isNull(); }));
    EXPECT_TRUE(read("outcome").value<QJSValue>().property("ok").toBool());
    // A successful prepareSend leaves the prepared payment as the model's review.
    ASSERT_TRUE(model.review());
    EXPECT_EQ(read("title").toString(), "Send on Dogecoin");
    EXPECT_EQ(model.review()->network, Network::dogecoin);
    // The count comes from the model's own plan rather than a fixed number, so any change to
    // planning still matches.
    EXPECT_EQ(read("outputCount").toInt(), model.review()->plan.outputs.size());
    EXPECT_EQ(read("firstOutputAddress").toString(), kOtherAddress);
    EXPECT_EQ(read("fee").toString(), QString::number(model.review()->plan.fee));
    // The password prompt's reason names the reviewed payment.
    EXPECT_EQ(ReviewTexts::reasonText(*model.review()), "send 12.5 DOGE on Dogecoin");

    // The kinds read as numbers: the review's network, the withdrawal's state and the vault
    // problem.
    testAccess(model).setVaultProblem(VaultFailure::missing);
    EXPECT_EQ(read("kindTypes").toString(), "number number number");
    EXPECT_EQ(read("reviewNetwork").toInt(), int(kinds::Network::Dogecoin));
    EXPECT_EQ(read("withdrawalState").toInt(), int(kinds::PayoutState::Paid));
    EXPECT_EQ(read("vaultProblem").toInt(), int(kinds::VaultFailure::Missing));
    // The vault problem is cleared again before the review is confirmed.
    testAccess(model).setVaultProblem(std::nullopt);

    // The reviewed payment goes back to the model from QML, and comes back as its txid.
    view->setProperty("outcome", QVariant());
    // `confirmReview` passes `model.review` from QML back into confirm, so the review must survive
    // the round trip through QML intact.
    QMetaObject::invokeMethod(view.get(), "confirmReview");
    ASSERT_TRUE(waitFor([&] { return read("outcome").isValid() && !read("outcome").isNull(); }));
    outcome = read("outcome").value<QJSValue>();
    ASSERT_TRUE(outcome.property("ok").toBool())
        << outcome.property("message").toString().toStdString();
    // Exactly one broadcast must be recorded. The txid decoded from its hex must equal the value
    // the promise returned.
    ASSERT_EQ(state.broadcasts.size(), 1);
    EXPECT_EQ(outcome.property("value").toString(),
              CoreClient::decodeTx(state.broadcasts[0].hex).txid);
    // The confirmed payment now shows in the outgoing list.
    EXPECT_EQ(read("outgoingCount").toInt(), 1);

    // Closing the sheet writes the review back to nothing.
    QMetaObject::invokeMethod(view.get(), "closeReview");
    EXPECT_FALSE(model.review());
    EXPECT_EQ(read("title").toString(), "");
}

int main(int argc, char **argv)
{
    // The exit status comes from the shared GUI test runner, which receives the command-line
    // arguments.
    return orvanta::test::runGuiTests(argc, argv);
}
