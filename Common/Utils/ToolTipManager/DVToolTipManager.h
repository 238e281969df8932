#pragma once
// The hint manager: screens report named events through the notification centre with the point a hint
// may point at; the manager counts each event in the user defaults, shows the first hint whose rule the
// count meets in a bubble (reused per event), and hides or retires hints on cancel and completion posts.
// One instance for the whole process. Main thread only.
#include "Common/Utils/ToolTipManager/DVToolTipItem.h"
#include "Common/Utils/ToolTipManager/DVToolTipView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <memory>
#include <string>
#include <vector>

class DVToolTipManager
{
public:
    static constexpr const char* kToolTipEventNotification = "DVToolTipEvent";
    static constexpr const char* kEventNameKey = "EventName";
    static constexpr const char* kPosXKey = "PosX";
    static constexpr const char* kPosYKey = "PosY";
    static constexpr const char* kEventCancelKey = "EventCancel";
    static constexpr const char* kEventCompletionKey = "EventCompletion";

    // For any screen: post on the default centre, synchronously. Main thread.
    static void postEvent(const std::string& name, ui::Point position);
    static void postCancelEvent(const std::string& name);
    static void postCancelEventForCompletion(const std::string& name);

    DVToolTipManager(foundation::UserDefaults& defaults, foundation::NotificationCenter& center, bool isPad);
    // The program's on its device (the tablet, or a phone): standard defaults, default centre.
    explicit DVToolTipManager(bool isPad);
    ~DVToolTipManager();
    DVToolTipManager(const DVToolTipManager&) = delete;
    DVToolTipManager& operator=(const DVToolTipManager&) = delete;

    void setParentView(ui::Ref<ui::View> view);
    bool isShowingToolTip() const;
    std::int64_t incrementEvent(const std::string& name, bool shouldSave);
    void toolTipNotified(const foundation::Notification& n);
    void showToolTip(bool show, ui::Point position, const std::string& bodyText,
                     const std::shared_ptr<DVToolTipItem>& item);
    DVToolTipView& getToolTipView(const DVToolTipItem& item);

    const std::vector<ui::Ref<DVToolTipView>>& toolTipViews() const { return m_toolTipViews; }
    const std::vector<std::shared_ptr<DVToolTipItem>>& tipItems() const { return m_tipItems; }

private:
    void setupTipItems(bool isPad);

    foundation::UserDefaults& m_defaults;
    foundation::NotificationCenter& m_center;
    foundation::ObserverToken m_token = foundation::kInvalidObserverToken;
    ui::Ref<ui::View> m_parentView;
    std::vector<ui::Ref<DVToolTipView>> m_toolTipViews;
    std::vector<std::shared_ptr<DVToolTipItem>> m_tipItems;
};
