// What the model's coroutines hold on to across their waits: whether the model still exists, and
// the pauses of its loops, which end at once when the model goes.
//
// The model owns one ModelLife through a shared pointer and every coroutine it starts keeps a copy,
// so the ModelLife outlives the model until the last coroutine has ended. After each co_await a
// coroutine asks ended() before it touches the model; end() (from the model's destructor) makes
// every pause resume, from the event loop, so that no loop waits out its sleep after the model.
#pragma once

#include <QHash>
#include <QObject>

#include <chrono>
#include <coroutine>
#include <memory>

class QTimer;

namespace orvanta {

class ModelLife : public QObject {
public:
    ModelLife() = default;
    ~ModelLife() override;

    bool ended() const { return ended_; }
    // The model is gone: every pause ends now and later ones end at once.
    void end();

    // Awaitable: resumes after `duration`, or soon after end(). The caller holds the ModelLife.
    // (Trivially destructible: GCC 12 may destroy a co_await operand's temporaries twice.)
    struct Pause {
        ModelLife *life;
        std::chrono::milliseconds duration;

        bool await_ready() const noexcept { return life->ended(); }
        void await_suspend(std::coroutine_handle<> handle) { life->sleep(handle, duration); }
        void await_resume() const noexcept {}
    };

private:
    void sleep(std::coroutine_handle<> handle, std::chrono::milliseconds duration);

    bool ended_ = false;
    QHash<QTimer *, std::coroutine_handle<>> sleepers_;
};

inline ModelLife::Pause pauseFor(const std::shared_ptr<ModelLife> &life,
                                 std::chrono::milliseconds duration)
{
    return ModelLife::Pause{life.get(), duration};
}

} // namespace orvanta
