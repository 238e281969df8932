#include "Common/AudioEngine/AudioLoop/AudioControl.h"

#include "Common/AudioIO/StreamEngine.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

AudioControl::AudioControl(AudioEngine& engine, StreamEngine* streams)
    : m_engine(engine), m_pStreams(streams), m_dHostTicksPerSecond(hosttime::ticksPerSecond()),
      m_dPendingTempo(kNone), m_dPendingBeatReset(kNone)
{
    m_eraseList.reserve(engine::kEraseListCapacity);
    m_repeatList.reserve(engine::kRepeatListCapacity);
    m_pool.resize(engine::kLiveCommandPoolSize);
    m_noteEvents.reserve(engine::kMaxBufferFrames);
    m_eventBacklog.reserve(engine::kEventBacklogCapacity);
    for (auto& s : m_aGroupStreaming) s.store(false);
}

AudioControl::~AudioControl() = default;

// ---------------------------------------------------------------------------------------------------
// Main thread: commands.

void AudioControl::push(const AudioCommand& c)
{
    m_sender.PushOrDefer(c);
}

namespace {
AudioCommand command(std::int32_t kind)
{
    AudioCommand c;
    c.kind = kind;
    return c;
}

// A note-level command: the note, its id, time and velocity from the sequencer's parameters; the render
// side reads of them what its kind needs.
AudioCommand noteCommand(std::int32_t kind, const AudioCntrlNoteOnParams& p)
{
    AudioCommand c = command(kind);
    c.noteId = p.noteId;
    c.time = p.time;
    c.channel = p.channel;
    c.note = p.note;
    c.velocity = p.velocity;
    return c;
}

// A command on one channel or group (-1: every one) at a music time, or with an on/off flag.
AudioCommand channelCommand(std::int32_t kind, int channel, MixMusicTime time)
{
    AudioCommand c = command(kind);
    c.channel = channel;
    c.time = time;
    return c;
}
AudioCommand flagCommand(std::int32_t kind, int channel, bool on)
{
    AudioCommand c = command(kind);
    c.channel = channel;
    c.note = on ? 1 : 0;
    return c;
}
} // namespace

void AudioControl::StartPlayback()
{
    push(command(engine::cmd::kStartPlayback));
}

void AudioControl::StopPlayback()
{
    m_bStopPending.store(true);
    push(command(engine::cmd::kStopPlayback));
}

void AudioControl::SetNoteOn(const AudioCntrlNoteOnParams p)
{
    // A channel or note outside the engine's tables would index past them on the render thread.
    if (!p.HasValidRange()) return;
    AudioCommand c = noteCommand(engine::cmd::kStartNote, p);
    c.endTime = p.length != 0 ? MixMusicTime(p.time + p.length) : MixMusicTime(0);
    c.live = p.live;
    c.swing = p.swing;
    push(c);
}

void AudioControl::SetNoteOff(const AudioCntrlNoteOnParams p)
{
    AudioCommand c = noteCommand(engine::cmd::kStopNote, p);
    c.live = p.live;
    push(c);
}

void AudioControl::SetNoteOff(const unsigned noteId, const MixMusicTime time)
{
    AudioCommand c = command(engine::cmd::kStopNote);
    c.noteId = static_cast<std::int32_t>(noteId);
    c.time = time < 1 ? GetCurrMusicTime() : time;
    c.live = true;
    push(c);
}

void AudioControl::ReleaseAllNotes(const int channel, const MixMusicTime time)
{
    push(channelCommand(engine::cmd::kReleaseAllNotes, channel, time));
}

void AudioControl::ReleaseLiveNotes(const int channel, const MixMusicTime time, bool releaseHeld)
{
    AudioCommand c = channelCommand(engine::cmd::kReleaseLiveNotes, channel, time);
    c.endTime = releaseHeld ? engine::kMusicTimePerBeat : 0;
    push(c);
}

void AudioControl::ExtendCurrentLiveNotes(const int channel, const MixMusicTime time)
{
    push(channelCommand(engine::cmd::kExtendCurrentLiveNotes, channel, time));
}

void AudioControl::StartNoteErase(const AudioCntrlNoteOnParams p)
{
    push(noteCommand(engine::cmd::kStartNoteErase, p));
}

void AudioControl::EndNoteErase(const AudioCntrlNoteOnParams p)
{
    push(noteCommand(engine::cmd::kEndNoteErase, p));
}

