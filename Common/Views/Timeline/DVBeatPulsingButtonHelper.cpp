/*
 * Drives the image alpha of two transport buttons from the engine's beat position while that
 * position is still below zero. Notifications decide which button is animated: the will-start
 * handler raises m_expectingBeatReset, the refreshes that follow depend on it, and the beat reset
 * starts the display link and clears it. From then on each frame runs updatePlayButton, which
 * fades the images until the beat reaches zero and then puts the captured images back. A button's
 * images must be captured before the first override.
 */
#include "Common/Views/Timeline/DVBeatPulsingButtonHelper.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "platform/foundation/NotificationCenter.h"

#include <cmath>

namespace {

SelectedPattern selectedPattern(SessionMgr& session)
{
    return session.GetProjectData().GetSelectedPattern(SelectedScene(session.GetSelectedScene()),
                                                       SelectedGroup(session.GetSelectedGroup()));
}

} // namespace

DVBeatPulsingButtonHelper::DVBeatPulsingButtonHelper()
{
    // The link calls back through a pointer that the destructor invalidates before this object goes.
    m_displayLink = ui::DisplayLink::create([this](ui::DisplayLink&) { updatePlayButton(); });
    auto& center = foundation::NotificationCenter::defaultCenter();
    const auto observe = [&](const char* name, void (DVBeatPulsingButtonHelper::*handler)()) {
        center.addObserver(
            name, [this, handler](const foundation::Notification&) { (this->*handler)(); }, this);
    };
    // The will-start notice must be handled before the did-start one, because refreshState masks
    // out both buttons while the flag it raises is false.
    observe(sessionnote::kSequencerWillStartPlaying, &DVBeatPulsingButtonHelper::onWillStartPlaying);
    observe(sessionnote::kSequencerDidStartPlaying, &DVBeatPulsingButtonHelper::refreshState);
    observe(sessionnote::kSequencerDidStopPlaying, &DVBeatPulsingButtonHelper::refreshState);
    observe(sessionnote::kSequencerDidStartRecording, &DVBeatPulsingButtonHelper::onStartRecording);
    observe(sessionnote::kSequencerDidStopRecording, &DVBeatPulsingButtonHelper::refreshState);
    observe(sessionnote::kSequencerDidStopRecordingCountIn,
            &DVBeatPulsingButtonHelper::refreshStateForCountIn);
    observe(sessionnote::kBeatReset, &DVBeatPulsingButtonHelper::onBeatReset);
}

DVBeatPulsingButtonHelper::~DVBeatPulsingButtonHelper()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    m_displayLink->invalidate();
}

// The images are captured at this moment, so a selected image set on the button afterwards is
// replaced when restoreButton writes the old one back. A null button empties the stored row.
void DVBeatPulsingButtonHelper::setPlayButton(ui::Button* button)
{
    m_playButton = button;
    captureButton(button, kPlay);
}

void DVBeatPulsingButtonHelper::setRecordButton(ui::Button* button)
{
    m_recordButton = button;
    captureButton(button, kRecord);
}

void DVBeatPulsingButtonHelper::captureButton(ui::Button* button, int type)
{
    auto& row = m_ogImages[static_cast<std::size_t>(type)];
    for (std::size_t i = 0; i < kStates.size(); ++i)
        row[i] = button ? button->imageForState(kStates[i]) : nullptr;
}

void DVBeatPulsingButtonHelper::overrideButton(ui::Button* button, int type)
{
    if (button == nullptr) return;
    const auto& row = m_ogImages[static_cast<std::size_t>(type)];
    button->setImage(row[0], kStates[2]);
    button->setImage(row[1], kStates[3]);
}

void DVBeatPulsingButtonHelper::restoreButton(ui::Button* button, int type)
{
    if (button == nullptr) return;
    const auto& row = m_ogImages[static_cast<std::size_t>(type)];
    button->setImage(row[2], kStates[2]);
    button->setImage(row[3], kStates[3]);
}

