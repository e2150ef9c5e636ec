// The clipboard's change counter and the clearing of secrets, on the application's real clipboard.
// (The copy button's rules, driven through the window, are in tests/qml/tst_copybutton.qml.)

#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The application's real clipboard, written directly to stand for another program and read to see
// what the Clipboard left on it.
QClipboard &desktop()
{
    return *QGuiApplication::clipboard();
}

TEST(Clipboard, CountsEveryChangeIncludingOtherProgramsWrites)
{
    orvanta::Clipboard clipboard;
    const quint64 start = clipboard.changeCount();
    // The returned count already includes this write, so it equals what changeCount reports right
    // after.
    const quint64 afterCopy = clipboard.copy(QStringLiteral("DAddress"), false);
    EXPECT_GT(afterCopy, start);
    EXPECT_EQ(clipboard.changeCount(), afterCopy);
    EXPECT_EQ(desktop().text(), QStringLiteral("DAddress"));

    // A write that bypasses the Clipboard still raises its counter, so the counter follows the
    // clipboard itself.
    desktop().setText(QStringLiteral("from another program"));
    EXPECT_GT(clipboard.changeCount(), afterCopy);
}

TEST(Clipboard, ASecretCarriesThePasswordManagerHint)
{
    orvanta::Clipboard clipboard;
    clipboard.copy(QStringLiteral("QSecretKey"), true);
    ASSERT_NE(desktop().mimeData(), nullptr);
    EXPECT_EQ(desktop().mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")),
              QByteArray("secret"));
    EXPECT_EQ(clipboard.pendingClearings(), 1);

    // A plain copy replaces the secret together with its hint, yet the secret's clearing stays
    // pending.
    clipboard.copy(QStringLiteral("DAddress"), false);
    EXPECT_FALSE(desktop().mimeData()->hasFormat(QStringLiteral("x-kde-passwordManagerHint")));
    EXPECT_EQ(clipboard.pendingClearings(), 1);
    clipboard.settlePending();
}

TEST(Clipboard, ASecretNothingReplacedIsClearedWhenTheApplicationEnds)
{
    {
        orvanta::Clipboard clipboard;
        clipboard.copy(QStringLiteral("QSecretKey"), true);
    }
    // Destroying the Clipboard while its secret is still on the clipboard empties the clipboard.
    EXPECT_EQ(desktop().text(), QString());

    // Replaced by another program: left alone.
    {
        orvanta::Clipboard clipboard;
        clipboard.copy(QStringLiteral("QSecretKey"), true);
        // The secret is replaced before destruction, so the clearing must spare the other
        // program's text.
        desktop().setText(QStringLiteral("from another program"));
    }
    EXPECT_EQ(desktop().text(), QStringLiteral("from another program"));
}

} // namespace
