/*
 * Keeps one input page per group in m_inputViews, at the group's index, and keeps those pages, the
 * pager, the group buttons and the mode popup in agreement. The session holds the true mode of
 * each group; pages are compared with it and replaced when they differ. A group switch starts in
 * groupViewTryToCallGroup and ends in inputNavigationDidNavigate, with m_isSwitchingInputView set
 * in between. A popup choice goes through selectMode to the session first, and the pages follow
 * from there.
 */
#include "Common/Views/Performance/DVGroupPagesPanel.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/Dispatcher/DVDispatcher.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"

namespace {

// ProjectInfo's input state when the device has no audio input at all.
constexpr int kPagesNoAudioInput = 1;

SessionMgr* pagesSession()
{
    return g_sessionMgr;
}

} // namespace

DVGroupPagesPanel::DVGroupPagesPanel(DVAppShell& shell, std::string layoutName)
    : ui::ViewController(std::move(layoutName)), m_shell(&shell)
{}

// m_shell stays null here, so a panel made this way has no application behind the steps that call
// shell().
DVGroupPagesPanel::DVGroupPagesPanel(LayoutOnly, std::string layoutName)
    : ui::ViewController(std::move(layoutName))
{}

DVGroupPagesPanel::~DVGroupPagesPanel()
{
    // The pager, the buttons and the popup were given this panel as their delegate, so the links
    // are cut before it goes. The pointers are checked because they are null until the view has
    // loaded or the popup has opened.
    if (m_navigation) m_navigation->setDelegate(nullptr);
    if (m_groupButtons) {
        m_groupButtons->stop();
        m_groupButtons->setDelegate(nullptr);
    }
    // The strip may outlive the panel in a task it posted.
    if (m_undoRedo) m_undoRedo->setDelegate(nullptr);
    if (m_modeSelect) m_modeSelect->setDelegate(nullptr);
    closeSaveDialogs();
}

DVAppShell& DVGroupPagesPanel::shell() const
{
    return requireAppShell(m_shell, "the groups' input pages");
}

// --- Pages -----------------------------------------------------------------------------------------------

ui::Ref<DVBaseInputViewController> DVGroupPagesPanel::createInputViewControllerForGroup(int mode) const
{
    // keysLayoutName is pure virtual, so pages cannot be made from this class's constructor.
    return dvgrouppages::makePage(mode, keysLayoutName());
}

void DVGroupPagesPanel::reload()
{
    (void)view();
    // The old pages are deactivated while the list still holds them; clearing it first would drop
    // them while active.
    for (auto& page : m_inputViews) page->deactivateView();
    m_inputViews.clear();
    m_inputViews.reserve(kGroupCount);
    for (int g = 0; g < kGroupCount; ++g) {
        // An unknown stored mode becomes pads here, so the list still gets one page per group and
        // page index and group index stay equal.
        const int mode = dvgrouppages::playableMode(dvgrouppages::groupMode(g));
        m_inputViews.push_back(createInputViewControllerForGroup(mode));
        m_inputViews.back()->setGroupIndex(g);
        didMakePage(g, mode);
    }
    m_groupButtons->autoRefresh();
    // This comes last because the pager fetches its pages through the delegate methods below,
    // which read m_inputViews.
    m_navigation->reloadData();
}

void DVGroupPagesPanel::updateInputModeView()
{
    // Goes by the number of pages, not kGroupCount, so before the first reload it does nothing.
    for (int g = 0; g < static_cast<int>(m_inputViews.size()); ++g) updateInputModeViewAtIndex(g);
}

void DVGroupPagesPanel::updateInputModeViewAtIndex(int g)
{
    if (g < 0 || g >= static_cast<int>(m_inputViews.size())) return;
    // A reference to the slot, not a copy: assigning to it below puts the new page into
    // m_inputViews, where the pager finds it when it reloads that index.
    auto& page = m_inputViews[static_cast<std::size_t>(g)];
    const int mode = dvgrouppages::playableMode(dvgrouppages::groupMode(g));
    // The mode is taken from the page's class, not from a remembered value, so a change made
    // elsewhere, such as by an undo, is noticed too. A page that already fits is kept, which makes
    // repeated calls cheap.
    const int shown = dvgrouppages::modeOfPage(page.get());
    if (shown == mode || shown < 0) return;
    page->willDeactivateView();
    page->deactivateView();
    page = createInputViewControllerForGroup(mode);
    // The hook runs before setGroupIndex here but after it in reload, so an override should use
    // its group argument and not the page's own index.
    didMakePage(g, mode);
    m_groupButtons->setButtonWithIndex(g, mode);
    page->setGroupIndex(g);
    m_navigation->reloadViewAtIndex(g, mode);
    // A replaced page that is off screen stays inactive until the pager moves to it.
    if (g == m_navigation->activeViewIndex()) page->activateView();
}

