/*
 * Turns presses on the left column into delegate calls and works out which buttons are hidden,
 * enabled or selected from the shown screen, the selected group's mode and m_currentView. Screen
 * and mode are not cached: they are read anew through m_currentScreen and the session, so whoever
 * calls screenChanged or groupChanged must have made the change first. build() has to fill the
 * outlets before viewDidLoad touches them. One index from 0 to 5 ties together m_buttons, kLabels,
 * kImages and the tool enum, so they must be reordered together.
 */
#include "ipad/Screens/DVLeftControlPanelViewController.h"

#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Services/SoundPacks/StoreKitInterface.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPanelButtonHeight = 64;
// Distance in points by which the middle of the tool block sits above the middle of the panel.
constexpr double kNavigationGap = 25;
// The host controls start this many points above the bottom of the tool block.
constexpr double kHostControlsOverlap = 16;
constexpr std::array kLabels{"Menu", "Browse", "Velocity", "Sample", "Pattern", "Mixer"};
// Each name with its "Touch", "Down", "DownTouch" and "Disabled" forms.
constexpr std::array kImages{"MenuLeftMain",       "MenuLeftSoundBrowser", "MenuLeftVelocity",
                             "MenuLeftSampleEdit", "MenuLeftPatternEdit",  "MenuLeftMixer"};
constexpr const char* kMainMenuShadowImage = "MenuLeftMainShadow";

} // namespace

// currentScreen must be callable, since updateButtonsForMode calls it unchecked; the other two
// functions may be empty and are tested before use. The session is kept as a plain pointer and
// must outlive the panel.
DVLeftControlPanelViewController::DVLeftControlPanelViewController(SessionMgr& session,
                                                                   std::function<DVScreen()> currentScreen,
                                                                   std::function<bool()> isSomeDialogVisible,
                                                                   std::function<int()> newThingsCount)
    : ui::ViewController(kLayoutName), m_session(&session), m_currentScreen(std::move(currentScreen)),
      m_isSomeDialogVisible(std::move(isSomeDialogVisible)), m_newThingsCount(std::move(newThingsCount))
{
    registerLayout();
}

// This instance has a null session and an empty screen reader, so nothing that leads to
// currentMode() or updateButtonsForMode() may run on it.
DVLeftControlPanelViewController::DVLeftControlPanelViewController(LayoutOnly)
    : ui::ViewController(kLayoutName), m_session(nullptr)
{}

