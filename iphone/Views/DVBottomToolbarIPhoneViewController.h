#pragma once
// The strip along the bottom of the phone: five toggles for the performance screen's tools (note repeat,
// velocity, pattern edit, sampling, browse). It opens nothing itself: each toggle goes to the delegate (the
// root), which keeps the selection in step with what is shown. Its own rules: note repeat is disabled
// while the selected group takes audio input, and the first scene added at the end of the song opens
// pattern edit by itself, once per installation. Main thread only.
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

class SessionMgr;

class DVBottomToolbarIPhoneDelegate
{
public:
    virtual ~DVBottomToolbarIPhoneDelegate() = default;
    virtual void didOpenNoteRepeat() = 0;
    virtual void didCloseNoteRepeat() = 0;
    virtual void didOpenVelocity() = 0;
    virtual void didCloseVelocity() = 0;
    virtual void didOpenPatternEdit() = 0;
    virtual void didClosePatternEdit() = 0;
    virtual void didOpenSampleEdit() = 0;
    virtual void didCloseSampleEdit() = 0;
    virtual void didOpenSoundBrowser() = 0;
    virtual void didCloseSoundBrowser() = 0;
};

class DVBottomToolbarIPhoneViewController : public ui::ViewController
{
public:
    // Present (true) once pattern edit has opened by itself for a scene added at the end.
    static constexpr const char* kSceneAddedEndKey = "DVSceneAddedEnd";
    static constexpr double kHeight = 50;
    // The 480-point phone's: the performance screen's pads and group buttons need 388 points between the
    // two toolbars.
    static constexpr double kShortPhoneHeight = 46;
    // The strip's height on the device of `profile`.
    static double height(const ui::DeviceProfile& profile);
    static constexpr const char* kLayoutName = "DVBottomToolbarIPhoneViewController";

    explicit DVBottomToolbarIPhoneViewController(SessionMgr& session);
    ~DVBottomToolbarIPhoneViewController() override;

    DVBottomToolbarIPhoneDelegate* delegate = nullptr;

    static void registerLayout();
    void viewDidLoad() override;

    void clickNoteRepeat();
    void clickVelocity();
    void clickPatternEdit();
    void clickSampling();
    void clickBrowse();

    void deselectAllButtons();
    void deselectPatternEdit();
    void selectBrowserButton();
    void selectSampling();
    // Note repeat is off in audio-input mode (the recorder group); the other buttons are left alone.
    void updateButtonsForGroupMode(int mode);
    void sceneAddedNotification();

    ui::Button& noteRepeatButton() { return *m_noteRepeat; }
    ui::Button& velocityButton() { return *m_velocity; }
    ui::Button& patternEditButton() { return *m_patternEdit; }
    ui::Button& samplingButton() { return *m_sampling; }
    ui::Button& browseButton() { return *m_browse; }

private:
    explicit DVBottomToolbarIPhoneViewController(LayoutOnly);
    static void build(ui::LayoutContext& ctx, DVBottomToolbarIPhoneViewController& owner);
    // Whether a tap on `b` counts: enabled and not covered.
    static bool acts(const ui::Button& b);
    void toggle(ui::Button& b, void (DVBottomToolbarIPhoneDelegate::*open)(),
                void (DVBottomToolbarIPhoneDelegate::*close)());

    SessionMgr* m_session;
    ui::Ref<ui::Button> m_noteRepeat;
    ui::Ref<ui::Button> m_velocity;
    ui::Ref<ui::Button> m_patternEdit;
    ui::Ref<ui::Button> m_sampling;
    ui::Ref<ui::Button> m_browse;
    foundation::ObserverToken m_sceneAdded = foundation::kInvalidObserverToken;
    foundation::ObserverToken m_undo = foundation::kInvalidObserverToken;
    foundation::ObserverToken m_redo = foundation::kInvalidObserverToken;
};
