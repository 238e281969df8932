/*
 * Fills in the values of the four hints and decides when one may show. An event must match by
 * name, its count must lie in the showing window, and neither retiring key may be in the store.
 * Completing a hint writes such a key, so later events no longer show it.
 */
#include "Common/Utils/ToolTipManager/DVToolTipItem.h"

namespace {
constexpr const char* kSceneText = "Drag down to duplicate Swipe up to delete";
constexpr const char* kSceneAdded = "DVToolTipEventSceneAddedV2";
constexpr const char* kSceneDuplicate = "DVToolTipEventSceneDuplicate";
// The two scene hints share their text and retire each other: whichever event comes first shows it once.
void setUpSceneHint(DVToolTipItem& item, const char* event, const char* other)
{
    item.eventName = event;
    item.dependentEventName = other;
    item.bodyText = kSceneText;
    // With start 1 and length 1 only count 1 passes: count 2 already meets the end, 1 + 1.
    item.startShowingAtEventCount = 1;
    item.showForCount = 1;
    item.cancelsWhenTapped = false;
    item.shouldAutofade = true;
}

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
    // The key's presence decides, not its value: the manager stores each counted event under its
    // name, so one earlier post of the other event is enough.
    if (!dependentEventName.empty() && store().contains(dependentEventName)) return false;
    return true;
}

DVDeleteSceneToolTip::DVDeleteSceneToolTip()
{
    setUpSceneHint(*this, kSceneAdded, kSceneDuplicate);
}

DVStepModeToolTip::DVStepModeToolTip(bool isPad)
{
    eventName = tooltipevent::kStepMode;
    completeEventName = tooltipevent::kStepModeComplete;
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
    setUpSceneHint(*this, kSceneDuplicate, kSceneAdded);
}