void AudioControl::StartNoteRepeat(const AudioCntrlNoteOnParams p)
{
    if (!p.HasValidRange()) return;
    AudioCommand c = noteCommand(engine::cmd::kStartNoteRepeat, p);
    c.endTime = p.time + p.length;
    c.repeatLength = p.length;
    c.repeatVelocity = p.velocity;
    c.live = true;
    push(c);
}

void AudioControl::EndNoteRepeat(const AudioCntrlNoteOnParams p)
{
    AudioCommand c = noteCommand(engine::cmd::kEndNoteRepeat, p);
    c.live = true;
    push(c);
}

void AudioControl::ChangeNoteRepeat(const AudioCntrlNoteOnParams p)
{
    AudioCommand c = noteCommand(engine::cmd::kChangeNoteRepeat, p);
    c.repeatLength = p.length;
    push(c);
}

void AudioControl::SetNextMusicStartTime(const MixMusicTime time)
{
    push(channelCommand(engine::cmd::kSetNextMusicStartTime, 0, time));
}

void AudioControl::MuteChannel(const int channel, const bool mute)
{
    push(flagCommand(engine::cmd::kMuteChannel, channel, mute));
}

void AudioControl::MuteGroup(const int group, const bool mute)
{
    push(flagCommand(engine::cmd::kMuteGroup, group, mute));
}

void AudioControl::SetBPM(const float bpm, bool proposeToLink)
{
    if (!(bpm > 0.0f)) return;
    AudioCommand c = command(engine::cmd::kSetBpm);
    c.value = bpm;
    c.channel = proposeToLink ? 1 : 0;
    push(c);
}

void AudioControl::StartStreamRecording(unsigned streamId, const MixMusicTime start, unsigned channel,
                                        unsigned zoneIndex, const MixMusicTime end)
{
    AudioCommand c = command(engine::cmd::kStartStreamRecording);
    c.noteId = static_cast<std::int32_t>(streamId);
    c.time = start;
    c.endTime = end;
    c.channel = static_cast<std::int32_t>(channel);
    c.note = static_cast<std::int32_t>(zoneIndex);
    push(c);
}

void AudioControl::StopStreamRecording(const MixMusicTime time, bool cancel)
{
    AudioCommand c = command(engine::cmd::kStopStreamRecording);
    c.time = time;
    c.repeatVelocity = cancel ? 1 : 0;
    push(c);
}

void AudioControl::StartStreamPlayback(unsigned streamId, unsigned group, const MixMusicTime start,
                                       const MixMusicTime end, const MixSamplePos startFrame)
{
    AudioCommand c = command(engine::cmd::kStartStreamPlayback);
    c.noteId = static_cast<std::int32_t>(streamId);
    c.channel = static_cast<std::int32_t>(group);
    c.time = start;
    c.endTime = end;
    c.velocity = static_cast<std::int32_t>(startFrame);
    push(c);
}

void AudioControl::BeginExporting(const std::string path, const MixSamplePos length)
{
    if (m_iMixdownState.load() != kMixdownIdle) return;
    AudioCommand c = command(engine::cmd::kBeginExporting);
    c.textSlot = m_textSlots.Put(path);
    if (c.textSlot < 0) return;
    c.channel = static_cast<std::int32_t>(std::clamp<std::int64_t>(length, 0, INT32_MAX));
    m_bMixdownCancel.store(false);
    m_sender.SetKeepAll(true); // until the render side reports the mixdown's end
    const auto sent = m_sender.PushOrDefer(c);
    if (sent == AudioCommandSender::Result::Dropped || sent == AudioCommandSender::Result::Rejected) {
        m_textSlots.Release(c.textSlot); // never reaches the render side
        m_sender.SetKeepAll(false);
    }
}

void AudioControl::CancelExporting()
{
    m_bMixdownCancel.store(true);
}

void AudioControl::GetExportRequest(std::string& path, MixSamplePos& length) const
{
    if (m_iMixdownState.load() != kMixdownOwned) return;
    path.assign(m_exportPath, strnlen(m_exportPath, sizeof m_exportPath));
    length = m_exportLength.load();
}

void AudioControl::MarkSubmitRangeEnd(const MixMusicTime time)
{
    push(channelCommand(engine::cmd::kMarkSubmitRangeEnd, 0, time));
}

void AudioControl::SetNoteRepeatDownbeat(const MixMusicTime time)
{
    push(channelCommand(engine::cmd::kSetNoteRepeatDownbeat, 0, time));
}

void AudioControl::SetOutputLatency(double seconds)
{
    m_dOutputLatencySeconds.store(seconds);
    AudioCommand c = command(engine::cmd::kSetOutputLatency);
    c.value = static_cast<float>(seconds);
    push(c);
}

