// Render thread: the command ring drained into sample-accurate note events, Link timing, and pulling and
// pushing the device's frames.
#include "Common/AudioEngine/AudioLoop/AudioControl.h"

#include "Common/AudioIO/StreamEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::int64_t kSnapWindow = 16; // 0.004 beat: repeat hits this close to a beat snap onto it

} // namespace

MixMusicTime AudioControl::Now() const noexcept
{
    return m_beatMap.ConvertPosToMusicTime(m_iCurrentFrame.load(std::memory_order_relaxed));
}

void AudioControl::PushEvent(const AudioControlUIEvent& e) noexcept
{
    m_events.PushItem(e);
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
        AudioControlUIEvent e;
        e.kind = engine::uievent::kRenderComplete;
        PushEvent(e);
        m_engine.allSoundOff();
        m_engine.clearFxBuffers();
        m_bMixdownComplete.store(false);
        m_bMixdownCancel.store(false);
        m_iMixdownState.store(kMixdownIdle, std::memory_order_release);
    }
    if (m_iMixdownState.load(std::memory_order_acquire) == kMixdownOwned) return;
    ProcessCommandQueue();
    if (m_iMixdownState.load(std::memory_order_relaxed) == kMixdownOwned) return;
    ProcessLinkRequests(HostTimeAtOutput(timeStamp, frames, secondsPerFrame));
}

void AudioControl::ProcessCommandQueue() noexcept
{
    AudioCommand c;
    while (m_commands.PullItem(c)) {
        ApplyCommand(c);
        // After kind 23 the ring belongs to the mixdown thread: stop draining at once.
        if (c.kind == engine::cmd::kBeginExporting) break;
    }
}

bool AudioControl::InEraseList(int channel, int note) const noexcept
{
    for (const auto& e : m_eraseList)
        if (e.channel == channel && e.note == note) return true;
    return false;
}

void AudioControl::AddCommandToCurrentPool(const AudioCommand& c) noexcept
{
    const int n = engine::kLiveCommandPoolSize;
    for (int k = 1; k <= n; ++k) {
        const int idx = static_cast<int>((static_cast<std::int64_t>(m_iPoolCursor) + k) % n);
        AudioCommand& slot = m_pool[static_cast<std::size_t>(idx < 0 ? idx + n : idx)];
        if (slot.active) continue;
        m_iPoolCursor = idx < 0 ? idx + n : idx;
        slot = c;
        slot.active = true;
        slot.started = false;
        slot.offDone = false;
        slot.ending = false;
        return;
    }
    // The render thread never prints: the overflow is counted and reported by the main thread.
    m_uPoolOverflows.fetch_add(1, std::memory_order_relaxed);
    m_iPoolCursor = (m_iPoolCursor + 1) % n;
}

void AudioControl::EndRepeatSlots(int channel, int note, bool all) noexcept
{
    for (auto& s : m_pool) {
        if (!s.active || s.kind != engine::cmd::kStartNoteRepeat) continue;
        if (!all && (s.channel != channel || s.note != note)) continue;
        if (!s.started)
            s.active = false;
        else
            s.ending = true;
    }
}

void AudioControl::SpoolEventsToTime(int channel, MixMusicTime t, bool liveOnly, bool releaseHeld) noexcept
{
    for (auto& s : m_pool) {
        if (!s.active) continue;
        bool match;
        if (s.kind == engine::cmd::kStartStreamPlayback)
            match = channel < 0 || channel / 18 == s.channel;
        else if (s.kind == engine::cmd::kNoteOn)
            match = channel < 0 || channel == s.channel;
        else
            match = true;
        if (liveOnly && (!s.live || s.kind == engine::cmd::kStartNoteRepeat)) match = false;
        if (!match) continue;
        if (!s.started && s.time >= t) {
            if (s.channel != engine::kMetronomeChannel || channel == engine::kMetronomeChannel) {
                s.active = false;
                continue;
            }
        }
        if (!liveOnly) {
            if (t <= s.endTime) s.endTime = t;
        } else if (releaseHeld && s.started && s.endTime == 0) {
            s.endTime = t;
        }
    }
}