DVLeftControlPanelViewController::~DVLeftControlPanelViewController()
{
    // The observers registered in viewDidLoad capture a raw this, so they have to go before the
    // object does.
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void DVLeftControlPanelViewController::registerLayout()
{
    // A function-local static runs its initialiser once, so each further construction finds the
    // layout already added.
    static const bool registered = [] {
        // The names listed here are the ones build() passes to ctx.outlet; a renamed or added
        // outlet has to change in both places.
        ui::layouts().add<DVLeftControlPanelViewController>(
            kLayoutName, &DVLeftControlPanelViewController::build,
            {"mainMenuButton", "soundBrowserButton", "velocityButton", "sampleEditButton",
             "patternEditButton", "mixerButton", "backButton", "navigationButtonsView",
             "interAppAudioControls", "mainMenuNotificon"},
            [](const std::string&) -> ui::Ref<ui::ViewController> {
                return ui::Ref<DVLeftControlPanelViewController>(
                    new DVLeftControlPanelViewController(LayoutOnly{}));
            });
        return true;
    }();
    (void)registered;
}

void DVLeftControlPanelViewController::build(ui::LayoutContext& ctx, DVLeftControlPanelViewController& owner)
{
    ui::View& root = ctx.root();
    // Built at the reference size (a phone's screen, where only the layout check builds it, at its own
    // height); the owner's frame and the autoresizing take it from there.
    root.setFrame({0, 0, kWidth, std::min(kReferenceHeight, ctx.profile().bounds().height())});
    root.setBackgroundColor(ui::Color::from255(26, 27, 30));
    const double w = root.bounds().width();
    constexpr std::array kOutlets{"mainMenuButton",   "soundBrowserButton", "velocityButton",
                                  "sampleEditButton", "patternEditButton",  "mixerButton"};
    // Creates button i, stores it in m_buttons[i] and gives it the label and images of the same
    // index. Adding it to a parent view is left to the caller, because the tools go into their own
    // container.
    const auto panelButton = [&](int i, ui::Rect frame) -> ui::Button& {
        const auto index = static_cast<std::size_t>(i);
        ui::Button& b = ctx.outlet(kOutlets[index], owner.m_buttons[index], ui::make<ui::Button>(frame));
        b.accessibilityLabel = kLabels[index];
        UIButtonDVAdditional::setImagesForAllStates(b, kImages[index]);
        return b;
    };
    // The panel's own actions, held weakly.
    const auto wire = [&owner](ui::Button& b, std::function<void(DVLeftControlPanelViewController&)> run) {
        // The weak pointer is tested before the raw one is used, so a press that arrives after the
        // panel is gone does nothing. The owner must already be held by a shared pointer here, or
        // the weak pointer starts empty and no press gets through.
        b.addTarget(
            [weak = owner.weak_from_this(), self = &owner, run = std::move(run)](ui::Control&,
                                                                                 const ui::Event*) {
                if (weak.lock()) run(*self);
            },
            ui::kTouchUpInside);
    };
    wire(panelButton(kMainMenu, {0, 0, w, kPanelButtonHeight}),
         [](DVLeftControlPanelViewController& c) { c.clickMainMenu(); });
    root.addSubview(owner.m_buttons[kMainMenu]);
    // With the width of 80 the badge spans x 58 to 72, over the menu button's top right corner, so
    // it is added after that button.
    ctx.outlet("mainMenuNotificon", owner.m_notificon,
               ui::make<DVNotificonView>(ui::Rect{w - 22, 8, 14, 14}));
    root.addSubview(owner.m_notificon);

    // Only the size of this container matters here, 4 * 64 = 256 high; viewDidLayoutSubviews sets
    // its y.
    ctx.outlet("navigationButtonsView", owner.m_navigation,
               ui::make<ui::View>(ui::Rect{0, 0, w, 4 * kPanelButtonHeight}));
    root.addSubview(owner.m_navigation);
    // Relies on the tool values running from 1 to 4 without a gap: tool 1 lands at y 0 of the
    // container and tool 4 at y 192.
    for (int i = DVLeftToolViewSoundBrowser; i <= DVLeftToolViewPatternEdit; ++i) {
        wire(panelButton(i, {0, (i - 1) * kPanelButtonHeight, w, kPanelButtonHeight}),
             [i](DVLeftControlPanelViewController& c) { c.clickTool(i); });
        owner.m_navigation->addSubview(owner.m_buttons[static_cast<std::size_t>(i)]);
    }
    // Its images name the input page it returns to (showBackButton).
    ui::Button& back =
        ctx.outlet("backButton", owner.m_back,
                   ui::make<ui::Button>(ui::Rect{0, kPanelButtonHeight, w, kPanelButtonHeight}));
    back.accessibilityLabel = "Back";
    wire(back, [](DVLeftControlPanelViewController& c) { c.clickBack(); });
    root.addSubview(owner.m_back);
    // At the reference height of 704 this gives y 640; the flexible top margin then keeps the
    // button at the bottom edge when the panel's height changes.
    ui::Button& mixer =
        panelButton(kMixer, {0, root.bounds().height() - kPanelButtonHeight, w, kPanelButtonHeight});
    mixer.setAutoresizingMask(ui::kFlexibleTopMargin);
    wire(mixer, [](DVLeftControlPanelViewController& c) { c.clickMixer(); });
    root.addSubview(owner.m_buttons[kMixer]);
    ctx.outlet("interAppAudioControls", owner.m_hostControls,
               ui::make<ui::View>(ui::Rect{0, 0, w, 2 * kPanelButtonHeight}));
    root.addSubview(owner.m_hostControls);
}

void DVLeftControlPanelViewController::viewDidLoad()
{
    m_hostControls->setHidden(true);
    m_back->setHidden(true);
    m_currentView = DVLeftToolViewPatternEdit;

    auto& center = foundation::NotificationCenter::defaultCenter();
    // A new scene brings the pattern editor forward. When its button is already selected clickTool
    // returns at once and the delegate hears nothing.
    const auto sceneAdded = [this](const foundation::Notification&) { clickTool(DVLeftToolViewPatternEdit); };
    center.addObserver(sessionnote::kSceneAddedEnd, sceneAdded, this);
    center.addObserver(sessionnote::kSceneAddedInPlace, sceneAdded, this);
    // The mode is read from the session again, so the buttons match the state after the undo or
    // redo.
    const auto undoRedo = [this](const foundation::Notification&) { updateButtonsForMode(currentMode()); };
    center.addObserver(sessionnote::kUndoPerformed, undoRedo, this);
    center.addObserver(sessionnote::kRedoPerformed, undoRedo, this);
    center.addObserver(
        kDVNewFeatureDiscoveryChanged, [this](const foundation::Notification&) { updateNotificon(); }, this);
    center.addObserver(
        kDVNewContentChanged, [this](const foundation::Notification&) { updateNotificon(); }, this);

    m_notificon->setSmallNotificationType(true);
    updateNotificon();
}

void DVLeftControlPanelViewController::viewDidLayoutSubviews()
{
    // For a height of 704 the container's y is trunc(352 - 25 - 128) = 199, and the host controls
    // start at 199 + 256 - 16 = 439. Truncating keeps the buttons on whole points when the height
    // is odd.
    const double v = view().bounds().height();
    ui::Rect nav = m_navigation->frame();
    nav.origin.y = std::trunc(v * 0.5 - kNavigationGap - nav.height() * 0.5);
    m_navigation->setFrame(nav);
    ui::Rect host = m_hostControls->frame();
    host.origin.y = nav.y() + nav.height() - kHostControlsOverlap;
    m_hostControls->setFrame(host);
}

int DVLeftControlPanelViewController::currentMode() const
{
    return m_session->GetGroupMode(m_session->GetSelectedGroup());
}

void DVLeftControlPanelViewController::deselectAll()
{
    // Clears the main menu and the mixer as well as the tools, so callers select their button
    // afterwards.
    for (const auto& b : m_buttons) b->setSelected(false);
}

void DVLeftControlPanelViewController::showPerformanceButtons(bool show)
{
    // Hides the buttons one by one and not their container, because leftViewChanged asks the
    // single button whether it is hidden.
    for (int i = DVLeftToolViewSoundBrowser; i <= DVLeftToolViewPatternEdit; ++i) button(i).setHidden(!show);
}

void DVLeftControlPanelViewController::screenChanged(DVScreen screen)
{
    if (screen != DVScreenPerformance) {
        showPerformanceButtons(false);
        showBackButton();
        return;
    }
    // updateButtonsForMode asks m_currentScreen() again, so that function must already answer
    // DVScreenPerformance by now; otherwise the back button hidden here is shown again.
    m_back->setHidden(true);
    button(kMainMenu).setSelected(false);
    button(kMixer).setSelected(false);
    updateButtonsForMode(currentMode());
}

void DVLeftControlPanelViewController::updateButtonsForMode(int mode)
{
    // Off the performance screen a change of mode can only affect the icon of the back button.
    if (m_currentScreen() != DVScreenPerformance) {
        showBackButton();
        return;
    }
    showPerformanceButtons(true);
    // Enabling all four first undoes what an earlier recorder group disabled.
    for (int i = DVLeftToolViewSoundBrowser; i <= DVLeftToolViewPatternEdit; ++i) button(i).setEnabled(true);
    if (mode == eGroupDataModeRecorder) {
        // An audio-input group has only the pattern edit tool.
        button(DVLeftToolViewSoundBrowser).setSelected(false);
        button(DVLeftToolViewSoundBrowser).setEnabled(false);
        button(DVLeftToolViewVelocity).setEnabled(false);
        button(DVLeftToolViewSampleEdit).setEnabled(false);
        deselectAll();
        // m_currentView keeps its value. If sample edit (3) was current, the recorder group shows
        // pattern edit (4) as selected, and a later pads group selects 3 again unless
        // leftViewChanged came in between.
        button(DVLeftToolViewPatternEdit).setSelected(true);
        return;
    }
    deselectAll();
    // DVLeftToolViewNone is -1 and would index outside m_buttons.
    if (m_currentView >= 0) button(m_currentView).setSelected(true);
}

void DVLeftControlPanelViewController::showBackButton()
{
    m_back->setHidden(false);
    switch (currentMode()) {
    case eGroupDataModePads:
        m_backIcon = "MenuLeftPads";
        break;
    case eGroupDataModeKeys:
        m_backIcon = "MenuLeftKeys";
        break;
    case eGroupDataModeRecorder:
        m_backIcon = "MenuLeftMic";
        break;
    default:
        // A mode without an icon leaves the previous images in place, though the button has
        // already been made visible.
        return;
    }
    m_back->setImage(ui::Image::named(m_backIcon), ui::kStateNormal);
    m_back->setImage(ui::Image::named(m_backIcon + "Touch"), ui::kStateHighlighted);
}

void DVLeftControlPanelViewController::setMainMenuShadow(bool shadow)
{
    m_mainMenuShadow = shadow;
    UIButtonDVAdditional::setImagesForAllStates(button(kMainMenu),
                                                shadow ? kMainMenuShadowImage : kImages[kMainMenu]);
}

void DVLeftControlPanelViewController::leftViewChanged(int toolView)
{
    deselectAll();
    // Stored before the early return, so that after DVLeftToolViewNone updateButtonsForMode
    // selects no tool either.
    m_currentView = toolView;
    if (toolView == DVLeftToolViewNone) return;
    ui::Button& b = button(toolView);
    b.setSelected(true);
    // Off the performance screen the tools are hidden: the menu button stands for them.
    if (b.isHidden()) button(kMainMenu).setSelected(true);
}

// The argument is ignored: currentMode() looks up the session's selected group, which must already
// be the new one.
void DVLeftControlPanelViewController::groupChanged(int)
{
    updateButtonsForMode(currentMode());
}

void DVLeftControlPanelViewController::setupHostButton(bool connected)
{
    m_hostControls->setHidden(!connected);
}

void DVLeftControlPanelViewController::updateNotificon()
{
    int count = 0;
    if (m_newThingsCount) count = m_newThingsCount();
    m_notificon->setNumberOfItems(count);
}

void DVLeftControlPanelViewController::clickMainMenu()
{
    ui::Button& menu = button(kMainMenu);
    if (!menu.isEnabled()) return;
    // A second press works as back, and so does nothing while a dialog is visible.
    if (menu.isSelected()) {
        clickBack();
        return;
    }
    deselectAll();
    showPerformanceButtons(false);
    showBackButton();
    if (delegate) delegate->mainMenuDidPress();
    // Selected after the delegate call, since a delegate that calls leftViewChanged or
    // screenChanged in response would clear the selection.
    menu.setSelected(true);
}

void DVLeftControlPanelViewController::clickTool(int toolView)
{
    ui::Button& b = button(toolView);
    // Unlike the menu and the mixer, a tool does not toggle: pressing the selected one has no
    // effect.
    if (!b.isEnabled() || b.isSelected()) return;
    deselectAll();
    if (delegate) {
        switch (toolView) {
        case DVLeftToolViewSoundBrowser:
            delegate->browserDidPress();
            break;
        case DVLeftToolViewVelocity:
            delegate->velocityDidPress();
            break;
        case DVLeftToolViewSampleEdit:
            delegate->sampleEditDidPress();
            break;
        default:
            delegate->patternEditDidPress();
            break;
        }
    }
    // Runs after the delegate, so the pressed tool ends up as the one selected whatever the
    // delegate changed in between.
    leftViewChanged(toolView);
    b.setSelected(true);
    m_currentView = toolView;
    setMainMenuShadow(false);
}

void DVLeftControlPanelViewController::clickMixer()
{
    ui::Button& mixer = button(kMixer);
    if (!mixer.isEnabled()) return;
    // Toggles like the main menu: a press while selected goes back.
    if (mixer.isSelected()) {
        clickBack();
        return;
    }
    deselectAll();
    if (delegate) delegate->mixerDidPress();
    mixer.setSelected(true);
    setMainMenuShadow(true);
}

void DVLeftControlPanelViewController::clickBack()
{
    // A visible dialog blocks the whole step, shadow included. The menu or mixer button is not
    // deselected here; screenChanged does that once the performance screen is reported.
    if (m_isSomeDialogVisible && m_isSomeDialogVisible()) return;
    if (delegate) delegate->backDidPress();
    setMainMenuShadow(false);
}
