// The user's settings: one QSettings file in the user's own configuration folder (under the XDG
// config home), read and written on the GUI thread.
//
// Values keep the forms the model gives them: texts, flags, and data (bytes, for the record
// lists, stored as JSON). A read of the wrong kind of value gives none, as a missing key does.
// QSettings writes lazily; sync() writes what is pending and says whether it reached the disk.
//
// The file holds the wallet's address and payment history, so it is private: its folder is kept
// at mode 0700 and the file at 0600, also after each rewrite. It is read only when it is a regular
// file (no link is followed, nothing waits on a FIFO or a device) of at most kMaxFileSize bytes.
// Anything else is left exactly as it is: the store starts on defaults, keeps its changes in
// memory only (sync() reports that nothing was stored) and problem() says why, for the user.
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace orvanta {

class SettingsStore {
public:
    // Far above what the wallet writes (each list holds at most 50 records); a larger file is not
    // read at all.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

    // The settings in the file at `filePath`, which need not exist yet.
    explicit SettingsStore(const QString &filePath = defaultFilePath());
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // "Orvanta Wallet/settings.conf" in the XDG config home (~/.config by default).
    static QString defaultFilePath();
    QString filePath() const;

    // Why the file was not used, as the user reads it; none when it was (or does not exist yet).
    std::optional<QString> problem() const { return problem_; }

    std::optional<QString> text(const QString &key) const;
    // A flag stored as a boolean; none when the key is missing or holds no boolean.
    std::optional<bool> flag(const QString &key) const;
    std::optional<QByteArray> data(const QString &key) const;
    bool contains(const QString &key) const;

    void setText(const QString &key, const QString &value);
    void setFlag(const QString &key, bool value);
    void setData(const QString &key, const QByteArray &value);
    void remove(const QString &key);

    // Writes every pending change to the file. False when they could not be stored (always, when
    // the file was not used); a later call reports on its own write again.
    bool sync();

private:
    QVariant value(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);
    // Creates the file's folder with mode 0700, or narrows an existing one of ours to it.
    void ensurePrivateFolder() const;

    QString filePath_;
    std::optional<QString> problem_;
    // The file's settings; none when the file is not used, and the values live in memory_.
    std::unique_ptr<QSettings> settings_;
    QVariantMap memory_;
};

} // namespace orvanta