DVBaseInputViewController* DVGroupPagesPanel::shownPage() const
{
    // Null before the view has loaded, and also when the pager's index has no page.
    if (!m_navigation) return nullptr;
    const std::int64_t i = m_navigation->activeViewIndex();
    if (i < 0 || i >= static_cast<std::int64_t>(m_inputViews.size())) return nullptr;
    return m_inputViews[static_cast<std::size_t>(i)].get();
}

// --- The pager -------------------------------------------------------------------------------------------

int DVGroupPagesPanel::numberOfScreensForInputNavigation()
{
    return static_cast<int>(m_inputViews.size());
}

ui::Ref<DVBaseInputViewController> DVGroupPagesPanel::controllerForInputNavigationAtIndex(int index)
{
    // An index without a page gives null instead of reading past the list.
    if (index < 0 || index >= static_cast<int>(m_inputViews.size())) return nullptr;
    return m_inputViews[static_cast<std::size_t>(index)];
}

void DVGroupPagesPanel::didLoadData()
{
    const int group = ProjectInfo::get().getCurrentGroup();
    m_navigation->navigateToViewAtIndex(group, true);
    didShowLoadedGroup(group);
}

void DVGroupPagesPanel::inputNavigationDidNavigate(DVInputNavigationViewController&, std::int64_t from,
                                                   std::int64_t to)
{
    const auto count = static_cast<std::int64_t>(m_inputViews.size());
    // The page being left is deactivated before the new one is activated. Each index is checked by
    // itself, so a move from or to a place without a page still handles the other end.
    if (from >= 0 && from < count) m_inputViews[static_cast<std::size_t>(from)]->deactivateView();
    if (to >= 0 && to < count) m_inputViews[static_cast<std::size_t>(to)]->activateView();
    // Cleared whether the slide finished or was cut short, so that the next group switch is not refused.
    m_isSwitchingInputView = false;
}

// --- Group buttons ---------------------------------------------------------------------------------------

bool DVGroupPagesPanel::groupViewTryToCallGroup(DVGroupButtonsPanelViewController&, int g, int p)
{
    // A second switch during a slide is refused, which keeps the pages' will and did calls in
    // pairs.
    if (m_isSwitchingInputView) return false;
    auto& modes = DVPatternEditState::shared();
    // Erase, mute and step modes live in one shared object, not per group, so they would otherwise
    // carry over to the next group.
    modes.setEraseMode(false);
    modes.setMuteMode(false);
    modes.setStepMode(false);
    const auto count = static_cast<int>(m_inputViews.size());
    // Only the "will" half is sent here; the matching deactivateView and activateView come from
    // inputNavigationDidNavigate. The range checks allow for a previous group of none.
    if (p >= 0 && p < count) m_inputViews[static_cast<std::size_t>(p)]->willDeactivateView();
    if (g >= 0 && g < count) m_inputViews[static_cast<std::size_t>(g)]->willActivateView();
    willActivateGroup(g);
    // The pager reports the end of a slide only when it moves: a group it already shows ends the switch now.
    m_isSwitchingInputView = m_navigation->activeViewIndex() != g;
    // The flag has to be set before this call: a pager that reports back at once clears it, and
    // setting it afterwards would leave it true and block later switches.
    m_navigation->navigateToViewAtIndex(g, shell().currentScreen() == DVScreenPerformance);
    didActivateGroup(g);
    return true;
}

