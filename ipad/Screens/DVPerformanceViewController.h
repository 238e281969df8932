#pragma once
// The tablet's performance screen: the tool panel on the left, the groups' input panel on the right, the
// scene timeline over the tool panel's header band, and, while recording, the count-in beat over the right
// panel. While the transport is stopped it frees unused samples once a minute. It relays the right panel's
// group switches and mode changes to the engine, the tool panel and its owner. Main thread only.
#include "Common/Views/SceneTimeline/DVSceneTimelineViewController.h"
#include "ipad/Screens/DVPerformanceLeftPanelViewController.h"
#include "ipad/Screens/DVPerformanceRightPanelViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <functional>

// What the screen reads of the transport.
using DVPerformanceClock = DVTransportClock;

class DVPerformanceViewController : public ui::ViewController, public DVPerformanceRightPanelDelegate
{
public:
    static constexpr const char* kLayoutName = "DVPerformanceViewController";
    static constexpr double kCountInInterval = 0.01;
    static constexpr double kCleanUpInterval = 60;
    static constexpr double kCountInSide = 146;

    DVPerformanceViewController();
    ~DVPerformanceViewController() override;
    static void registerLayout();

    // Set before the view loads. The application shell (not owned) goes on to both panels.
    void setAppShell(DVAppShell* shell) { m_shell = shell; }
    void setRightPanelHooks(DVPerformanceRightPanelHooks hooks) { m_rightHooks = std::move(hooks); }
    void setClock(DVPerformanceClock clock) { m_clock = std::move(clock); }
    // The owner hears every group change and mode change (the left control panel follows the group).
    void setGroupChanged(std::function<void(int group)> changed) { m_groupChanged = std::move(changed); }
    // The owner hears the tool the tool panel chose by itself after a group switch (a DVLeftToolView).
    void setLeftViewChanged(std::function<void(int toolView)> changed)
    {
        m_leftViewChanged = std::move(changed);
    }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // After a project load or unload.
    void reload();
    int reloadCount() const { return m_reloads; }
    // Arms (true) or disarms the count-in display.
    void processRecording(bool recording);
    void processCountIn();
    void garbageCollectionRunLoop();

    // DVPerformanceRightPanelDelegate
    void willActivateGroupIndex(int group) override;
    void didActivateGroupIndex(int group) override;
    void willChangeGroupMode(int mode) override;
    void didChangeGroupMode() override;

    DVPerformanceRightPanelViewController& rightPanel() const { return *m_rightPanel; }
    DVPerformanceLeftPanelViewController& leftPanel() const { return *m_leftPanel; }
    DVSceneTimelineViewController& sceneTimelineView() const { return *m_sceneTimeline; }
    ui::ImageView* countInImage() const { return m_countInImage.get(); }
    std::int64_t countInPos() const { return m_countInPos; }

private:
    void showBeat(std::int64_t beat);

    DVAppShell* m_shell = nullptr;
    DVPerformanceRightPanelHooks m_rightHooks;
    DVPerformanceClock m_clock;
    std::function<void(int)> m_groupChanged;
    std::function<void(int)> m_leftViewChanged;
    ui::Ref<DVPerformanceLeftPanelViewController> m_leftPanel;
    ui::Ref<DVSceneTimelineViewController> m_sceneTimeline;
    ui::Ref<DVPerformanceRightPanelViewController> m_rightPanel;
    bool m_needsProcessMetronomeTick = false;
    std::int64_t m_countInPos = -1;
    ui::Ref<ui::ImageView> m_countInImage;
    foundation::TimerId m_countInTimer = foundation::kInvalidTimerId;
    foundation::TimerId m_garbageCollectionTimer = foundation::kInvalidTimerId;
    int m_reloads = 0;
};
