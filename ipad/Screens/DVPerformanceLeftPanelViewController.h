#pragma once
// The left half of the tablet's performance screen: one tool at a time under a free header band (the sound
// browser, velocity and note repeat, the sample screen, or pattern edit), remembered per group so that a
// group switch carries the tool over and an audio-input group gets pattern edit. The browser is built once
// and kept; the other tools are built anew each time they are chosen and released when another is. The
// browser is revealed only once it reports its lists ready. Main thread only.
#include "Common/Core/Dispatcher/DVAppShell.h"
#include "platform/ui/ViewController.h"

#include <array>

class DVPatternEditMenuViewController;
class DVPerformanceDelegate;
class DVSampleEditRootViewController;
class DVSoundBrowserViewController;
class DVVelocityComplexViewController;
namespace ui {
class LayoutContext;
}

namespace leftpanelnote {
// Object nil: the browser became the shown tool.
inline constexpr const char* kActivatedSoundBrowser = "DVActivatedSoundBrowser";
// Object nil: the browser's view left the panel.
inline constexpr const char* kDeactivatedSoundBrowser = "DVDeactivatedSoundBrowser";
// Object the tool panel: the pattern edit menu is released.
inline constexpr const char* kPatternEditDidClose = "DVPatternEditDidClose";
} // namespace leftpanelnote

class DVPerformanceLeftPanelViewController : public ui::ViewController
{
public:
    static constexpr const char* kLayoutName = "DVPerformanceLeftPanelViewController";
    static constexpr int kGroupCount = 4;
    // The band above the tool views, kept free for the scene timeline.
    static constexpr double kHeaderHeight = 61;

    // `shell` (not owned): the application shell, handed to the tools the panel makes.
    explicit DVPerformanceLeftPanelViewController(DVAppShell& shell);
    ~DVPerformanceLeftPanelViewController() override;
    static void registerLayout();
    // The performance screen's delegate (the root; not owned): it hears the group changes and the tool the
    // panel chose by itself, for the left control panel.
    void setDelegate(DVPerformanceDelegate* delegate) { m_delegate = delegate; }
    DVPerformanceDelegate* delegate() const { return m_delegate; }

    void viewDidLoad() override;

    // The browser: hidden (true) it stays behind the shown tool until its lists are ready.
    void loadBrowserMenu(bool hidden);
    // The browser's ready report: only a request that waits for it reveals the browser.
    void showBrowserMenu();
    void loadVelocityView();
    void loadSampleEditView();
    void loadPatternEditMenu();
    void loadPatternEditMenuWithHistorySubmenu();
    // Before recording starts and after a pattern-length clear.
    void refresh();
    void releaseViews();
    void updateVisibleViews();

    // The group switch and the mode change, as the performance screen relays them.
    void willActivateGroupIndex(int group);
    void willChangeGroupMode(int mode);
    void didActivateGroupIndex(int group, int previousGroup);
    void loadDefaultLeftView(int mode, int group, int previousGroup);

    DVSoundBrowserViewController* soundBrowserView() const { return m_soundBrowser.get(); }
    DVVelocityComplexViewController* velocityView() const { return m_velocity.get(); }
    DVSampleEditRootViewController* sampleEditView() const { return m_sampleEdit.get(); }
    DVPatternEditMenuViewController* patternEditView() const { return m_patternEdit.get(); }
    // The tool last shown for a group (a DVLeftToolView number), -1 before any.
    int currentLeftViewType(int group) const;
    bool isWaitingForBrowser() const { return m_waitingForBrowser; }

private:
    explicit DVPerformanceLeftPanelViewController(LayoutOnly);
    static void build(ui::LayoutContext& ctx, DVPerformanceLeftPanelViewController& owner);
    DVAppShell& shell() const { return requireAppShell(m_shell, "the performance screen's tool panel"); }
    void initBrowser();
    void addLeftMenuView(ui::ViewController& tool);
    void releaseBrowserView();
    void releaseVelocityView();
    void releaseSampleEditView();
    void releasePatternEditView();
    void openPatternEditMenu(bool withHistory);
    void setCurrentGroupEntry(int toolView);
    void tellLeftViewChanged(int toolView) const;

    DVPerformanceDelegate* m_delegate = nullptr;
    DVAppShell* m_shell = nullptr;
    ui::Ref<DVSoundBrowserViewController> m_soundBrowser;
    ui::Ref<DVVelocityComplexViewController> m_velocity;
    ui::Ref<DVSampleEditRootViewController> m_sampleEdit;
    ui::Ref<DVPatternEditMenuViewController> m_patternEdit;
    std::array<int, kGroupCount> m_currentLeftViewType{-1, -1, -1, -1};
    bool m_waitingForBrowser = false;
};
