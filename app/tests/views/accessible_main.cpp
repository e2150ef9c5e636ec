// The views' tests: a GUI application on the offscreen platform with the software renderer and a
// fixed locale, so that what the tests read and grab is the same on every machine.
#include <QAccessible>
#include <QGuiApplication>
#include <QLocale>
#include <QQuickWindow>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QGuiApplication app(argc, argv);
    // As with a screen reader running: the controls keep their accessible state (disabled,
    // checked) up to date.
    QAccessible::setActive(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
