// Render thread: the command ring drained, one function per command kind, into the pool of timed
// commands, the erase and repeat lists, mutes, tempo, captures and the mixdown hand-over.
#include "Common/AudioEngine/AudioLoop/AudioControl.h"

#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioIO/StreamEngine.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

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
    const int n = static_cast<int>(m_pool.size());
    const auto take = [this, &c](std::size_t idx) {
        m_iPoolCursor = static_cast<std::int32_t>(idx);
        AudioCommand& slot = m_pool[idx];
        slot = c;
        slot.active = true;
        slot.started = false;
        slot.offDone = false;
        slot.ending = false;
    };
    for (int k = 1; k <= n; ++k) {
        const int idx = static_cast<int>((static_cast<std::int64_t>(m_iPoolCursor) + k) % n);
        const std::size_t at = static_cast<std::size_t>(idx < 0 ? idx + n : idx);
        if (m_pool[at].active) continue;
        take(at);
        return;
    }
    if (m_iMixdownState.load(std::memory_order_relaxed) == kMixdownOwned) {
        // Only the mixdown's own thread gets here (the device's render thread keeps out while the mixdown
        // owns the engine), and it may allocate: the pool doubles, so a dense song costs a few growths,
        // and the new slots follow the old ones, so the slots in use keep their order.
        try {
            m_pool.resize(m_pool.size() * 2);
            take(static_cast<std::size_t>(n));
            return;
        } catch (const std::bad_alloc&) {
            // Counted below like a live overflow; the mixdown reports it.
        }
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
            match = channel < 0 || channel / engine::kChannelsPerGroup == s.channel;
        else if (s.kind == engine::cmd::kStartNote)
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
    case kStartPlayback:
        StartClock(frame);
        break;
    case kStopPlayback:
        StopClock();
        break;
    case kStartNote:
    case kStartStreamPlayback:
        AddCommandToCurrentPool(c);
        break;
    case kStopNote:
        EndNote(c);
        break;
    case kReleaseAllNotes:
    case kReleaseLiveNotes:
        ReleaseNotes(c);
        break;
    case kExtendCurrentLiveNotes:
        ExtendLiveNotes(c);
        break;
    case kStartNoteErase:
        StartErase(c);
        break;
    case kEndNoteErase:
        EndErase(c);
        break;
    case kStartNoteRepeat:
        StartRepeat(c);
        break;
    case kEndNoteRepeat:
        EndRepeat(c);
        break;
    case kChangeNoteRepeat:
        ChangeRepeat(c);
        break;
    case kSetNextMusicStartTime:
        SetMusicStartTime(c, frame);
        break;
    case kMuteChannel:
    case kMuteGroup:
        SetMute(c);
        break;
    case kSetBpm:
        SetTempo(c, frame);
        break;
    case kStartStreamRecording:
        StartCapture(c);
        break;
    case kStopStreamRecording:
        StopCapture(c);
        break;
    case kStopStreamPlayback:
        StopStreams(c);
        break;
    case kBeginExporting:
        HandOverToMixdown(c);
        break;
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
    default:
        // Unknown kinds would sit in the pool for ever, taking a slot each: they are dropped.
        break;
    }
}

void AudioControl::StartClock(std::int64_t frame) noexcept
{
    const MixMusicTime now = m_iCurrentMusicTime.load(std::memory_order_relaxed);
    m_beatMap.SetPinSamplePos(frame);
    m_beatMap.SetPinMusicTime(now);
    if (m_dPendingBeatReset == kNone && now >= 0) m_dPendingBeatReset = 0.0;
    m_bClockRunning.store(true);
}

void AudioControl::StopClock() noexcept
{
    m_bClockRunning.store(false);
    m_bStopPending.store(false);
}

void AudioControl::EndNote(const AudioCommand& c) noexcept
{
    for (auto& s : m_pool) {
        if (!s.active || s.kind != engine::cmd::kStartNote || s.noteId != c.noteId) continue;
        if (c.noteId < 0 && (s.channel != c.channel || s.note != c.note)) continue;
        if (s.started) {
            s.endTime = c.time;
        } else if (c.time < s.time) {
            s.active = false; // ended before it was due: it never sounds
        } else {
            // Pressed and released before a block placed it (a quick tap, a controller's short hit, a
            // late render): it still sounds, reports and records, ending in the block after its start.
            // Never an end of 0, which would leave it open.
            s.endTime = std::max(c.time.Get(), s.time.Get() + 1);
        }
    }
}

void AudioControl::ReleaseNotes(const AudioCommand& c) noexcept
{
    const MixMusicTime t = c.time < 0 ? Now() : c.time;
    if (c.kind == engine::cmd::kReleaseAllNotes)
        SpoolEventsToTime(c.channel, t, false, false);
    else
        SpoolEventsToTime(c.channel, t, true, c.endTime > 0);
}

