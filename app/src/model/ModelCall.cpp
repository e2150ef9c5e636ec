/*
 * One State is shared by a ModelCall, its copies and the follow coroutine, which awaits the task,
 * stores its value or exception and then calls finish. Before finish, then() queues JavaScript
 * callbacks and result() queues the awaiting coroutine. After finish, then() calls the callback at
 * once, and result() goes on without suspending.
 */
#include "model/ModelCall.h"

#include <QJSEngine>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <vector>

namespace orvanta {

struct ModelCall::State {
    // A QPointer reads as null once the owner is deleted, so call() then skips the callback.
    QPointer<QObject> owner;
    bool done = false;
    QVariant value;
    std::exception_ptr error;
    std::vector<QJSValue> callbacks;
    std::vector<std::coroutine_handle<>> waiters;

    // The caller holds the state. (Trivially destructible: GCC 12 may destroy a co_await
    // operand's temporaries twice.)
    struct Wait {
        State *state;
        // For an already finished call, result() goes on without suspending.
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };

    Outcome outcome() const
    {
        Outcome o;
        // An error wins over any value: ok is false, and only the message is filled.
        o.ok = !error;
        if (error)
            o.message = errorText(error);
        else
            o.value = value;
        return o;
    }

    void call(QJSValue callback) const
    {
        // When there is no engine (the owner is gone, or the owner has no QML engine) or the
        // callback is not a function, the callback is dropped silently.
        QJSEngine *engine = owner ? qjsEngine(owner.data()) : nullptr;
        if (!engine || !callback.isCallable())
            return;
        // A plain JavaScript object: {ok, message, value}.
        const Outcome o = outcome();
        QJSValue result = engine->newObject();
        result.setProperty(QStringLiteral("ok"), o.ok);
        result.setProperty(QStringLiteral("message"), o.message);
        result.setProperty(QStringLiteral("value"), engine->toScriptValue(o.value));
        callback.call({result});
    }

    void finish()
    {
        done = true;
        // std::exchange empties the queue before any callback runs, so a callback that calls
        // then() again finds done true and is called at once, not queued after the loop.
        for (const QJSValue &callback : std::exchange(callbacks, {}))
            call(callback);
        // Waiters resume from the event loop, never inside finish, so that follow's own frame is
        // not re-entered while it is still finishing.
        for (const std::coroutine_handle<> waiter : std::exchange(waiters, {}))
            QTimer::singleShot(0, [waiter] { waiter.resume(); });
    }
};

ModelCall::ModelCall() : state_(std::make_shared<State>())
{
    // A default ModelCall counts as finished, so its outcome is ok with an invalid value.
    state_->done = true;
}

ModelCall::ModelCall(QCoro::Task<QVariant> &&task, QObject *owner)
    : state_(std::make_shared<State>())
{
    state_->owner = owner;
    // follow holds its own copy of the shared state, so the outcome is still stored even if this
    // ModelCall and all its copies are destroyed first.
    follow(state_, std::move(task));
}

QCoro::Task<> ModelCall::follow(std::shared_ptr<State> state, QCoro::Task<QVariant> task)
{
    try {
        state->value = co_await task;
    } catch (...) {
        state->error = std::current_exception();
    }
    state->finish();
}

void ModelCall::then(const QJSValue &callback) const
{
    if (state_->done)
        state_->call(callback);
    else
        state_->callbacks.push_back(callback);
}

bool ModelCall::isFinished() const
{
    return state_->done;
}

QCoro::Task<QVariant> ModelCall::result() const
{
    // The local copy keeps the state alive while this coroutine waits, even if the ModelCall is
    // destroyed meanwhile.
    const std::shared_ptr<State> state = state_;
    co_await State::Wait{state.get()};
    if (state->error)
        std::rethrow_exception(state->error);
    co_return state->value;
}

} // namespace orvanta
