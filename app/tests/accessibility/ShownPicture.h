#pragma once
// One picture of the screenshots program shown on the test's desktop (`screenshots --show NAME`),
// as the accessibility tests read it: the program started there, waited for until it says the
// picture is shown, and its application found on the accessibility bus. It ends with end() or
// with this object, and with the test's process however that ends (support/ChildProcesses.h).

#include "AtspiTree.h"
#include "DesktopSession.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <string>

namespace atspitest {

class ShownPicture {
public:
    ~ShownPicture() { end(); }

    // Shows `name`; the program's application on the bus, once it is there, in `app` (fails the
    // test otherwise).
    void show(DesktopSession &desktop, const std::string &name, Node &app)
    {
        QProcess &host = host_.process();
        host.setProcessEnvironment(desktop.environment());
        host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ASSERT_TRUE(host_.start(QStringLiteral(SCREENSHOTS_PROGRAM),
                                {QStringLiteral("--show"), QString::fromStdString(name)}));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return host.canReadLine() || host.state() == QProcess::NotRunning; }, 120'000));
        ASSERT_EQ(host.readLine().trimmed().toStdString(), "shown " + name);
        app = application(host.processId(), 60s);
        ASSERT_TRUE(app) << "the program is not on the accessibility bus";
    }

    // The program ends when its input does; what is left of it goes with the guard.
    void end()
    {
        QProcess &host = host_.process();
        if (host.state() != QProcess::NotRunning) {
            host.closeWriteChannel();
            EXPECT_TRUE(host.waitForFinished(120'000)) << "the program did not end with its input";
            EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << "the program crashed as it ended";
            EXPECT_EQ(host.exitCode(), 0);
        }
        host_.end();
    }

private:
    orvanta::test::GuardedProcess host_;
};

} // namespace atspitest
