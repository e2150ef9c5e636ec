#pragma once
// The views over a real model: the model's fixture (the real core, a real vault with a scripted
// person at the password prompt, settings in a temporary file and a stateful fake bridge over
// HTTPS on 127.0.0.1), and a window that shows one piece of the window over that model, with the
// two sheets bound to the model's payment under review and backup prompt as the main view binds
// them (closing a sheet clears its value; clearing the value closes the sheet).

#include "ViewDriver.h"
#include "support/ModelFixtures.h"

#include <QClipboard>
#include <QGuiApplication>

#include <memory>

namespace viewtest {

using namespace modeltest;

// An AppWindow with `content` in its 720-wide column.
inline QString hostSource(const QString &content)
{
    return QStringLiteral(R"(
import QtQuick
import QtQuick.Layouts
import Orvanta

AppWindow {
    id: window
    required property QtObject model
    width: 800
    height: 1000
    visible: true

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Loader {
            Layout.fillWidth: true
            active: window.showBanner
            sourceComponent: VaultBanner { model: window.model }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Item {
                id: column
                x: 28
                y: 28
                width: 720
                height: parent.height - 56
                %1
            }
        }
    }
    property bool showBanner: false

    Loader {
        active: window.model.review !== undefined
        sourceComponent: ReviewSheet {
            model: window.model
            payment: window.model.review
            onClosed: window.model.review = null
            Component.onCompleted: open()
        }
    }
    Loader {
        active: window.model.pendingBackup !== undefined
        sourceComponent: BackupSheet {
            model: window.model
            prompt: window.model.pendingBackup
            onClosed: window.model.pendingBackup = null
            Component.onCompleted: open()
        }
    }
}
)")
        .arg(content);
}

class ViewFixture : public ModelFixture {
protected:
    void TearDown() override
    {
        window_.reset();
        ModelFixture::TearDown();
    }

    // Shows `content` (QML placed in the window's column, with `window.model` the model), under
    // the vault banner when `banner` is set.
    ViewWindow &show(AppModel &model, const QString &content, bool banner = false)
    {
        window_.reset();
        window_ = std::make_unique<ViewWindow>(hostSource(content), &model,
                                               QVariantMap{{"showBanner", banner}});
        return *window_;
    }

    // A wallet whose key was made here, so that its backup is still required; its first refresh
    // done and its backup prompt put away.
    AppModel &newWalletModel()
    {
        AppModel &model = makeModel();
        const Result created = await(model.createWallet());
        EXPECT_TRUE(created.ok()) << created.message().toStdString();
        testAccess(model).setPendingBackup(std::nullopt);
        settleRefreshes(model);
        return model;
    }

    std::unique_ptr<ViewWindow> window_;
};

} // namespace viewtest
