#include "iphone/Views/RootViewController.h"

#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Views/SoundBrowserScreen/DVSoundBrowserViewController.h"
#include "iphone/Views/RootViewControllerParts.h"
#include "platform/ui/ScrollView.h"

#include <algorithm>

using phoneroot::postScreenWillChange;
using phoneroot::postToolOverlayWillShow;
using phoneroot::slide;

namespace {

// How far the mixer scrolls past the pads: the group buttons stay in sight above it.
constexpr double kGroupButtonsShownTall = 66;
constexpr double kGroupButtonsShownShort = 48;
// On the short phone the mixer grows into the strip the hidden bottom toolbar leaves, its tab bar along the
// screen's edge. It stays where it is, right under the main view's foot: the group buttons end there, so
// neither the mixer rises nor the buttons drop, which would lay the buttons' bar over the strips' sends.
constexpr double kShortMixerGrowth = MixerView::kShortGrowth;

} // namespace

// --- Screens ------------------------------------------------------------------------------------------

void RootViewController::moveToScreen(DVScreen screen, bool animated)
{
    if (m_screen != screen) {
        if (screen == DVScreenPerformance)
            moveFromMixerToPerformanceScreen(animated);
        else
            moveToMixerScreen(animated);
    }
    m_screen = screen;
    shell().setCurrentScreen(screen);
}

void RootViewController::moveToMixerScreen(bool animated)
{
    postScreenWillChange(DVScreenMixer);
    m_mixer->activateView();
    m_lastMoveAnimated = animated;
    const bool tall = isTallPhone();
    const double mainHeight = m_mainView->frame().height();
    fitCenterView(true);
    ui::animate(slide(animated), [&] {
        if (!tall) {
            ui::Rect m = m_mixerView->frame();
            m_mixerView->setFrame({m.x(), m.y(), m.width(), m.height() + kShortMixerGrowth});
            // The scrolled content reaches the mixer's new bottom edge, which the screen's edge shows.
            const ui::Size content = m_centerView->contentSize();
            m_centerView->setContentSize(
                {content.width, std::max(content.height, m_mixerView->frame().maxY())});
        }
        const double shown = tall ? kGroupButtonsShownTall : kGroupButtonsShownShort;
        m_centerView->setContentOffset({0, mainHeight - shown + 1});
        ui::Rect b = m_bottomView->frame();
        b.origin.y += b.height();
        m_bottomView->setFrame(b);
    });
    m_screen = DVScreenMixer;
    hideCurrentOverlayViewController();
}

void RootViewController::moveFromMixerToPerformanceScreen(bool animated)
{
    m_topToolbar->deselectOpenScreenButtons();
    m_lastMoveAnimated = animated;
    const bool tall = isTallPhone();
    ui::animate(
        slide(animated),
        [&] {
            m_centerView->setContentOffset({0, 0});
            ui::Rect b = m_bottomView->frame();
            b.origin.y -= b.height();
            m_bottomView->setFrame(b);
        },
        [this, tall, alive = std::weak_ptr<char>(m_alive)](bool) {
            if (alive.expired()) return;
            if (m_screen != DVScreenMixer) fitCenterView(false);
            if (tall) return;
            ui::Rect m = m_mixerView->frame();
            m_mixerView->setFrame({m.x(), m.y(), m.width(), m.height() - kShortMixerGrowth});
        });
    m_screen = DVScreenPerformance;
    shell().setCurrentScreen(m_screen);
}

// --- What the toolbars and panels ask -----------------------------------------------------------------

void RootViewController::didOpenMenu()
{
    m_mainViewController->dismissPadsShortcutView();
    // The menu is an overlay over the performance screen: the stored screen stays 1.
    postScreenWillChange(DVScreenMenu);
    presentPanel(DVPhonePanel::Menu, rectExcludingBothToolbars());
    if (isTallPhone()) m_mainViewController->showBottomDivider();
}

void RootViewController::didOpenAbletonLink()
{
    const ui::Rect b = rootView().bounds();
    if (!m_abletonLink) {
        m_abletonLink = ui::make<DVAbletonLinkViewController>();
        // Back and Done reach the tempo panel, which answers through this root.
        m_abletonLink->setDelegate(
            dynamic_cast<DVTempoViewController*>(m_panels[index(DVPhonePanel::Tempo)].get()));
        addChild(m_abletonLink);
    }
    ui::View& link = m_abletonLink->view();
    link.setFrame({b.width(), 0, b.width(), b.height()});
    rootView().addSubview(m_abletonLink->viewRef());
    ui::animate(kLinkSlideDuration, [&link, b] { link.setFrame({0, 0, b.width(), b.height()}); });
}

void RootViewController::didAbletonLinkBack()
{
    if (!m_abletonLink) return;
    const ui::Rect b = rootView().bounds();
    ui::View& link = m_abletonLink->view();
    link.setFrame({0, 0, b.width(), b.height()});
    ui::animate(kLinkSlideDuration, [&link, b] { link.setFrame({b.width(), 0, b.width(), b.height()}); });
}

