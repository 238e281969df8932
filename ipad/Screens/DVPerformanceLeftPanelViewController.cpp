/*
 * Shows one tool at a time in the left half and remembers the choice per group in
 * m_currentLeftViewType. Most tools replace the shown one at once: the old views are released, the
 * new tool is made, placed under the header band and entered for the current group. The browser
 * takes two steps, since loadBrowserMenu only puts it in place and waits, and showBrowserMenu
 * releases the other tools when the ready notification arrives. On a group switch,
 * willActivateGroupIndex ends what must not outlive the old group, then didActivateGroupIndex
 * loads the tool carried over from it.
 */
#include "ipad/Screens/DVPerformanceLeftPanelViewController.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/Input/Velocity/DVVelocityComplexViewController.h"
#include "Common/Views/Performance/DVPatternEditMenuViewController.h"
#include "Common/Views/Sample/DVSampleEditRootViewController.h"
#include "Common/Views/SoundBrowserScreen/DVSoundBrowserViewController.h"
#include "ipad/Screens/DVLeftControlPanelViewController.h"
#include "ipad/Screens/DVPerformanceViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Layouts.h"

#include <algorithm>

namespace {

// With no session manager a group counts as a pads group, so the recorder branches below are not
// taken.
int modeOfGroup(int group)
{
    return g_sessionMgr != nullptr ? static_cast<int>(g_sessionMgr->GetGroupMode(group)) : eGroupDataModePads;
}

int selectedToolGroup()
{
    return ProjectInfo::get().getCurrentGroup();
}

// Guards the per-group array: 0 to 3 pass, while -1 (no group) and 4 are refused.
bool isToolGroup(int group)
{
    return group >= 0 && group < DVPerformanceLeftPanelViewController::kGroupCount;
}

} // namespace

DVPerformanceLeftPanelViewController::DVPerformanceLeftPanelViewController(DVAppShell& shell)
    : ui::ViewController(kLayoutName), m_shell(&shell)
{
    registerLayout();
}

// Leaves the shell null and registers nothing, as the layout registry's own factory calls it. Such
// a panel can be built, but making a tool needs the shell.
DVPerformanceLeftPanelViewController::DVPerformanceLeftPanelViewController(LayoutOnly)
    : ui::ViewController(kLayoutName)
{}

DVPerformanceLeftPanelViewController::~DVPerformanceLeftPanelViewController()
{
    // The ready observer captures this panel, so it must be gone before the panel is.
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void DVPerformanceLeftPanelViewController::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<DVPerformanceLeftPanelViewController>(
            kLayoutName, &DVPerformanceLeftPanelViewController::build, {},
            [](const std::string&) -> ui::Ref<ui::ViewController> {
                return ui::Ref<DVPerformanceLeftPanelViewController>(
                    new DVPerformanceLeftPanelViewController(LayoutOnly{}));
            });
        return true;
    }();
    (void)registered;
}

void DVPerformanceLeftPanelViewController::build(ui::LayoutContext& ctx,
                                                 DVPerformanceLeftPanelViewController&)
{
    ctx.root().setBackgroundColor(ui::Color::from255(44, 45, 49));
    ctx.root().setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
}

void DVPerformanceLeftPanelViewController::viewDidLoad()
{
    // This runs when the view loads and clears all entries, which is why the load methods ask for
    // view() before they store one.
    m_currentLeftViewType.fill(DVLeftToolViewNone);
    foundation::NotificationCenter::defaultCenter().addObserver(
        soundbrowsernote::kReadyToDisplay, [this](const foundation::Notification&) { showBrowserMenu(); },
        this);
    initBrowser();
}

void DVPerformanceLeftPanelViewController::initBrowser()
{
    if (m_soundBrowser) return;
    m_soundBrowser = ui::make<DVSoundBrowserViewController>(shell());
}

int DVPerformanceLeftPanelViewController::currentLeftViewType(int group) const
{
    return isToolGroup(group) ? m_currentLeftViewType[static_cast<std::size_t>(group)] : DVLeftToolViewNone;
}

// The entry goes to the project's current group, not to a group handed in, so the project must
// have switched before a tool is loaded for the new group. An index outside 0 to 3 is dropped.
void DVPerformanceLeftPanelViewController::setCurrentGroupEntry(int toolView)
{
    const int g = selectedToolGroup();
    if (isToolGroup(g)) m_currentLeftViewType[static_cast<std::size_t>(g)] = toolView;
}

void DVPerformanceLeftPanelViewController::tellLeftViewChanged(int toolView) const
{
    if (m_delegate != nullptr) m_delegate->leftViewChanged(toolView);
}

