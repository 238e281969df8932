#include "ipad/Screens/DVLeftControlPanelViewController.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Services/SoundPacks/StoreKitInterface.h"

#include <cmath>

namespace {

constexpr double kPanelButtonHeight = 64;
constexpr double kNavigationGap = 25;
constexpr double kHostControlsOverlap = 16;
constexpr std::array kTitles{"Menu", "Browse", "Velocity", "Sample", "Pattern", "Mixer"};

ui::Ref<ui::Button> makePanelButton(ui::Rect frame, const char* title)
{
    auto button = ui::make<ui::Button>(frame);
    button->setTitle(std::string(title), ui::kStateNormal);
    button->accessibilityLabel = title;
    button->setTitleColor(ui::Color::white(), ui::kStateNormal);
    button->setTitleColor(ui::Color::from255(255, 196, 0), ui::kStateSelected);
    button->setTitleColor(ui::Color::white().withAlpha(0.3), ui::kStateDisabled);
    return button;
}

} // namespace

DVLeftControlPanelViewController::DVLeftControlPanelViewController(SessionMgr& session,
                                                                   std::function<DVScreen()> currentScreen,
                                                                   std::function<bool()> isSomeDialogVisible,
                                                                   std::function<int()> newThingsCount)
    : m_session(session), m_currentScreen(std::move(currentScreen)),
      m_isSomeDialogVisible(std::move(isSomeDialogVisible)), m_newThingsCount(std::move(newThingsCount))
{}

DVLeftControlPanelViewController::~DVLeftControlPanelViewController()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void DVLeftControlPanelViewController::viewDidLoad()
{
    ui::View& root = view();
    // Built at the reference size; the owner's frame and the autoresizing take it from there.
    root.setFrame({0, 0, kWidth, kReferenceHeight});
    root.setBackgroundColor(ui::Color::from255(26, 27, 30));
    const double w = root.bounds().width();
    m_buttons[kMainMenu] = makePanelButton({0, 0, w, kPanelButtonHeight}, kTitles[kMainMenu]);
    root.addSubview(m_buttons[kMainMenu]);
    m_notificon = ui::make<DVNotificonView>(ui::Rect{w - 22, 8, 14, 14});
    root.addSubview(m_notificon);

    m_navigation = ui::make<ui::View>(ui::Rect{0, 0, w, 4 * kPanelButtonHeight});
    root.addSubview(m_navigation);
    for (int i = DVLeftToolViewSoundBrowser; i <= DVLeftToolViewPatternEdit; ++i) {
        m_buttons[static_cast<std::size_t>(i)] = makePanelButton(
            {0, (i - 1) * kPanelButtonHeight, w, kPanelButtonHeight}, kTitles[static_cast<std::size_t>(i)]);
        m_navigation->addSubview(m_buttons[static_cast<std::size_t>(i)]);
        m_buttons[static_cast<std::size_t>(i)]->addTarget(
            [this, i](ui::Control&, const ui::Event*) { clickTool(i); }, ui::kTouchUpInside);
    }
    m_back = makePanelButton({0, kPanelButtonHeight, w, kPanelButtonHeight}, "Back");
    root.addSubview(m_back);
    m_buttons[kMixer] =
        makePanelButton({0, root.bounds().height() - kPanelButtonHeight, w, kPanelButtonHeight}, "Mixer");
    m_buttons[kMixer]->setAutoresizingMask(ui::kFlexibleTopMargin);
    root.addSubview(m_buttons[kMixer]);
    m_hostControls = ui::make<ui::View>(ui::Rect{0, 0, w, 2 * kPanelButtonHeight});
    root.addSubview(m_hostControls);

    m_buttons[kMainMenu]->addTarget([this](ui::Control&, const ui::Event*) { clickMainMenu(); },
                                    ui::kTouchUpInside);
    m_buttons[kMixer]->addTarget([this](ui::Control&, const ui::Event*) { clickMixer(); },
                                 ui::kTouchUpInside);
    m_back->addTarget([this](ui::Control&, const ui::Event*) { clickBack(); }, ui::kTouchUpInside);

    m_hostControls->setHidden(true);
    m_back->setHidden(true);
    m_currentView = DVLeftToolViewPatternEdit;

    auto& center = foundation::NotificationCenter::defaultCenter();
    const auto sceneAdded = [this](const foundation::Notification&) { clickTool(DVLeftToolViewPatternEdit); };
    center.addObserver(sessionnote::kSceneAddedEnd, sceneAdded, this);
    center.addObserver(sessionnote::kSceneAddedInPlace, sceneAdded, this);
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
    return m_session.GetGroupMode(m_session.GetSelectedGroup());
}

