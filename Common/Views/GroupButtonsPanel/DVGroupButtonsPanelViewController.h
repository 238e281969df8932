#pragma once
// The strip of the four group buttons A to D below the input pages. A touch selects a group (the owner may
// refuse), a long press opens the owner's mode selector, and while started a 0.02 s tick flashes the
// buttons of the other groups when they sound and shows every group's mute state. In pattern-edit erase or
// mute mode on phones an overlay with a hint and a stop button covers the buttons; in step mode the
// step-mode switch, the bar selector and the done button replace them. Main thread only.
#include "Common/Views/Controls/GroupButton/DVGroupButton.h"
#include "Common/Views/GroupButtonsPanel/DVStepModeBarSelector.h"
#include "Common/Views/GroupButtonsPanel/DVStepModeSwitchButton.h"
#include "Common/Views/GroupButtonsPanel/FlashItemState.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <array>
#include <cstdint>
#include <memory>

// Posted by the panel, nil object, no userInfo.
namespace groupbuttonsnote {
// The switch button: the pads page toggles between pad selection and the step grid.
inline constexpr const char* kPatternStepModeSwitch = "DVPatternStepModeSwitch";
// The switch button and a bar chosen with the arrows: the pattern-edit menu closes.
inline constexpr const char* kPatternEditClose = "DVPatternEditClose";
} // namespace groupbuttonsnote

class DVGroupButtonsPanelViewController;

// The owner of the panel.
class DVGroupButtonsPanelDelegate
{
public:
    virtual ~DVGroupButtonsPanelDelegate() = default;
    // Switch to the group (previous -1: none); true when it switched.
    virtual bool groupViewTryToCallGroup(DVGroupButtonsPanelViewController& panel, int group,
                                         int previousGroup) = 0;
    // A button was pressed, whether or not the group changed.
    virtual void groupDidPress(int group, int previousGroup) = 0;
    virtual void groupStartModeSelectAnimation(int group) = 0;
    // The long press ended, was cancelled or failed.
    virtual void groupStopModeSelectAnimation() = 0;
};

class DVGroupButtonsPanelViewController : public ui::ViewController, public DVStepModeBarSelectorDelegate
{
public:
    static constexpr const char* kLayoutName = "DVGroupButtonsPanelViewController";
    static constexpr int kGroupCount = 4;
    static constexpr double kTimerInterval = 0.02;
    static constexpr double kLongPressDuration = 0.1;

    DVGroupButtonsPanelViewController();
    ~DVGroupButtonsPanelViewController() override;
    static void registerLayout();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // Called by the owner.
    void start();
    void stop();
    // Between start and stop: the buttons flash with the song.
    bool isRunning() const { return timerLoop_ != foundation::kInvalidTimerId; }
    void setButtonWithIndex(std::int64_t index, int type);
    void activateButtonAtIndex(std::int64_t index);
    DVGroupButton* buttonAtIndex(int index) const;
    void autoRefresh();
    DVGroupButtonsPanelDelegate* delegate() const { return delegate_; }
    void setDelegate(DVGroupButtonsPanelDelegate* delegate) { delegate_ = delegate; }

    // Actions.
    void touchDownInGroupButton(ui::Control& sender);
    // A tap on a group's button (also the phone's quick action selecting a group).
    void clickGroup(int group);
    void handleLongPressGesture(ui::GestureRecognizer& recognizer);
    void clickStopEdit();
    void clickStepModeSwitch();
    void clickStepModeDone();
    void barChanged(int bar, bool shouldNotify) override;

    // The tick and its parts.
    void runLoop();
    void updateGroupButtons();
    void flashButtons();
    void clearGroupButtonsFlash();
    bool isStarted() const { return timerLoop_ != foundation::kInvalidTimerId; }

    // Faces.
    void showEditOverlay();
    void hideEditOverlay();
    void showStepModeOverlay();
    void hideStepModeOverlay();
    void showPatternEditMenu();
    void hidePatternEditMenu();
    void updateStepModeBarSelector();
    void showSequencer(const foundation::Notification& note);
    void hideSequencer(const foundation::Notification& note);
    void updateStepModeIconForSteps(const foundation::Notification& note);
    void groupColorChange();
    void updateGroupButtonData();

    std::int64_t activeGroupIndex() const { return activeGroupIndex_; }
    const std::array<FlashItemState, kGroupCount>& flashStates() const { return flashStates_; }
    ui::View* overlayView() const { return overlayView_.get(); }
    ui::Label* overlayText() const { return overlayText_.get(); }
    ui::ImageView* dropShadow() const { return dropShadow_.get(); }
    ui::View* stepModeView() const { return stepModeView_.get(); }
    DVStepModeSwitchButton* stepModeSwitchButton() const { return stepModeSwitchButton_.get(); }
    ui::Button* stepModeDoneButton() const { return stepModeDoneButton_.get(); }
    DVStepModeBarSelector* stepModeBarSelector() const { return stepModeBarSelector_.get(); }
    ui::LongPressGestureRecognizer* longPressGesture(int index) const
    {
        return longPressGestures_.at(index).get();
    }

private:
    static void build(ui::LayoutContext& ctx, DVGroupButtonsPanelViewController& owner);
    void layoutButtons();
    void displayOverlay(bool show);
    void displayStepMode(bool show);
    void stepFlagsToSwitch(const foundation::Notification& note);

    DVGroupButtonsPanelDelegate* delegate_ = nullptr;
    foundation::TimerId timerLoop_ = foundation::kInvalidTimerId;
    std::array<DVGroupButton*, kGroupCount> groupButtons_{};
    std::int64_t activeGroupIndex_ = -1;
    std::array<ui::Ref<DVGroupButton>, kGroupCount> groupButtonOutlets_;
    ui::Ref<ui::View> overlayView_;
    ui::Ref<ui::Label> overlayText_;
    ui::Ref<ui::Button> overlayStopButton_;
    ui::Ref<ui::ImageView> dropShadow_;
    bool shortPhone_ = false; // the profile's, from the build: its shadow sits above the buttons
    ui::Ref<ui::View> stepModeView_;
    ui::Ref<DVStepModeSwitchButton> stepModeSwitchButton_;
    ui::Ref<ui::Button> stepModeDoneButton_;
    ui::Ref<DVStepModeBarSelector> stepModeBarSelector_;
    ui::Ref<ui::ImageView> stepModeBarSelectorBackground_;
    std::array<ui::Ref<ui::LongPressGestureRecognizer>, kGroupCount> longPressGestures_;
    std::array<FlashItemState, kGroupCount> flashStates_;
    ui::Rect currentFrame_;
};