void DVPerformanceLeftPanelViewController::addLeftMenuView(ui::ViewController& tool)
{
    const ui::Rect b = view().bounds();
    // A panel 700 high gives the tool 639 points from y 61 down; one lower than the band gives
    // height 0 instead of a negative one.
    tool.view().setFrame({0, kHeaderHeight, b.width(), std::max(0.0, b.height() - kHeaderHeight)});
    tool.view().setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    // The kept browser may still be a child from an earlier request, so it is not added as one
    // twice.
    if (tool.parent() == nullptr) addChild(tool.shared_from_this());
    view().addSubview(tool.viewRef());
}

// --- Tools -----------------------------------------------------------------------------------------------

void DVPerformanceLeftPanelViewController::loadBrowserMenu(bool hidden)
{
    (void)view();
    // Set before prepareForDisplay, so that a ready report coming during that call is already
    // accepted.
    m_waitingForBrowser = true;
    initBrowser();
    // False does not unhide a browser hidden by an earlier request; showBrowserMenu does that.
    if (hidden) m_soundBrowser->view().setHidden(true);
    addLeftMenuView(*m_soundBrowser);
    m_soundBrowser->prepareForDisplay();
}

void DVPerformanceLeftPanelViewController::showBrowserMenu()
{
    // The other tools are released one by one, not through releaseViews, which would take the
    // browser away as well. A report that no request waits for changes nothing.
    if (m_waitingForBrowser) {
        releaseVelocityView();
        releaseSampleEditView();
        releasePatternEditView();
        if (m_soundBrowser) m_soundBrowser->view().setHidden(false);
        setCurrentGroupEntry(DVLeftToolViewSoundBrowser);
        foundation::NotificationCenter::defaultCenter().post(leftpanelnote::kActivatedSoundBrowser);
    }
    m_waitingForBrowser = false;
}

void DVPerformanceLeftPanelViewController::loadVelocityView()
{
    if (m_velocity) {
        // Kept; but a browser asked for over it and not yet ready gives way, or its ready report would
        // replace the velocity the user chose again.
        if (m_soundBrowser && m_soundBrowser->isViewLoaded() && m_soundBrowser->view().superview() == &view())
            releaseBrowserView();
        return;
    }
    (void)view();
    releaseViews();
    m_velocity = ui::make<DVVelocityComplexViewController>();
    addLeftMenuView(*m_velocity);
    setCurrentGroupEntry(DVLeftToolViewVelocity);
}

void DVPerformanceLeftPanelViewController::loadSampleEditView()
{
    (void)view();
    releaseViews();
    m_sampleEdit = ui::make<DVSampleEditRootViewController>(shell());
    addLeftMenuView(*m_sampleEdit);
    setCurrentGroupEntry(DVLeftToolViewSampleEdit);
}

void DVPerformanceLeftPanelViewController::openPatternEditMenu(bool withHistory)
{
    (void)view();
    // This also drops a pattern edit menu that is already open, so its closing is announced even
    // when another one follows at once.
    releaseViews();
    m_patternEdit = ui::make<DVPatternEditMenuViewController>(shell());
    // Set before the menu's view is first asked for in addLeftMenuView, so the flag is there when
    // it loads.
    if (withHistory) m_patternEdit->setNeedsLoadHistoryOnStart(true);
    addLeftMenuView(*m_patternEdit);
}

void DVPerformanceLeftPanelViewController::loadPatternEditMenu()
{
    openPatternEditMenu(false);
    setCurrentGroupEntry(DVLeftToolViewPatternEdit);
}

// The group's entry is left alone: if velocity was its tool, the history replaces it on screen,
// but the next group switch still carries velocity over.
void DVPerformanceLeftPanelViewController::loadPatternEditMenuWithHistorySubmenu()
{
    openPatternEditMenu(true);
}

// Unlike updateVisibleViews, this leaves the velocity tool out.
void DVPerformanceLeftPanelViewController::refresh()
{
    if (m_sampleEdit) m_sampleEdit->refresh();
    if (m_patternEdit) m_patternEdit->refresh();
}

void DVPerformanceLeftPanelViewController::updateVisibleViews()
{
    if (m_patternEdit) m_patternEdit->refresh();
    if (m_sampleEdit) m_sampleEdit->refresh();
    if (m_velocity) m_velocity->refresh();
}

// --- Releasing -------------------------------------------------------------------------------------------

void DVPerformanceLeftPanelViewController::releaseViews()
{
    releaseBrowserView();
    releaseVelocityView();
    releaseSampleEditView();
    releasePatternEditView();
}

