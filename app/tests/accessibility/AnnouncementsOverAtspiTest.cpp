// What a screen reader hears while a person works in the window: each case shows a piece of the
// window with the screenshots program on a desktop of the test's own, types and presses keys there
// as a person would (xdotool), and listens on the desktop's accessibility bus. A message shown in
// answer (an error, the passwords that differ) must arrive as a notification that reports itself
// showing, named by its text, with keyboard focus left where it was; a button that turns usable
// or greyed must send its enabled and sensitive states.

#include "AtspiTree.h"
#include "DesktopSession.h"
#include "ShownPicture.h"


#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace atspitest {
namespace {

// One thing the person does, and what a reader must then hear.
struct Step {
    // The masked field clicked first (by its name), or none: the keys go where focus is.
    const char *field = nullptr;
    // What is typed, then the keys pressed (xdotool key names, one after the other).
    const char *typed = nullptr;
    std::vector<const char *> keys = {};
    // The event that must arrive after it: its kind, its source's role and name, its detail.
    const char *event = nullptr;
    const char *role = nullptr;
    const char *name = nullptr;
    int detail = 1;
    // The node that has keyboard focus once the event has arrived (role, name).
    const char *focusRole = nullptr;
    const char *focusName = nullptr;
};

struct Case {
    const char *title;
    // The screenshots program's picture shown.
    const char *picture;
    std::vector<Step> steps;
};

// A case reads as its title in the test's name.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.title;
}

constexpr const char *kShowing = "object:state-changed:showing";
constexpr const char *kEnabled = "object:state-changed:enabled";
constexpr const char *kNotification = "notification";
constexpr const char *kButton = "push button";
constexpr const char *kMasked = "password text";

const Case kCases[] = {
    {"passwords_differ",
     "presence-dialog",
     {
         {"New password", "aaaaaaaa", {}, nullptr},
         // Return in the second field asks to set the password; the message says why not.
         {"Type it again",
          "bbbbbbbb",
          {"Return"},
          kShowing,
          kNotification,
          "The two passwords differ.",
          1,
          kMasked,
          "Type it again"},
     }},
    {"set_password_usable_and_greyed",
     "presence-dialog",
     {
         {"New password", "aaaaaaaa", {}, nullptr},
         {"Type it again",
          "aaaaaaaa",
          {},
          kEnabled,
          kButton,
          "Set Password",
          1,
          kMasked,
          "Type it again"},
         {nullptr, "a", {}, kEnabled, kButton, "Set Password", 0, kMasked, "Type it again"},
     }},
    {"continue_usable_and_greyed",
     "presence-dialog-password",
     {
         {"Password", "a", {}, kEnabled, kButton, "Continue", 1, kMasked, "Password"},
         {nullptr, nullptr, {"BackSpace"}, kEnabled, kButton, "Continue", 0, kMasked, "Password"},
     }},
    {"import_usable_and_greyed",
     "onboarding",
     {
         {"Or import a key you already have, or your backup (WIF or hex)",
          "x",
          {},
          kEnabled,
          kButton,
          "Import",
          1,
          kMasked,
          "Or import a key you already have, or your backup (WIF or hex)"},
         {nullptr,
          nullptr,
          {"BackSpace"},
          kEnabled,
          kButton,
          "Import",
          0,
          kMasked,
          "Or import a key you already have, or your backup (WIF or hex)"},
     }},
    {"import_refused",
     "onboarding",
     {
         // A key that is no key, imported with the keyboard: the result line under it speaks.
         {"Or import a key you already have, or your backup (WIF or hex)",
          "not a key",
          {"Tab", "space"},
          kShowing,
          kNotification,
          "not base58",
          1,
          kButton,
          "Import"},
         // The same refusal again is heard again.
         {nullptr, nullptr, {"space"}, kShowing, kNotification, "not base58", 1, kButton, "Import"},
     }},
};

