// Sheets as a screen reader meets them over the desktop's accessibility bus: while a sheet is open
// it is the one modal dialog that the reader reaches, named by its title, and what lies behind it
// (the view, or a sheet under it) reads as neither showing nor focusable, so that no control of
// the view is met twice; closed with Escape, what was behind comes back whole. Where a control
// that opened something is replaced, keyboard focus lands on what replaced it and the reader is
// told so. Each picture of the screenshots program is shown on a desktop of the test's own
// (DesktopSession), and keys and clicks are real ones (xdotool).

#include "AtspiTree.h"
#include "DesktopSession.h"
#include "ShownPicture.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace atspitest {
namespace {

struct Named {
    const char *role;
    const char *name;
};

std::string text(const Named &named)
{
    return std::string(named.role) + " \"" + named.name + "\"";
}

class SheetsOverAtspi : public ::testing::Test {
protected:
    // Shows the picture `name` of the screenshots program and finds its application on the bus.
    void show(const std::string &name) { picture_.show(*desktop_, name, app_); }
    void TearDown() override
    {
        picture_.end();
        app_ = {};
    }

    // Waits (for tens of seconds at most, which only a fault reaches) until `check` holds.
    static bool waitFor(const std::function<bool()> &check)
    {
        return QTest::qWaitFor(check, 30'000);
    }

    // The nodes of that role and name that are on the screen.
    std::size_t showing(const Named &named) const
    {
        return app_.find(QString::fromUtf8(named.role), QString::fromUtf8(named.name)).size();
    }

    // The one node of that role and name, shown or not; a failure when there is not exactly one.
    Node only(const Named &named) const
    {
        std::vector<Node> found;
        for (const Node &node : app_.all())
            if (node.role() == QLatin1String(named.role) &&
                node.name() == QString::fromUtf8(named.name))
                found.push_back(node);
        if (found.size() == 1)
            return found.front();
        ADD_FAILURE() << found.size() << " nodes " << text(named) << " in\n" << app_.describe();
        return {};
    }

    // Presses `key` in the window, as the person at the keyboard does: the pointer rests on the
    // edge of the node `over` (a sheet's padding, where no control is), so that the keys go to
    // its window.
    bool press(const Node &over, const QString &key) const
    {
        AtspiComponent *component = atspi_accessible_get_component_iface(over.get());
        if (!component)
            return false;
        AtspiRect *rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
        g_object_unref(component);
        if (!rect)
            return false;
        const QPoint edge(rect->x + 4, rect->y + rect->height / 2);
        g_free(rect);
        return desktop_->xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                  QString::number(edge.x()), QString::number(edge.y()),
                                  QStringLiteral("key"), key});
    }

    // Clicks the middle of `node`.
    bool click(const Node &node) const
    {
        const QPoint centre = node.centre();
        return desktop_->xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                  QString::number(centre.x()), QString::number(centre.y()),
                                  QStringLiteral("click"), QStringLiteral("1")});
    }

    DesktopSession *desktop_ = &DesktopEnvironment::session();
    ShownPicture picture_;
    Node app_;
};

// A sheet is one modal dialog named by its title, and no label in it says the title again (the
// dialog's name says it); what lies behind it is neither showing nor focusable, so that what both
// hold is met once; Escape closes it, and what was behind is back, shown and focusable.
TEST_F(SheetsOverAtspi, ASheetHoldsTheReaderUntilItCloses)
{
    const struct {
        const char *shot;
        // The sheet's title.
        const char *dialog;
        // A control of what lies behind the sheet.
        Named behind;
        // One that the sheet and what lies behind it hold alike, or none.
        std::optional<Named> both = std::nullopt;
        // The sheet still open under it once it has closed, or nullptr.
        const char *under = nullptr;
    } cases[] = {
        {"backup-sheet", "Save your wallet key", {"push button", "Refresh"}},
        {"review-send", "Send on Dogecoin", {"push button", "Refresh"}},
        // The password prompt over the review sheet, which comes back once it has closed.
        {"review-password",
         "Device Password",
         {"push button", "Sign with device password"},
         Named{"push button", "Cancel"},
         "Send on Dogecoin"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shot);
        TearDown();
        ASSERT_NO_FATAL_FAILURE(show(c.shot));
        const Named dialog{"dialog", c.dialog};
        ASSERT_TRUE(waitFor([&] { return showing(dialog) == 1; })) << app_.describe();
        const Node sheet = only(dialog);
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet.has(ATSPI_STATE_MODAL));
        const std::vector<Node> all = app_.all();
        EXPECT_EQ(std::count_if(all.begin(), all.end(),
                                [](const Node &node) {
                                    return node.role() == QLatin1String("dialog") &&
                                           node.has(ATSPI_STATE_SHOWING);
                                }),
                  1)
            << app_.describe();
        for (const Node &node : sheet.all())
            EXPECT_FALSE(node.role() == QLatin1String("label") && node.name() == c.dialog)
                << "a label repeats the title";

        const Node behind = only(c.behind);
        ASSERT_TRUE(behind);
        if (c.both) {
            EXPECT_EQ(showing(*c.both), 1u) << text(*c.both) << " in\n" << app_.describe();
        }
        EXPECT_FALSE(behind.has(ATSPI_STATE_SHOWING)) << text(c.behind);
        EXPECT_FALSE(behind.has(ATSPI_STATE_FOCUSABLE)) << text(c.behind);

        // Closed: what was behind is back, and the sheet under it holds the reader again.
        ASSERT_TRUE(press(sheet, QStringLiteral("Escape")));
        ASSERT_TRUE(waitFor([&] { return showing(dialog) == 0; })) << app_.describe();
        EXPECT_TRUE(waitFor([&] {
            return behind.has(ATSPI_STATE_SHOWING) && behind.has(ATSPI_STATE_FOCUSABLE);
        })) << text(c.behind);
        if (c.under) {
            const Named under{"dialog", c.under};
            EXPECT_EQ(showing(under), 1u);
            EXPECT_TRUE(only(under).has(ATSPI_STATE_MODAL));
            if (c.both) {
                EXPECT_EQ(showing(*c.both), 1u) << text(*c.both);
            }
        }
    }
}

// "Restore from backup key…" in the password prompt gives way to what giving up the device key
// means: that explanation takes keyboard focus, and the reader is told so (it reads what has
// focus), where the button it replaced is gone from the screen.
TEST_F(SheetsOverAtspi, TheWayOutOfAForgottenPasswordIsReadWhereItsButtonWas)
{
    ASSERT_NO_FATAL_FAILURE(show("presence-forgotten"));
    const Named way{"push button", "Restore from backup key\u2026"};
    const Node button =
        waitForNode(app_, QString::fromUtf8(way.role), QString::fromUtf8(way.name), 30s);
    ASSERT_TRUE(button) << app_.describe();

    Events events({QStringLiteral("object:state-changed:focused")});
    ASSERT_TRUE(click(button));
    const QString explanation = QStringLiteral("This removes this computer's device key.");
    const auto focusedOnIt = [&](const Events::Event &event) {
        return event.detail1 == 1 && event.role == QLatin1String("label") &&
               event.name.startsWith(explanation);
    };
    ASSERT_TRUE(events.waitFor(focusedOnIt, 30s)) << events.describe();
    const auto it = std::find_if(events.events.begin(), events.events.end(), focusedOnIt);
    EXPECT_TRUE(it->source.has(ATSPI_STATE_FOCUSED));
    EXPECT_TRUE(it->source.has(ATSPI_STATE_SHOWING));
    EXPECT_EQ(showing(way), 0u);
}

} // namespace
} // namespace atspitest