void AudioControl::ChangeRepeat(const AudioCommand& c) noexcept
{
    if (c.repeatLength < 1) {
        for (auto& s : m_pool) {
            if (!s.active || s.kind != engine::cmd::kStartNoteRepeat || s.channel != c.channel) continue;
            if (c.note >= 0 && s.note != c.note) continue;
            s.repeatVelocity = c.velocity;
            break;
        }
        return;
    }
    const MixMusicTime now = m_iCurrentMusicTime.load(std::memory_order_relaxed);
    const MixMusicTime origin =
        m_bRepeatGridAbsolute.load(std::memory_order_relaxed) ? MixMusicTime(0) : m_noteRepeatDownbeat;
    for (auto& s : m_pool) {
        if (!s.active || s.kind != engine::cmd::kStartNoteRepeat) continue;
        if (c.channel >= 0 && s.channel != c.channel) continue;
        const std::int64_t oldLen = s.repeatLength;
        const std::int64_t newLen = c.repeatLength;
        const std::int64_t prev = s.started ? s.time.Get() : s.time.Get() - oldLen;
        std::int64_t next = MixMusicTime(now - origin).QuantizeUpTriplet(newLen).Get() + origin;
        if (next - prev < std::min(oldLen, newLen)) next += newLen;
        if (s.started) next -= newLen;
        s.time = next;
        s.endTime = next + newLen / 2;
        s.repeatLength = newLen;
    }
}