void RootViewController::didAbletonLinkDone()
{
    didCloseBPM();
    if (!m_abletonLink) return;
    const ui::Rect b = rootView().bounds();
    ui::View& link = m_abletonLink->view();
    link.setFrame({0, 0, b.width(), b.height()});
    ui::animate(kLinkSlideDuration, [&link, b] { link.setFrame({0, b.height(), b.width(), b.height()}); });
}

ui::ViewController* RootViewController::didOpenBPM()
{
    m_mainViewController->dismissPadsShortcutView();
    postToolOverlayWillShow();
    presentPanel(DVPhonePanel::Tempo, rectExcludingTopToolbar());
    if (isTallPhone()) m_mainViewController->showBottomDivider();
    return &panel(DVPhonePanel::Tempo);
}

void RootViewController::didOpenMixer()
{
    m_mainViewController->dismissPadsShortcutView();
    // The step grid edits the pads, which the mixer covers.
    DVPatternEditState::shared().setStepMode(false);
    if (isTallPhone()) m_mainViewController->hideBottomDivider();
    DVPhonePanel p{};
    const bool under = currentPanel(p);
    m_mixer->refresh();
    const bool animated =
        !(under && (p == DVPhonePanel::Menu || p == DVPhonePanel::Tempo || p == DVPhonePanel::Velocity));
    moveToScreen(DVScreenMixer, animated);
}

void RootViewController::didCloseMixer()
{
    moveFromMixerToPerformanceScreen(true);
    if (isTallPhone()) m_mainViewController->showBottomDivider();
}

void RootViewController::didStartPlaying()
{
    m_mainViewController->groupButtonsPanelView().start();
}

void RootViewController::didStopPlaying()
{
    m_mainViewController->groupButtonsPanelView().stop();
}

void RootViewController::willStartRecording()
{
    DVPhonePanel p{};
    if (currentPanel(p) && (p == DVPhonePanel::NoteRepeat || p == DVPhonePanel::Velocity)) return;
    hideCurrentOverlayViewController();
}

void RootViewController::didStartRecording()
{
    moveToScreen(DVScreenPerformance, true);
    if (isTallPhone()) m_mainViewController->showBottomDivider();
    didClosePatternEdit();
    m_bottomToolbar->deselectPatternEdit();
}

void RootViewController::groupChanged(int group)
{
    m_bottomToolbar->updateButtonsForGroupMode(session().GetGroupMode(group));
}

void RootViewController::didOpenNoteRepeat()
{
    m_mainViewController->dismissPadsShortcutView();
    if (m_mainViewController->isPatternEditOpen()) m_mainViewController->openPatternEdit(false, true);
    presentPanel(DVPhonePanel::NoteRepeat, rectShortBottomOverlay());
    m_mainViewController->groupButtonsPanelView().view().setHidden(true);
}

void RootViewController::didOpenVelocity()
{
    m_mainViewController->dismissPadsShortcutView();
    postToolOverlayWillShow();
    presentPanel(DVPhonePanel::Velocity, rectExcludingBothToolbarsAndHiddenTimeline());
}

void RootViewController::didOpenSampleEdit()
{
    m_mainViewController->dismissPadsShortcutView();
    postToolOverlayWillShow();
    presentPanel(DVPhonePanel::SampleEdit, rectExcludingBottomToolbar());
}

void RootViewController::didOpenSoundBrowser()
{
    // The browser prepares itself and posts "DVSoundBrowserReadyToDisplay" when it may show.
    m_mainViewController->dismissPadsShortcutView();
    m_waitingForBrowser = true;
    ui::ViewController& browser = panel(DVPhonePanel::SoundBrowser);
    // The browser builds its lists into its view, so the view exists, at the size it shows at, first.
    if (!browser.isViewLoaded()) {
        const ui::Rect frame = rectExcludingBottomToolbar();
        browser.view().setFrame({0, 0, frame.width(), frame.height()});
    }
    if (auto* screen = dynamic_cast<DVSoundBrowserViewController*>(&browser)) screen->prepareForDisplay();
}

void RootViewController::showSoundBrowser()
{
    if (m_waitingForBrowser) {
        postToolOverlayWillShow();
        presentPanel(DVPhonePanel::SoundBrowser, rectExcludingBottomToolbar());
        m_bottomToolbar->selectBrowserButton();
    }
    m_waitingForBrowser = false;
}

void RootViewController::didOpenPatternEdit()
{
    DVPhonePanel p{};
    const bool under = currentPanel(p);
    const bool animated = !under || p == DVPhonePanel::NoteRepeat;
    m_mainViewController->dismissPadsShortcutView();
    // Pattern edit shows the pattern menu, not the pads a press would erase or mute.
    DVPatternEditState::shared().setEraseMode(false);
    DVPatternEditState::shared().setMuteMode(false);
    m_mainViewController->groupButtonsPanelView().view().setHidden(false);
    hideCurrentOverlayViewController();
    m_lastPatternEditAnimated = animated;
    m_mainViewController->openPatternEdit(true, animated);
}

void RootViewController::didClosePatternEdit()
{
    m_mainViewController->openPatternEdit(false, true);
}

void RootViewController::processPatternEditActivation()
{
    didClosePatternEdit();
    m_bottomToolbar->deselectAllButtons();
}

void RootViewController::processStepEditActivation()
{
    hideCurrentOverlayViewController();
}