void AudioControl::ExtendLiveNotes(const AudioCommand& c) noexcept
{
    for (auto& s : m_pool)
        if (s.active && s.started && s.live && s.kind == engine::cmd::kStartNote && s.channel == c.channel)
            s.endTime = c.time;
}

void AudioControl::StartErase(const AudioCommand& c) noexcept
{
    if (!InEraseList(c.channel, c.note) && m_eraseList.size() < m_eraseList.capacity())
        m_eraseList.push_back({c.channel, c.note});
}

void AudioControl::EndErase(const AudioCommand& c) noexcept
{
    for (auto it = m_eraseList.begin(); it != m_eraseList.end(); ++it) {
        if (it->channel == c.channel && it->note == c.note) {
            m_eraseList.erase(it);
            return;
        }
    }
}

void AudioControl::StartRepeat(const AudioCommand& c) noexcept
{
    for (auto& r : m_repeatList) {
        if (r.channel == c.channel && r.note == c.note) {
            ++r.count;
            return;
        }
    }
    // A repeat without a list entry could never be released: with the list full, the press is lost.
    if (m_repeatList.size() >= m_repeatList.capacity()) return;
    m_repeatList.push_back({c.channel, c.note, 1});
    AddCommandToCurrentPool(c);
}

void AudioControl::EndRepeat(const AudioCommand& c) noexcept
{
    if (c.channel < 0) {
        m_repeatList.clear();
        EndRepeatSlots(0, 0, true);
        return;
    }
    for (auto it = m_repeatList.begin(); it != m_repeatList.end(); ++it) {
        if (it->channel != c.channel || it->note != c.note) continue;
        const std::int32_t before = it->count--;
        if (before <= 1) {
            m_repeatList.erase(it);
            EndRepeatSlots(c.channel, c.note, false);
        }
        return;
    }
}

void AudioControl::SetMusicStartTime(const AudioCommand& c, std::int64_t frame) noexcept
{
    m_dPendingBeatReset = static_cast<double>(c.time.Get()) / static_cast<double>(engine::kMusicTimePerBeat);
    if (m_iMixdownState.load(std::memory_order_relaxed) == kMixdownOwned)
        m_iCurrentMusicTime.store(c.time, std::memory_order_relaxed);
    if (m_bClockRunning.load(std::memory_order_relaxed)) {
        m_beatMap.SetPinSamplePos(frame);
        m_beatMap.SetPinMusicTime(c.time);
    }
}

void AudioControl::SetMute(const AudioCommand& c) noexcept
{
    if (c.kind == engine::cmd::kMuteChannel) {
        if (engine::isValidChannel(c.channel))
            m_aChannelMute[static_cast<std::size_t>(c.channel)] = c.note != 0;
    } else if (engine::isValidGroup(c.channel)) {
        m_aGroupMute[static_cast<std::size_t>(c.channel)] = c.note != 0;
    }
}

void AudioControl::SetTempo(const AudioCommand& c, std::int64_t frame) noexcept
{
    if (!(c.value > 0.0f)) return;
    m_beatMap = m_beatMap.CreateIntersectingMap(c.value, frame);
    m_engine.setBPM(c.value);
    if (c.channel != 0) m_dPendingTempo = c.value;
}

void AudioControl::StartCapture(const AudioCommand& c) noexcept
{
    for (auto& s : m_recordSlots) {
        if (s.active) continue;
        s = c;
        s.active = true;
        return;
    }
}

void AudioControl::StopCapture(const AudioCommand& c) noexcept
{
    for (auto& s : m_recordSlots) {
        if (!s.active) continue;
        if (!s.started || c.repeatVelocity != 0) {
            if (m_pStreams != nullptr)
                m_pStreams->RemoveWaveFromRender(static_cast<unsigned>(s.noteId), true);
            s.active = false;
        } else {
            s.endTime = c.time;
        }
    }
}

void AudioControl::StopStreams(const AudioCommand& c) noexcept
{
    for (auto& s : m_pool) {
        if (!s.active || s.kind != engine::cmd::kStartStreamPlayback) continue;
        if (c.noteId >= 0 && s.noteId != c.noteId) continue;
        if (s.started)
            s.endTime = c.time;
        else
            s.active = false;
    }
}

void AudioControl::HandOverToMixdown(const AudioCommand& c) noexcept
{
    // Nothing of this mixdown is planned yet: its first block waits for the first window of the plan.
    m_submitRangeEnd = std::numeric_limits<std::int64_t>::min();
    m_bMixdownEngineSettled = false;
    const std::string_view path = m_textSlots.Get(c.textSlot);
    std::memcpy(m_exportPath, path.data(), path.size());
    m_exportPath[path.size()] = '\0';
    m_textSlots.Release(c.textSlot);
    m_exportLength.store(c.channel);
    // The hand-over: from here on the mixdown thread owns the command ring and the engine.
    m_iMixdownState.store(kMixdownOwned, std::memory_order_release);
}
