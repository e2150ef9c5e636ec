// The body of main() for a GoogleTest program whose tests need a QGuiApplication: OpenSSL is set up
// first (Qt's threads use it), and the windows are offscreen unless the environment names a
// platform.
#pragma once

#include "common/OpenSslProcess.h"

#include <QGuiApplication>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace orvanta::test {

inline int runGuiTests(int argc, char **argv)
{
    initOpenSslForProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace orvanta::test
