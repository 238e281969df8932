#pragma once
// The step grid the pads page lays over its pads in step mode: pad i stands for the i-th sixteenth of the
// focus bar of the selected pattern and shows whether the current pad has a note there. A tap toggles the
// step; a drag paints further steps to the state the first one took, each step at most once per gesture.
// While the sequencer plays the focus bar a running light marks the step being played. Main thread only.
#include "Common/Views/Input/DVBaseInputViewController.h"
#include "Common/Views/Input/Pads/DVPadButton.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"

#include <array>

// Posted (object none) when the first step is added after a refresh and when the last active step goes.
inline constexpr const char* kPatternStepModeNotesChanged = "DVPatternStepModeNotesChanged";

class DVPadsStepDelegate
{
public:
    virtual ~DVPadsStepDelegate() = default;
    virtual int currentSoundIndex() = 0;
    virtual bool isMutedForIndex(int index) = 0;
};

class DVPadsStepViewController : public DVBaseInputViewController
{
public:
    static constexpr const char* kLayoutName = "DVPadsStepViewController";
    static constexpr float kTimerInterval = 0.02f;

    DVPadsStepViewController();
    ~DVPadsStepViewController() override;

    // Registers the layout "DVPadsStepViewController" (done by the constructor).
    static void registerLayout();

    void setDelegate(DVPadsStepDelegate* delegate) { _delegate = delegate; } // not owned
    DVPadsStepDelegate* delegate() const { return _delegate; }

    // True when the colour changed (every step is then redrawn).
    bool setColorIndex(int color);
    void setMute(bool muted);
    // Reads the current pad's steps in the focus bar; does nothing while the grid is hidden.
    void updateStates();

    DVPadButton* padButtonForIndex(int index) const;
    ui::ImageView* padSelection() const { return padSelection_.get(); }
    ui::Label* beatLabel(int index) const { return padLabels_[static_cast<std::size_t>(index)].get(); }
    bool isStepActive(int step) const { return m_padStepActive[static_cast<std::size_t>(step)]; }
    int activeStepCount() const { return _activeStepCount; }
    bool hasUpdatedNotes() const { return _hasUpdatedNotes; }
    int totalTouchCount() const { return _totalTouchCount; }
    bool isMuted() const { return isMuted_; }
    int colorIndex() const { return currentColor_; }
    bool timerRunning() const { return timer_ != foundation::kInvalidTimerId; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void layoutButtons();

    void willActivateView() override { activateView(); }
    void activateView() override;
    void willDeactivateView() override;
    void deactivateView() override;
    void resetLiveEvents() override { resetPadEvents(); }
    void runLoop();

    // The Touch Down action of every step button (the button's tag is its step).
    void clickPad(ui::Control& sender);
    // Toggles step `step` on a press; a release does nothing.
    void buttonTouchEvent(int step, bool press);
    void setPad(int step, bool on);

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;
    bool hasTouchBegan() const;
    void clearTouchBegan();
    bool isDragOnMode() const;
    void resetTouchesIfNeeded();

    // Offered for symmetry with the pads page, which never calls them.
    void selectPad(int step);
    void setSelectionVisible(bool visible);
    void hideSelectionAnimated();
    void resetPadEvents();

private:
    static void build(ui::LayoutContext& ctx, DVPadsStepViewController& owner);
    void observe();
    void forget();
    void endTouches(const ui::TouchSet& touches, ui::TouchPhase phase);
    bool touchOnStep(const ui::Touch& touch, int step) const;

    foundation::TimerId timer_ = foundation::kInvalidTimerId;
    std::array<bool, 16> m_padStepActive{};
    std::array<bool, 16> padHighlighted_{};
    std::array<bool, 16> padTouchBegan_{};
    std::array<ui::Ref<ui::Label>, 4> padLabels_;
    ui::Ref<ui::ImageView> padSelection_;
    std::array<ui::Ref<DVPadButton>, 16> padButtons_;
    int currentColor_ = -1;
    bool isMuted_ = false;
    bool selectionAlwaysVisible_ = true;
    bool selectionVisible_ = true;
    bool _hasUpdatedNotes = false;
    int _activeStepCount = 0;
    int _totalTouchCount = 0;
    DVPadsStepDelegate* _delegate = nullptr;
    ui::Rect _currentFrame;
    ui::DeviceProfile profile_; // the device the grid was built for: its pad margins
    double beatFontSize_ = 14;  // the beat numbers' font size on that device
};
