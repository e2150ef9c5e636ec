// The window's views as a screen reader meets them: each piece of the window shown by the
// screenshots program on a desktop of the test's own (DesktopSession), read over the desktop's
// accessibility bus with libatspi. One table says, for each piece, the nodes it must hold (role,
// name, states that must and must not be set); every masked field is typed into with real keys
// and must not give away what was typed, neither through its text nor through the events it
// sends.

#include "AtspiTree.h"
#include "DesktopSession.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace atspitest {
namespace {

struct Expected {
    const char *role;
    const char *name;
    std::vector<AtspiStateType> set = {};
    std::vector<AtspiStateType> unset = {};
};

const std::vector<AtspiStateType> kActive = {ATSPI_STATE_ENABLED, ATSPI_STATE_SENSITIVE};
const std::vector<AtspiStateType> kEditable = {ATSPI_STATE_ENABLED, ATSPI_STATE_SENSITIVE,
                                               ATSPI_STATE_FOCUSABLE, ATSPI_STATE_EDITABLE};

// Each picture of the screenshots program (tools/screenshots) and what it must hold.
const std::map<std::string, std::vector<Expected>> kViews = {
    {"presence-dialog",
     {
         {"password text", "New password", kEditable},
         {"password text", "Type it again", kEditable},
     }},
    {"presence-dialog-password",
     {
         {"password text", "Password", kEditable},
         {"push button", "Cancel", kActive},
     }},
    {"onboarding",
     {
         {"password text", "Or import a key you already have, or your backup (WIF or hex)",
          kEditable},
         {"push button", "Import", {}, kActive},
     }},
    {"restore-sheet",
     {
         {"password text", "Backup key", kEditable},
     }},
    {"menu",
     {
         {"menu item", "File", kActive},
         {"menu item", "Edit", kActive},
         {"menu item", "Help", kActive},
         // Nothing to act on: the Edit menu's commands are greyed, and reported so.
         {"menu item", "Undo", {}, kActive},
         {"menu item", "Cut", {}, kActive},
         {"menu item", "Paste", {}, kActive},
         {"menu item", "Select All", {}, kActive},
     }},
    {"backup-sheet",
     {
         {"push button", "Done", {}, kActive},
     }},
};

// What a person types into a masked field.
const QString kSecret = QStringLiteral("Tr0ub4dor&3");

class ViewsOverAtspi : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        host_.setProcessEnvironment(desktop_->environment());
        host_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        host_.start(QStringLiteral(SCREENSHOTS_PROGRAM),
                    {QStringLiteral("--show"), QString::fromStdString(GetParam())});
        ASSERT_TRUE(host_.waitForStarted(60'000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return host_.canReadLine() || host_.state() == QProcess::NotRunning; }, 120'000));
        ASSERT_EQ(host_.readLine().trimmed().toStdString(), "shown " + GetParam());
        app_ = application(host_.processId(), 60s);
        ASSERT_TRUE(app_) << "the program is not on the accessibility bus";
    }
    void TearDown() override
    {
        if (host_.state() != QProcess::NotRunning) {
            host_.closeWriteChannel();
            if (!host_.waitForFinished(30'000)) {
                host_.kill();
                host_.waitForFinished(10'000);
            }
        }
        app_ = {};
    }

    DesktopSession *desktop_ = &DesktopEnvironment::session();
    QProcess host_;
    Node app_;
};

TEST_P(ViewsOverAtspi, NamesRolesStatesAndMaskedFields)
{
    for (const Expected &expected : kViews.at(GetParam())) {
        SCOPED_TRACE(std::string(expected.role) + " \"" + expected.name + "\"");
        const Node node = waitForNode(app_, QString::fromUtf8(expected.role),
                                      QString::fromUtf8(expected.name), 30s);
        if (!node) {
            ADD_FAILURE() << "not found, or not once, in\n" << app_.describe();
            continue;
        }
        for (AtspiStateType state : expected.set)
            EXPECT_TRUE(node.has(state)) << "state " << state << " is not set";
        for (AtspiStateType state : expected.unset)
            EXPECT_FALSE(node.has(state)) << "state " << state << " is set";
    }

    // Every masked field, typed into: what a client of the bus reads is what the screen shows.
    std::vector<Node> masked;
    for (const Node &node : app_.all())
        if (node.role() == QLatin1String("password text") && node.has(ATSPI_STATE_SHOWING))
            masked.push_back(node);
    for (const Node &field : masked) {
        SCOPED_TRACE("masked field \"" + field.name().toStdString() + "\"");
        TextEvents events;
        const QPoint centre = field.centre();
        ASSERT_TRUE(desktop_->xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                       QString::number(centre.x()), QString::number(centre.y()),
                                       QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return field.has(ATSPI_STATE_FOCUSED); }, 30'000));
        ASSERT_TRUE(desktop_->xdotool({QStringLiteral("type"), kSecret}));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return field.characterCount() == kSecret.size(); }, 30'000))
            << "the field holds " << field.characterCount() << " characters";
        const QString shown = field.text().value_or(QString());
        EXPECT_EQ(shown.toStdString(), QString(kSecret.size(), QChar(0x2022)).toStdString());
        // Only mask characters reach a client, in what it reads and what it is sent.
        const auto onlyMasks = [](const QString &text) {
            return std::all_of(text.begin(), text.end(),
                               [](QChar c) { return c == QChar(0x2022); });
        };
        for (const QString &text : events.texts)
            EXPECT_TRUE(onlyMasks(text))
                << "a text-changed event carries \"" << text.toStdString() << "\"";
        EXPECT_FALSE(field.name().contains(kSecret));
        EXPECT_FALSE(field.description().contains(kSecret));
    }
}

std::vector<std::string> views()
{
    std::vector<std::string> names;
    for (const auto &[name, expected] : kViews)
        names.push_back(name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(, ViewsOverAtspi, ::testing::ValuesIn(views()), [](const auto &info) {
    std::string name = info.param;
    for (char &c : name)
        if (c == '-')
            c = '_';
    return name;
});

} // namespace
} // namespace atspitest
