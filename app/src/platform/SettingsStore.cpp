#include "platform/SettingsStore.h"

#include <QMetaType>
#include <QStandardPaths>

namespace orvanta {

SettingsStore::SettingsStore(const QString &filePath)
    : filePath_(filePath), settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

QString SettingsStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Orvanta Wallet/settings.conf");
}

QString SettingsStore::filePath() const
{
    return filePath_;
}

std::optional<QString> SettingsStore::text(const QString &key) const
{
    const QVariant value = settings_->value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<bool> SettingsStore::flag(const QString &key) const
{
    const QVariant value = settings_->value(key);
    // The file holds a flag as the text "true" or "false"; a fresh write holds a bool.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<QByteArray> SettingsStore::data(const QString &key) const
{
    const QVariant value = settings_->value(key);
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

bool SettingsStore::contains(const QString &key) const
{
    return settings_->contains(key);
}

void SettingsStore::setText(const QString &key, const QString &value)
{
    settings_->setValue(key, value);
}

void SettingsStore::setFlag(const QString &key, bool value)
{
    settings_->setValue(key, value);
}

void SettingsStore::setData(const QString &key, const QByteArray &value)
{
    settings_->setValue(key, value);
}

void SettingsStore::remove(const QString &key)
{
    settings_->remove(key);
}

bool SettingsStore::sync()
{
    if (settings_->status() != QSettings::NoError) {
        // A QSettings keeps the first error it met for good. A fresh one on the same file reports
        // on this write alone, and keeps what is pending: within the process, every QSettings of
        // one file shares its unwritten changes. It is made before the old one goes.
        auto fresh = std::make_unique<QSettings>(filePath_, QSettings::IniFormat);
        settings_.swap(fresh);
    }
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

} // namespace orvanta