void AudioControl::ApplyCommand(const AudioCommand& c) noexcept
{
    using namespace engine::cmd;
    const std::int64_t frame = m_iCurrentFrame.load(std::memory_order_relaxed);
    switch (c.kind) {
    case kStartPlayback: {
        const MixMusicTime now = m_iCurrentMusicTime.load(std::memory_order_relaxed);
        m_beatMap.SetPinSamplePos(frame);
        m_beatMap.SetPinMusicTime(now);
        if (m_dPendingBeatReset == kNone && now >= 0) m_dPendingBeatReset = 0.0;
        m_bClockRunning.store(true);
        break;
    }
    case kStopPlayback:
        m_bClockRunning.store(false);
        m_bStopPending.store(false);
        break;
    case kNoteOff:
        for (auto& s : m_pool) {
            if (!s.active || s.kind != kNoteOn || s.noteId != c.noteId) continue;
            if (c.noteId < 0 && (s.channel != c.channel || s.note != c.note)) continue;
            if (!s.started)
                s.active = false;
            else
                s.endTime = c.time;
        }
        break;
    case kReleaseAllNotes:
    case kReleaseLiveNotes: {
        const MixMusicTime t = c.time < 0 ? Now() : c.time;
        if (c.kind == kReleaseAllNotes)
            SpoolEventsToTime(c.channel, t, false, false);
        else
            SpoolEventsToTime(c.channel, t, true, c.endTime > 0);
        break;
    }
    case kExtendCurrentLiveNotes:
        for (auto& s : m_pool)
            if (s.active && s.started && s.live && s.kind == kNoteOn && s.channel == c.channel)
                s.endTime = c.time;
        break;
    case kStartNoteErase:
        if (!InEraseList(c.channel, c.note) && m_eraseList.size() < m_eraseList.capacity())
            m_eraseList.push_back({c.channel, c.note});
        break;
    case kEndNoteErase:
        for (auto it = m_eraseList.begin(); it != m_eraseList.end(); ++it) {
            if (it->channel == c.channel && it->note == c.note) {
                m_eraseList.erase(it);
                break;
            }
        }
        break;
    case kStartNoteRepeat: {
        for (auto& r : m_repeatList) {
            if (r.channel == c.channel && r.note == c.note) {
                ++r.count;
                return;
            }
        }
        // A repeat without a list entry could never be released: with the list full, the press is lost.
        if (m_repeatList.size() >= m_repeatList.capacity()) break;
        m_repeatList.push_back({c.channel, c.note, 1});
        AddCommandToCurrentPool(c);
        break;
    }
    case kEndNoteRepeat:
        if (c.channel < 0) {
            m_repeatList.clear();
            EndRepeatSlots(0, 0, true);
            break;
        }
        for (auto it = m_repeatList.begin(); it != m_repeatList.end(); ++it) {
            if (it->channel != c.channel || it->note != c.note) continue;
            const std::int32_t before = it->count--;
            if (before <= 1) {
                m_repeatList.erase(it);
                EndRepeatSlots(c.channel, c.note, false);
            }
            break;
        }
        break;
    case kChangeNoteRepeat:
        ChangeRepeat(c);
        break;
    case kSetNextMusicStartTime:
        m_dPendingBeatReset = static_cast<double>(c.time.Get()) / 4096.0;
        if (m_iMixdownState.load(std::memory_order_relaxed) == kMixdownOwned)
            m_iCurrentMusicTime.store(c.time, std::memory_order_relaxed);
        if (m_bClockRunning.load(std::memory_order_relaxed)) {
            m_beatMap.SetPinSamplePos(frame);
            m_beatMap.SetPinMusicTime(c.time);
        }
        break;
    case kMuteChannel:
        if (c.channel >= 0 && c.channel < engine::kChannelCount)
            m_aChannelMute[static_cast<std::size_t>(c.channel)] = c.note != 0;
        break;
    case kMuteGroup:
        if (c.channel >= 0 && c.channel < engine::kGroupCount)
            m_aGroupMute[static_cast<std::size_t>(c.channel)] = c.note != 0;
        break;
    case kSetBpm:
        if (!(c.value > 0.0f)) break;
        m_beatMap = m_beatMap.CreateIntersectingMap(c.value, frame);
        m_engine.setBPM(c.value);
        if (c.channel != 0) m_dPendingTempo = c.value;
        break;
    case kStartStreamRecording:
        for (auto& s : m_recordSlots) {
            if (s.active) continue;
            s = c;
            s.active = true;
            break;
        }
        break;
    case kStopStreamRecording:
        for (auto& s : m_recordSlots) {
            if (!s.active) continue;
            if (!s.started || c.repeatVelocity != 0) {
                if (m_pStreams != nullptr)
                    m_pStreams->RemoveWave(static_cast<unsigned>(s.noteId), true, false);
                s.active = false;
            } else {
                s.endTime = c.time;
            }
        }
        break;
    case kStopStreamPlayback:
        for (auto& s : m_pool) {
            if (!s.active || s.kind != kStartStreamPlayback) continue;
            if (c.noteId >= 0 && s.noteId != c.noteId) continue;
            if (s.started)
                s.endTime = c.time;
            else
                s.active = false;
        }
        break;
    case kBeginExporting: {
        m_submitRangeEnd = 0;
        const std::string_view path = m_textSlots.Get(c.textSlot);
        std::memcpy(m_exportPath, path.data(), path.size());
        m_exportPath[path.size()] = '\0';
        m_textSlots.Release(c.textSlot);
        m_exportLength.store(c.channel);
        // The hand-over: from here on the mixdown thread owns the command ring and the engine.
        m_iMixdownState.store(kMixdownOwned, std::memory_order_release);
        break;
    }
    case kMarkSubmitRangeEnd:
        m_submitRangeEnd = c.time;
        break;
    case kSetNoteRepeatDownbeat:
        m_noteRepeatDownbeat = c.time;
        break;
    case kSetOutputLatency:
        m_dOutputLatencyTicks = static_cast<double>(c.value) * m_dHostTicksPerSecond;
        break;
    case kSetRoutingConnected:
        m_bRoutingConnected = c.channel != 0;
        break;
    case kNoteOn:
    case kStartStreamPlayback:
        AddCommandToCurrentPool(c);
        break;
    default:
        // Unknown kinds would sit in the pool for ever, taking a slot each: they are dropped.
        break;
    }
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
    const auto musicTime = static_cast<std::int64_t>(beat * 4096.0);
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
    const double currentBeats =
        static_cast<double>(m_iCurrentMusicTime.load(std::memory_order_relaxed)) / 4096.0;
    double r = m_dLastLinkBeat;
    if (g - currentBeats > 4.0) {
        r = ABLLinkResetBeatTime(link, currentBeats, hostOut);
        g = ABLLinkBeatTimeAtHostTime(link, hostOut + duration);
    }
    const std::int64_t frame = m_iCurrentFrame.load(std::memory_order_relaxed);
    const auto ahead = static_cast<std::int64_t>(0.05 / secondsPerFrame);
    const std::int64_t nowTime = m_beatMap.ConvertPosToMusicTime(frame);
    const std::int64_t w = m_beatMap.ConvertPosToMusicTime(frame + ahead) - nowTime;
    const auto jumpTo = static_cast<std::int64_t>(r * 4096.0);
    if (jumpTo - nowTime > w) {
        // Notes the timeline jumped over are dropped rather than all sounding at once.
        const std::int64_t current = m_iCurrentMusicTime.load(std::memory_order_relaxed);
        const MixMusicTime grid = m_swingGrid.load(std::memory_order_relaxed);
        const float amount = m_fSwingAmount.load(std::memory_order_relaxed);
        for (auto& s : m_pool) {
            if (!s.active || s.kind != engine::cmd::kNoteOn) continue;
            const std::int64_t place = (!s.live || s.swing) ? s.time.Swing(grid, amount).Get() : s.time.Get();
            if (place > current && place < jumpTo - w) s.active = false;
        }
    }
    m_dLastLinkBeat = g;
}

