// Renders the window's pieces into PNG files, each in the light and the dark appearance, so that a
// person can look at all of them at once: `screenshots OUTPUT_FOLDER [NAME...]`. With
// `--show NAME` it shows that one piece's window (light) instead, prints "shown NAME" once the
// window is ready, and runs until the window is closed or its standard input ends: what the
// accessibility tests read over the desktop's accessibility bus.
//
// Each picture is one entry of `kShots`: a QML file of this program's resources whose root item is
// drawn inside an AppWindow of the given size (with the window's menus when `menus` is set, whose
// Help, About opens the About sheet), given the entry's `properties`. The views are filled through
// the view tests' harness (`harness`: real models against the fake bridge); a page that fills
// itself has a `ready` property and is drawn once it turns true. An item named "hoverTarget" gets
// the mouse pointer over it, so that the hovered look shows.

#include "ViewHarness.h"
#include "common/OpenSslProcess.h"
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
#include <QSocketNotifier>
#include <QTest>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

struct Shot {
    // The file name: NAME-light.png and NAME-dark.png.
    const char *name;
    // A QML file under qrc:/screenshots/.
    const char *source;
    QSize size;
    QVariantMap properties = {};
    bool menus = false;
};

const Shot kShots[] = {
    {"components", "Components.qml", {820, 1020}},
    {"controls", "Controls.qml", {820, 900}},
    {"sheet", "SheetShot.qml", {720, 520}},
    {"presence-dialog", "PresenceShot.qml", {640, 420}},
    {"presence-dialog-password", "PresenceShot.qml", {640, 420}, {{"choosing", false}}},
    {"presence-forgotten", "PresenceShot.qml", {640, 420}, {{"variant", "forgotten"}}},
    {"presence-recover", "PresenceShot.qml", {640, 420}, {{"variant", "recover"}}},
    {"onboarding", "OnboardingShot.qml", {1040, 720}, {}, true},
    {"onboarding-refused", "OnboardingShot.qml", {860, 600}, {{"refused", true}}},
    {"onboarding-unfinished", "OnboardingShot.qml", {1040, 760}, {{"unfinished", true}}, true},
    {"menu", "MenuShot.qml", {860, 600}, {}, true},
    {"about", "AboutShot.qml", {860, 600}, {}, true},
    {"wallet", "WalletShot.qml", {1040, 760}, {{"variant", "full"}}, true},
    {"wallet-whole", "WalletShot.qml", {1040, 1960}, {{"variant", "full"}}},
    {"wallet-smallest", "WalletShot.qml", {860, 630}, {{"variant", "large"}}, true},
    {"wallet-new", "WalletShot.qml", {1040, 1100}, {{"variant", "empty"}}},
    {"wallet-paused", "WalletShot.qml", {1040, 600}, {{"variant", "paused"}}},
    {"wallet-offline", "WalletShot.qml", {860, 600}, {{"variant", "offline"}}},
    {"wallet-connecting", "WalletShot.qml", {860, 600}, {{"variant", "connecting"}}},
    {"move-in", "SectionShot.qml", {1040, 1100}, {{"variant", "moveIn"}}},
    {"move-in-syncing", "SectionShot.qml", {1040, 760}, {{"variant", "moveInSyncing"}}},
    {"withdraw", "SectionShot.qml", {1040, 1000}, {{"variant", "withdraw"}}},
    {"receive", "SectionShot.qml", {1040, 640}, {{"variant", "receive"}}},
    {"settings", "SectionShot.qml", {1040, 760}, {{"variant", "settings"}}},
    {"settings-remove", "SectionShot.qml", {1040, 760}, {{"variant", "settingsRemove"}}},
    {"review-send", "SectionShot.qml", {1040, 760}, {{"variant", "reviewSend"}}},
    {"review-move", "SectionShot.qml", {1040, 760}, {{"variant", "reviewMove"}}},
    {"review-withdraw", "SectionShot.qml", {1040, 760}, {{"variant", "reviewWithdraw"}}},
    {"review-sent", "SectionShot.qml", {1040, 760}, {{"variant", "reviewSent"}}},
    {"review-failed", "SectionShot.qml", {1040, 760}, {{"variant", "reviewFailed"}}},
    {"review-password", "SectionShot.qml", {1040, 760}, {{"variant", "reviewPassword"}}},
    {"backup-sheet", "SectionShot.qml", {1040, 760}, {{"variant", "backupSheet"}}},
    {"backup-required", "SectionShot.qml", {1040, 600}, {{"variant", "backupRequired"}}},
    {"vault-problem", "SectionShot.qml", {1040, 600}, {{"variant", "vaultProblem"}}},
    {"restore-sheet", "SectionShot.qml", {1040, 600}, {{"variant", "restoreSheet"}}},
    {"vault-remove", "SectionShot.qml", {1040, 600}, {{"variant", "vaultRemove"}}},
};

const char *kHost = R"(
import QtQuick
import Orvanta

