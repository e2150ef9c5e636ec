#pragma once
// The texts that the window's views show for the model's values, as the QML singleton `Texts`: the
// chain status, the paused banner, the pending note under a balance, the activity rows and the
// in-flight cards. Each call takes the model's values as the view reads them (so a binding follows
// them) and answers with plain objects and lists; the rules themselves are in model/ViewTexts.h.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace orvanta {

class Texts final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Texts(QObject *parent = nullptr) : QObject(parent) {}

    // [{text, tone, symbol}] for model.connectionError and model.status.
    Q_INVOKABLE QVariantList chainStatus(const QVariant &connectionError,
                                         const QVariant &status) const;
    // The paused-bridge banner's text for model.status, or "" while the bridge is not paused.
    Q_INVOKABLE QString pausedBanner(const QVariant &status) const;
    // The note under a balance (a text, or undefined for none) for an address view (model.vm or
    // model.doge), its network ("orvanta" or "dogecoin") and model.outgoing.
    Q_INVOKABLE QVariant pendingNote(const QVariant &view, const QString &network,
                                     const QVariant &outgoing) const;
    // [{txid, amount, pending}] for an address view's history.
    Q_INVOKABLE QVariantList activityRows(const QVariant &view) const;
    // [{id, title, progress, have, need, steps: [{text, done}], detail, tint, quiet}] for
    // model.info, deposits, withdrawals, outgoing and status, at the current time.
    Q_INVOKABLE QVariantList inFlightCards(const QVariant &info, const QVariant &deposits,
                                           const QVariant &withdrawals, const QVariant &outgoing,
                                           const QVariant &status) const;
    // {count, filled}: the squares drawn for `have` of `need` confirmations.
    Q_INVOKABLE QVariantMap confirmationSquares(double have, double need) const;
    // "3 of 20 confirmations".
    Q_INVOKABLE QString confirmationsLabel(double have, double need) const;
};

} // namespace orvanta
