/*
 * Receives event posts, counts them in the defaults and drives the hint bubbles. A post first
 * updates the bubbles that exist, which may fade or end the handling, and only then looks for a
 * hint to show. The hints test their retiring keys in the same defaults where the counts are
 * written, which is how one event can retire another event's hint.
 */
#include "Common/Utils/ToolTipManager/DVToolTipManager.h"

namespace {

void post(foundation::Dictionary info)
{
    foundation::NotificationCenter::defaultCenter().post(DVToolTipManager::kToolTipEventNotification, nullptr,
                                                         {}, std::move(info));
}

} // namespace

void DVToolTipManager::postEvent(const std::string& name, ui::Point position)
{
    post({{kEventNameKey, name}, {kPosXKey, position.x}, {kPosYKey, position.y}});
}

void DVToolTipManager::postCancelEvent(const std::string& name)
{
    post({{kEventNameKey, name}, {kEventCancelKey, true}});
}

// Carries both flags: cancel keeps the post from showing a hint, while completion still has the
// count stored under `name`. That stored key is what retires a hint whose completeEventName is
// `name`.
void DVToolTipManager::postCancelEventForCompletion(const std::string& name)
{
    post({{kEventNameKey, name}, {kEventCancelKey, true}, {kEventCompletionKey, true}});
}

DVToolTipManager::DVToolTipManager(foundation::UserDefaults& defaults, foundation::NotificationCenter& center,
                                   bool isPad)
    : m_defaults(defaults), m_center(center)
{
    m_toolTipViews.reserve(1);
    m_token = m_center.addObserver(kToolTipEventNotification,
                                   [this](const foundation::Notification& n) { toolTipNotified(n); });
    setupTipItems(isPad);
}

DVToolTipManager::DVToolTipManager(bool isPad)
    : DVToolTipManager(foundation::UserDefaults::standard(), foundation::NotificationCenter::defaultCenter(),
                       isPad)
{}

DVToolTipManager::~DVToolTipManager()
{
    // The observer captures this object's address, so it must be gone before the members are.
    m_center.removeObserver(m_token);
    for (auto& v : m_toolTipViews) v->removeFromSuperview();
}

void DVToolTipManager::setupTipItems(bool isPad)
{
    m_tipItems = {std::make_shared<DVDeleteSceneToolTip>(), std::make_shared<DVStepModeToolTip>(isPad),
                  std::make_shared<DVArpToolTip>(), std::make_shared<DVDuplicateSceneToolTip>()};
    // The hints must read the store that incrementEvent writes; with another one, completed and
    // dependent events would go unnoticed.
    for (auto& item : m_tipItems) item->defaults = &m_defaults;
}

void DVToolTipManager::setParentView(ui::Ref<ui::View> view)
{
    m_parentView = std::move(view);
}

bool DVToolTipManager::isShowingToolTip() const
{
    for (auto& v : m_toolTipViews)
        if (v->isShowing()) return true;
    return false;
}

// Answers the count including this event even when it is not saved: with 4 stored it answers 5,
// and the store stays at 4 unless `shouldSave` is set.
std::int64_t DVToolTipManager::incrementEvent(const std::string& name, bool shouldSave)
{
    const std::int64_t count = m_defaults.integerForKey(name, 0) + 1;
    if (shouldSave) m_defaults.setInteger(name, count);
    return count;
}

void DVToolTipManager::toolTipNotified(const foundation::Notification& n)
{
    const std::string name = n.userInfo.get(kEventNameKey).stringOr("");
    const bool cancel = n.userInfo.get(kEventCancelKey).boolOr(false);
    const bool completion = n.userInfo.get(kEventCompletionKey).boolOr(false);
    // A plain post is saved, a cancel alone is not, and a cancel with completion is. Saving comes
    // before the hints are tested, so the count they see includes this post.
    const std::int64_t count = incrementEvent(name, completion || !cancel);
    const ui::Point position{static_cast<float>(n.userInfo.get(kPosXKey).doubleOr(0)),
                             static_cast<float>(n.userInfo.get(kPosYKey).doubleOr(0))};
    const auto views = m_toolTipViews; // a cancel may not change the list, but a callback could
    for (auto& v : views) {
        const auto& item = v->toolTipItem();
        if (!item) continue;
        if (cancel && item->eventName == name) {
            v->cancelToolTip();
            continue;
        }
        if (!item->completeEventName.empty() && item->completeEventName == name) {
            v->cancelToolTip();
            continue;
        }
        // The event's hint shows already: the count is stored, nothing more.
        if (!cancel && item->eventName == name && v->isShowing()) return;
    }
    if (cancel) return;
    // The first match in the order of setupTipItems wins, so one post shows one hint at most.
    for (auto& item : m_tipItems)
        if (item->shouldShowTip(name, count)) {
            showToolTip(true, position, item->bodyText, item);
            return;
        }
}

void DVToolTipManager::showToolTip(bool, ui::Point position, const std::string&,
                                   const std::shared_ptr<DVToolTipItem>& item)
{
    getToolTipView(*item).showToolTipAtPoint(position, item);
}

// Takes the first bubble that last held a hint of this event or is not showing. A new one is made
// only when every bubble is busy with another event's hint.
DVToolTipView& DVToolTipManager::getToolTipView(const DVToolTipItem& item)
{
    for (auto& v : m_toolTipViews) {
        const auto& shown = v->toolTipItem();
        if ((shown && shown->eventName == item.eventName) || !v->isShowing()) return *v;
    }
    auto view = ui::make<DVToolTipView>(ui::Rect{});
    m_toolTipViews.push_back(view);
    if (m_parentView) m_parentView->addSubview(view);
    view->setHidden(true);
    return *view;
}
