// The Qt Quick tests of the window's views (tst_*.qml in this folder), on rendered windows over
// real models and the fake bridge. Each file's engine imports the Orvanta module and reaches the
// harness as `harness` (ViewHarness.h) and the desktop's web browser as `browser`, which records
// the pages that the window asks the desktop to open instead of opening them.

#include "ViewHarness.h"
#include "common/OpenSslProcess.h"
#include "cpp/QmlModule.h"
#include "support/RecordingBrowser.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLocale>
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>
#include <QtQuickTest>

#include <memory>

namespace {

class Setup : public QObject {
    Q_OBJECT

public:
    // Made first in main, before the application.
    Setup() { orvanta::initOpenSslForProcess(); }

public slots:
    void applicationAvailable()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        for (const char *scheme : {"https", "http"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &browser_, "open");
        harness_ = std::make_unique<orvanta::test::ViewHarness>();
    }

    void cleanupTestCase()
    {
        // The models end while the application still runs their event loop.
        harness_.reset();
        for (const char *scheme : {"https", "http"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        orvanta::addOrvantaModule(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("harness"), harness_.get());
        engine->rootContext()->setContextProperty(QStringLiteral("browser"), &browser_);
    }

private:
    orvanta::test::RecordingBrowser browser_;
    std::unique_ptr<orvanta::test::ViewHarness> harness_;
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(views, Setup)

#include "main.moc"
