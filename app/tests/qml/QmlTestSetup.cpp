// The Qt Quick tests of the window's components (tst_*.qml in this folder), each file loaded in an
// engine that imports the Orvanta module. The files reach the outside world through two objects:
// `otherProgram`, which reads and writes the desktop clipboard past the module's Clipboard, as
// another program would, and `browser`, which records the web pages that the window asks the
// desktop to open instead of opening them.

#include "cpp/QmlModule.h"
#include "support/RecordingBrowser.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>
#include <QtQuickTest>

namespace {

class OtherProgram : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void write(const QString &text) { QGuiApplication::clipboard()->setText(text); }
    Q_INVOKABLE QString text() const { return QGuiApplication::clipboard()->text(); }
    // The clipboard's entry of the given type, as text ("" without one).
    Q_INVOKABLE QString entry(const QString &type) const
    {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        return data != nullptr ? QString::fromUtf8(data->data(type)) : QString();
    }
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        for (const char *scheme : {"https", "http", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &browser_, "open");
    }

    void cleanupTestCase()
    {
        for (const char *scheme : {"https", "http", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        orvanta::addOrvantaModule(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("otherProgram"), &otherProgram_);
        engine->rootContext()->setContextProperty(QStringLiteral("browser"), &browser_);
    }

private:
    OtherProgram otherProgram_;
    orvanta::test::RecordingBrowser browser_;
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(components, Setup)

#include "QmlTestSetup.moc"
