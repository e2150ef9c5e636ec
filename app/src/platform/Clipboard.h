#pragma once
// The desktop clipboard as the copy buttons use it: a text put on it in place of whatever was
// there, a change counter, and the clearing of a copied secret a minute later unless anything else
// was copied since.
//
// The counter goes up with every change of the clipboard's contents: our own writes and clearing,
// and those of every other program (QClipboard::dataChanged). A secret is put on the clipboard with
// the entry "x-kde-passwordManagerHint" = "secret", which tells clipboard managers not to keep it
// in their history.
//
// Each secret copy starts its own clearing: when its minute is over, it clears the clipboard if
// the counter still holds the value it had right after that copy. Clearings still waiting when the
// object goes (the end of the application) run then, so a secret that nothing replaced does not
// outlive the application in a clipboard manager that takes over the contents at exit.

#include <QClipboard>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <list>
#include <memory>

class QTimer;

namespace orvanta {

class Clipboard final : public QObject {
    Q_OBJECT
    Q_PROPERTY(quint64 changeCount READ changeCount NOTIFY changed)

public:
    static constexpr std::chrono::seconds kSecretLifetime{60};
    static constexpr const char *kPasswordManagerHint = "x-kde-passwordManagerHint";

    // The application's clipboard unless told otherwise.
    explicit Clipboard(QObject *parent = nullptr);
    explicit Clipboard(QClipboard *clipboard, QObject *parent = nullptr);
    ~Clipboard() override;

    quint64 changeCount() const { return changeCount_; }

    // Replaces the clipboard's contents with `text` and returns the change count right after the
    // write. A secret carries the password-manager hint and is cleared after kSecretLifetime
    // unless something else was copied meanwhile.
    Q_INVOKABLE quint64 copy(const QString &text, bool secret);

    // Empties the clipboard.
    Q_INVOKABLE void clear();

    // How many secret clearings are still waiting.
    Q_INVOKABLE int pendingClearings() const { return static_cast<int>(pending_.size()); }

    // Runs every waiting clearing now, as when its minute is over. The destructor calls it; tests
    // call it to end the minute without waiting for it.
    Q_INVOKABLE void settlePending();

signals:
    void changed();

private:
    struct Pending {
        quint64 countAfterCopy = 0;
        std::unique_ptr<QTimer> timer;
    };

    void onDataChanged();
    void runClearing(std::list<Pending>::iterator pending, bool fromTimer);

    QPointer<QClipboard> clipboard_;
    quint64 changeCount_ = 0;
    bool writing_ = false;
    std::list<Pending> pending_;
};

} // namespace orvanta
