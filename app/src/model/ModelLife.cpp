#include "model/ModelLife.h"

#include <QTimer>

namespace orvanta {

namespace {

// Resumes a coroutine from the event loop, never inside the caller or a timer's own signal.
void resumeSoon(std::coroutine_handle<> handle)
{
    QTimer::singleShot(0, [handle] { handle.resume(); });
}

} // namespace

ModelLife::~ModelLife()
{
    // A pause always holds this object, so none can still be waiting here.
    Q_ASSERT(sleepers_.isEmpty());
}

void ModelLife::end()
{
    ended_ = true;
    const auto sleepers = std::exchange(sleepers_, {});
    for (auto it = sleepers.begin(); it != sleepers.end(); ++it) {
        it.key()->stop();
        it.key()->deleteLater();
        resumeSoon(it.value());
    }
}

void ModelLife::sleep(std::coroutine_handle<> handle, std::chrono::milliseconds duration)
{
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    sleepers_.insert(timer, handle);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        const std::coroutine_handle<> sleeper = sleepers_.take(timer);
        timer->deleteLater();
        if (sleeper)
            resumeSoon(sleeper);
    });
    timer->start(duration);
}

} // namespace orvanta
