// The rules that choose what the window's first views say, as plain functions of the model's
// values: the chain status line under the sidebar, the paused-bridge banner, the pending note under
// a balance, the rows of the recent activity, and the cards of the payments still in progress with
// their confirmation squares, with the sync percentage they share, and the short form of an
// address or id that the other groups' texts use as well. The views only draw what these give;
// tests call them directly.
//
// The text rules of the window live beside the model, one file per group of views (this one,
// TransferTexts, ReviewTexts, KeyTexts), and reach QML one way: each group's class is a QML
// singleton of the window's module (this one as `Texts`), whose static functions take the model's
// values as QML reads them (model/QmlValues.h).
//
// The results are Qt gadgets, so that QML reads them field by field. A colour is named by its
// palette name ("red", "amber", "tealInk", "slate", "gold"), which the views turn into a colour.
#pragma once

#include "bridge/BridgeRecords.h"
#include "model/Kinds.h"
#include "model/Records.h"

#include <QList>
#include <QLocale>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace orvanta {

// One line of the chain status: its text, its palette colour and an optional symbol.
struct StatusLine {
    Q_GADGET
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString tone MEMBER tone)
    Q_PROPERTY(QString symbol MEMBER symbol)

public:
    QString text;
    QString tone;
    QString symbol; // empty for none

    bool operator==(const StatusLine &) const = default;
};

// The short form in which a text shows a long address or transaction id: its first `length`
// UTF-16 units, then "\u2026". The ellipsis follows whatever the length, also when nothing was cut.
QString cutWithEllipsis(const QString &text, qsizetype length);

// A sync progress as whole percent, cut toward zero ("45" for 0.4567). A value that is not a
// finite number, or whose hundredfold is beyond 64 bits, gives "0" below zero and "100" above.
QString syncPercent(double progress);

// The chain status line: the connection error alone (red, with the symbol
// "wifi.exclamationmark"); else, with a status, the Dogecoin line (amber: the sync percentage
// while the node syncs, else the block height) and the Orvanta line (tealInk); else
// "Connecting…" (slate). Heights are grouped by `locale`.
QList<StatusLine> chainStatusLines(const std::optional<QString> &connectionError,
                                   const std::optional<BridgeStatus> &status,
                                   const QLocale &locale = QLocale());

// The banner over the sections while the bridge is paused: "The bridge is paused: ", its reason
// as a text of the server's (isolated, with a full stop added when the reason does not end a
// sentence itself), then " Transfers already sent are processed when it resumes."; without a
// reason, "The bridge is paused." before that sentence.
QString pausedBannerText(const QString &reason);

// The note under a balance: none without a view or with nothing pending ("0" or "0.00000000");
// DOGE arriving for a positive pending amount; DOGE leaving for a negative one, with the change
// that the payments in flight on `network` bring back.
std::optional<QString> pendingNote(const std::optional<AddressView> &view, Network network,
                                   const QList<Outgoing> &outgoing,
                                   const QLocale &locale = QLocale());

// One row of the recent activity.
struct ActivityRow {
    Q_GADGET
    Q_PROPERTY(QString txid MEMBER txid)
    Q_PROPERTY(QString amount MEMBER amount)
    Q_PROPERTY(bool pending MEMBER pending)

public:
    QString txid;
    QString amount;       // "+12 DOGE", "−3 DOGE": the sign of `net`, never coloured
    bool pending = false; // no confirmation yet

    bool operator==(const ActivityRow &) const = default;
};

// At most this many rows of a history are shown.
inline constexpr qsizetype kActivityRows = 15;

// The first kActivityRows entries, in the bridge's order.
QList<ActivityRow> activityRows(const QList<HistoryEntry> &history,
                                const QLocale &locale = QLocale());

// One named step of an in-flight card.
struct InFlightStep {
    Q_GADGET
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(bool done MEMBER done)

public:
    QString text;
    bool done = false;

    bool operator==(const InFlightStep &) const = default;
};