void DVBeatPulsingButtonHelper::updateStateForPlayingAndRecording(bool play, bool record)
{
    // Without a pending beat reset both requests become false, so a plain refresh after the reset
    // ends the pulsing instead of starting it.
    play = play && m_expectingBeatReset;
    record = record && m_expectingBeatReset;
    if (play != m_playAnimated) {
        if (play)
            overrideButton(m_playButton, kPlay);
        else
            restoreButton(m_playButton, kPlay);
        m_playAnimated = play;
    }
    if (record != m_recordAnimated) {
        if (record)
            overrideButton(m_recordButton, kRecord);
        else
            restoreButton(m_recordButton, kRecord);
        m_recordAnimated = record;
    }
}

void DVBeatPulsingButtonHelper::refreshStateConsideringCountIn(bool considerCountIn)
{
    bool recording = false;
    bool playing = false;
    if (g_sessionMgr != nullptr) {
        recording = g_sessionMgr->IsRecording();
        playing = g_sessionMgr->IsPlaying();
        // A beat count of zero or more means the music has already begun and there is no count-in
        // to show: -4 keeps the flags, 0 clears both.
        if (considerCountIn && g_sessionMgr->GetCurrentBeatCount() >= 0) recording = playing = false;
    }
    updateStateForPlayingAndRecording(playing, recording);
    stopAnimationAsNeeded();
}

void DVBeatPulsingButtonHelper::onWillStartPlaying()
{
    m_expectingBeatReset = true;
}

void DVBeatPulsingButtonHelper::onStartRecording()
{
    // Recording onto an empty pattern starts with a count-in even while the transport runs.
    if (!m_expectingBeatReset && g_sessionMgr != nullptr &&
        g_sessionMgr->IsPatternEmpty(selectedPattern(*g_sessionMgr)))
        m_expectingBeatReset = true;
    refreshState();
}

void DVBeatPulsingButtonHelper::onBeatReset()
{
    // This must come before the flag is cleared below, since the refresh reads it.
    refreshStateConsideringCountIn(true);
    if (!m_isAnimating && (m_playAnimated || m_recordAnimated)) {
        m_displayLink->add(foundation::TimerMode::Common);
        m_isAnimating = true;
    }
    m_expectingBeatReset = false;
}

// Ends only the record button's pulse and leaves the play button alone. The display link is not
// stopped here; the next refresh or the frame that reaches beat zero does that.
void DVBeatPulsingButtonHelper::refreshStateForCountIn()
{
    m_recordAnimated = false;
    if (m_recordButton) m_recordButton->setImageAlpha(1);
    restoreButton(m_recordButton, kRecord);
}

void DVBeatPulsingButtonHelper::stopAnimationAsNeeded()
{
    if (m_isAnimating && !m_playAnimated && !m_recordAnimated) {
        m_displayLink->remove();
        m_isAnimating = false;
    }
}

// Meant for negative beats, where fmod keeps the sign and p runs from just above 0 up to 1. For
// beat -3.75 the remainder is -0.75, p is 0.25, the sine of 0.75 pi is about 0.71 and the alpha
// about 0.71. Beat -3.5 gives 0.5, and exactly on a beat p is 1 and the alpha 0.2.
double DVBeatPulsingButtonHelper::alphaForBeat(double beat)
{
    const float p = std::fmod(static_cast<float>(beat), 1.0f) + 1.0f;
    const float s = std::sin(static_cast<float>(M_PI) * (p + 0.5f));
    return static_cast<double>((s + 1.0f) * 0.5f * 0.6f + 0.2f);
}

void DVBeatPulsingButtonHelper::updatePlayButton()
{
    const double beat = g_sessionMgr != nullptr ? g_sessionMgr->GetCurrentBeatCount() : 0;
    // The small tolerance ends the count-in when the beat is a hair short of zero. A missing
    // session counts as beat 0 and ends it too.
    if (beat >= -0.001) {
        if (m_playButton) m_playButton->setImageAlpha(1);
        if (m_recordButton) m_recordButton->setImageAlpha(1);
        updateStateForPlayingAndRecording(false, false);
        stopAnimationAsNeeded();
        return;
    }
    const double alpha = alphaForBeat(beat);
    if (m_playAnimated && m_playButton) m_playButton->setImageAlpha(alpha);
    if (m_recordAnimated && m_recordButton) m_recordButton->setImageAlpha(alpha);
}
