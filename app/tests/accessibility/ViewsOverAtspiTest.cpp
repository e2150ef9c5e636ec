// The window's views as a screen reader meets them: each piece of the window shown by the
// screenshots program on a desktop of the test's own (DesktopSession), read over the desktop's
// accessibility bus with libatspi. One table says, for each piece, the nodes it must hold (role,
// name, states that must and must not be set), and no node on the screen is without a name; the
// masked fields it names are typed into with real keys and must not give away what was typed,
// neither through their text nor through the events they send.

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
    // The name of the dialog it is in, where the window behind holds one like it.
    const char *dialog = nullptr;
};

const std::vector<AtspiStateType> kActive = {ATSPI_STATE_ENABLED, ATSPI_STATE_SENSITIVE};
const std::vector<AtspiStateType> kEditable = {ATSPI_STATE_ENABLED, ATSPI_STATE_SENSITIVE,
                                               ATSPI_STATE_FOCUSABLE, ATSPI_STATE_EDITABLE};

// The wallet address of the screenshots' wallet (the view harness's first key).
#define WALLET_ADDRESS "D6MAubGUT3psYoCPBxSEGG6bahE5M5mc8h"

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
         // Keyboard focus starts on the view's first control.
         {"push button", "Create a new wallet", {ATSPI_STATE_FOCUSABLE, ATSPI_STATE_FOCUSED}},
     }},
    {"onboarding-unfinished",
     {
         {"push button", "Open this wallet", kActive},
         {"push button", "Create a new wallet", kActive},
     }},
    {"restore-sheet",
     {
         {"password text", "Backup key", kEditable},
     }},
    {"menu",
     {
         {"menu bar", "Menus"},
         {"popup menu", "Edit"},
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
    {"wallet",
     {
         // The coin stands for the application in the sidebar, and for Dogecoin on its balance.
         {"image", "Orvanta Wallet"},
         {"image", "Dogecoin coin"},
         // The address itself is what is said of the address, after what it is.
         {"label", "Your address, " WALLET_ADDRESS},
         {"scroll bar", "Wallet"},
         {"menu bar", "Menus"},
     }},
    {"about",
     {
         {"image", "Orvanta Wallet", {}, {}, "About Orvanta Wallet"},
         {"push button", "OK", kActive},
     }},
    {"review-send",
     {
         {"heading", "Send on Dogecoin"},
         {"panel", "Payment details"},
     }},
    // The password prompt over the review sheet: its controls are the only ones a reader meets.
    {"review-password",
     {
         {"password text", "Password", kEditable},
         {"push button", "Cancel", kActive},
     }},
    {"settings",
     {
         {"heading", "Back up your key"},
         {"heading", "Bridge"},
         {"heading", "Remove the wallet"},
         {"scroll bar", "Settings"},
     }},
    {"move-in", {{"heading", "Your deposits"}}},
    {"withdraw", {{"heading", "Your withdrawals"}}},
    {"receive", {{"image", "QR code of your address"}}},
    {"backup-required", {{"heading", "Back up your key first"}}},
    {"vault-problem", {{"push button", "Restore from backup key\u2026", kActive}}},
};

// What a person types into a masked field.
const QString kSecret = QStringLiteral("Tr0ub4dor&3");

class ViewsOverAtspi : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        QProcess &host = host_.process();
        host.setProcessEnvironment(desktop_->environment());
        host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ASSERT_TRUE(host_.start(QStringLiteral(SCREENSHOTS_PROGRAM),
                                {QStringLiteral("--show"), QString::fromStdString(GetParam())}));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return host.canReadLine() || host.state() == QProcess::NotRunning; }, 120'000));
        ASSERT_EQ(host.readLine().trimmed().toStdString(), "shown " + GetParam());
        app_ = application(host.processId(), 60s);
        ASSERT_TRUE(app_) << "the program is not on the accessibility bus";
    }
    void TearDown() override
    {
        // The program ends when its input does; what is left of it goes with host_.
        QProcess &host = host_.process();
        if (host.state() != QProcess::NotRunning) {
            host.closeWriteChannel();
            host.waitForFinished(30'000);
        }
        host_.end();
        app_ = {};
    }

    DesktopSession *desktop_ = &DesktopEnvironment::session();
    orvanta::test::GuardedProcess host_;
    Node app_;
};

TEST_P(ViewsOverAtspi, NamesRolesStatesAndMaskedFields)
{
    for (const Expected &expected : kViews.at(GetParam())) {
        SCOPED_TRACE(std::string(expected.role) + " \"" + expected.name + "\"");
        Node under = app_;
        if (expected.dialog) {
            // The outermost of that name: a sheet is a dialog around its own content's.
            const QString dialog = QString::fromUtf8(expected.dialog);
            std::vector<Node> dialogs;
            if (!QTest::qWaitFor(
                    [&] {
                        return !(dialogs = app_.find(QStringLiteral("dialog"), dialog)).empty();
                    },
                    30'000)) {
                ADD_FAILURE() << "no dialog \"" << expected.dialog << "\" in\n" << app_.describe();
                continue;
            }
            under = dialogs.front();
        }
        const Node node = waitForNode(under, QString::fromUtf8(expected.role),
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

    // Whatever a screen reader can reach on the screen has a name to say (the window too, named
    // by its title), but for a menu's separators.
    std::vector<Node> masked;
    QStringList unnamed;
    for (const Node &node : app_.all()) {
        if (!node.has(ATSPI_STATE_SHOWING) || node.role() == QLatin1String("separator"))
            continue;
        if (node.name().isEmpty())
            unnamed << node.role();
        if (node.role() == QLatin1String("password text"))
            masked.push_back(node);
    }
    EXPECT_TRUE(unnamed.isEmpty())
        << "without a name: " << unnamed.join(", ").toStdString() << " in\n"
        << app_.describe();

    // Every masked field reads as its mask; those the table names are typed into (a field under
    // a modal sheet takes no keys): what a client of the bus reads is what the screen shows.
    const auto onlyMasks = [](const QString &text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c == QChar(0x2022); });
    };
    const std::vector<Expected> &rows = kViews.at(GetParam());
    for (const Node &field : masked) {
        const bool named = std::any_of(rows.begin(), rows.end(), [&](const Expected &row) {
            return QLatin1String(row.role) == QLatin1String("password text") &&
                   QString::fromUtf8(row.name) == field.name();
        });
        if (!named) {
            EXPECT_TRUE(onlyMasks(field.text().value_or(QString())))
                << "masked field \"" << field.name().toStdString() << "\"";
            continue;
        }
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