// What one in-flight card shows. `progress` is Blocks (confirmation squares, `have` of `need`),
// Steps (the named steps) or None.
struct InFlightCardData {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(int progress READ qmlProgress)
    Q_PROPERTY(double have READ qmlHave)
    Q_PROPERTY(double need READ qmlNeed)
    Q_PROPERTY(QList<orvanta::InFlightStep> steps MEMBER steps)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(QString tint MEMBER tint)
    Q_PROPERTY(QVariant quiet READ qmlQuiet)

public:
    QString id;
    QString title;
    kinds::InFlightProgress progress = kinds::InFlightProgress::None;
    qint64 have = 0;
    qint64 need = 0;
    QList<InFlightStep> steps;
    QString detail;
    QString tint; // "gold", or "red" for a held deposit
    std::optional<QString> quiet;

    int qmlProgress() const { return int(progress); }
    // QML numbers are doubles (and its tools know no 64-bit integer type).
    double qmlHave() const { return double(have); }
    double qmlNeed() const { return double(need); }
    QVariant qmlQuiet() const { return quiet ? QVariant(*quiet) : QVariant(); }
    bool operator==(const InFlightCardData &) const = default;
};

// "About a minute" below 2, else "About n minutes".
QString aboutMinutes(std::uint64_t minutes);

// The note on a late Dogecoin block: none without a status, a block time, or a block time below 1,
// or while the last block is less than four minutes old at `nowUnixSeconds`.
std::optional<QString> stalledNote(const std::optional<BridgeStatus> &status,
                                   double nowUnixSeconds);

// The cards in display order: deposits, then withdrawals, then payments sent on Dogecoin, each in
// the model's order.
QList<InFlightCardData> inFlightCards(const std::optional<BridgeInfo> &info,
                                      const QList<DepositEntry> &deposits,
                                      const QList<Withdrawal> &withdrawals,
                                      const QList<Outgoing> &outgoing,
                                      const std::optional<BridgeStatus> &status,
                                      double nowUnixSeconds, const QLocale &locale = QLocale());

// The squares drawn for `have` of `need` confirmations: one per confirmation needed (at least
// one), the first `filled` of them filled. A count beyond kMaxSquares is drawn as kMaxSquares
// squares filled in proportion, all of them only once every confirmation is there.
struct ConfirmationSquares {
    Q_GADGET
    Q_PROPERTY(int count MEMBER count)
    Q_PROPERTY(int filled MEMBER filled)

public:
    int count = 1;
    int filled = 0;

    bool operator==(const ConfirmationSquares &) const = default;
};

inline constexpr int kMaxSquares = 120;

ConfirmationSquares confirmationSquares(qint64 have, qint64 need);

// "3 of 20 confirmations": min(have, need) of need.
QString confirmationsLabel(qint64 have, qint64 need);

// The rules above as QML calls them (the singleton `Texts`), with the model's values as the view
// reads them, so that a binding follows them.
class ViewTexts final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // For model.connectionError and model.status.
    Q_INVOKABLE static QList<orvanta::StatusLine> chainStatus(const QVariant &connectionError,
                                                              const QVariant &status);
    // The paused-bridge banner's text for model.status, or "" while the bridge is not paused.
    Q_INVOKABLE static QString pausedBanner(const QVariant &status);
    // The note under a balance (a text, or undefined for none) for an address view (model.vm or
    // model.doge), its network and model.outgoing.
    Q_INVOKABLE static QVariant pendingNote(const QVariant &view, orvanta::kinds::Network network,
                                            const QVariant &outgoing);
    // The squares drawn for `have` of `need` confirmations, and their label.
    Q_INVOKABLE static orvanta::ConfirmationSquares confirmationSquares(double have, double need);
    Q_INVOKABLE static QString confirmationsLabel(double have, double need);
    // A decimal DOGE amount as the window shows it, in the default locale ("1,250.5").
    Q_INVOKABLE static QString displayAmount(const QString &decimalText);
    // A transaction id as a link shows it: its first 10 characters, "\u2026" and its last 6.
    // The ids come from the bridge, so they are shown as texts of the server's (no control
    // character, nothing that turns the text around).
    Q_INVOKABLE static QString shortTransactionId(const QString &txid);
    // The whole id, as a text of the server's.
    Q_INVOKABLE static QString transactionId(const QString &txid);
};

} // namespace orvanta

Q_DECLARE_METATYPE(orvanta::StatusLine)
Q_DECLARE_METATYPE(orvanta::ActivityRow)
Q_DECLARE_METATYPE(orvanta::InFlightStep)
Q_DECLARE_METATYPE(orvanta::InFlightCardData)
Q_DECLARE_METATYPE(orvanta::ConfirmationSquares)
