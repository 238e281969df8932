/*
 * Declares the sample edit page, a view controller that is also the delegate of its own sliders,
 * and the interface through which it asks its owner for the sample editing and the pad colour
 * picker. The owner drives the page with refresh, updateColors, updateAfterRecording and
 * didFinishEditFile, while touches arrive in the click, change and slider methods. The preview
 * note, the reload timer and the observer tokens are held between calls, so what one method starts
 * another has to end.
 */
#pragma once
// The edit page of the sample screen: the channel's sound as a waveform with a play button, and its play
// settings: pitch, gain and pan; glide with the mono switch for the keys; one-shot; choke, reverse and the
// pad colour for pads. Every change goes straight into the live channel and marks the project edited,
// without an undo point. The channel is looked up afresh on every use. Main thread only.
#include "Common/Views/Controls/DVPatternEditButton.h"
#include "Common/Views/Controls/Slider/DVLineSlider.h"
#include "Common/Views/Controls/Switch/DVAnimatedSwitch.h"
#include "Common/Views/Sample/DVSampleEditScrollView.h"
#include "Common/Views/Sample/DVSamplePanelChannel.h"
#include "Common/Views/Waveform/WaveformView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class MidiChannel;

// Neither request names a channel, so the receiver has to look the current one up itself. Both are
// pure virtual: an owner interested in one must still define the other.
class DVSampleEditDelegate
{
public:
    virtual ~DVSampleEditDelegate() = default;
    virtual void shouldShowSampleEditingBySampleEdit() = 0;
    virtual void shouldShowPadColorPicker() = 0;
};

// Slider moves share one method, sliderValueChangedShouldAnimate, while each switch has its own:
// changeOneshot, changeChokeGroup, changeMono and changeReverse.
class DVSampleEditViewController : public ui::ViewController, public DVSliderDelegate
{
public:
    static constexpr const char* kLayoutName = "DVSampleEditViewController";
    static constexpr double kReloadDelay = 0.15;
    // Glide from which a mono keys channel slides between notes.
    static constexpr float kLegatoGlide = 0.001f;
    static constexpr int kReverseFeature = 18;
    static constexpr const char* kNoSampleTitle = "No Sample";
    static constexpr const char* kDiskFullTitle = "Error";
    static constexpr const char* kDiskFullMessage =
        "There is not enough disk space available to import wave file.";

    using FreeSpace = std::function<std::uint64_t()>;

    DVSampleEditViewController();
    ~DVSampleEditViewController() override;
    static void registerLayout();

    // Pass nullptr before the delegate is destroyed: the page keeps a bare pointer and cannot
    // notice that its target has gone.
    void setDelegate(DVSampleEditDelegate* d) { m_delegate = d; } // not owned
    // Until this is called m_freeSpace is empty, and calling an empty std::function throws, so it
    // has to be tested before use.
    void setFreeSpace(FreeSpace freeSpace) { m_freeSpace = std::move(freeSpace); }

    // ---- the owner's calls ----
    void refresh();
    void updateColors();
    void updateAfterRecording(MidiChannel* channel);
    // The optional keeps "no name" apart from an empty name, so test the optional itself and not
    // only the string's length.
    void didFinishEditFile(const std::optional<std::string>& name);

    // ---- actions ----
    void clickPlay();
    void leavePlay();
    void clickEdit();
    void changeColorClicked();
    void changeOneshot();
    void changeChokeGroup();
    void changeMono();
    void changeReverse();

    void updateControls();
    void updateMonoControls();
    void updateBackground();
    void layoutControlsForSmallHeight();
    void waveformTimer();
    // The timer's id doubles as the flag. It must go back to kInvalidTimerId when the timer fires
    // or is cancelled, or the page would report a reload that is no longer pending.
    bool isReloading() const { return m_updateWaveformTimer != foundation::kInvalidTimerId; }

    MidiChannel* getMidiChannel();
    int currentChannelIndex();

    void sliderValueChangedShouldAnimate(DVSlider& slider, double value, bool shouldAnimate) override;
    // The slider is ignored, so every slider that asks this page gets the same type.
    std::optional<int> typeForSlider(DVSlider&) override { return 3; }

