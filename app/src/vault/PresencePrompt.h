#pragma once
// The desktop's way of asking for the device password: a GUI-thread object that a QML dialog
// (PresenceDialog.qml) shows while `active` is true. The vault's worker thread calls `ask`, which
// hands the request to the GUI thread and blocks until the dialog calls `submit` or `cancel`.
// Nothing here runs an event loop of its own: the GUI thread keeps running its usual one.
//
// Asked from the GUI thread itself, the prompt cannot wait for an answer there, so it answers
// `failed` at once; asked while another request is shown, it waits its turn.
//
// The threads that ask must not be those of Qt's global pool (QtConcurrent::run without a pool):
// the GUI thread itself waits on that pool when it rasterizes large areas in software, so askers
// holding all of its threads would deadlock with the dialog they wait for.

#include "vault/UserPresence.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace orvanta {

// Not final: the window's QML module registers it as a type (see app/qml/cpp/ModelTypes.h).
class PresencePrompt : public QObject, public UserPresence {
    Q_OBJECT
    // Whether the dialog should be showing a request now.
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    // True when the user is to choose a new device password (type it twice), false when the user
    // is to type the existing one.
    Q_PROPERTY(bool choosing READ choosing NOTIFY requestChanged)
    // Why the password is asked for, as plain text.
    Q_PROPERTY(QString reason READ reason NOTIFY requestChanged)
    // The fewest characters of a device password that is chosen.
    Q_PROPERTY(int minimumLength READ minimumLength CONSTANT)
    // The last password typed did not match: the dialog offers a way out for a forgotten one.
    Q_PROPERTY(bool passwordRejected READ passwordRejected NOTIFY passwordRejectedChanged)

public:
    explicit PresencePrompt(QObject *parent = nullptr);
    // Answers any waiting request with `failed` and waits until the asking threads have left.
    ~PresencePrompt() override;

    bool active() const { return active_; }
    bool choosing() const { return choosing_; }
    QString reason() const { return reason_; }
    static int minimumLength() { return int(kMinDevicePasswordLength); }
    bool passwordRejected() const { return passwordRejected_; }

    Answer ask(Request request, const std::string &reason) override;
    void passwordChecked(bool matched) override;

    // From the dialog, on the GUI thread.
    Q_INVOKABLE void submit(const QString &password);
    Q_INVOKABLE void cancel();
    // Submits the text of a text field (its `text` property) and empties the field, which drops
    // its undo history as well. Once the field has let go, the copy read here is the only one
    // left of that buffer, and its characters are overwritten before it is released. Reading the
    // field here rather than in QML keeps the script engine from holding its own copy of the
    // password until it collects garbage.
    Q_INVOKABLE void submitField(QObject *field);
    // Empties a text field the same way, without submitting its text.
    Q_INVOKABLE void clearField(QObject *field);
    // Whether two text fields hold the same text, compared without handing either text to the
    // script engine.
    Q_INVOKABLE bool sameText(QObject *field, QObject *other) const;
    // Whether a text field holds at least minimumLength characters, read the same way.
    Q_INVOKABLE bool longEnough(QObject *field) const;
    // For a forgotten device password, once the user has confirmed: cancels the request shown and
    // asks the application to give up the device key and restore from the backup key
    // (recoveryRequested).
    Q_INVOKABLE void recover();

    // Answers a waiting request with `failed` and every later one at once, for the end of the
    // application.
    void shutDown();

signals:
    void activeChanged();
    void requestChanged();
    void passwordRejectedChanged();
    void recoveryRequested();

private:
    void present(quint64 serial, bool choosing, const QString &reason);
    void dismiss(quint64 serial);
    void answerShown(Answer answer);

    // Shared with the asking threads, under mutex_.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool shutDown_ = false;
    bool busy_ = false;
    quint64 serial_ = 0;
    std::optional<Answer> answer_;
    int callers_ = 0;

    // The GUI thread's side.
    bool active_ = false;
    bool choosing_ = false;
    QString reason_;
    quint64 shownSerial_ = 0;
    bool passwordRejected_ = false;
};

} // namespace orvanta
