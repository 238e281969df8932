#pragma once
// The input page of a group in pads mode: 16 pads played with several fingers at once. A press starts the
// pad's note, a release ends it; in the erase mode a press erases the pad's notes while held, in the mute
// mode it toggles the pad's mute. The last pad touched becomes the group's current sound. A 0.02 s timer
// lights every pad whose channel sounds. In step mode the page lays the step grid over its pads. With force
// touch, finger pressure sets the note-repeat velocity or rate, and a hard press on a held pad opens the
// shortcut popup over a blur.
//
// The page follows every finger itself (the pads take no touches): a finger is known by where it is, not by
// its touch, so a moving touch is matched to the held record within 30 points of where it was, and a lifting
// one to the nearest record; the last finger lifting releases anything the matching missed. Main thread.
#include "Common/Views/Input/DVBaseInputViewController.h"
#include "Common/Views/Input/Pads/DVPadButton.h"
#include "Common/Views/Input/Pads/DVPadsShortcutViewController.h"
#include "Common/Views/Input/Pads/DVPadsStepViewController.h"
#include "Common/Views/Input/Pads/DVVelocityEventReceiver.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/Slider.h"

#include <array>
#include <memory>
#include <vector>

class MidiChannel;

// The notifications the pads page posts; "padIndex" in userInfo is the pad (an integer).
namespace padsnote {
// Nil object, no userInfo: a pad other than the current one is pressed or released, before anything else.
inline constexpr const char* kCurrentNoteWillChange = "DVCurrentNoteWillChange";
// The page as sender, "padIndex": that pad has become the current pad.
inline constexpr const char* kCurrentNoteDidChange = "DVCurrentNoteDidChange";
// The page as sender, "padIndex": a loaded pad is pressed.
inline constexpr const char* kNoteDidPress = "DVNoteDidPress";
// The page as sender, "padIndex": an empty pad is pressed.
inline constexpr const char* kEmptyNoteDidPress = "DVEmptyNoteDidPress";
// Nil sender, "padIndex": a loaded pad is released.
inline constexpr const char* kNoteDidUnpress = "DVNoteDidUnpress";
// Object the current pad, no userInfo: in step mode with the pads shown, a pad was selected or the focus
// bar or the selected pattern changed.
inline constexpr const char* kPatternStepModePadSelected = "DVPatternStepModePadSelected";
// Object the current pad: the step grid is shown / hidden.
inline constexpr const char* kPatternStepModeShowSequencer = "DVPatternStepModeShowSequencer";
inline constexpr const char* kPatternStepModeHideSequencer = "DVPatternStepModeHideSequencer";

// Observed: the group panel's step-mode switch, and on the tablet the sound browser and the preview strip.
inline constexpr const char* kPatternStepModeSwitch = "DVPatternStepModeSwitch";
inline constexpr const char* kActivatedKitBrowser = "DVActivatedKitBrowser";
inline constexpr const char* kDeactivatedKitBrowser = "DVDeactivatedKitBrowser";
inline constexpr const char* kSoundBrowserDidStartPlay = "DVSoundBrowserDidStartPlay";
inline constexpr const char* kPreviewStripDidStartPlay = "DVPreviewStripDidStartPlay";
} // namespace padsnote

// One held finger: the pad it holds, its last force (0 to 1), when it pressed (0: no shortcut gesture for
// it) and its last position in the page view.
struct PadTouch
{
    int padIndex = 0;
    float lastPressure = 0;
    double startTime = 0;
    ui::Point lastTouchPos;
};

