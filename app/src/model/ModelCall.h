// How the caller of a model operation learns how it ended. Operations that views start return a
// ModelCall: C++ awaits result() and gets the value or the operation's own exception; QML calls
// then(callback) and the callback receives a JavaScript object with the fields of an Outcome:
// `ok`, the error's text as `message` and the result as `value`:
//
//     model.prepareSend(to, amount, "dogecoin").then(function (r) { if (!r.ok) show(r.message) })
//
// The operation has started when the call returns; it runs to its end whether or not anyone
// follows it.
#pragma once

#include "model/Failure.h"

#include <QJSValue>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <exception>
#include <memory>

namespace orvanta {

struct Outcome {
    Q_GADGET
    Q_PROPERTY(bool ok MEMBER ok)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QVariant value MEMBER value)

public:
    bool ok = false;
    QString message; // on failure, the error's own text (errorText); empty on success
    QVariant value;  // on success, what the operation gives back (undefined for most)
};

class ModelCall {
    Q_GADGET

public:
    ModelCall();
    // Follows `task`, which has already started. `owner` is the object whose QML engine calls
    // the callbacks.
    ModelCall(QCoro::Task<QVariant> &&task, QObject *owner);

    // Calls `callback` with the Outcome once the operation has ended (at once if it has).
    Q_INVOKABLE void then(const QJSValue &callback) const;

    bool isFinished() const;
    // The operation's value, or its exception.
    QCoro::Task<QVariant> result() const;

private:
    struct State;
    static QCoro::Task<> follow(std::shared_ptr<State> state, QCoro::Task<QVariant> task);

    std::shared_ptr<State> state_;
};

} // namespace orvanta

Q_DECLARE_METATYPE(orvanta::Outcome)
Q_DECLARE_METATYPE(orvanta::ModelCall)
