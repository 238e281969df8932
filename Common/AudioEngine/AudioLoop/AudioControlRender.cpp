// Render thread: the command ring drained into sample-accurate note events, Link timing, and pulling and
// pushing the device's frames.
#include "Common/AudioEngine/AudioLoop/AudioControl.h"

#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioIO/StreamEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

constexpr std::int64_t kSnapWindow = 16; // 0.004 beat: repeat hits this close to a beat snap onto it

} // namespace

MixMusicTime AudioControl::Now() const noexcept
{
    return m_beatMap.ConvertPosToMusicTime(m_iCurrentFrame.load(std::memory_order_relaxed));
}

int AudioControl::EventBacklogRoom(const AudioControlUIEvent& e) noexcept
{
    // The main thread may not look for a while (a long load, a busy frame): what each report is for
    // decides how much of the backlog it may take. A note's start only lights its pad; a pattern note's
    // end only puts the light out; the rest must arrive: a live note's end is what a recording records,
    // and a take's end, an erase, a mixdown's end and a timeline reset change the song or the transport.
    constexpr int kCapacity = engine::kEventBacklogCapacity;
    if (e.kind == engine::uievent::kNoteStarted) return kCapacity / 2;
    if (e.kind == engine::uievent::kNoteEnded && !e.live) return kCapacity * 3 / 4;
    return kCapacity;
}

void AudioControl::FlushEventBacklog() noexcept
{
    while (m_eventBacklogHead < m_eventBacklog.size() &&
           m_events.PushItem(m_eventBacklog[m_eventBacklogHead]))
        ++m_eventBacklogHead;
    if (m_eventBacklogHead == m_eventBacklog.size()) {
        m_eventBacklog.clear(); // keeps its capacity
        m_eventBacklogHead = 0;
    }
}