void AudioControl::SetRoutingConnected(bool connected)
{
    AudioCommand c = command(engine::cmd::kSetRoutingConnected);
    c.channel = connected ? 1 : 0;
    push(c);
}

void AudioControl::SetSwing(MixMusicTime grid, float amount)
{
    m_swingGrid.store(grid);
    m_fSwingAmount.store(amount);
}

void AudioControl::SetAbletonLinkRef(ABLLinkRef link)
{
    m_link.store(link);
}

MixMusicTime AudioControl::GetCurrMusicTime() const
{
    if (!m_bClockRunning.load() || m_bStopPending.load()) return 0;
    return m_iCurrentMusicTime.load();
}

MixMusicTime AudioControl::GetAbsoluteMusicTime() const
{
    return m_iCurrentMusicTime.load();
}

bool AudioControl::IsGroupStreaming(unsigned group) const
{
    return group < engine::kGroupCount && m_aGroupStreaming[group].load();
}

bool AudioControl::GetEventMessages(std::vector<AudioControlUIEvent>& events)
{
    m_sender.FlushDeferred();
    // The render thread only counts overflows; the report is written here, off the render thread.
    // One line however many were lost since the last look, with their number when there were several.
    const std::uint32_t overflows = m_uPoolOverflows.load();
    const std::uint32_t lost = overflows - m_uReportedOverflows;
    m_uReportedOverflows = overflows;
    if (lost == 1) foundation::logMessage(" ** overflowed the pool of current MIDI commands");
    if (lost > 1)
        foundation::logMessage(" ** overflowed the pool of current MIDI commands (%u commands lost)", lost);
    const std::uint32_t lostEvents = m_uLostEvents.load();
    if (lostEvents != m_uReportedLostEvents)
        foundation::logMessage(" ** the audio thread's reports overflowed (%u lost)",
                               lostEvents - m_uReportedLostEvents);
    m_uReportedLostEvents = lostEvents;
    AudioControlUIEvent e;
    while (m_events.PullItem(e)) {
        if (e.kind == engine::uievent::kRenderComplete) m_sender.SetKeepAll(false);
        events.push_back(e);
    }
    return !events.empty();
}

// ---------------------------------------------------------------------------------------------------
// Mixdown thread.

bool AudioControl::IsReadyForPull(int frames)
{
    if (m_iMixdownState.load(std::memory_order_acquire) != kMixdownOwned) return false;
    // The first block waits until the engine has every setting sent before the mixdown: applied at
    // whichever block they happened to arrive, they would make each run of the same song sound different.
    if (!m_bMixdownEngineSettled) {
        if (!m_engine.settleCommands()) return false;
        m_engine.resetForMixdown();
        m_bMixdownEngineSettled = true;
    }
    // The plan is taken up only as far as the block needs: up to the first point in the command stream
    // where the clock runs and a planned window covers the block. However far ahead the main thread has
    // planned meanwhile, every block renders with the same commands applied, on every run. A window ends
    // before its end time, and a note sounds in the block that holds its frame, which may be due at the
    // block's end time itself (truncated): the window must reach past it.
    const auto covered = [this, frames] {
        const std::int64_t frame = m_iCurrentFrame.load(std::memory_order_relaxed);
        return m_bClockRunning.load(std::memory_order_relaxed) &&
               m_beatMap.ConvertPosToMusicTime(frame + frames) < m_submitRangeEnd;
    };
    if (covered()) return true;
    AudioCommand c;
    while (m_commands.PullItem(c)) {
        ApplyCommand(c);
        if (covered()) return true;
    }
    return false;
}

void AudioControl::MixdownFinished()
{
    // The device's render thread keeps away from the pool until it sees the flag below, and must never
    // allocate: the live sizes are restored here, before it does.
    if (m_pool.size() > static_cast<std::size_t>(engine::kLiveCommandPoolSize)) {
        m_pool.resize(engine::kLiveCommandPoolSize);
        m_pool.shrink_to_fit();
    }
    if (m_noteEvents.capacity() > static_cast<std::size_t>(engine::kMaxBufferFrames)) {
        std::vector<LivePatternEvent>().swap(m_noteEvents);
        m_noteEvents.reserve(engine::kMaxBufferFrames);
    }
    m_bMixdownComplete.store(true, std::memory_order_release);
}

void AudioControl::PullRenderSamples(short* buffer, int frames)
{
    if (buffer == nullptr || frames <= 0) return;
    auto* out = reinterpret_cast<tStereo16bit*>(buffer);
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, engine::kMaxBufferFrames);
        PullSamples(out + done, n);
        done += n;
    }
}