void DVLeftControlPanelViewController::deselectAll()
{
    for (const auto& b : m_buttons) b->setSelected(false);
}

void DVLeftControlPanelViewController::showPerformanceButtons(bool show)
{
    for (int i = DVLeftToolViewSoundBrowser; i <= DVLeftToolViewPatternEdit; ++i) button(i).setHidden(!show);
}

void DVLeftControlPanelViewController::screenChanged(DVScreen screen)
{
    if (screen != DVScreenPerformance) {
        showPerformanceButtons(false);
        showBackButton();
        return;
    }
    m_back->setHidden(true);
    button(kMainMenu).setSelected(false);
    button(kMixer).setSelected(false);
    updateButtonsForMode(currentMode());
}

void DVLeftControlPanelViewController::updateButtonsForMode(int mode)
{
    if (m_currentScreen() != DVScreenPerformance) {
        showBackButton();
        return;
    }
    showPerformanceButtons(true);
    for (int i = DVLeftToolViewSoundBrowser; i <= DVLeftToolViewPatternEdit; ++i) button(i).setEnabled(true);
    if (mode == eGroupDataModeRecorder) {
        // An audio-input group has only the pattern edit tool.
        button(DVLeftToolViewSoundBrowser).setSelected(false);
        button(DVLeftToolViewSoundBrowser).setEnabled(false);
        button(DVLeftToolViewVelocity).setEnabled(false);
        button(DVLeftToolViewSampleEdit).setEnabled(false);
        deselectAll();
        button(DVLeftToolViewPatternEdit).setSelected(true);
        return;
    }
    deselectAll();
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
        return;
    }
    m_back->setTitle(m_backIcon == "MenuLeftMic"    ? "Mic"
                     : m_backIcon == "MenuLeftKeys" ? "Keys"
                                                    : "Pads",
                     ui::kStateNormal);
}

void DVLeftControlPanelViewController::leftViewChanged(int toolView)
{
    deselectAll();
    m_currentView = toolView;
    if (toolView == DVLeftToolViewNone) return;
    ui::Button& b = button(toolView);
    b.setSelected(true);
    // Off the performance screen the tools are hidden: the menu button stands for them.
    if (b.isHidden()) button(kMainMenu).setSelected(true);
}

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
    if (menu.isSelected()) {
        clickBack();
        return;
    }
    deselectAll();
    showPerformanceButtons(false);
    showBackButton();
    if (delegate) delegate->mainMenuDidPress();
    menu.setSelected(true);
}

void DVLeftControlPanelViewController::clickTool(int toolView)
{
    ui::Button& b = button(toolView);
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
    leftViewChanged(toolView);
    b.setSelected(true);
    m_currentView = toolView;
    m_mainMenuShadow = false;
}

void DVLeftControlPanelViewController::clickMixer()
{
    ui::Button& mixer = button(kMixer);
    if (!mixer.isEnabled()) return;
    if (mixer.isSelected()) {
        clickBack();
        return;
    }
    deselectAll();
    if (delegate) delegate->mixerDidPress();
    mixer.setSelected(true);
    m_mainMenuShadow = true;
}

void DVLeftControlPanelViewController::clickBack()
{
    if (m_isSomeDialogVisible && m_isSomeDialogVisible()) return;
    if (delegate) delegate->backDidPress();
    m_mainMenuShadow = false;
}
