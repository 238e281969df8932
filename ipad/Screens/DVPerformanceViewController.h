#pragma once
// The tablet's performance screen: the tool panel on the left, the groups' input panel on the right, the
// scene timeline over the tool panel's header band, and, while recording, the count-in beat over the right
// panel. While the transport is stopped it frees unused samples once a minute. It relays the right panel's
// group switches and mode changes to the engine, the tool panel and its delegate, the root. Main thread only.
#include "Common/Views/SceneTimeline/DVSceneTimelineViewController.h"
#include "ipad/Screens/DVPerformanceLeftPanelViewController.h"
#include "ipad/Screens/DVPerformanceRightPanelViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <cstdint>

// The root, which passes what the performance screen and its tool panel report on to the left control
// panel, and opens pattern edit on its history.
class DVPerformanceDelegate
{
public:
    virtual ~DVPerformanceDelegate() = default;
    // After every group switch: nothing the root needs.
    virtual void activeGroupChanged() {}
    // A group switch or mode change: the left control panel follows the group's mode.
    virtual void groupChanged(int group) = 0;
    // The tool the tool panel chose by itself (a DVLeftToolView number).
    virtual void leftViewChanged(int toolView) = 0;
    virtual void loadPatternEditMenuWithHistorySubmenu() = 0;
};

class DVPerformanceViewController : public ui::ViewController, public DVPerformanceRightPanelDelegate
{
public:
    static constexpr const char* kLayoutName = "DVPerformanceViewController";
    static constexpr double kCountInInterval = 0.01;
    static constexpr double kCleanUpInterval = 60;
    static constexpr double kCountInSide = 146;

    // `shell` (not owned): the application shell; it goes on to both panels.
    explicit DVPerformanceViewController(DVAppShell& shell);
    ~DVPerformanceViewController() override;
    static void registerLayout();

    // The root (not owned); the tool panel reports to it too.
    void setDelegate(DVPerformanceDelegate* delegate) { m_delegate = delegate; }
    DVPerformanceDelegate* delegate() const { return m_delegate; }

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
    void loadPatternEditMenuWithHistorySubmenu() override;

    DVPerformanceRightPanelViewController& rightPanel() const { return *m_rightPanel; }
    DVPerformanceLeftPanelViewController& leftPanel() const { return *m_leftPanel; }
    DVSceneTimelineViewController& sceneTimelineView() const { return *m_sceneTimeline; }
    ui::ImageView* countInImage() const { return m_countInImage.get(); }
    std::int64_t countInPos() const { return m_countInPos; }

private:
    explicit DVPerformanceViewController(LayoutOnly);
    static void build(ui::LayoutContext& ctx, DVPerformanceViewController& owner);
    void showBeat(std::int64_t beat);

    DVAppShell& shell() const;

    DVAppShell* m_shell = nullptr;
    DVPerformanceDelegate* m_delegate = nullptr;
    ui::Ref<DVPerformanceLeftPanelViewController> m_leftPanel;
    ui::Ref<DVSceneTimelineViewController> m_sceneTimeline;
    ui::Ref<DVPerformanceRightPanelViewController> m_rightPanel;
    bool m_needsProcessMetronomeTick = false;
    std::int64_t m_countInPos = -1;
    ui::Ref<ui::ImageView> m_countInImage;
    foundation::TimerId m_countInTimer = foundation::kInvalidTimerId;
    foundation::TimerId m_garbageCollectionTimer = foundation::kInvalidTimerId;
    int m_reloads = 0;
    // From the build: the large tablet's layout pass splits the screen as its other screens do.
    bool m_largeTabletSplit = false;
};
