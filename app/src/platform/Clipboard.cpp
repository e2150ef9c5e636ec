/*
 * Wraps a QClipboard with a change counter and timed clearing of copied secrets. copy and clear
 * write with writing_ set, so onDataChanged skips the echo of that write, and then they count the
 * change once themselves. Each secret copy adds a Pending entry holding the count right after it
 * and a single-shot timer. runClearing removes the entry and clears only if the count has not
 * moved since.
 */
#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace orvanta {

Clipboard::Clipboard(QObject *parent) : Clipboard(QGuiApplication::clipboard(), parent) {}

Clipboard::Clipboard(QClipboard *clipboard, QObject *parent)
    : QObject(parent), clipboard_(clipboard)
{
    connect(clipboard_, &QClipboard::dataChanged, this, &Clipboard::onDataChanged);
}

Clipboard::~Clipboard()
{
    settlePending();
}

void Clipboard::onDataChanged()
{
    // Our own writes are counted once, where they are made.
    if (writing_)
        return;
    ++changeCount_;
    emit changed();
}

quint64 Clipboard::copy(const QString &text, bool secret)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    if (secret)
        data->setData(QString::fromLatin1(kPasswordManagerHint), QByteArrayLiteral("secret"));

    // If the QPointer has gone null, the counter still advances.
    if (clipboard_) {
        writing_ = true;
        clipboard_->setMimeData(data.release(), QClipboard::Clipboard);
        writing_ = false;
    }
    ++changeCount_;
    emit changed();

    if (secret) {
        Pending pending{changeCount_, std::make_unique<QTimer>()};
        pending.timer->setSingleShot(true);
        pending.timer->setTimerType(Qt::CoarseTimer);
        pending.timer->setInterval(kSecretLifetime);
        // List iterators stay valid while other entries are added or erased, so the lambda's
        // iterator holds.
        auto it = pending_.insert(pending_.end(), std::move(pending));
        connect(it->timer.get(), &QTimer::timeout, this, [this, it] { runClearing(it, true); });
        it->timer->start();
    }
    return changeCount_;
}

void Clipboard::clear()
{
    if (clipboard_) {
        writing_ = true;
        clipboard_->clear(QClipboard::Clipboard);
        writing_ = false;
    }
    ++changeCount_;
    emit changed();
}

void Clipboard::runClearing(std::list<Pending>::iterator pending, bool fromTimer)
{
    // For example, a secret copy leaves the count at 5 and another program's copy makes it 6. When
    // the timer fires, 5 differs from 6 and nothing is cleared.
    const bool untouched = pending->countAfterCopy == changeCount_;
    pending->timer->stop();
    // A timer that is emitting its timeout is freed once the emission is over.
    if (fromTimer)
        pending->timer.release()->deleteLater();
    pending_.erase(pending);
    if (untouched)
        clear();
}

void Clipboard::settlePending()
{
    while (!pending_.empty())
        runClearing(pending_.begin(), false);
}

} // namespace orvanta
