#pragma once
// The column of buttons down the tablet's left edge, below the top toolbar: the main menu (with its badge
// of new things), the four tools of the performance screen's left tool panel, the mixer, and a back
// button that replaces the tools while the menu or the mixer is shown, showing the input mode the user
// returns to. The buttons follow the shown screen, the current group's mode and the tool shown; presses
// go to the delegate (the root). Main thread only.
#include "Common/Views/Controls/DVNotificonView.h"
#include "Common/Views/Root/DVRootBase.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <array>
#include <functional>

class SessionMgr;

enum DVLeftToolView : int {
    DVLeftToolViewNone = -1,
    DVLeftToolViewSoundBrowser = 1,
    DVLeftToolViewVelocity = 2,
    DVLeftToolViewSampleEdit = 3,
    DVLeftToolViewPatternEdit = 4,
};

class DVLeftControlPanelDelegate
{
public:
    virtual ~DVLeftControlPanelDelegate() = default;
    virtual void mainMenuDidPress() = 0;
    virtual void browserDidPress() = 0;
    virtual void velocityDidPress() = 0;
    virtual void sampleEditDidPress() = 0;
    virtual void patternEditDidPress() = 0;
    virtual void mixerDidPress() = 0;
    virtual void backDidPress() = 0;
};

class DVLeftControlPanelViewController : public ui::ViewController
{
public:
    static constexpr double kWidth = 80;
    static constexpr double kReferenceHeight = 704;
    static constexpr int kMainMenu = 0;
    static constexpr int kMixer = 5;
    static constexpr const char* kLayoutName = "DVLeftControlPanelViewController";

    // `currentScreen` reads the shown screen; `isSomeDialogVisible` whether a modal dialog is up;
    // `newThingsCount` the badge's count (new sound packs plus undiscovered features).
    DVLeftControlPanelViewController(SessionMgr& session, std::function<DVScreen()> currentScreen,
                                     std::function<bool()> isSomeDialogVisible,
                                     std::function<int()> newThingsCount);
    ~DVLeftControlPanelViewController() override;

    DVLeftControlPanelDelegate* delegate = nullptr;

    void screenChanged(DVScreen screen);
    void leftViewChanged(int toolView);
    void groupChanged(int group);
    void updateButtonsForMode(int mode);
    void showBackButton();
    // No inter-app host exists here: the host controls only follow the call.
    void setupHostButton(bool connected);
    void updateNotificon();

    // Index 0 main menu, 1..4 the tools (DVLeftToolView), 5 the mixer.
    ui::Button& button(int index) const { return *m_buttons[static_cast<std::size_t>(index)]; }
    ui::Button& backButton() const { return *m_back; }
    // The back button's input-mode icon name ("MenuLeftPads", "MenuLeftKeys", "MenuLeftMic").
    const std::string& backIcon() const { return m_backIcon; }
    bool mainMenuShadowed() const { return m_mainMenuShadow; }
    const DVNotificonView& mainMenuNotificon() const { return *m_notificon; }
    ui::View& interAppAudioControls() const { return *m_hostControls; }
    int currentView() const { return m_currentView; }

    void clickMainMenu();
    void clickTool(int toolView);
    void clickMixer();
    void clickBack();

    static void registerLayout();
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    explicit DVLeftControlPanelViewController(LayoutOnly);
    static void build(ui::LayoutContext& ctx, DVLeftControlPanelViewController& owner);
    void deselectAll();
    void showPerformanceButtons(bool show);
    int currentMode() const;
    // The main menu button's images: its own, or those in the mixer's shadow while the mixer is chosen.
    void setMainMenuShadow(bool shadow);

    SessionMgr* m_session;
    std::function<DVScreen()> m_currentScreen;
    std::function<bool()> m_isSomeDialogVisible;
    std::function<int()> m_newThingsCount;
    std::array<ui::Ref<ui::Button>, 6> m_buttons;
    ui::Ref<ui::Button> m_back;
    ui::Ref<ui::View> m_navigation, m_hostControls;
    ui::Ref<DVNotificonView> m_notificon;
    std::string m_backIcon;
    bool m_mainMenuShadow = false;
    int m_currentView = DVLeftToolViewPatternEdit;
};