class DVPadsViewController : public DVBaseInputViewController,
                             public DVPadsStepDelegate,
                             public DVPadsShortcutDelegate
{
public:
    static constexpr const char* kLayoutName = "DVPadsViewController";
    static constexpr float kTimerInterval = 0.02f;
    // What the last press of a pad started.
    enum LastEvent : int { kNothing = 0, kNote = 1, kMuteToggle = 2, kErase = 3 };

    DVPadsViewController();
    ~DVPadsViewController() override;

    // Registers the layout "DVPadsViewController" and those of the popup and the step grid.
    static void registerLayout();

    // Set-up and layout.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void layoutButtons();
    DVPadButton* padButtonForIndex(int index) const;
    void refreshPadImages();
    void changeImagesOfPad(int pad, bool muted, bool loaded);
    void setAllHidden(bool hidden);
    void releaseUI();

    // Activation.
    void willActivateView() override { activateView(); }
    void activateView() override;
    void willDeactivateView() override;
    void deactivateView() override;
    void resetLiveEvents() override { resetPadEvents(); }
    void startTimer();
    void stopTimer();
    void runLoop();

    // Playing: the pads' Touch Down and Touch Up Inside actions (the sender's tag is its pad).
    void clickPad(ui::Control& sender);
    void leavePad(ui::Control& sender);
    void buttonTouchEvent(int pad, bool press);
    void resetPadEvents();
    void setPad(int pad, bool on);

    // Selection.
    unsigned currentSelectedPadIndex() const { return m_uCurrentSelected; }
    void setCurrentSelectedPadIndex(unsigned index);
    void selectPad(int pad);
    bool selectionVisible() const { return selectionVisible_; }
    void setSelectionVisible(bool visible);
    bool selectionAlwaysVisible() const { return selectionAlwaysVisible_; }
    void setSelectionAlwaysVisible(bool always) { selectionAlwaysVisible_ = always; }
    void hideSelectionAnimated();
    void highlightCurrentPadOnPreview();
    void dehighlightPad(int pad);

    // Step mode.
    bool stepMode() const { return stepMode_; }
    void setStepMode(bool on);
    void initPadsStepView();
    void showSequenceView(bool show);
    void stepModeOn();
    void stepModeOff();
    void stepModeSwitch();
    void stepModeBarChange();

    // Notification handlers.
    void groupColorChange();
    void padColorChange(const foundation::Notification& n);
    void sampleLoaded(const foundation::Notification& n);
    void undoUpdate();
    void processActivatingKitBrowserNotification();
    void processDeactivatingKitBrowserNotification();
    void processPlaySoundBrowserNotification() { highlightCurrentPadOnPreview(); }
    void processPlayPreviewStripNotification() { highlightCurrentPadOnPreview(); }

    // Touch tracking and pressure.
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;
    void showShortcutView(bool show, int pad);
    void dismissShortcutView() { showShortcutView(false, 0); }
    void change3DTouchMode();

    // Services for the owners.
    void resetMidiChannelValues();

    // DVPadsStepDelegate and DVPadsShortcutDelegate.
    int currentSoundIndex() override { return static_cast<int>(m_uCurrentSelected); }
    bool isMutedForIndex(int index) override;
    void dismissShortcut() override { showShortcutView(false, 0); }

    // What the page shows (tests and the owners).
    ui::ImageView* padSelection() const { return padSelection_.get(); }
    DVPadsShortcutViewController* shortcutViewController() const { return shortcutViewController_.get(); }
    bool isShortcutVisible() const;
    ui::View* effectContainerView() const { return effectContainerView_.get(); }
    ui::ImageView* blurOverlay() const { return blurOverlay_.get(); }
    DVPadsStepViewController* padsStepViewController() const { return _padsStepViewController.get(); }
    const std::vector<PadTouch>& padTouches() const { return padTouches_; }
    bool isPadLit(int pad) const { return padState_[static_cast<std::size_t>(pad)]; }
    int padVelocity(int pad) const { return padVelocity_[static_cast<std::size_t>(pad)]; }
    int lastEventFct(int pad) const { return m_eLastEventFct[static_cast<std::size_t>(pad)]; }
    bool exitedShortcut() const { return m_exitedShortcut; }
    bool timerRunning() const { return timer_ != foundation::kInvalidTimerId; }
    // The velocity a pressure sets: p x 127 truncated, never below 1 (a silent note is no press).
    static int velocityForPressure(float pressure);

private:
    static void build(ui::LayoutContext& ctx, DVPadsViewController& owner);
    void observe();
    int selectedGroup() const;
    int channelNumber(int pad) const { return selectedGroup() * 18 + pad; }
    MidiChannel* padChannel(int pad) const;
    bool isPadLoaded(int pad) const;
    bool padHitBy(const ui::Touch& touch, int pad) const;
    void sendPad(int pad, ui::ControlEvents events);
    void bringShortcutLayersToFront(int pad);
    void releasePadTouch(std::size_t record);
    float pressureOf(const ui::Touch& touch) const;

    foundation::TimerId timer_ = foundation::kInvalidTimerId;
    std::array<int, 16> m_eLastEventFct{};
    std::array<bool, 16> m_bPadSoundLoaded{};
    std::array<bool, 16> padState_{};
    std::array<bool, 16> m_bPadsHighlitedByUser{};
    std::array<bool, 16> padTouchBegan_{};
    ui::Ref<ui::ImageView> padSelection_;
    std::array<ui::Ref<DVPadButton>, 16> padButtons_;
    std::array<bool, 16> m_bIsMute{};
    std::array<int, 16> padVelocity_{};
    unsigned m_uCurrentSelected = 0;
    foundation::TimerId padHighlightTimer_ = foundation::kInvalidTimerId;
    foundation::TimerId selectionFade_ = foundation::kInvalidTimerId;
    std::shared_ptr<DVPadsShortcutViewController> shortcutViewController_;
    ui::Ref<ui::BlurView> visualEffectView_;
    ui::Ref<ui::ImageView> blurOverlay_;
    ui::Ref<ui::View> effectContainerView_;
    std::vector<PadTouch> padTouches_;
    bool selectionAlwaysVisible_ = true;
    bool selectionVisible_ = true;
    std::unique_ptr<DVVelocityEventReceiver> _velocityEventReceiver;
    bool m_exitedShortcut = false;
    bool stepMode_ = false;
    std::shared_ptr<DVPadsStepViewController> _padsStepViewController;
    ui::Rect _currentFrame;
    // The device the page was built for: its pad grid, and what only the tablet or the phones do.
    ui::DeviceProfile profile_;
    double outlineStroke_ = 2;  // the selection outline's stroke on the device the page was built for
    bool tabletOutline_ = true; // the tablet's selection outline rather than the stroked one
    double blurOverhang_ = 34;  // how far the pressure shortcut's blur reaches past the page, above and below
};
