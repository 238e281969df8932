#pragma once
// A hint definition: the event that may show it, its text, the events that retire it, when in the event's
// count it shows, and how its bubble looks and behaves. Each hint is a subclass that sets its values;
// the base holds the defaults and the show rule. The four hints of the program follow. Main thread only.
#include "platform/foundation/UserDefaults.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

class DVToolTipItem
{
public:
    virtual ~DVToolTipItem() = default;

    std::string eventName;
    std::string bodyText;
    std::string dependentEventName; // "" = none
    std::string completeEventName;  // "" = none
    std::int32_t startShowingAtEventCount = 0;
    std::int32_t showForCount = std::numeric_limits<std::int32_t>::max();
    bool cancelsWhenTapped = true;
    bool shouldAutofade = false;
    double xOffset = 0;
    double yOffset = 0;
    int preferredOrientation = 0; // 0 automatic, 1 center, 2 left, 3 right, 4..6 top center/left/right
    double springDelay = 0;       // seconds
    // Where setComplete stores; the hint manager sets it (the standard defaults otherwise).
    foundation::UserDefaults* defaults = nullptr;
    // Also called by setComplete (the bubble's tests listen here).
    std::function<void()> onComplete;

    // Stores true under the completion key, when there is one.
    virtual void setComplete();
    // Whether an event with this name and count shows the hint. The end of the showing window is summed
    // in 64 bits: the default showForCount (the largest 32-bit value) would overflow a 32-bit sum.
    virtual bool shouldShowTip(const std::string& name, std::int64_t count) const;

protected:
    foundation::UserDefaults& store() const
    {
        return defaults ? *defaults : foundation::UserDefaults::standard();
    }
};

// Under a scene the user just added: shows once, on the first addition, unless a duplicate came first.
class DVDeleteSceneToolTip : public DVToolTipItem
{
public:
    DVDeleteSceneToolTip();
};

// On the step-mode overlay until the step-mode switch is pressed or the bubble tapped.
// The step-mode hint's events: the group panel posts the first when step mode shows and reports the second
// when the switch is used.
namespace tooltipevent {
inline constexpr const char* kStepMode = "DVToolTipEventStepMode";
inline constexpr const char* kStepModeComplete = "DVToolTipEventStepModeComplete";
} // namespace tooltipevent

class DVStepModeToolTip : public DVToolTipItem
{
public:
    explicit DVStepModeToolTip(bool isPad);
};

// On the arpeggiator settings page until the user swiped its pages.
class DVArpToolTip : public DVToolTipItem
{
public:
    DVArpToolTip();
};

// Under a duplicated scene: shows once, on the first duplicate, unless an addition came first.
class DVDuplicateSceneToolTip : public DVToolTipItem
{
public:
    DVDuplicateSceneToolTip();
};
