// The settings file: what each kind of value reads back as, the file's keys and stored forms, the
// default place under the XDG config home, and writes that fail and then succeed again.
#include "platform/SettingsStore.h"
#include "support/Printing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orvanta;

namespace {

class Settings : public ::testing::Test {
protected:
    QString file() const { return dir.path() + "/config/settings.conf"; }
    QTemporaryDir dir;
};

} // namespace

TEST_F(Settings, ValuesReadBackAsTheirKindOnly)
{
    const QByteArray list = R"([{"txid":"ab","time":760000000.5}])";
    {
        SettingsStore store(file());
        store.setText("server", "https://bridge.example/");
        store.setFlag("backupRequired:DAddress1", true);
        store.setFlag("backupConfirmed:DAddress1", false);
        store.setData("outgoing.DAddress1", list);
        store.setData("outgoing.", "[]");
        ASSERT_TRUE(store.sync());
    }
    SettingsStore store(file());
    EXPECT_EQ(store.text("server"), QString("https://bridge.example/"));
    EXPECT_EQ(store.flag("backupRequired:DAddress1"), true);
    EXPECT_EQ(store.flag("backupConfirmed:DAddress1"), false);
    EXPECT_EQ(store.data("outgoing.DAddress1"), list);
    EXPECT_EQ(store.data("outgoing."), QByteArray("[]"));

    // Another kind, or nothing at all, reads as none.
    EXPECT_FALSE(store.text("outgoing.DAddress1"));
    EXPECT_FALSE(store.data("server"));
    EXPECT_FALSE(store.flag("server"));
    EXPECT_FALSE(store.text("address"));
    EXPECT_FALSE(store.contains("address"));

    store.remove("backupRequired:DAddress1");
    EXPECT_FALSE(store.contains("backupRequired:DAddress1"));

    // Any other reader of the file sees the same keys and values.
    QSettings plain(file(), QSettings::IniFormat);
    EXPECT_EQ(plain.value("outgoing.DAddress1").toByteArray(), list);
    EXPECT_EQ(plain.value("outgoing.DAddress1").typeId(), QMetaType::QByteArray);
    EXPECT_TRUE(plain.contains("backupConfirmed:DAddress1"));
}

TEST_F(Settings, TheDefaultFileIsInTheXdgConfigHome)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    EXPECT_EQ(SettingsStore::defaultFilePath(), dir.path() + "/Orvanta Wallet/settings.conf");
    qputenv("XDG_CONFIG_HOME", saved);
}

TEST_F(Settings, AFailedWriteIsReportedAndALaterOneSucceeds)
{
    SettingsStore store(file());
    store.setText("server", "https://a.example/");
    ASSERT_TRUE(store.sync());

    // The folder becomes a file: nothing can be written there.
    const QString folder = dir.path() + "/config";
    ASSERT_TRUE(QDir(folder).removeRecursively());
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    store.setData("outgoing.DAddress1", "[1]");
    EXPECT_FALSE(store.sync());
    store.setData("withdrawals.DAddress1", "[2]");
    EXPECT_FALSE(store.sync());

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(store.sync()) << "the failure does not stick";
    QSettings plain(file(), QSettings::IniFormat);
    EXPECT_EQ(plain.value("outgoing.DAddress1").toByteArray(), QByteArray("[1]"));
    EXPECT_EQ(plain.value("withdrawals.DAddress1").toByteArray(), QByteArray("[2]"));
}
