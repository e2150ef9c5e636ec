#pragma once
// Holds the application's animation clock still for as long as it lives: every animation of the
// GUI thread stays where it is (a sheet that fades out stays on the window, a sheet that fades in
// does not settle) until the clock runs again. A test uses it to put what the person does, or
// what the outside world answers, inside a transition, without racing the transition's duration:
// it waits for the events themselves, and lets the clock run once they have happened.

#include <QtCore/private/qabstractanimation_p.h>

namespace viewtest {

class FrozenAnimations {
public:
    FrozenAnimations()
    {
        QUnifiedTimer *timer = QUnifiedTimer::instance();
        // A factor of 0 stops every animation while the slow mode is on.
        timer->setSlowdownFactor(0);
        timer->setSlowModeEnabled(true);
    }
    ~FrozenAnimations() { release(); }
    FrozenAnimations(const FrozenAnimations &) = delete;
    FrozenAnimations &operator=(const FrozenAnimations &) = delete;

    // Lets the clock run again (at once, not only when this object goes).
    void release()
    {
        QUnifiedTimer *timer = QUnifiedTimer::instance();
        timer->setSlowModeEnabled(false);
        // Qt's own default.
        timer->setSlowdownFactor(5);
    }
};

} // namespace viewtest
