// The user's settings: one QSettings file in the user's own configuration folder (under the XDG
// config home), read and written on the GUI thread.
//
// Values keep the forms the model gives them: texts, flags, and data (bytes, for the record
// lists, stored as JSON). A read of the wrong kind of value gives none, as a missing key does.
// QSettings writes lazily; sync() writes what is pending and says whether it reached the disk.
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

class SettingsStore {
public:
    // The settings in the file at `filePath`, which need not exist yet.
    explicit SettingsStore(const QString &filePath = defaultFilePath());
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // "Orvanta Wallet/settings.conf" in the XDG config home (~/.config by default).
    static QString defaultFilePath();
    QString filePath() const;

    std::optional<QString> text(const QString &key) const;
    // A flag stored as a boolean; none when the key is missing or holds no boolean.
    std::optional<bool> flag(const QString &key) const;
    std::optional<QByteArray> data(const QString &key) const;
    bool contains(const QString &key) const;

    void setText(const QString &key, const QString &value);
    void setFlag(const QString &key, bool value);
    void setData(const QString &key, const QByteArray &value);
    void remove(const QString &key);

    // Writes every pending change to the file. False when they could not be stored; a later call
    // reports on its own write again.
    bool sync();

private:
    QString filePath_;
    std::unique_ptr<QSettings> settings_;
};

} // namespace orvanta