class AnnouncementsOverAtspi : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        // Listening before the program starts: it learns of the listeners as it joins the bus,
        // so no event it sends is lost to a listener it has not heard of yet.
        events_ = std::make_unique<Events>(QStringList{QStringLiteral("object:state-changed")});
        picture_.show(*desktop_, GetParam().picture, app_);
    }
    void TearDown() override
    {
        picture_.end();
        app_ = {};
        events_.reset();
    }

    DesktopSession *desktop_ = &DesktopEnvironment::session();
    ShownPicture picture_;
    std::unique_ptr<Events> events_;
    Node app_;
};

TEST_P(AnnouncementsOverAtspi, ReaderHearsWhatChanges)
{
    int stepIndex = 0;
    for (const Step &step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(++stepIndex));
        if (step.field) {
            const Node field =
                waitForNode(app_, QString::fromUtf8(kMasked), QString::fromUtf8(step.field), 30s);
            ASSERT_TRUE(field) << "no field \"" << step.field << "\" in\n" << app_.describe();
            const QPoint centre = field.centre();
            ASSERT_TRUE(desktop_->xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                           QString::number(centre.x()), QString::number(centre.y()),
                                           QStringLiteral("click"), QStringLiteral("1")}));
            ASSERT_TRUE(QTest::qWaitFor([&] { return field.has(ATSPI_STATE_FOCUSED); }, 30'000));
        }
        // Only what this step makes happen counts.
        const size_t from = events_->events.size();
        if (step.typed) {
            ASSERT_TRUE(desktop_->xdotool({QStringLiteral("type"), QString::fromUtf8(step.typed)}));
        }
        for (const char *key : step.keys) {
            ASSERT_TRUE(desktop_->xdotool({QStringLiteral("key"), QString::fromUtf8(key)}));
        }
        if (!step.event)
            continue;

        const QString type = QString::fromUtf8(step.event);
        const QString role = QString::fromUtf8(step.role);
        const QString name = QString::fromUtf8(step.name);
        const auto heard = [&](const Events::Event &event) {
            return event.type == type && event.role == role && event.name == name &&
                   event.detail1 == step.detail;
        };
        const auto since = [&] {
            return std::vector<Events::Event>(events_->events.begin() + long(from),
                                              events_->events.end());
        };
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto recent = since();
                return std::any_of(recent.begin(), recent.end(), heard);
            },
            30'000))
            << "no " << step.event << " " << step.detail << " on " << step.role << " \""
            << step.name << "\"; heard:\n"
            << events_->describe();
        const auto recent = since();
        const Events::Event &event = *std::find_if(recent.begin(), recent.end(), heard);

        // What a reader reads from the event's source when it speaks.
        EXPECT_EQ(event.source.name().toStdString(), step.name);
        EXPECT_TRUE(event.source.has(ATSPI_STATE_SHOWING));
        if (type == QLatin1String(kEnabled)) {
            EXPECT_EQ(event.source.has(ATSPI_STATE_ENABLED), step.detail == 1);
            const bool sensitive = std::any_of(recent.begin(), recent.end(), [&](const auto &e) {
                return e.type == QLatin1String("object:state-changed:sensitive") &&
                       e.role == role && e.name == name && e.detail1 == step.detail;
            });
            EXPECT_TRUE(sensitive) << "no sensitive state sent with the enabled one";
        }
        // Keyboard focus stayed where the person had it.
        const Node focus = waitForNode(app_, QString::fromUtf8(step.focusRole),
                                       QString::fromUtf8(step.focusName), 30s);
        ASSERT_TRUE(focus);
        EXPECT_TRUE(focus.has(ATSPI_STATE_FOCUSED))
            << step.focusRole << " \"" << step.focusName << "\" lost keyboard focus";
    }
}

INSTANTIATE_TEST_SUITE_P(, AnnouncementsOverAtspi, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.title); });

} // namespace
} // namespace atspitest
