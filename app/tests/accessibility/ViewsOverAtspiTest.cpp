// The window's views as a screen reader meets them: each piece of the window shown by the
// screenshots program on a desktop of the test's own (DesktopSession), read over the desktop's
// accessibility bus with libatspi. One table says, for each piece, the nodes it must hold (role,
// name, states that must and must not be set), and no node on the screen is without a name; the
// masked fields it names are typed into with real keys and must not give away what was typed,
// neither through their text nor through the events they send; every control on the screen is
// large enough to hit.

#include "AtspiTree.h"
#include "DesktopSession.h"
#include "ShownPicture.h"

#include <QRect>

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
    // The actions it must offer (a reader or a switch presses them), with the key binding shown
    // for one where one must be shown.
    struct Action {
        const char *name;
        const char *keyBinding = nullptr;
    };
    std::vector<Action> actions = {};
};

const std::vector<AtspiStateType> kActive = {ATSPI_STATE_ENABLED, ATSPI_STATE_SENSITIVE};
const std::vector<AtspiStateType> kFocusable = {ATSPI_STATE_ENABLED, ATSPI_STATE_SENSITIVE,
                                                ATSPI_STATE_FOCUSABLE};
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
         {"push button", "Import", {}, kActive, nullptr, {{"Press"}}},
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
         // Menus and their commands press as a click does; a command shows its shortcut.
         {"menu item", "File", kActive, {}, nullptr, {{"Press"}}},
         {"menu item", "Edit", kActive, {}, nullptr, {{"Press"}}},
         {"menu item", "Help", kActive, {}, nullptr, {{"Press"}}},
         // Nothing to act on: the Edit menu's commands are greyed, and reported so.
         {"menu item", "Undo", {}, kActive, nullptr, {{"Press", "Ctrl+Z"}}},
         {"menu item", "Redo", {}, kActive, nullptr, {{"Press", "Ctrl+Shift+Z"}}},
         {"menu item", "Cut", {}, kActive, nullptr, {{"Press", "Ctrl+X"}}},
         {"menu item", "Copy", {}, kActive, nullptr, {{"Press", "Ctrl+C"}}},
         {"menu item", "Paste", {}, kActive, nullptr, {{"Press", "Ctrl+V"}}},
         {"menu item", "Select All", {}, kActive, nullptr, {{"Press", "Ctrl+A"}}},
     }},
    {"backup-sheet",
     {
         {"push button", "Done", {}, kActive},
     }},
    {"wallet",
     {
         // The sidebar names the application once; the coin stands for Dogecoin on its balance.
         {"heading", "Orvanta Wallet"},
         {"image", "Dogecoin coin"},
         // The address itself is what is said of the address, after what it is.
         {"label", "Your address, " WALLET_ADDRESS},
         {"push button", "Copy", kActive, {}, nullptr, {{"Press"}}},
         {"scroll bar", "Wallet"},
         {"menu bar", "Menus"},
         // The payments in progress are a list, each card one item named by what it shows.
         {"list", "In progress"},
         {"list item", "Moving 120 DOGE to Orvanta, 6 of 6 confirmations, Confirmed. Crediting "
                       "119.99 DOGE now."},
         {"list item", "Withdrawing 25 DOGE to Dogecoin, Final on Orvanta, done, Paid on Dogecoin, "
                       "In a Dogecoin block, The bridge pays it within seconds."},
     }},
    {"wallet-whole",
     {
         // Each network's activity is a list named by its heading; a row is one item, named by its
         // amount and its transaction, with the link to the transaction inside.
         {"list", "On Orvanta"},
         {"list item", "\u221212.5 DOGE, pending, transaction 75570b8780\u20262b6323"},
         {"list item", "+250 DOGE, transaction ecce72fef7\u202692da9a"},
         {"link", "ecce72fef7\u202692da9a", kFocusable},
         {"list", "On Dogecoin"},
         {"list item", "+50,000 DOGE, transaction b99b4fcbc4\u20266fa767"},
         {"link", "b99b4fcbc4\u20266fa767", kFocusable},
     }},
    {"about",
     {
         {"label", "Orvanta Wallet", {}, {}, "About Orvanta Wallet"},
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
    {"move-in",
     {
         {"heading", "Your deposits"},
         {"list", "Your deposits"},
         {"list item", "500 DOGE, 3 of 20 confirmations, transaction 3113c7434c\u2026e72fef"},
         {"link", "3113c7434c\u2026e72fef", kFocusable},
         {"list item", "120 DOGE, Crediting now, transaction a88a3ebab3\u20265e9656"},
     }},
    {"withdraw",
     {
         {"heading", "Your withdrawals"},
         {"push button", "Use my Dogecoin address", kActive, {}, nullptr, {{"Press"}}},
         {"list", "Your withdrawals"},
         {"list item", "25 DOGE to DFpN6QqF\u2026, Waiting for the bridge, transaction "
                       "caac50dcd5\u202670b878"},
         // A paid withdrawal links to the bridge's payment as well.
         {"list item", "100 DOGE to DFpN6QqF\u2026, Paid 99.9 DOGE on Dogecoin, transaction "
                       "3113c7434c\u2026e72fef, transaction a88a3ebab3\u20265e9656"},
         {"link", "3113c7434c\u2026e72fef", kFocusable},
         {"link", "a88a3ebab3\u20265e9656", kFocusable},
     }},
    {"receive", {{"image", "QR code of your address"}}},
    {"backup-required", {{"heading", "Back up your key first"}}},
    {"vault-problem", {{"push button", "Restore from backup key\u2026", kActive}}},
};

// What a person types into a masked field.
const QString kSecret = QStringLiteral("Tr0ub4dor&3");

// What makes a reader say a text twice or stop where nothing can be done, one line each: a label
// or heading that takes focus, or whose Text interface (what a reader reads by character, word and
// line) is empty or says something its name does not (a name may say what the text is before it),
// and a node named as the node around it, so that a reader says the same twice in a row. (A
// window or a dialog is named by its title, which a reader says as focus enters it; the heading
// that shows the title inside is not read with it; an open menu is named as the menu-bar item it
// drops from, as on every desktop, and a reader says the menu once as it opens.)
QStringList labelFaults(const Node &app)
{
    QStringList faults;
    for (const Node &node : app.all()) {
        if (!node.has(ATSPI_STATE_SHOWING))
            continue;
        const QString role = node.role();
        const QString name = node.name();
        const QString said = role + QStringLiteral(" \"") + name + QLatin1Char('"');
        if (role == QLatin1String("label") || role == QLatin1String("heading")) {
            if (node.has(ATSPI_STATE_FOCUSABLE))
                faults << said + QStringLiteral(" is focusable");
            const QString text = node.text().value_or(QString());
            if (!name.isEmpty() && (text.isEmpty() || !name.contains(text)))
                faults << said + QStringLiteral(" has the text \"") + text + QLatin1Char('"');
        }
        const Node parent = node.parent();
        if (name.isEmpty() || !parent)
            continue;
        const QString around = parent.role();
        const bool openMenu =
            role == QLatin1String("popup menu") && around == QLatin1String("menu item");
        if (around != QLatin1String("frame") && around != QLatin1String("dialog") && !openMenu &&
            parent.name() == name)
            faults << said + QStringLiteral(" is named as the node around it");
    }
    return faults;
}

class ViewsOverAtspi : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { picture_.show(*desktop_, GetParam(), app_); }
    void TearDown() override
    {
        picture_.end();
        app_ = {};
    }

    DesktopSession *desktop_ = &DesktopEnvironment::session();
    ShownPicture picture_;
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
        const std::vector<Node::Action> actions = node.actions();
        for (const Expected::Action &action : expected.actions) {
            const auto offered =
                std::find_if(actions.begin(), actions.end(), [&](const Node::Action &a) {
                    return a.name == QLatin1String(action.name);
                });
            if (offered == actions.end()) {
                ADD_FAILURE() << "no action \"" << action.name << "\"";
                continue;
            }
            // Offered once: a reader lists each action it offers.
            EXPECT_EQ(std::count_if(actions.begin(), actions.end(),
                                    [&](const Node::Action &a) { return a.name == offered->name; }),
                      1)
                << "action \"" << action.name << "\" is offered more than once";
            if (action.keyBinding) {
                EXPECT_EQ(offered->keyBinding.toStdString(), action.keyBinding)
                    << "key binding of \"" << action.name << "\"";
            }
        }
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

    // Each text is said once, by a node that is read, not operated.
    const QStringList faults = labelFaults(app_);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString() << "\nin\n"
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

// What a person presses, ticks, chooses or types into, as a reader names it.
const QStringList kTargetRoles = {
    QStringLiteral("push button"), QStringLiteral("link"),      QStringLiteral("radio button"),
    QStringLiteral("check box"),   QStringLiteral("text"),      QStringLiteral("password text"),
    QStringLiteral("menu item"),   QStringLiteral("list item"), QStringLiteral("page tab"),
};

// Every target on the screen, a node of those roles that offers an action or takes focus, is at
// least 24 by 24 pixels, so that a pointer hits it easily. The one exception the rule for target
// sizes makes that a window like this one could have, a link inside a sentence whose size the
// line of text sets, does not occur: each link here (LinkButton, TxLink) stands on its own, under
// a field, in a row of a list or under a hint, and is checked like any other target.
TEST_P(ViewsOverAtspi, TargetsAreAtLeast24By24)
{
    const auto tooSmall = [&] {
        QStringList out;
        int targets = 0;
        for (const Node &node : app_.all()) {
            if (!kTargetRoles.contains(node.role()) || !node.has(ATSPI_STATE_SHOWING) ||
                (node.actions().empty() && !node.has(ATSPI_STATE_FOCUSABLE)))
                continue;
            ++targets;
            const QRect extents = node.extents();
            if (extents.width() < 24 || extents.height() < 24)
                out << QStringLiteral("%1 \"%2\" %3 x %4")
                           .arg(node.role(), node.name())
                           .arg(extents.width())
                           .arg(extents.height());
        }
        if (targets == 0)
            out << QStringLiteral("no target on the screen");
        return out;
    };
    // A sheet may still be growing to its size when the window is first read.
    QStringList small;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (small = tooSmall()).isEmpty(); }, 30'000))
        << "under 24 x 24:\n  " << small.join(QStringLiteral("\n  ")).toStdString() << "\nin\n"
        << app_.describe();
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
