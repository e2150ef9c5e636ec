// The accessibility-bus tests: a Qt event loop (on GLib's, which also carries libatspi's bus
// messages) for the processes they start and the events they wait for, and the desktop they run
// on.
#include "DesktopSession.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new atspitest::DesktopEnvironment);
    return RUN_ALL_TESTS();
}