void DVGroupPagesPanel::groupDidPress(int g, int p)
{
    // A group tap on the mixer or the menu brings the performance screen back.
    shell().moveToScreen(DVScreenPerformance, true);
    // While the popup is open, a tap on the selected group closes it and a tap on another group
    // moves it there. During the fade-in the flag is still false, so the tap leaves the popup
    // alone.
    if (m_isModeSelectShown) {
        if (g == p)
            closeModeSelect();
        else
            groupStartModeSelectAnimation(g);
    }
    didPressGroup();
}

void DVGroupPagesPanel::groupStartModeSelectAnimation(int g)
{
    if (!m_modeSelect) {
        showModeSelectView(g);
        return;
    }
    // The open popup follows the button.
    m_modeSelect->updateView(groupButtonRectInRoot(g));
}

void DVGroupPagesPanel::groupStopModeSelectAnimation()
{
    // A press released before the fade-in ends leaves no popup.
    if (m_modeSelect && !m_isModeSelectShown) closeModeSelect();
}

// --- The popup -------------------------------------------------------------------------------------------

ui::View& DVGroupPagesPanel::popupHost() const
{
    return shell().rootView();
}

ui::Rect DVGroupPagesPanel::modeSelectFrame(const ui::View& host) const
{
    return {0, 0, host.bounds().width(), host.bounds().height()};
}

ui::Rect DVGroupPagesPanel::groupButtonRectInRoot(int group) const
{
    DVGroupButton* button = m_groupButtons->buttonAtIndex(group);
    // A group without a button gives an empty rectangle.
    if (button == nullptr) return {};
    // A frame is in its superview's coordinates, so the superview does the conversion. A button
    // outside any view has nothing to convert from and returns its plain frame.
    return button->superview() != nullptr ? button->superview()->convert(button->frame(), &popupHost())
                                          : button->frame();
}

void DVGroupPagesPanel::showModeSelectView(int g)
{
    if (m_modeSelect || !mayShowModeSelect()) return;
    // Stays false during the fade, which is how groupStopModeSelectAnimation recognises a press
    // released early.
    m_isModeSelectShown = false;
    ui::View& host = popupHost();
    m_modeSelect = ui::make<DVModeSelectViewController>(shell(), DVModeSelectViewController::kLayoutName,
                                                        groupButtonRectInRoot(g));
    m_modeSelect->setDelegate(this);
    ui::View& popup = m_modeSelect->view();
    popup.setFrame(modeSelectFrame(host));
    popup.setAlpha(0);
    host.addSubview(m_modeSelect->viewRef());
    // Touches on the group buttons pass through the popup to them.
    ui::View& panel = m_groupButtons->view();
    // The popup is in the host by now, so both views share a root and the panel's bounds can be
    // converted into the popup's coordinates.
    m_modeSelect->setTransparentRect(panel.convert(panel.bounds(), &popup));
    ui::AnimationOptions options;
    options.duration = kPopupFadeDuration;
    options.curve = ui::Curve::EaseIn;
    // The fade may outlast the panel. The completion captures this, but reads members only after
    // weak.lock() has found the panel alive.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    std::weak_ptr<ui::ViewController> shown = m_modeSelect;
    ui::animate(
        options, [v = m_modeSelect->viewRef()] { v->setAlpha(1); },
        [this, weak, shown](bool finished) {
            // A popup closed during its fade-in never counts as shown.
            if (!finished || !weak.lock() || shown.lock() != m_modeSelect) return;
            m_isModeSelectShown = true;
            foundation::NotificationCenter::defaultCenter().post(kModeSelectViewDidShow);
        });
}

void DVGroupPagesPanel::closeModeSelect()
{
    // Callers need not check for a popup: without one, only the flag is reset.
    if (m_modeSelect) {
        m_modeSelect->view().removeFromSuperview();
        m_modeSelect->setDelegate(nullptr);
        m_modeSelect.reset();
    }
    m_isModeSelectShown = false;
}

void DVGroupPagesPanel::updateModeSelect()
{
    if (m_modeSelect) m_modeSelect->updateView();
}

bool DVGroupPagesPanel::mayUseAudioInput()
{
    // Only the state for no audio input at all brings up the alert; other states let the mode
    // change go ahead.
    if (ProjectInfo::get().getInputState() != kPagesNoAudioInput) return true;
    DVAlertView::initWithOneButton("Dismiss", kNoMicrophoneMessage, kNoMicrophoneTitle, nullptr)->show();
    return false;
}

