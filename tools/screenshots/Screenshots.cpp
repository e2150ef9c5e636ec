// Renders the window's pieces into PNG files, each in the light and the dark appearance, so that a
// person can look at all of them at once: `screenshots OUTPUT_FOLDER [NAME...]`.
//
// Each picture is one entry of `kShots`: a QML file of this program's resources whose root item is
// drawn inside an AppWindow of the given size. An entry may prepare the engine first (a model, a
// fake prompt) through `setUp`. An item named "hoverTarget" gets the mouse pointer over it, so
// that the hovered look shows.

#include "cpp/QmlModule.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

struct Shot {
    // The file name: NAME-light.png and NAME-dark.png.
    const char *name;
    // A QML file under qrc:/screenshots/.
    const char *source;
    QSize size;
    std::function<void(QQmlEngine &)> setUp = {};
};

const Shot kShots[] = {
    {"components", "Components.qml", {820, 1020}},
    {"controls", "Controls.qml", {820, 900}},
    {"sheet", "SheetShot.qml", {720, 520}},
    {"presence-dialog", "PresenceShot.qml", {640, 420}},
};

const char *kHost = R"(
import QtQuick
import Orvanta

AppWindow {
    id: window
    required property string appearance
    required property url page
    property bool failed: false
    visible: true
    Component.onCompleted: Appearance.forced = appearance
    Loader {
        anchors.fill: parent
        source: window.page
        onStatusChanged: if (status === Loader.Error) window.failed = true
    }
}
)";

bool render(const Shot &shot, const QString &appearance, const QDir &out)
{
    QQmlEngine engine;
    orvanta::addOrvantaModule(engine);
    if (shot.setUp)
        shot.setUp(engine);
    QQmlComponent component(&engine);
    component.setData(kHost, QUrl(QStringLiteral("qrc:/screenshots/Host.qml")));
    const QVariantMap properties{
        {QStringLiteral("appearance"), appearance},
        {QStringLiteral("page"), QUrl(QStringLiteral("qrc:/screenshots/") + shot.source)},
        {QStringLiteral("width"), shot.size.width()},
        {QStringLiteral("height"), shot.size.height()},
    };
    std::unique_ptr<QObject> root(component.createWithInitialProperties(properties));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::fprintf(stderr, "%s: %s\n", shot.name, qPrintable(component.errorString()));
        return false;
    }
    if (!QTest::qWaitForWindowExposed(window) || window->property("failed").toBool()) {
        std::fprintf(stderr, "%s: cannot show %s\n", shot.name, shot.source);
        return false;
    }
    // Let transitions and rolling digits come to rest.
    QTest::qWait(400);
    if (auto *target = window->findChild<QQuickItem *>(QStringLiteral("hoverTarget"))) {
        const QPointF centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseMove(window, centre.toPoint());
    }
    QTest::qWait(400);
    const QImage image = window->grabWindow();
    const QString file = out.filePath(QStringLiteral("%1-%2.png").arg(shot.name, appearance));
    if (image.isNull() || !image.save(file)) {
        std::fprintf(stderr, "%s: cannot write %s\n", shot.name, qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Pictures that look the same on every machine: the software renderer, a fixed locale.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QGuiApplication app(argc, argv);
    // The size of a common desktop's UI font, which the text styles are relative to.
    QFont font = QGuiApplication::font();
    font.setPointSizeF(10);
    QGuiApplication::setFont(font);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders the window's pieces into PNG files."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Where the files go."));
    parser.addPositionalArgument(QStringLiteral("names"), QStringLiteral("Only these pictures."),
                                 QStringLiteral("[names...]"));
    parser.process(app);
    QStringList arguments = parser.positionalArguments();
    if (arguments.isEmpty())
        parser.showHelp(2);
    const QDir out(arguments.takeFirst());
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return 1;
    }

    bool ok = true;
    for (const Shot &shot : kShots) {
        if (!arguments.isEmpty() && !arguments.contains(QLatin1String(shot.name)))
            continue;
        for (const QString &appearance : {QStringLiteral("light"), QStringLiteral("dark")})
            ok = render(shot, appearance, out) && ok;
    }
    return ok ? 0 : 1;
}