void AudioControl::CreateNoteEvent(const AudioCommand& c, MixMusicTime time, bool on, int frames) noexcept
{
    const std::int64_t frame = m_iCurrentFrame.load(std::memory_order_relaxed);
    const auto k = static_cast<std::int32_t>(m_beatMap.ConvertMusicTimeToPos(time) - frame);
    const std::int32_t offset = std::max(std::min(k, frames) - 1, 0);
    if (m_noteEvents.size() >= m_noteEvents.capacity()) return; // never grow on the render thread
    LivePatternEvent e;
    e.m_nOffset = offset;
    e.m_event.m_bValid = on;
    e.m_event.m_uId = static_cast<std::uint32_t>(c.noteId);
    e.m_event.m_nChannel = c.channel;
    e.m_event.m_nNote = c.note;
    e.m_event.m_nVelocity = c.velocity;
    e.m_event.m_nLengthTicks = 0;
    auto it = std::find_if(m_noteEvents.begin(), m_noteEvents.end(),
                           [offset](const LivePatternEvent& x) { return x.m_nOffset > offset; });
    m_noteEvents.insert(it, e);
}

void AudioControl::SendUIEvent(const AudioCommand& c, bool on) noexcept
{
    AudioControlUIEvent e;
    e.kind = on ? engine::uievent::kNoteOn : engine::uievent::kNoteOff;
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
    using namespace engine::cmd;
    m_noteEvents.clear();
    for (auto& s : m_aGroupStreaming) s.store(false, std::memory_order_relaxed);
    m_aGroupStreamCleared.fill(false);
    bool repeatRunning = false;

    AudioEngine::eGroupState states[engine::kGroupCount];
    for (int g = 0; g < engine::kGroupCount; ++g)
        states[g] =
            m_aGroupMute[static_cast<std::size_t>(g)] ? AudioEngine::kGroupMuted : AudioEngine::kGroupNormal;

    if (!m_bClockRunning.load(std::memory_order_relaxed)) {
        std::fill(output, output + n, tStereo16bit{});
        m_bRepeatRunning.store(false);
        return;
    }

    const std::int64_t frame = m_iCurrentFrame.load(std::memory_order_relaxed);
    const std::int64_t endTime = m_beatMap.ConvertPosToMusicTime(frame + n);
    const MixMusicTime grid = m_swingGrid.load(std::memory_order_relaxed);
    const float amount = m_fSwingAmount.load(std::memory_order_relaxed);

    for (auto& s : m_pool) {
        if (!s.active) continue;
        switch (s.kind) {
        case kStartStreamPlayback: {
            const int group = s.channel;
            if (group < 0 || group >= engine::kGroupCount) {
                s.active = false;
                break;
            }
            int count, offset = 0;
            bool freeAfter = false;
            if (!s.started) {
                if (s.time >= endTime) break;
                s.started = true;
                count = static_cast<int>(
                    std::clamp<std::int64_t>(frame + n - m_beatMap.ConvertMusicTimeToPos(s.time), 0, n));
                offset = n - count;
            } else if (s.endTime == 0 || s.endTime >= endTime) {
                count = n;
            } else {
                count = static_cast<int>(
                    std::clamp<std::int64_t>(m_beatMap.ConvertMusicTimeToPos(s.endTime) - frame, 0, n));
                freeAfter = true;
            }
            if (count > 0 && m_pStreams != nullptr) {
                std::fill(m_scratchLeft.begin(), m_scratchLeft.begin() + count, 0.0f);
                std::fill(m_scratchRight.begin(), m_scratchRight.begin() + count, 0.0f);
                m_pStreams->PullSamples(static_cast<unsigned>(s.noteId), s.velocity, count,
                                        m_scratchLeft.data(), m_scratchRight.data());
                float* gl = m_engine.groupStreamLeft(group);
                float* gr = m_engine.groupStreamRight(group);
                if (!m_aGroupStreamCleared[static_cast<std::size_t>(group)]) {
                    std::fill(gl, gl + n, 0.0f);
                    std::fill(gr, gr + n, 0.0f);
                    m_aGroupStreamCleared[static_cast<std::size_t>(group)] = true;
                }
                for (int i = 0; i < count; ++i) {
                    gl[offset + i] += m_scratchLeft[static_cast<std::size_t>(i)];
                    gr[offset + i] += m_scratchRight[static_cast<std::size_t>(i)];
                }
                s.velocity += count;
                if (!m_aGroupMute[static_cast<std::size_t>(group)]) {
                    states[group] = AudioEngine::kGroupStreaming;
                    m_aGroupStreaming[static_cast<std::size_t>(group)].store(true, std::memory_order_relaxed);
                }
            }
            if (freeAfter) s.active = false;
            break;
        }
        case kStartNoteRepeat: {
            if (!s.ending) repeatRunning = true;
            const MixMusicTime st = s.time.Swing(grid, amount);
            if (!s.started && st < endTime) {
                s.endTime = st + s.repeatLength / 2;
                s.velocity = s.repeatVelocity;
                s.started = true;
                CreateNoteEvent(s, st, true, n);
                SendUIEvent(s, true);
            } else if (s.started && s.endTime < endTime) {
                CreateNoteEvent(s, st, false, n);
                SendUIEvent(s, false);
                if (s.ending) {
                    s.active = false;
                    break;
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
            break;
        }
        case kNoteOn: {
            const bool muted = s.channel >= 0 && s.channel < engine::kChannelCount &&
                               m_aChannelMute[static_cast<std::size_t>(s.channel)];
            const MixMusicTime st = (!s.live || s.swing) ? s.time.Swing(grid, amount) : s.time;
            if (!s.started) {
                if (st >= endTime) break;
                if (InEraseList(s.channel, s.note)) {
                    AudioControlUIEvent e;
                    e.kind = engine::uievent::kNoteErased;
                    e.id = s.noteId;
                    e.channel = s.channel;
                    PushEvent(e);
                    s.active = false;
                    break;
                }
                s.started = true;
                if (muted)
                    s.offDone = true;
                else
                    CreateNoteEvent(s, st, true, n);
                SendUIEvent(s, true);
            } else if (s.endTime != 0 && s.endTime < endTime) {
                s.active = false;
                if (!s.offDone) CreateNoteEvent(s, st, false, n);
                SendUIEvent(s, false);
            } else if (muted && !s.offDone) {
                // Muting a sounding note cuts it once.
                CreateNoteEvent(s, st, false, n);
                s.offDone = true;
            }
            break;
        }
        default:
            break;
        }
    }

    m_engine.process(m_noteEvents, output, n, states);
    const std::int64_t next = frame + n;
    m_iCurrentFrame.store(next, std::memory_order_relaxed);
    m_iCurrentMusicTime.store(m_beatMap.ConvertPosToMusicTime(next), std::memory_order_relaxed);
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
                m_pStreams->FinalizeWave(static_cast<unsigned>(s.noteId), s.velocity, 0);
            AudioControlUIEvent e;
            e.kind = engine::uievent::kNoteOff;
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