void DVGroupPagesPanel::selectMode(int target)
{
    // Without an input the popup stays, so the user can choose again.
    if (target == eGroupDataModeRecorder && !mayUseAudioInput()) return;
    const int c = ProjectInfo::get().getCurrentGroup();
    // Choosing the mode the group already has leaves the session and any recording alone, but the
    // popup and pages are still refreshed and didSelectMode still runs.
    if (pagesSession() != nullptr && dvgrouppages::groupMode(c) != target) {
        // Recording is stopped while the group still has its old mode, and willChangeGroupMode
        // also runs before the session changes.
        shell().dispatcher().stopRecordSync();
        willChangeGroupMode(target);
        pagesSession()->SetGroupMode(c, static_cast<eGroupDataMode>(target));
        didChangeGroupMode();
    }
    updateModeSelect();
    // The pages read the mode back from the session, so this must follow SetGroupMode; called
    // earlier, it would find nothing to replace.
    updateInputModeView();
    didSelectMode();
}

void DVGroupPagesPanel::modeSelectDidSelectPads(DVModeSelectViewController&)
{
    selectMode(eGroupDataModePads);
}

void DVGroupPagesPanel::modeSelectDidSelectKeys(DVModeSelectViewController&)
{
    selectMode(eGroupDataModeKeys);
}

void DVGroupPagesPanel::modeSelectDidSelectStream(DVModeSelectViewController&)
{
    selectMode(eGroupDataModeRecorder);
}

void DVGroupPagesPanel::modeSelectDidSelectSave(DVModeSelectViewController&)
{
    const int mode = dvgrouppages::groupMode(ProjectInfo::get().getCurrentGroup());
    if (mode == eGroupDataModePads) {
        // An earlier dialog is closed before its pointer is overwritten, since the panel could not
        // reach it afterwards.
        if (m_saveKitDialog) m_saveKitDialog->close();
        m_saveKitDialog = std::make_shared<DVSaveKitDialog>();
        m_saveKitDialog->setDelegate(this);
        m_saveKitDialog->show();
    } else if (mode == eGroupDataModeKeys) {
        if (m_saveInstrumentDialog) m_saveInstrumentDialog->close();
        m_saveInstrumentDialog = std::make_shared<DVSaveInstrumentDialog>();
        m_saveInstrumentDialog->setDelegate(this);
        m_saveInstrumentDialog->show();
    } else {
        // An audio-input group has nothing to save: the popup stays open.
        return;
    }
    closeModeSelect();
}

void DVGroupPagesPanel::closeSaveDialogs()
{
    // Both dialogs report to this panel, so the destructor calls this as well. Either pointer is
    // null if that dialog was not opened.
    if (m_saveKitDialog) m_saveKitDialog->close();
    if (m_saveInstrumentDialog) m_saveInstrumentDialog->close();
    m_saveKitDialog.reset();
    m_saveInstrumentDialog.reset();
}

void DVGroupPagesPanel::modeSelectDidSelectColorIndex(int colorIndex)
{
    // Without a session there is no group to colour, yet the popup closes and the feature step is
    // marked all the same.
    if (pagesSession() != nullptr)
        pagesSession()->SetGroupColor(ProjectInfo::get().getCurrentGroup(), colorIndex, true);
    closeModeSelect();
    DVFeatureManager::instance().markFeatureStepComplete(kGroupColorFeature, dvfeature::kFirstStep);
}

void DVGroupPagesPanel::modeSelectShouldClose(DVModeSelectViewController&)
{
    closeModeSelect();
}

// --- The undo strip --------------------------------------------------------------------------------------

void DVGroupPagesPanel::performUndo()
{
    // The state is checked again at the moment of the action, so a request with no step left to
    // undo does not reach the dispatcher.
    if (isActiveUndo()) shell().dispatcher().undoOperation();
}

void DVGroupPagesPanel::performRedo()
{
    if (isActiveRedo()) shell().dispatcher().redoOperation();
}

void DVGroupPagesPanel::performClear()
{
    // Passed on without a check, unlike undo and redo.
    shell().dispatcher().clearOperation();
}