AppWindow {
    id: window
    required property string appearance
    required property url page
    required property var pageProperties
    required property bool menus
    property bool failed: false
    title: "Orvanta Wallet"
    readonly property bool ready: loader.status === Loader.Ready
                                  && (loader.item.ready === undefined || loader.item.ready)
    visible: true
    menuBar: menus ? menuBar.createObject(window) : null
    Component.onCompleted: {
        Appearance.forced = appearance
        loader.setSource(page, pageProperties)
    }
    Component {
        id: menuBar
        AppMenuBar {
            onAboutRequested: aboutSheet.createObject(window.contentItem)
        }
    }
    Component {
        id: aboutSheet
        AboutSheet {
            Component.onCompleted: open()
            onClosed: destroy()
        }
    }
    Loader {
        id: loader
        anchors.fill: parent
        onStatusChanged: if (status === Loader.Error) window.failed = true
    }
}
)";

// One shot's window, ready to be drawn: the harness, the engine and the window, in the order
// they go.
struct Opened {
    // Declared first, so that it goes last: the models outlive the views over them.
    orvanta::test::ViewHarness harness;
    QQmlEngine engine;
    std::unique_ptr<QObject, orvanta::WindowDeleter> root;
    QQuickWindow *window = nullptr;
};

// Opens `shot` in `appearance` and waits until its page is ready; false (with a message) when it
// cannot.
bool open(const Shot &shot, const QString &appearance, Opened &opened)
{
    orvanta::test::ViewHarness &harness = opened.harness;
    QQmlEngine &engine = opened.engine;
    orvanta::addOrvantaModule(engine);
    engine.rootContext()->setContextProperty(QStringLiteral("harness"), &harness);
    QQmlComponent component(&engine);
    component.setData(kHost, QUrl(QStringLiteral("qrc:/screenshots/Host.qml")));
    if (!component.isReady()) {
        std::fprintf(stderr, "%s: %s\n", shot.name, qPrintable(component.errorString()));
        return false;
    }
    const QVariantMap properties{
        {QStringLiteral("appearance"), appearance},
        {QStringLiteral("page"), QUrl(QStringLiteral("qrc:/screenshots/") + shot.source)},
        {QStringLiteral("pageProperties"), shot.properties},
        {QStringLiteral("menus"), shot.menus},
        {QStringLiteral("width"), shot.size.width()},
        {QStringLiteral("height"), shot.size.height()},
    };
    opened.root.reset(component.createWithInitialProperties(properties));
    auto *window = qobject_cast<QQuickWindow *>(opened.root.get());
    opened.window = window;
    if (!window) {
        std::fprintf(stderr, "%s: %s\n", shot.name, qPrintable(component.errorString()));
        return false;
    }
    if (!QTest::qWaitForWindowExposed(window) || window->property("failed").toBool()) {
        std::fprintf(stderr, "%s: cannot show %s\n", shot.name, shot.source);
        return false;
    }
    if (!QTest::qWaitFor([&] { return window->property("ready").toBool(); }, 20000)) {
        std::fprintf(stderr, "%s: %s did not get ready\n", shot.name, shot.source);
        return false;
    }
    return true;
}

bool render(const Shot &shot, const QString &appearance, const QDir &out)
{
    Opened opened;
    if (!open(shot, appearance, opened))
        return false;
    QQuickWindow *window = opened.window;
    // Let transitions and rolling digits come to rest.
    QTest::qWait(400);
    if (auto *target = window->findChild<QQuickItem *>(QStringLiteral("hoverTarget"))) {
        const QPointF centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        // From a corner first: a pointer already where the last window had it moves nowhere.
        QTest::mouseMove(window, QPoint(0, 0));
        QTest::mouseMove(window, centre.toPoint());
        // Long enough for help text to show.
        QTest::qWait(400);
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

// Shows the shot named `name` until its window closes or standard input ends.
int showOne(const QString &name)
{
    for (const Shot &shot : kShots) {
        if (name != QLatin1String(shot.name))
            continue;
        Opened opened;
        if (!open(shot, QStringLiteral("light"), opened))
            return 1;
        QObject::connect(opened.window, &QWindow::visibleChanged, qApp, [](bool visible) {
            if (!visible)
                QCoreApplication::quit();
        });
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, qApp, [&input] {
            char c;
            if (::read(STDIN_FILENO, &c, 1) <= 0) {
                input.setEnabled(false);
                QCoreApplication::quit();
            }
        });
        std::printf("shown %s\n", shot.name);
        std::fflush(stdout);
        return QCoreApplication::exec();
    }
    std::fprintf(stderr, "no picture named %s\n", qPrintable(name));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    orvanta::initOpenSslForProcess();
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
    const QCommandLineOption show(QStringLiteral("show"),
                                  QStringLiteral("Show this picture's window until it is closed."),
                                  QStringLiteral("name"));
    parser.addOption(show);
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Where the files go."));
    parser.addPositionalArgument(QStringLiteral("names"), QStringLiteral("Only these pictures."),
                                 QStringLiteral("[names...]"));
    parser.process(app);
    if (parser.isSet(show))
        return showOne(parser.value(show));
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
