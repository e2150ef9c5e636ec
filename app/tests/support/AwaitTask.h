// Waiting for a coroutine in a test: runs the thread's event loop until the task ends and hands
// back its value or its exception. (QCoro's own waitFor never returns when the task throws.)
#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace orvanta::test {

// The task's exception, or null when it ended normally. Gives up after `limit` so that a fault
// cannot hang the test; the task then counts as failed with "the task did not end".
inline std::exception_ptr settle(QCoro::Task<> task,
                                 std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    const auto run = [&]() -> QCoro::Task<> {
        try {
            co_await task;
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    run();
    if (!done) {
        QTimer::singleShot(limit, &loop, [&] { loop.quit(); });
        loop.exec();
    }
    if (!done)
        return std::make_exception_ptr(std::runtime_error("the task did not end"));
    return error;
}

template <typename T>
std::pair<std::optional<T>, std::exception_ptr>
settle(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    std::optional<T> value;
    const auto keep = [&]() -> QCoro::Task<> { value = co_await task; };
    std::exception_ptr error = settle(keep(), limit);
    return {std::move(value), error};
}

} // namespace orvanta::test
