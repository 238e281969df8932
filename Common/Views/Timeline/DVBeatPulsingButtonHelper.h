#pragma once
// Makes the transport's play and record buttons pulse with the beat while the engine counts in: at each
// beat of the count-in the active button's image flashes bright and fades until the next one; when the
// count-in ends both buttons get their own look back. The owner gives the buttons their images first, then
// hands them over; everything else comes from the sequencer's notifications and the engine's beat position.
// The buttons are not retained. Main thread only.
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"

#include <array>

class DVBeatPulsingButtonHelper
{
public:
    enum ButtonType { kPlay = 0, kRecord = 1 };

    DVBeatPulsingButtonHelper();
    ~DVBeatPulsingButtonHelper();
    DVBeatPulsingButtonHelper(const DVBeatPulsingButtonHelper&) = delete;
    DVBeatPulsingButtonHelper& operator=(const DVBeatPulsingButtonHelper&) = delete;

    // Stores the button and captures its images for the normal, highlighted, selected and selected
    // highlighted states.
    void setPlayButton(ui::Button* button);
    void setRecordButton(ui::Button* button);
    ui::Button* playButton() const { return m_playButton; }
    ui::Button* recordButton() const { return m_recordButton; }

    // The notification handlers.
    void onWillStartPlaying();
    void onStartRecording();
    void onBeatReset();
    void refreshState() { refreshStateConsideringCountIn(false); }
    void refreshStateConsideringCountIn(bool considerCountIn);
    void refreshStateForCountIn();
    // One display frame while animating.
    void updatePlayButton();

    // The pulsing look: the selected states show the captured normal and highlighted images.
    void overrideButton(ui::Button* button, int type);
    void restoreButton(ui::Button* button, int type);

    // The image alpha for beat position b during a count-in: 0.8 just after a beat, falling along a half
    // cosine to 0.2 at the next.
    static double alphaForBeat(double beat);

    bool isPlayAnimated() const { return m_playAnimated; }
    bool isRecordAnimated() const { return m_recordAnimated; }
    bool isAnimating() const { return m_isAnimating; }
    bool isExpectingBeatReset() const { return m_expectingBeatReset; }

private:
    void captureButton(ui::Button* button, int type);
    void updateStateForPlayingAndRecording(bool play, bool record);
    void stopAnimationAsNeeded();

    bool m_playAnimated = false;
    bool m_recordAnimated = false;
    ui::Ref<ui::DisplayLink> m_displayLink;
    bool m_isAnimating = false;
    bool m_expectingBeatReset = false;
    std::array<std::array<ui::Ref<ui::Image>, 4>, 2> m_ogImages;
    static constexpr std::array<unsigned, 4> kStates{ui::kStateNormal, ui::kStateHighlighted,
                                                     ui::kStateSelected,
                                                     ui::kStateSelected | ui::kStateHighlighted};
    ui::Button* m_playButton = nullptr;
    ui::Button* m_recordButton = nullptr;
};
