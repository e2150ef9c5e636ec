#include "vault/PresencePrompt.h"

#include <QByteArray>
#include <QMetaObject>
#include <QThread>
#include <QVariant>

#include <openssl/crypto.h>

#include <algorithm>
#include <utility>

namespace orvanta {

PresencePrompt::PresencePrompt(QObject *parent) : QObject(parent) {}

PresencePrompt::~PresencePrompt()
{
    shutDown();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return callers_ == 0; });
}

void PresencePrompt::shutDown()
{
    std::lock_guard lock(mutex_);
    shutDown_ = true;
    changed_.notify_all();
}

UserPresence::Answer PresencePrompt::ask(Request request, const std::string &reason)
{
    // The GUI thread cannot wait here for its own dialog.
    if (QThread::currentThread() == thread())
        return {};

    std::unique_lock lock(mutex_);
    if (shutDown_)
        return {};
    ++callers_;
    changed_.wait(lock, [this] { return !busy_ || shutDown_; });
    if (shutDown_) {
        --callers_;
        changed_.notify_all();
        return {};
    }
    busy_ = true;
    const quint64 serial = ++serial_;
    answer_.reset();
    lock.unlock();

    const bool choosing = request == Request::choosePassword;
    QMetaObject::invokeMethod(
        this,
        [this, serial, choosing, text = QString::fromStdString(reason)] {
            present(serial, choosing, text);
        },
        Qt::QueuedConnection);

    lock.lock();
    changed_.wait(lock, [this] { return answer_.has_value() || shutDown_; });
    Answer result = answer_ ? std::move(*answer_) : Answer{};
    answer_.reset();
    lock.unlock();

    // Still counted as a caller, so the object is alive: hide the dialog if it is still up.
    QMetaObject::invokeMethod(
        this, [this, serial] { dismiss(serial); }, Qt::QueuedConnection);

    lock.lock();
    busy_ = false;
    --callers_;
    changed_.notify_all();
    return result;
}

void PresencePrompt::present(quint64 serial, bool choosing, const QString &reason)
{
    {
        std::lock_guard lock(mutex_);
        if (!busy_ || serial_ != serial || answer_ || shutDown_)
            return;
    }
    shownSerial_ = serial;
    const bool requestDiffers = choosing_ != choosing || reason_ != reason;
    choosing_ = choosing;
    reason_ = reason;
    if (requestDiffers)
        emit requestChanged();
    if (!active_) {
        active_ = true;
        emit activeChanged();
    }
}

void PresencePrompt::dismiss(quint64 serial)
{
    if (active_ && shownSerial_ == serial) {
        active_ = false;
        emit activeChanged();
    }
}

void PresencePrompt::answerShown(Answer answer)
{
    if (!active_)
        return;
    {
        std::lock_guard lock(mutex_);
        if (busy_ && serial_ == shownSerial_ && !answer_) {
            answer_ = std::move(answer);
            changed_.notify_all();
        }
    }
    active_ = false;
    emit activeChanged();
}

void PresencePrompt::submit(const QString &password)
{
    QByteArray utf8 = password.toUtf8();
    Answer answer{Outcome::approved, securePassword(std::string_view(
                                         utf8.constData(), static_cast<std::size_t>(utf8.size())))};
    OPENSSL_cleanse(utf8.data(), static_cast<std::size_t>(utf8.size()));
    answerShown(std::move(answer));
}

namespace {

// Overwrites a text's characters when no one else shares them (then no one else can read them)
// and empties it. Shared or static text is left as it is.
void wipeUnshared(QString &text)
{
    if (!text.isEmpty() && text.isDetached())
        OPENSSL_cleanse(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

// Takes a field's text out of it: reads it, empties the field, hands the text to `use` and wipes
// the copy read. The field is emptied first, so that the copy is the text's last holder and its
// characters can be overwritten.
template <typename Use>
void takeFieldText(QObject *field, Use &&use)
{
    if (!field)
        return;
    QString text = field->property("text").toString();
    field->setProperty("text", QString());
    std::forward<Use>(use)(std::as_const(text));
    wipeUnshared(text);
}

} // namespace

void PresencePrompt::submitField(QObject *field)
{
    takeFieldText(field, [this](const QString &text) { submit(text); });
}

void PresencePrompt::clearField(QObject *field)
{
    takeFieldText(field, [](const QString &) {});
}

bool PresencePrompt::sameText(QObject *field, QObject *other) const
{
    if (!field || !other)
        return false;
    return field->property("text").toString() == other->property("text").toString();
}

void PresencePrompt::cancel()
{
    answerShown(Answer{Outcome::cancelled, {}});
}

bool PresencePrompt::longEnough(QObject *field) const
{
    if (!field)
        return false;
    QString text = field->property("text").toString();
    // Characters, not UTF-16 units: the second half of a pair does not count.
    const auto characters =
        std::count_if(text.cbegin(), text.cend(), [](QChar c) { return !c.isLowSurrogate(); });
    const bool enough = characters >= minimumLength();
    wipeUnshared(text);
    return enough;
}

void PresencePrompt::recover()
{
    cancel();
    // The next password asked for belongs to a new device key.
    if (passwordRejected_) {
        passwordRejected_ = false;
        emit passwordRejectedChanged();
    }
    emit recoveryRequested();
}

void PresencePrompt::passwordChecked(bool matched)
{
    // From the asking thread; a call still queued when the object goes is dropped with it.
    QMetaObject::invokeMethod(
        this,
        [this, matched] {
            if (passwordRejected_ != !matched) {
                passwordRejected_ = !matched;
                emit passwordRejectedChanged();
            }
        },
        Qt::QueuedConnection);
}

} // namespace orvanta