void AudioControl::PushEvent(const AudioControlUIEvent& e) noexcept
{
    // Reports keep their order: while any wait in the backlog, a new one waits behind them.
    FlushEventBacklog();
    if (m_eventBacklog.empty() && m_events.PushItem(e)) return;
    const std::size_t waiting = m_eventBacklog.size() - m_eventBacklogHead;
    const int room = EventBacklogRoom(e);
    if (waiting >= static_cast<std::size_t>(room)) {
        // A light that stays as it was is not worth a line; anything else lost is counted and told.
        if (room == engine::kEventBacklogCapacity) m_uLostEvents.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (m_eventBacklog.size() == m_eventBacklog.capacity()) {
        // Room is left only at the front, where the ring took reports: moved down, never grown here.
        std::move(m_eventBacklog.begin() + static_cast<std::ptrdiff_t>(m_eventBacklogHead),
                  m_eventBacklog.end(), m_eventBacklog.begin());
        m_eventBacklog.resize(waiting);
        m_eventBacklogHead = 0;
    }
    m_eventBacklog.push_back(e);
}

std::uint64_t AudioControl::HostTimeAtOutput(const AudioTimeStamp& ts, unsigned frames,
                                             float secondsPerFrame) const noexcept
{
    double t = static_cast<double>(ts.mHostTime) + m_dOutputLatencyTicks;
    if (m_bRoutingConnected)
        t += std::trunc(static_cast<double>(frames) * secondsPerFrame * m_dHostTicksPerSecond);
    return t > 0.0 ? static_cast<std::uint64_t>(t) : 0u;
}

void AudioControl::BeginAudioCallback(const AudioTimeStamp& timeStamp, unsigned frames,
                                      float secondsPerFrame) noexcept
{
    if (m_bMixdownComplete.load(std::memory_order_acquire)) {
        m_engine.allSoundOff();
        m_engine.clearFxBuffers();
        m_bMixdownComplete.store(false);
        m_bMixdownCancel.store(false);
        m_iMixdownState.store(kMixdownIdle, std::memory_order_release);
        // Reported only once the engine is back: whoever reads the report may ask for the next mixdown at
        // once, and a request made while the engine still looked handed over would be dropped.
        AudioControlUIEvent e;
        e.kind = engine::uievent::kRenderComplete;
        PushEvent(e);
    }
    if (m_iMixdownState.load(std::memory_order_acquire) == kMixdownOwned) return;
    ProcessCommandQueue();
    if (m_iMixdownState.load(std::memory_order_relaxed) == kMixdownOwned) return;
    ProcessLinkRequests(HostTimeAtOutput(timeStamp, frames, secondsPerFrame));
}

void AudioControl::ProcessLinkRequests(std::uint64_t hostTimeAtOutput) noexcept
{
    const double reset = m_dPendingBeatReset;
    const double tempo = m_dPendingTempo;
    m_dPendingBeatReset = kNone;
    m_dPendingTempo = kNone;
    ABLLinkRef link = m_link.load(std::memory_order_relaxed);
    const bool haveReset = reset != kNone;
    if (link == nullptr && !haveReset) return; // without a session the map alone keeps time

    double beat = m_dLastLinkBeat;
    if (haveReset) beat = link != nullptr ? ABLLinkResetBeatTime(link, reset, hostTimeAtOutput) : reset;
    if (tempo != kNone && link != nullptr) ABLLinkProposeTempo(link, tempo, hostTimeAtOutput);
    const auto musicTime = static_cast<std::int64_t>(beat * static_cast<double>(engine::kMusicTimePerBeat));
    m_iCurrentMusicTime.store(musicTime, std::memory_order_relaxed);
    if (haveReset) {
        AudioControlUIEvent e;
        e.kind = engine::uievent::kBeatReset;
        PushEvent(e);
    }
    if (m_bClockRunning.load(std::memory_order_relaxed)) {
        m_beatMap.SetPinSamplePos(m_iCurrentFrame.load(std::memory_order_relaxed));
        m_beatMap.SetPinMusicTime(musicTime);
    }
    m_dLastLinkBeat = beat;
}

void AudioControl::UpdateLinkTiming(const AudioTimeStamp& timeStamp, unsigned frames,
                                    float secondsPerFrame) noexcept
{
    if (m_iMixdownState.load(std::memory_order_acquire) == kMixdownOwned) return;
    ABLLinkRef link = m_link.load(std::memory_order_relaxed);
    if (link == nullptr) return;
    const std::uint64_t hostOut = HostTimeAtOutput(timeStamp, frames, secondsPerFrame);
    const auto duration =
        static_cast<std::uint64_t>(static_cast<double>(frames) * secondsPerFrame * m_dHostTicksPerSecond);
    double g = ABLLinkBeatTimeAtHostTime(link, hostOut + duration);
    const double currentBeats = static_cast<double>(m_iCurrentMusicTime.load(std::memory_order_relaxed)) /
                                static_cast<double>(engine::kMusicTimePerBeat);
    double r = m_dLastLinkBeat;
    if (g - currentBeats > 4.0) {
        r = ABLLinkResetBeatTime(link, currentBeats, hostOut);
        g = ABLLinkBeatTimeAtHostTime(link, hostOut + duration);
    }
    const std::int64_t frame = m_iCurrentFrame.load(std::memory_order_relaxed);
    const auto ahead = static_cast<std::int64_t>(0.05 / secondsPerFrame);
    const std::int64_t nowTime = m_beatMap.ConvertPosToMusicTime(frame);
    const std::int64_t w = m_beatMap.ConvertPosToMusicTime(frame + ahead) - nowTime;
    const auto jumpTo = static_cast<std::int64_t>(r * static_cast<double>(engine::kMusicTimePerBeat));
    if (jumpTo - nowTime > w) {
        // Notes the timeline jumped over are dropped rather than all sounding at once.
        const std::int64_t current = m_iCurrentMusicTime.load(std::memory_order_relaxed);
        const MixMusicTime grid = m_swingGrid.load(std::memory_order_relaxed);
        const float amount = m_fSwingAmount.load(std::memory_order_relaxed);
        for (auto& s : m_pool) {
            if (!s.active || s.kind != engine::cmd::kStartNote) continue;
            const std::int64_t place = (!s.live || s.swing) ? s.time.Swing(grid, amount).Get() : s.time.Get();
            if (place > current && place < jumpTo - w) s.active = false;
        }
    }
    m_dLastLinkBeat = g;
}

bool AudioControl::DueInBlock(MixMusicTime time, const BlockWindow& w) const noexcept
{
    // By the note's frame rather than by the music time of the block's end, which is truncated: a note on
    // one of the block's last frames would otherwise wait for the next block and sound a frame late.
    return m_beatMap.ConvertMusicTimeToPos(time) < w.frame + w.frames;
}

void AudioControl::CreateNoteEvent(const AudioCommand& c, MixMusicTime time, bool on, int frames) noexcept
{
    const std::int64_t frame = m_iCurrentFrame.load(std::memory_order_relaxed);
    const auto k = static_cast<std::int32_t>(m_beatMap.ConvertMusicTimeToPos(time) - frame);
    // On the frame the map gives the note's time, as the sequencer planned it and a recording stamped it;
    // a time before the block (a late command, a note-off placed at its note's start) at the first frame.
    const std::int32_t offset = std::clamp(k, 0, frames - 1);
    // Never grown on the device's render thread; a mixdown (on a thread of its own) grows it instead of
    // losing a note.
    if (m_noteEvents.size() >= m_noteEvents.capacity() &&
        (m_iMixdownState.load(std::memory_order_relaxed) != kMixdownOwned || !GrowNoteEvents()))
        return;
    LivePatternEvent e;
    e.m_nOffset = offset;
    e.m_event.m_bValid = on;
    e.m_event.m_uId = static_cast<std::uint32_t>(c.noteId);
    e.m_event.m_nChannel = c.channel;
    e.m_event.m_nNote = c.note;
    e.m_event.m_nVelocity = c.velocity;
    e.m_event.m_nLengthTicks = 0;
    // After every event at the same or an earlier offset (the list is kept in offset order); found by
    // halving, since a dense block holds thousands.
    auto it = std::upper_bound(m_noteEvents.begin(), m_noteEvents.end(), offset,
                               [](std::int32_t at, const LivePatternEvent& x) { return at < x.m_nOffset; });
    m_noteEvents.insert(it, e);
}

bool AudioControl::GrowNoteEvents() noexcept
{
    try {
        m_noteEvents.reserve(m_noteEvents.capacity() * 2);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void AudioControl::SendUIEvent(const AudioCommand& c, bool on) noexcept
{
    AudioControlUIEvent e;
    e.kind = on ? engine::uievent::kNoteStarted : engine::uievent::kNoteEnded;
    e.id = c.noteId;
    e.time = c.time;
    e.length = c.endTime - c.time;
    e.channel = c.channel;
    e.note = c.note;
    e.velocity = c.velocity;
    e.live = c.live;
    e.repeat = c.kind == engine::cmd::kStartNoteRepeat ? true : c.swing;
    PushEvent(e);
}

void AudioControl::PullSamplesAudioCallback(tStereo16bit* output, int frames) noexcept
{
    if (output == nullptr || frames <= 0) return;
    if (m_iMixdownState.load(std::memory_order_acquire) == kMixdownOwned) {
        std::fill(output, output + frames, tStereo16bit{});
        return;
    }
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, engine::kMaxBufferFrames);
        PullSamples(output + done, n);
        done += n;
    }
}

void AudioControl::PullSamples(tStereo16bit* output, int n) noexcept
{
    AudioEngine::eGroupState states[engine::kGroupCount];
    BeginBlock(states);
    if (!m_bClockRunning.load(std::memory_order_relaxed)) {
        std::fill(output, output + n, tStereo16bit{});
        m_bRepeatRunning.store(false);
        return;
    }

    const std::int64_t frame = m_iCurrentFrame.load(std::memory_order_relaxed);
    const BlockWindow w{frame, n, m_beatMap.ConvertPosToMusicTime(frame + n),
                        m_swingGrid.load(std::memory_order_relaxed),
                        m_fSwingAmount.load(std::memory_order_relaxed)};
    bool repeatRunning = false;
    for (auto& s : m_pool) {
        if (!s.active) continue;
        switch (s.kind) {
        case engine::cmd::kStartStreamPlayback:
            PlayStreamSlot(s, w, states);
            break;
        case engine::cmd::kStartNoteRepeat:
            repeatRunning = PlayRepeatSlot(s, w) || repeatRunning;
            break;
        case engine::cmd::kStartNote:
            PlayNoteSlot(s, w);
            break;
        default:
            break;
        }
    }

    m_engine.process(m_noteEvents, output, n, states);
    AdvanceClock(frame + n, repeatRunning);
}

void AudioControl::BeginBlock(AudioEngine::eGroupState (&states)[engine::kGroupCount]) noexcept
{
    FlushEventBacklog(); // what the ring refused goes first, as soon as the main thread made room
    m_noteEvents.clear();
    for (auto& s : m_aGroupStreaming) s.store(false, std::memory_order_relaxed);
    m_aGroupStreamCleared.fill(false);
    for (int g = 0; g < engine::kGroupCount; ++g)
        states[g] =
            m_aGroupMute[static_cast<std::size_t>(g)] ? AudioEngine::kGroupMuted : AudioEngine::kGroupNormal;
}

void AudioControl::PlayStreamSlot(AudioCommand& s, const BlockWindow& w,
                                  AudioEngine::eGroupState (&states)[engine::kGroupCount]) noexcept
{
    const int group = s.channel;
    if (!engine::isValidGroup(group)) {
        s.active = false;
        return;
    }
    const int n = w.frames;
    int count, offset = 0;
    bool freeAfter = false;
    if (!s.started) {
        if (s.time >= w.endTime) return;
        s.started = true;
        count = static_cast<int>(
            std::clamp<std::int64_t>(w.frame + n - m_beatMap.ConvertMusicTimeToPos(s.time), 0, n));
        offset = n - count;
    } else if (s.endTime == 0 || s.endTime >= w.endTime) {
        count = n;
    } else {
        count = static_cast<int>(
            std::clamp<std::int64_t>(m_beatMap.ConvertMusicTimeToPos(s.endTime) - w.frame, 0, n));
        freeAfter = true;
    }
    if (count > 0 && m_pStreams != nullptr) {
        std::fill(m_scratchLeft.begin(), m_scratchLeft.begin() + count, 0.0f);
        std::fill(m_scratchRight.begin(), m_scratchRight.begin() + count, 0.0f);
        m_pStreams->PullSamples(static_cast<unsigned>(s.noteId), s.velocity, count, m_scratchLeft.data(),
                                m_scratchRight.data());
        const auto g = static_cast<std::size_t>(group);
        float* gl = m_engine.groupStreamLeft(group);
        float* gr = m_engine.groupStreamRight(group);
        if (!m_aGroupStreamCleared[g]) {
            std::fill(gl, gl + n, 0.0f);
            std::fill(gr, gr + n, 0.0f);
            m_aGroupStreamCleared[g] = true;
        }
        for (int i = 0; i < count; ++i) {
            gl[offset + i] += m_scratchLeft[static_cast<std::size_t>(i)];
            gr[offset + i] += m_scratchRight[static_cast<std::size_t>(i)];
        }
        s.velocity += count;
        if (!m_aGroupMute[g]) {
            states[group] = AudioEngine::kGroupStreaming;
            m_aGroupStreaming[g].store(true, std::memory_order_relaxed);
        }
    }
    if (freeAfter) s.active = false;
}

bool AudioControl::PlayRepeatSlot(AudioCommand& s, const BlockWindow& w) noexcept
{
    const bool running = !s.ending;
    const MixMusicTime st = s.time.Swing(w.grid, w.amount);
    if (!s.started && DueInBlock(st, w)) {
        s.endTime = st + s.repeatLength / 2;
        s.velocity = s.repeatVelocity;
        s.started = true;
        CreateNoteEvent(s, st, true, w.frames);
        SendUIEvent(s, true);
    } else if (s.started && s.endTime < w.endTime) {
        CreateNoteEvent(s, st, false, w.frames);
        SendUIEvent(s, false);
        if (s.ending) {
            s.active = false;
            return running;
        }
        std::int64_t t = s.time + s.repeatLength;
        const std::int64_t q = MixMusicTime(t).Quantize(engine::kMusicTimePerBeat);
        if (std::llabs(t - q) <= kSnapWindow) t = q;
        s.time = t;
        s.endTime = s.endTime + s.repeatLength;
        s.started = false;
        s.offDone = false;
        s.ending = false;
    }
    return running;
}

void AudioControl::PlayNoteSlot(AudioCommand& s, const BlockWindow& w) noexcept
{
    const bool muted =
        engine::isValidChannel(s.channel) && m_aChannelMute[static_cast<std::size_t>(s.channel)];
    const MixMusicTime st = (!s.live || s.swing) ? s.time.Swing(w.grid, w.amount) : s.time;
    if (!s.started) {
        if (!DueInBlock(st, w)) return;
        if (InEraseList(s.channel, s.note)) {
            AudioControlUIEvent e;
            e.kind = engine::uievent::kNoteErased;
            e.id = s.noteId;
            e.channel = s.channel;
            PushEvent(e);
            s.active = false;
            return;
        }
        s.started = true;
        if (muted)
            s.offDone = true;
        else
            CreateNoteEvent(s, st, true, w.frames);
        SendUIEvent(s, true);
    } else if (s.endTime != 0 && s.endTime < w.endTime) {
        s.active = false;
        if (!s.offDone) CreateNoteEvent(s, st, false, w.frames);
        SendUIEvent(s, false);
    } else if (muted && !s.offDone) {
        // Muting a sounding note cuts it once.
        CreateNoteEvent(s, st, false, w.frames);
        s.offDone = true;
    }
}

void AudioControl::AdvanceClock(std::int64_t nextFrame, bool repeatRunning) noexcept
{
    m_iCurrentFrame.store(nextFrame, std::memory_order_relaxed);
    m_iCurrentMusicTime.store(m_beatMap.ConvertPosToMusicTime(nextFrame), std::memory_order_relaxed);
    m_bRepeatRunning.store(repeatRunning, std::memory_order_relaxed);
}

void AudioControl::PushSamples(const tStereo16bit* input, int frames, bool) noexcept
{
    // While the mixdown thread owns the engine and the timeline, the device's input is neither monitored
    // into the mixdown nor captured: touching either from here would race with that thread.
    if (m_iMixdownState.load(std::memory_order_acquire) == kMixdownOwned) return;
    m_engine.setInput(input, frames);
    if (!m_bClockRunning.load(std::memory_order_relaxed) || input == nullptr || frames <= 0) return;
    const MixMusicTime now = Now();
    for (auto& s : m_recordSlots) {
        if (!s.active) continue;
        if (!s.started) {
            if (s.time >= now) continue;
            s.started = true;
            s.velocity = 0;
        }
        if (s.endTime != 0 && s.endTime < now) {
            s.active = false;
            if (m_pStreams != nullptr)
                m_pStreams->FinalizeWaveFromRender(static_cast<unsigned>(s.noteId), s.velocity, 0);
            AudioControlUIEvent e;
            e.kind = engine::uievent::kNoteEnded;
            e.id = s.noteId;
            e.time = s.time;
            e.length = now - s.time;
            e.channel = s.channel;
            e.note = s.note;
            e.velocity = 100;
            e.live = true;
            PushEvent(e);
            continue;
        }
        if (m_pStreams != nullptr &&
            m_pStreams->PushImportSamples(static_cast<unsigned>(s.noteId), s.velocity,
                                          reinterpret_cast<const short*>(input), frames)) {
            if (s.velocity == 0) s.time = now;
            s.velocity += frames;
        }
    }
}