    // ---- views ----
    DVSampleEditScrollView* scrollView() const { return m_scrollView.get(); }
    // The accessors lend plain pointers. Ownership stays with the Ref members below, so a caller
    // must not keep one beyond the page's life.
    ui::View* controlsView() const { return m_controlsView.get(); }
    ui::ImageView* backgroundPads() const { return m_backgroundPads.get(); }
    ui::ImageView* backgroundKeys() const { return m_backgroundKeys.get(); }
    ui::View* waveformViewPlaceholder() const { return m_waveformViewPlaceholder.get(); }
    ui::Label* sampleNameLabel() const { return m_sampleNameLabel.get(); }
    ui::Label* multisampleLabel() const { return m_multisampleLabel.get(); }
    ui::Label* glideLabel() const { return m_glideLabel.get(); }
    ui::Label* monoLabel() const { return m_monoLabel.get(); }
    ui::Button* playButton() const { return m_playButton.get(); }
    ui::Button* editButton() const { return m_editButton.get(); }
    DVLineSlider* pitchSlider() const { return m_pitchSlider.get(); }
    DVLineSlider* gainSlider() const { return m_gainSlider.get(); }
    DVLineSlider* panSlider() const { return m_panSlider.get(); }
    DVLineSlider* glideSlider() const { return m_glideSlider.get(); }
    DVAnimatedSwitch* oneShotSwitch() const { return m_oneShotSwitch.get(); }
    DVAnimatedSwitch* chokeSwitch() const { return m_chokeSwitch.get(); }
    DVAnimatedSwitch* monoSwitch() const { return m_monoSwitch.get(); }
    DVAnimatedSwitch* reverseSwitch() const { return m_reverseSwitch.get(); }
    DVPatternEditButton* changeColorButton() const { return m_changeColorButton.get(); }
    WaveformView* waveformView() const { return m_waveformView.get(); }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Public, so that tables outside the class can name it, but incomplete here: only code that
    // sees the definition can create one or read its fields.
    struct Metrics;

private:
    // Static, so it works on the `owner` it is given instead of `this`; being a member, it may
    // still fill the private outlets.
    static void build(ui::LayoutContext& ctx, DVSampleEditViewController& owner);
    void padDidChange(const foundation::Notification& note);
    void projectEdited();

    DVSampleEditDelegate* m_delegate = nullptr;
    bool m_shortPhone = false; // the profile's, from the build
    double m_waveGrowth = 0;   // from the build's metrics
    FreeSpace m_freeSpace;
    ui::Ref<WaveformView> m_waveformView;
    foundation::TimerId m_updateWaveformTimer = foundation::kInvalidTimerId;
    std::vector<foundation::ObserverToken> m_observers;
    // Both start at -1, which no index counted from 0 equals, so the first real pad and colour
    // compare as a change.
    int m_currentPadIndex = -1;
    int m_currentPadColor = -1;
    // Holds the channel and note of the last press, so that the release reaches the same pair even
    // if another pad has been selected in between.
    dvsamplepanel::PreviewNote m_preview;
    bool m_userEvent = false;
    bool m_controlsInitialization = true;
    bool m_smallHeightDone = false;

    // outlets
    ui::Ref<DVSampleEditScrollView> m_scrollView;
    ui::Ref<ui::ImageView> m_backgroundPads, m_backgroundKeys;
    ui::Ref<ui::View> m_waveformViewPlaceholder, m_controlsView;
    ui::Ref<ui::Label> m_sampleNameLabel, m_multisampleLabel, m_pitchLabel, m_gainLabel, m_panLabel,
        m_oneShotLabel, m_glideLabel, m_chokeLabel, m_monoLabel, m_reverseLabel;
    ui::Ref<ui::Button> m_playButton, m_editButton;
    ui::Ref<DVLineSlider> m_pitchSlider, m_gainSlider, m_panSlider, m_glideSlider;
    ui::Ref<DVAnimatedSwitch> m_oneShotSwitch, m_chokeSwitch, m_monoSwitch, m_reverseSwitch;
    ui::Ref<DVPatternEditButton> m_changeColorButton;
};