void DVPerformanceLeftPanelViewController::releaseBrowserView()
{
    // A browser taken away before its lists were ready must not reveal itself (and release the tool
    // shown by then) when the late report comes.
    m_waitingForBrowser = false;
    if (!m_soundBrowser) return;
    // The check keeps a browser whose view was never loaded from loading it just to be removed.
    if (m_soundBrowser->isViewLoaded()) m_soundBrowser->view().removeFromSuperview();
    m_soundBrowser->removeFromParent();
    m_soundBrowser->deactivate();
    // The browser object is kept, so later calls reach this point too and post both notifications
    // again, even when its view was not in the panel. Observers must cope with repeats.
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.post(padsnote::kDeactivatedKitBrowser);
    center.post(leftpanelnote::kDeactivatedSoundBrowser);
}

void DVPerformanceLeftPanelViewController::releaseVelocityView()
{
    if (!m_velocity) return;
    m_velocity->view().removeFromSuperview();
    m_velocity->removeFromParent();
    m_velocity.reset();
}

void DVPerformanceLeftPanelViewController::releaseSampleEditView()
{
    if (!m_sampleEdit) return;
    m_sampleEdit->view().removeFromSuperview();
    m_sampleEdit->removeFromParent();
    m_sampleEdit.reset();
}

void DVPerformanceLeftPanelViewController::releasePatternEditView()
{
    if (!m_patternEdit) return;
    // Posted while m_patternEdit is still set, so observers can still reach the closing menu
    // through patternEditView().
    foundation::NotificationCenter::defaultCenter().post(leftpanelnote::kPatternEditDidClose, this);
    m_patternEdit->view().removeFromSuperview();
    m_patternEdit->removeFromParent();
    m_patternEdit.reset();
}

// --- Group switch and mode change ------------------------------------------------------------------------

void DVPerformanceLeftPanelViewController::willActivateGroupIndex(int g)
{
    // An unfinished sample recording ends before the group changes under it.
    if (m_sampleEdit) m_sampleEdit->stopRecord();
    if (m_velocity) m_velocity->willActivateGroupIndex(g);
    // A recorder group gets pattern edit, so the other three tools go now. Pattern edit is not
    // touched here; loadDefaultLeftView replaces it once the group is active.
    if (modeOfGroup(g) == eGroupDataModeRecorder) {
        releaseVelocityView();
        releaseBrowserView();
        releaseSampleEditView();
    }
}

void DVPerformanceLeftPanelViewController::willChangeGroupMode(int)
{
    if (m_sampleEdit) m_sampleEdit->stopRecord();
}

void DVPerformanceLeftPanelViewController::didActivateGroupIndex(int g, int p)
{
    const int m = modeOfGroup(g);
    // The delegate hears of the new group before the tool is chosen, so the leftViewChanged that
    // follows already applies to that group.
    if (m_delegate != nullptr) m_delegate->groupChanged(g);
    loadDefaultLeftView(m, g, p);
    updateVisibleViews();
}

// The tool comes from the previous group p, not from what g showed last. Going from group 1 with
// velocity to group 2 stores velocity for 2 and loads it; with p at -1 there is no entry and
// pattern edit is loaded.
void DVPerformanceLeftPanelViewController::loadDefaultLeftView(int m, int g, int p)
{
    // The previous group's entry is ignored here but kept. Loading pattern edit enters it for the
    // current group, so a switch away from a recorder group carries pattern edit on.
    if (m == eGroupDataModeRecorder) {
        loadPatternEditMenu();
        tellLeftViewChanged(DVLeftToolViewPatternEdit);
        return;
    }
    const int t = currentLeftViewType(p);
    // Stored here because the loaders may not do it: loadVelocityView returns early when velocity
    // is already shown, and the browser is entered only at its ready report.
    if (isToolGroup(g)) m_currentLeftViewType[static_cast<std::size_t>(g)] = t;
    switch (t) {
    case DVLeftToolViewSoundBrowser:
        loadBrowserMenu(false);
        break;
    case DVLeftToolViewVelocity:
        loadVelocityView();
        break;
    case DVLeftToolViewSampleEdit:
        loadSampleEditView();
        break;
    default:
        loadPatternEditMenu();
        break;
    }
    // Matches the default branch above: a group with no entry, or one not listed, shows pattern
    // edit and is reported as such.
    const bool other =
        t == DVLeftToolViewSoundBrowser || t == DVLeftToolViewVelocity || t == DVLeftToolViewSampleEdit;
    tellLeftViewChanged(other ? t : DVLeftToolViewPatternEdit);
}
