#pragma once
// The audio export dialog: the track's name, what to render (the current scene or the whole song), the
// format (WAV or M4A) and whether the result should loop cleanly. Share renders the mixdown behind the
// progress overlay and hands the files to the delegate (the export workflow). The three choices are kept
// in the user defaults. Main thread only; the render itself runs on a queue inside DVRenderProject.
#include "Common/Core/Dispatcher/DVAppShell.h"
#include "Common/Views/Controls/Switch/DVAnimatedSwitch.h"
#include "Common/Views/Controls/TextField/DVTextField.h"
#include "Common/Views/Dialogs/DVDialogSheet.h"
#include "Common/Views/Dialogs/DVProgressOverlayViewController.h"
#include "Common/Views/Export/DVExportDelegates.h"
#include "Common/Views/Export/DVExportProgress.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

class DVDialogManager;
class DVRenderProject;
class SessionMgr;

class DVExportAudioViewController : public ui::ViewController,
                                    private DVTextFieldDelegate,
                                    private DVProgressOverlayDelegate
{
public:
    static constexpr const char* kLayoutName = "DVExportAudioViewController";
    static constexpr const char* kSwitchesKey = "userDefaultsForAudioExportSwitches";
    static constexpr const char* kCheckImage = "ExportCheck";
    static constexpr const char* kOptionTopImage = "ExportOptionTop";
    static constexpr const char* kOptionBottomImage = "ExportOptionBottom";
    static constexpr const char* kPhoneShareImage = "ExportExportBG";
    static constexpr const char* kNoSpaceMessage =
        "There is not enough disk space available to export the project.";
    // The free space must be this many times the estimate (single precision, as stored).
    static constexpr float kDiskSpaceFactor = 1.1f;

    struct Environment
    {
        SessionMgr* session = nullptr;           // null: the application's session
        std::function<double()> freeDiskSpaceMB; // unset: the Documents volume's free space
        DVDialogManager* dialogs = nullptr;      // null: the shared dialog stack
        ui::View* overlayParent = nullptr;       // null: the window's root view
        double renderPollSeconds = 0;            // 0: the render's own interval
    };

    // The shell stops the voices before the render.
    explicit DVExportAudioViewController(DVAppShell& shell);
    DVExportAudioViewController(DVAppShell& shell, Environment env);
    DVAppShell& shell() const { return requireAppShell(m_shell, "the audio export"); }
    ~DVExportAudioViewController() override;

    void setDelegate(DVExportAudioDelegate* delegate) { m_delegate = delegate; } // not owned
    // Never true: a running export is told by the overlay over everything.
    bool isExportInProgress() const { return false; }

    void clickExport();
    void clickBack();
    void clickCurrentScene() { selectScope(true); }
    void clickAllScene() { selectScope(false); }
    void clickWave() { selectFormat(true); }
    void clickM4a() { selectFormat(false); }
    void changeAudio() { updateExportButton(); }
    void updateExportButton();
    void cancelButtonDidClick() override;

    // Outlets; valid once the view is loaded.
    DVTextField& trackName() { return *loaded().m_trackName; }
    ui::Label& alertLabel() { return *loaded().m_alertLabel; }
    ui::Button& currentSceneButton() { return *loaded().m_currentSceneButton; }
    ui::Button& allSceneButton() { return *loaded().m_allSceneButton; }
    ui::ImageView& currentSceneCheck() { return *loaded().m_currentSceneCheck; }
    ui::ImageView& allSceneCheck() { return *loaded().m_allSceneCheck; }
    DVAnimatedSwitch& loopableSwitch() { return *loaded().m_loopableSwitch; }
    ui::Button& waveButton() { return *loaded().m_waveButton; }
    ui::Button& m4aButton() { return *loaded().m_m4aButton; }
    ui::ImageView& waveCheck() { return *loaded().m_waveCheck; }
    ui::ImageView& m4aCheck() { return *loaded().m_m4aCheck; }
    ui::Button& exportButton() { return *loaded().m_exportButton; }
    ui::Button* ipadCancelButton() { return loaded().m_ipadCancelButton.get(); }
    ui::ScrollView* scrollView() { return loaded().m_scrollView.get(); }
    DVProgressOverlayViewController* exportProgressView() const { return m_progress.overlay(); }
    const std::shared_ptr<DVRenderProject>& bouncer() const { return _bouncer; }

    static void registerLayout();

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    explicit DVExportAudioViewController(LayoutOnly);
    struct Metrics
    {
        ui::Size size; // the box on the tablet, or the screen on a phone
    };
    static constexpr Metrics kPadMetrics{{420, 440}};
    static constexpr Metrics kPhoneMetrics{DVDialogSheet::kFillsScreen};
    static void build(ui::LayoutContext& ctx, DVExportAudioViewController& owner);
    static void buildButtons(ui::LayoutContext& ctx, DVExportAudioViewController& owner, ui::View& root,
                             ui::View& content, bool fillsScreen, ui::Size size, double y);
    DVExportAudioViewController& loaded()
    {
        view();
        return *this;
    }

    void textAvailable(DVTextField& field, bool available, int validationError) override;
    void shouldReturn(bool valid) override;
    void selectScope(bool currentScene);
    void selectFormat(bool wave);
    void storeSwitches();
    void startExport();
    bool checkDiskSpace();
    void closeExportOverlay();

    DVAppShell* m_shell = nullptr;
    Environment m_env;
    DVExportAudioDelegate* m_delegate = nullptr;
    DVExportProgress m_progress;
    std::shared_ptr<DVRenderProject> _bouncer;
    ui::Ref<ui::ScrollView> m_scrollView;
    ui::Ref<DVTextField> m_trackName;
    ui::Ref<ui::Label> m_alertLabel;
    ui::Ref<ui::Button> m_currentSceneButton, m_allSceneButton, m_waveButton, m_m4aButton;
    ui::Ref<ui::ImageView> m_currentSceneCheck, m_allSceneCheck, m_waveCheck, m_m4aCheck;
    ui::Ref<DVAnimatedSwitch> m_loopableSwitch;
    ui::Ref<ui::Button> m_ipadCancelButton, m_exportButton;
};
