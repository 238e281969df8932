// The sample editor's preview: playing the selection with its cursor on the timer's ticks.
#include "Common/Views/SampleStartStopEditing/DVSampleStartStopEditingViewController.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Consts/ConstStrings.h"
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <numbers>

// ---- preview ----

void DVSampleStartStopEditingViewController::play()
{
    // The timer and player are about to be replaced, so a running preview has to be ended first.
    if (m_isPlaying) stop();
    m_playButton->setBackgroundImage(ui::Image::named("WaveFormPlayOnBtn"), ui::kStateNormal);
    m_playButton->setBackgroundImage(ui::Image::named("WaveFormPlayOnBtnTouch"), ui::kStateHighlighted);
    m_stopButton->setEnabled(true);
    setPlayCursorInTime(m_startTime);
    m_playCursorImageView->setHidden(false);
    std::optional<std::string> file =
        m_channel ? std::optional<std::string>(ConstStrings::sharedString().sampleEditTempPath())
                  : samplePath();
    double from = m_startTime;
    const bool reversed = m_channel && m_channel->getReversed();
    // A very short selection is cut into its own file and played from 0, so the file's end limits
    // the sound instead of the coarser timer tick. A reversed channel is not cut.
    if (!reversed && m_endTime - m_startTime < kShortPartSeconds) {
        m_isTooSmallPart = true;
        file = bufferizeSmallSountPart()
                   ? std::optional<std::string>(ConstStrings::sharedString().samplePreviewTempPath())
                   : std::nullopt;
        from = 0;
    }
    m_audioPlayer = m_playerFactory ? m_playerFactory() : std::make_unique<media::LocalFilePlayer>();
    const bool opened = file && m_audioPlayer->open(*file);
    m_audioPlayer->setCurrentTime(from);
    m_audioPlayer->setVolume(m_previewVolume);
    // The cursor runs on the run loop's clock from this moment, not on the player's position, so
    // it moves even if no file could be opened.
    m_activatingTime = foundation::RunLoop::main().now();
    m_activatingPlayTime = m_startTime;
    if (opened) m_audioPlayer->play();
    m_isPlaying = true;
    // The timer calls into this object through a bare pointer, so stop() must invalidate it before
    // the object goes away.
    m_timer = foundation::RunLoop::main().scheduleTimer(kTimerInterval, true, [this] { processTimerTick(); });
}

// With a selection from 2 s to 5 s started at clock 100, a tick at 101.5 puts the cursor at 3.5 s,
// and the first tick at or after 103 stops. A cut short part may first play out to its end.
void DVSampleStartStopEditingViewController::processTimerTick()
{
    const double t = m_activatingPlayTime + (foundation::RunLoop::main().now() - m_activatingTime);
    if (t < m_endTime) {
        setPlayCursorInTime(t);
    } else if (!(m_isTooSmallPart && m_audioPlayer && m_audioPlayer->isPlaying())) {
        stop();
    }
}

void DVSampleStartStopEditingViewController::stop()
{
    // Lets every ending call stop() without asking whether a preview is running.
    if (!m_isPlaying) return;
    m_playButton->setBackgroundImage(ui::Image::named("WaveFormPlayBtn"), ui::kStateNormal);
    m_playButton->setBackgroundImage(ui::Image::named("WaveFormPlayBtnTouch"), ui::kStateHighlighted);
    m_stopButton->setEnabled(false);
    if (m_timer != foundation::kInvalidTimerId) foundation::RunLoop::main().invalidateTimer(m_timer);
    m_timer = foundation::kInvalidTimerId;
    setPlayCursorInTime(m_startTime);
    // Must follow the cursor placement, which sets the visibility itself and could show the cursor
    // again.
    m_playCursorImageView->setHidden(true);
    if (m_audioPlayer) m_audioPlayer->stop();
    m_audioPlayer.reset();
    m_isPlaying = false;
    m_isTooSmallPart = false;
}

float DVSampleStartStopEditingViewController::rateForFrames()
{
    if (m_channel) return m_sampleRate;
    return m_waveformView ? m_waveformView->waveFrequency() : 44100.0f;
}

// Returns false when there is no source or the cut fails, and play() then opens nothing.
bool DVSampleStartStopEditingViewController::bufferizeSmallSountPart()
{
    const double rate = rateForFrames();
    constexpr double kMaxFrame = 2147483647.0;
    // Clamping comes before the cast because converting an out-of-range double to an integer is
    // undefined.
    auto start = static_cast<std::int64_t>(std::clamp(m_startTime * rate, 0.0, kMaxFrame));
    auto end = static_cast<std::int64_t>(std::clamp(m_endTime * rate, 0.0, kMaxFrame));
    // Keeps at least one frame: 1.0 s and 1.00001 s at 44100 Hz both give frame 44100, so the
    // start moves back to 44099. At frame 0 the end moves to 1 instead.
    if (start == end) {
        if (start == 0)
            ++end;
        else
            --start;
    }
    const std::string& copy = ConstStrings::sharedString().samplePreviewTempPath();
    std::error_code ec;
    // Removed first so that a failed cut cannot leave an earlier preview behind.
    std::filesystem::remove(copy, ec);
    const std::optional<std::string> source = samplePath();
    if (!source) return false;
    return PooledSampleFile::writeCut(start, end, *source, copy);
}

void DVSampleStartStopEditingViewController::playButtonPressed()
{
    if (!view().isHidden()) play();
}

void DVSampleStartStopEditingViewController::stopButtonPressed()
{
    if (!view().isHidden()) stop();
}
