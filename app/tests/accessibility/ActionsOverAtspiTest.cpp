// The window's controls as assistive technology works them: a piece of the window shown by the
// screenshots program on a desktop of the test's own, its buttons, links, menus and menu items
// pressed through their AT-SPI "Press" action (as Orca and switch access press them) and keys
// typed with xdotool, and what that did read back over the accessibility bus. One table holds
// the cases: the picture, the steps, and the nodes that must then be there (on the screen, in a
// state, under a parent, with a key binding).

#include "AtspiTree.h"
#include "DesktopSession.h"
#include "ShownPicture.h"


#include <gtest/gtest.h>

#include <algorithm>

namespace atspitest {
namespace {

// The wallet address of the screenshots' wallet (the view harness's first key).
const QString kWalletAddress = QStringLiteral("D6MAubGUT3psYoCPBxSEGG6bahE5M5mc8h");

struct Step {
    // "Press": the node's Press action; "key": xdotool types the key named `name`.
    const char *action;
    const char *role;
    const char *name;
};

struct Expected {
    const char *role;
    const char *name;
    // A state it must be in, beside being on the screen.
    AtspiStateType state = ATSPI_STATE_SHOWING;
    // Its parent in the tree, where it matters.
    const char *parentRole = nullptr;
    const char *parentName = nullptr;
    // The key binding its Press action shows, where it must show one.
    const char *keyBinding = nullptr;
    // The text it holds, where it must hold one.
    const QString *text = nullptr;
};

struct Case {
    const char *name;
    const char *picture;
    std::vector<Step> steps;
    std::vector<Expected> expected;
};

const std::vector<Case> kCases = {
    // A button: the wallet is created and its backup sheet opens.
    {"button",
     "menu",
     {{"Press", "push button", "Create a new wallet"}},
     {{"push button", "Done"}}},
    // A button whose label says what it did.
    {"copy_button", "wallet", {{"Press", "push button", "Copy"}}, {{"push button", "Copied"}}},
    // A link.
    {"link",
     "withdraw",
     {{"Press", "push button", "Use my Dogecoin address"}},
     {{"text", "To Dogecoin address", ATSPI_STATE_SHOWING, nullptr, nullptr, nullptr,
       &kWalletAddress}}},
    // A greyed button does nothing (the sheet stays); the press after it shows that the program
    // has handled it.
    {"greyed_button",
     "backup-sheet",
     {{"Press", "push button", "Done"}, {"Press", "push button", "Copy"}},
     {{"push button", "Copied"}, {"push button", "Done"}}},
    // A menu of the menu bar opens its menu, which is its child, with the menu's items in it.
    {"menu",
     "onboarding",
     {{"Press", "menu item", "Help"}},
     {{"popup menu", "Help", ATSPI_STATE_SHOWING, "menu item", "Help"},
      {"menu item", "About Orvanta Wallet", ATSPI_STATE_ENABLED, "popup menu", "Help"}}},
    // A menu item shows its shortcut as its key binding.
    {"menu_item_shortcut",
     "onboarding",
     {{"Press", "menu item", "File"}},
     {{"menu item", "Quit", ATSPI_STATE_ENABLED, "popup menu", "File", "Ctrl+Q"}}},
    // A menu item runs its command.
    {"menu_item",
     "onboarding",
     {{"Press", "menu item", "Help"}, {"Press", "menu item", "About Orvanta Wallet"}},
     {{"push button", "OK", ATSPI_STATE_ENABLED}}},
    // F10 puts keyboard focus on the first menu; Escape hands it back.
    {"f10", "onboarding", {{"key", nullptr, "F10"}}, {{"menu item", "File", ATSPI_STATE_FOCUSED}}},
    {"f10_escape",
     "onboarding",
     {{"key", nullptr, "F10"}, {"key", nullptr, "Escape"}},
     {{"push button", "Create a new wallet", ATSPI_STATE_FOCUSED},
      {"menu item", "File", ATSPI_STATE_SHOWING}}},
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class ActionsOverAtspi : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { picture_.show(*desktop_, GetParam().picture, app_); }
    void TearDown() override
    {
        picture_.end();
        app_ = {};
    }

    // The one node of that role and name on the screen, once it is there.
    Node node(const char *role, const char *name)
    {
        return waitForNode(app_, QString::fromUtf8(role), QString::fromUtf8(name), 30s);
    }

    DesktopSession *desktop_ = &DesktopEnvironment::session();
    ShownPicture picture_;
    Node app_;
};

TEST_P(ActionsOverAtspi, DoWhatAClickOrTheKeysDo)
{
    bool keyboard = false;
    for (const Step &step : GetParam().steps) {
        SCOPED_TRACE(std::string(step.action) + " " + (step.role ? step.role : "") + " \"" +
                     step.name + "\"");
        if (QLatin1String(step.action) == QLatin1String("key")) {
            // Typed into the program's window, given the keyboard first by a click on the empty
            // end of its menu bar (the desktop has no window manager to give it).
            if (keyboard) {
                ASSERT_TRUE(
                    desktop_->xdotool({QStringLiteral("key"), QString::fromUtf8(step.name)}));
                continue;
            }
            keyboard = true;
            const Node bar = node("menu bar", "Menus");
            ASSERT_TRUE(bar);
            const QPoint centre = bar.centre();
            ASSERT_TRUE(desktop_->xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                           QString::number(2 * centre.x() - 20),
                                           QString::number(centre.y()), QStringLiteral("click"),
                                           QStringLiteral("1"), QStringLiteral("key"),
                                           QString::fromUtf8(step.name)}));
            continue;
        }
        const Node target = node(step.role, step.name);
        ASSERT_TRUE(target) << "not found, or not once, in\n" << app_.describe();
        EXPECT_TRUE(target.doAction(QString::fromUtf8(step.action)));
    }

    for (const Expected &expected : GetParam().expected) {
        SCOPED_TRACE(std::string(expected.role) + " \"" + expected.name + "\"");
        const Node found = node(expected.role, expected.name);
        ASSERT_TRUE(found) << "not found, or not once, in\n" << app_.describe();
        EXPECT_TRUE(QTest::qWaitFor([&] { return found.has(expected.state); }, 30'000))
            << "state " << expected.state << " is not set";
        if (expected.parentRole) {
            const Node parent = found.parent();
            ASSERT_TRUE(parent);
            EXPECT_EQ(parent.role().toStdString(), expected.parentRole);
            EXPECT_EQ(parent.name().toStdString(), expected.parentName);
            // And the parent holds it among its children.
            const std::vector<Node> children = parent.children();
            EXPECT_TRUE(std::any_of(children.begin(), children.end(),
                                    [&](const Node &child) { return child.get() == found.get(); }));
        }
        if (expected.keyBinding) {
            std::vector<Node::Action> actions = found.actions();
            ASSERT_FALSE(actions.empty()) << "no actions";
            EXPECT_EQ(actions.front().name.toStdString(), "Press");
            EXPECT_EQ(actions.front().keyBinding.toStdString(), expected.keyBinding);
        }
        if (expected.text) {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return found.text().value_or(QString()) == *expected.text; }, 30'000))
                << "it holds \"" << found.text().value_or(QString()).toStdString() << "\"";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, ActionsOverAtspi, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace atspitest
