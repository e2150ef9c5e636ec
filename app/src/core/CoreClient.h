// The application's side of the wallet core: one typed function per operation, the payment plan
// types and their equality, and the exact koinu text.
//
// Every call writes its request as one JSON object, hands it to the core, reads the answer and
// gives the answer back to the core to be zeroed and freed, on every path. Requests and answers
// can carry a secret key, so both live only in CoreJson values and SecureString texts (written and
// read by WipingJson.h), whose memory is wiped when it is released; keys never pass through
// QString or std::string.
//
// The plan types are Qt gadgets for QML. QML numbers are doubles, so koinu counts read there as
// their exact decimal text ("150000000"), and an absent optional field reads as undefined.
#pragma once

#include "chain/ChainRecords.h"
#include "common/SecureBytes.h"
#include "core/WipingJson.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvanta {

// A failure of the core or of this facade, or a refusal while preparing or confirming a payment.
// Its text is what the user reads.
class CoreError : public std::runtime_error {
public:
    explicit CoreError(const char *message) : std::runtime_error(message) {}
    explicit CoreError(const std::string &message) : std::runtime_error(message) {}
    explicit CoreError(const QString &message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromUtf8(what()); }
};

// One output of a plan or of a decoded transaction.
struct PlannedOutput {
    Q_GADGET
    Q_PROPERTY(QString value READ qmlValue)
    Q_PROPERTY(QString script MEMBER script)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QVariant address READ qmlAddress)
    Q_PROPERTY(QVariant withdrawalTo READ qmlWithdrawalTo)

public:
    std::uint64_t value = 0;             // koinu
    QString script;                      // the output script as hexadecimal
    QString kind;                        // "address", "data" or "other"
    std::optional<QString> address;      // the address paid by a pay-to-hash script
    std::optional<QString> withdrawalTo; // the Dogecoin payout address of a peg-out data output

    // Reads one output object of a core answer. Missing or mistyped fields take their defaults:
    // value 0, script empty, kind "other", no address, no withdrawal destination.
    static PlannedOutput fromAnswer(const CoreJson &output);

    QString qmlValue() const { return QString::number(value); }
    QVariant qmlAddress() const { return address ? QVariant(*address) : QVariant(); }
    QVariant qmlWithdrawalTo() const { return withdrawalTo ? QVariant(*withdrawalTo) : QVariant(); }

    friend bool operator==(const PlannedOutput &, const PlannedOutput &) = default;
};

// True when both lists hold the same outputs, field by field, in the same order.
bool plannedOutputsEqual(const QList<PlannedOutput> &a, const QList<PlannedOutput> &b);

// The core's plan of a payment, as the user reviews it. Its inputs are planned again from the
// same fields when the payment is built.
struct PaymentPlan {
    Q_GADGET
    Q_PROPERTY(QList<orvanta::PlannedOutput> outputs READ qmlOutputs)
    Q_PROPERTY(QString fee READ qmlFee)
    Q_PROPERTY(QString totalIn READ qmlTotalIn)

public:
    QList<PlannedOutput> outputs; // in transaction order: payment, data, change
    std::uint64_t fee = 0;
    std::uint64_t totalIn = 0;

    QList<PlannedOutput> qmlOutputs() const { return outputs; }
    QString qmlFee() const { return QString::number(fee); }
    QString qmlTotalIn() const { return QString::number(totalIn); }

    friend bool operator==(const PaymentPlan &a, const PaymentPlan &b)
    {
        return plannedOutputsEqual(a.outputs, b.outputs) && a.fee == b.fee &&
               a.totalIn == b.totalIn;
    }
};

// A signed transaction.
struct BuiltPayment {
    QString hex;
    QString txid;
    std::uint64_t fee = 0;
};

// What a transaction spends and pays.
struct DecodedTx {
    QString txid;
    QList<QString> inputs; // each "txid:vout" of a spent output
    QList<PlannedOutput> outputs;
};

// Koinu as the whole DOGE, ".", and exactly eight decimals: 150000000 gives 1.50000000.
QString formatKoinuExact(std::uint64_t koinu);

// How a request reaches the core and how its answer goes back: the core's two C functions, or a
// stand-in that scripts the answers. `release` receives each non-null answer exactly once.
struct CoreExchange {
    std::function<char *(const char *request)> request;
    std::function<void(char *answer)> release;
};

namespace CoreClient {

// wallet_core_request and wallet_core_free.
const CoreExchange &walletCore();

// Sends the request and returns the answer object. An answer that is not a JSON object reads as
// an empty one; an answer whose "error" is a text raises that text. The request never carries
// "versions": every address and key is of the Dogecoin main network.
CoreJson call(const CoreJson &request, const CoreExchange &core = walletCore());
// The text under `field` of the answer, else "the wallet core returned no {field}".
SecureString callString(const CoreJson &request, std::string_view field,
                        const CoreExchange &core = walletCore());
// {"op": op, "key": key}, and the text under `field` of the answer.
SecureString keyField(const SecureString &key, std::string_view op, std::string_view field,
                      const CoreExchange &core = walletCore());

// A fresh key as 64 lower-case hexadecimal characters.
SecureString newKey(const CoreExchange &core = walletCore());
// The key's pay-to-pubkey-hash address.
QString keyInfo(const SecureString &key, const CoreExchange &core = walletCore());
// The key in WIF form, for backups.
SecureString wif(const SecureString &key, const CoreExchange &core = walletCore());
// A typed WIF or hexadecimal key as 64 lower-case hexadecimal characters.
SecureString parseKey(const SecureString &text, const CoreExchange &core = walletCore());
// A typed DOGE amount in koinu.
std::uint64_t parseDoge(const QString &text, const CoreExchange &core = walletCore());
// Checks an address; returns the output script that pays it.
QString decodeAddress(const QString &address, const CoreExchange &core = walletCore());
// The bridge deposit address of `address` under the bridge's signer set, derived locally.
QString depositAddress(const QString &address, const Signers &signers,
                       const CoreExchange &core = walletCore());
// The peg-out payload naming a Dogecoin payout address, as hexadecimal.
QString pegOutData(const QString &address, const CoreExchange &core = walletCore());

// Plans a payment of `amount` koinu from the wallet's address. `data` (hexadecimal) and
// `feePerByte` are sent only when given; without a fee rate the core uses its default.
PaymentPlan planPayment(const QString &fromAddress, const QList<Utxo> &utxos,
                        const QMap<QString, QString> &rawTxs, const QString &toAddress,
                        std::uint64_t amount, const std::optional<QString> &data,
                        std::optional<std::uint64_t> feePerByte,
                        const CoreExchange &core = walletCore());
// Plans the same payment again for the key's address and signs it.
BuiltPayment buildPayment(const SecureString &key, const QList<Utxo> &utxos,
                          const QMap<QString, QString> &rawTxs, const QString &toAddress,
                          std::uint64_t amount, const std::optional<QString> &data,
                          std::optional<std::uint64_t> feePerByte,
                          const CoreExchange &core = walletCore());
// Decodes a raw transaction. An answer without a transaction id raises
// "the wallet core returned no transaction".
DecodedTx decodeTx(const QString &hex, const CoreExchange &core = walletCore());

// The outputs in an answer's "outputs": empty unless it is a list of objects.
QList<PlannedOutput> plannedOutputs(const CoreJson &value);

} // namespace CoreClient

} // namespace orvanta

Q_DECLARE_METATYPE(orvanta::PlannedOutput)
Q_DECLARE_METATYPE(orvanta::PaymentPlan)
