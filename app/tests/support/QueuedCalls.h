#pragma once
// Waiting for what a thread was asked to do before: a call queued to an object's thread runs
// after every call, signal and event queued to that thread before it. A test that must show that
// something did not happen, where that thing would have been queued first, waits for a call queued
// after it instead of for a while.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QTest>

#include <chrono>
#include <memory>

namespace orvanta::test {

// Returns once the thread of `receiver` (this thread, by default) has run a call queued now,
// and so everything queued to it before; false when that did not happen within `limit`. The
// thread must be this one, or run an event loop of its own.
inline bool runQueuedCalls(QObject *receiver = QCoreApplication::instance(),
                           std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    const auto ran = std::make_shared<QAtomicInt>(0);
    QMetaObject::invokeMethod(
        receiver, [ran] { ran->storeRelease(1); }, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return ran->loadAcquire() == 1; }, int(limit.count()));
}

} // namespace orvanta::test
