#include "Common/Utils/ToolTipManager/DVToolTipItem.h"

namespace {
constexpr const char* kSceneText = "Drag down to duplicate Swipe up to delete";
constexpr const char* kSceneAdded = "DVToolTipEventSceneAddedV2";
constexpr const char* kSceneDuplicate = "DVToolTipEventSceneDuplicate";
} // namespace

void DVToolTipItem::setComplete()
{
    if (!completeEventName.empty()) store().setBool(completeEventName, true);
    if (onComplete) onComplete();
}

bool DVToolTipItem::shouldShowTip(const std::string& name, std::int64_t count) const
{
    if (name != eventName) return false;
    if (count < startShowingAtEventCount) return false;
    if (count >= std::int64_t{startShowingAtEventCount} + std::int64_t{showForCount}) return false;
    if (!completeEventName.empty() && store().contains(completeEventName)) return false;
    if (!dependentEventName.empty() && store().contains(dependentEventName)) return false;
    return true;
}

DVDeleteSceneToolTip::DVDeleteSceneToolTip()
{
    eventName = kSceneAdded;
    dependentEventName = kSceneDuplicate;
    bodyText = kSceneText;
    startShowingAtEventCount = 1;
    showForCount = 1;
    cancelsWhenTapped = false;
    shouldAutofade = true;
}

DVStepModeToolTip::DVStepModeToolTip(bool isPad)
{
    eventName = "DVToolTipEventStepMode";
    completeEventName = "DVToolTipEventStepModeComplete";
    bodyText = "Tap to select different Sounds";
    preferredOrientation = 2;
    xOffset = isPad ? 1 : 0;
    springDelay = 0.2;
}

DVArpToolTip::DVArpToolTip()
{
    eventName = "kToolTipEventArpPage";
    completeEventName = "kToolTipEventArpPageComplete";
    bodyText = "Swipe left for more options";
    springDelay = 0.2;
}

DVDuplicateSceneToolTip::DVDuplicateSceneToolTip()
{
    eventName = kSceneDuplicate;
    dependentEventName = kSceneAdded;
    bodyText = kSceneText;
    startShowingAtEventCount = 1;
    showForCount = 1;
    cancelsWhenTapped = false;
    shouldAutofade = true;
}
