// Render thread: control ticks and mixing voices into the buses.
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/AudioEngineInternal.h"
#include "Common/AudioEngine/AudioLoop/VoiceKernels.h"

#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/GeneralClasses/SampleData.h"
#include "Common/Consts/DVAudioSettings.h"
#include "dsp/GaloisReverb.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace audio_engine_detail;
using fixed::kStreamSampleScale;
using fixed::kStreamSampleShift;

namespace {
// At this scale the lowest 16-bit sample, -32,768, becomes -2^28, so its product with a 32-bit
// gain stays within 2^59 and fits 64 bits.
constexpr std::int64_t kInputScale = 8192; // monitored 16-bit input into bus units (voices use 4,096)
} // namespace

// Keeps only the pointer, so the caller's buffer must stay valid until process has used it and
// dropped it. A negative frame count becomes 0, which turns monitoring off for that call.
void AudioEngine::setInput(const tStereo16bit* input, int frames) noexcept
{
    m_pInput = input;
    m_iInputFrames = std::clamp(frames, 0, engine::kMaxBufferFrames);
}

// ---------------------------------------------------------------------------------------------------
// Rendering.

void AudioEngine::controlTick() noexcept
{
    // Deltas are subtracted frame by frame, so a positive delta lowers a gain.
    for (auto& g : m_groups)
        for (int k = 0; k < 6; ++k) g.delta[k] = rampDeltaWrapping(g.current[k], g.target[k]);

    for (int i = 0; i < m_iActiveVoices;) {
        Voice& v = m_voices[static_cast<std::size_t>(i)];
        // A counter of 0 means no release is running. A voice with counter 3 lasts through two
        // more ticks and is removed at the third.
        if (v.releaseCounter > 0 && --v.releaseCounter == 0) {
            deactivateVoice(i); // the last voice moves into i and is visited next
            continue;
        }
        for (int k = 0; k < 6; ++k) {
            // The target is worked out again at every tick, so a changed channel gain also reaches
            // voices that are already sounding.
            const std::int64_t target = round32(std::int64_t{v.channelGain[k]} * v.velocityGain);
            v.delta[k] = rampDeltaWrapping(v.gain[k], target);
        }
        // 2^30 stands for a multiplier of 1, meaning no glide. With 2^30 + 2^20 a step of 4,096
        // becomes 4,100 after one tick.
        if (v.glideMultiplier != (1 << 30)) {
            // round(multiplier x step x 4 / 2^32), which is (multiplier x step + 2^29) / 2^30 exactly
            const std::int64_t next = (std::int64_t{v.glideMultiplier} * static_cast<std::int64_t>(v.step) +
                                       (std::int64_t{1} << 29)) >>
                                      30;
            v.step = static_cast<Step20_12>(std::clamp<std::int64_t>(next, 0, UINT32_MAX));
            // Both differences have the same sign once the step lies beyond the target in the
            // glide's direction, so one test serves upward and downward glides. The rounded result
            // turns positive only when the product reaches 2^31, so a slow glide can run somewhat
            // past the target before it snaps back. The product can need more than 64 bits.
            const __int128 passed = (fixed::mul128(static_cast<std::int64_t>(v.step) - v.targetStep,
                                                   std::int64_t{v.glideMultiplier} - (1 << 30)) +
                                     fixed::kHalf32) >>
                                    32;
            if (passed > 0) {
                v.step = v.targetStep;
                v.glideMultiplier = 1 << 30;
            }
        }
        ++i;
    }
    processEffectsControlRate();
    // processVoices needs this to be above 0 after a tick, or its next stretch would have no
    // frames and its loop would not advance.
    m_iControlCountdown = engine::kControlTickFrames;
}

// Renders one stretch during which all deltas stay constant. The order matters: the first pass
// overwrites the buses, then the streams and voices add to them.
void AudioEngine::renderFrames(int start, int count, const eGroupState* groupStates) noexcept
{
    auto& dryL = m_bus[kDryL];
    auto& dryR = m_bus[kDryR];
    auto& f1L = m_bus[kFx1L];
    auto& f1R = m_bus[kFx1R];
    auto& f2L = m_bus[kFx2L];
    auto& f2R = m_bus[kFx2R];
    const int end = start + count;

    // Buses start at 0, or at the monitored input.
    const bool monitor =
        m_bMonitor.load(std::memory_order_relaxed) && m_pInput != nullptr && m_iInputFrames > 0;
    if (monitor) {
        const GroupStream& mg =
            m_groups[static_cast<std::size_t>(m_iMonitorGroup.load(std::memory_order_relaxed))];
        // This branch doesn't clear the buses, so frames beyond the input's end must still be
        // written, as zeros.
        for (int i = start; i < end; ++i) {
            const bool have = i < m_iInputFrames;
            const std::int64_t L = have ? std::int64_t{m_pInput[i].left} * kInputScale : 0;
            const std::int64_t R = have ? std::int64_t{m_pInput[i].right} * kInputScale : 0;
            for (int k = 0; k < 6; ++k) {
                // The group's gains as they stand at this frame, before its own step below.
                const std::int64_t g =
                    rampedGain(mg.current[k], mg.delta[k], static_cast<std::uint32_t>(i - start));
                // Odd bus indices are right sides and even ones left, the pairing renderVoice
                // relies on too.
                m_bus[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] =
                    static_cast<std::int32_t>(round32(g * ((k & 1) ? R : L)));
            }
        }
    } else {
        // Only this stretch is cleared; earlier stretches of the same buffer already hold finished
        // mix that the effects still need.
        for (auto& b : m_bus) std::fill(b.begin() + start, b.begin() + end, 0);
    }

    // Recorded-audio streams of the groups.
    for (int gi = 0; gi < engine::kGroupCount; ++gi) {
        GroupStream& g = m_groups[static_cast<std::size_t>(gi)];
        if (groupStates[gi] != kGroupStreaming) {
            // Only the gain ramps move: count steps at once, the value the frame-by-frame steps reach.
            for (int k = 0; k < 6; ++k)
                g.current[k] = static_cast<std::int32_t>(g.current[k] - std::int64_t{g.delta[k]} * count);
            continue;
        }
        for (int i = start; i < end; ++i) {
            // The gain steps before it is used, so the first frame already has one delta taken
            // off, as with the voices.
            for (int k = 0; k < 6; ++k) g.current[k] -= g.delta[k];
            // The cast drops everything below one unit before the second factor is applied, so the
            // result is a whole multiple of kStreamSampleShift.
            const std::int64_t L = std::int64_t{static_cast<std::int32_t>(
                                       g.left[static_cast<std::size_t>(i)] * kStreamSampleScale)} *
                                   kStreamSampleShift;
            const std::int64_t R = std::int64_t{static_cast<std::int32_t>(
                                       g.right[static_cast<std::size_t>(i)] * kStreamSampleScale)} *
                                   kStreamSampleShift;
            const auto ui = static_cast<std::size_t>(i);
            busAdd(dryL[ui], round32(g.current[kDryL] * L));
            busAdd(dryR[ui], round32(g.current[kDryR] * R));
            busAdd(f1L[ui], round32(g.current[kFx1L] * L));
            busAdd(f1R[ui], round32(g.current[kFx1R] * R));
            busAdd(f2L[ui], round32(g.current[kFx2L] * L));
            busAdd(f2R[ui], round32(g.current[kFx2R] * R));
            const std::int64_t p = std::max({g.current[kDryL], g.current[kFx1L], g.current[kFx2L]});
            // Taking magnitudes first keeps opposite sides from cancelling: L = 1,000 and R = -600
            // give 800, not 200.
            const std::int64_t avg = (std::llabs(L) + std::llabs(R)) / 2;
            const std::int64_t peak = round32(p * avg);
            if (peak > m_iGroupPeakLocal[gi]) m_iGroupPeakLocal[gi] = static_cast<std::int32_t>(peak);
        }
    }

    // Voices, each over the whole stretch (no event or control tick falls inside it).
    for (int vi = 0; vi < m_iActiveVoices; ++vi) {
        Voice& v = m_voices[static_cast<std::size_t>(vi)];
        if (v.finished) continue;
        // m_table is read with the voice's own index, so its entries must stay in step with
        // m_voices whenever a voice moves.
        const int channel = m_table[static_cast<std::size_t>(vi)].channel;
        const int group = engine::groupOfChannel(channel);
        // The group can be negative, so it is checked before it indexes groupStates. A muted voice
        // is still rendered, to keep its position and gains moving.
        const bool muted = group >= 0 && groupStates[group] == kGroupMuted;
        renderVoice(v, start, end, group, muted);
    }
    // Voices that reached their end leave now, in index order.
    for (int vi = 0; vi < m_iActiveVoices;) {
        if (m_voices[static_cast<std::size_t>(vi)].finished) {
            // The index stays put after a removal: with five voices and index 1 finished, voice 4
            // moves into 1 and must be checked as well.
            deactivateVoice(vi);
            continue;
        }
        ++vi;
    }
}

// One voice over frames [start, end). The sample is interpolated once into 20.12 frames; then only the
// buses the voice sends to get plain multiply-adds, gains ramp only while they move, and the group peak
// comes from the block's extremes when the gains hold still. Every frame's result is the one a
// frame-by-frame loop gives: the gain of frame i is the gain before the block minus (i + 1) steps.
void AudioEngine::renderVoice(Voice& v, int start, int end, int group, bool muted) noexcept
{
    // These scratch buffers are shared by all voices and filled from index 0, while the bus
    // pointers below are offset by start.
    std::int32_t* frameL = m_voiceLeft.data();
    std::int32_t* frameR = m_voiceRight.data();
    voice_kernels::Cursor cursor{v.position, v.step, v.loopEnd, v.loopLength, v.end};
    // Runs for muted voices too, so they reach their end on time and come back at the right place
    // when unmuted.
    const voice_kernels::Interpolated block =
        voice_kernels::interpolate(v.left, v.right, cursor, end - start, frameL, frameR);
    v.position = cursor.position;
    if (block.finished) v.finished = true;
    // Can be fewer than the frames asked for when the sample ends inside the stretch; the voice
    // adds nothing to the rest.
    const int n = block.frames;

    if (!muted && n > 0) {
        // Buses in left/right pairs, so one pass over the frames serves both sides of a send.
        for (int k = 0; k < 6; k += 2) {
            std::int32_t* busL = m_bus[static_cast<std::size_t>(k)].data() + start;
            std::int32_t* busR = m_bus[static_cast<std::size_t>(k + 1)].data() + start;
            if (v.delta[k] == 0 && v.delta[k + 1] == 0) {
                if (v.gain[k] == 0 && v.gain[k + 1] == 0) continue; // adds round32(0) = 0
                voice_kernels::mixHeld(busL, busR, frameL, frameR, v.gain[k], v.gain[k + 1], n);
            } else {
                // A send whose gain is 0 but whose delta is not must come here, since its ramp is
                // just leaving silence.
                voice_kernels::mixRamped(busL, busR, frameL, frameR, v.gain[k], v.delta[k], v.gain[k + 1],
                                         v.delta[k + 1], n);
            }
        }
        if (group >= 0) {
            std::int32_t peak = 0;
            if (v.delta[kDryL] == 0 && v.delta[kFx1L] == 0 && v.delta[kFx2L] == 0) {
                // round32(p * L) is monotonic in L, so its largest magnitude sits at an extreme of L.
                const std::int64_t p = std::max({v.gain[kDryL], v.gain[kFx1L], v.gain[kFx2L]});
                // With extremes of -900 and 500 the lowest decides the peak, which is why both
                // ends are tested.
                peak = static_cast<std::int32_t>(std::max<std::int64_t>(
                    std::llabs(round32(p * block.lowest)), std::llabs(round32(p * block.highest))));
            } else {
                const GainQ31 gains[3] = {v.gain[kDryL], v.gain[kFx1L], v.gain[kFx2L]};
                const std::int32_t deltas[3] = {v.delta[kDryL], v.delta[kFx1L], v.delta[kFx2L]};
                peak = voice_kernels::rampedPeak(frameL, gains, deltas, n);
            }
            if (peak > m_iGroupPeakLocal[group]) m_iGroupPeakLocal[group] = peak;
        }
    }
    // Done for muted voices as well. A gain of 1,000 with a delta of 10 stands at 680 after 32
    // frames, the value the last frame was mixed with.
    for (int k = 0; k < 6; ++k) v.gain[k] = rampedGain(v.gain[k], v.delta[k], static_cast<std::uint32_t>(n));
}

// Cuts the buffer into stretches that end at the next event, control tick or buffer end. With 40
// frames left to the tick and an event at 30, the first stretches are 30 and 10 frames, and the
// tick runs at frame 40. frames must be at least 1, or the offset clamp has no valid range.
void AudioEngine::processVoices(const std::vector<LivePatternEvent>& events, int frames,
                                const eGroupState* groupStates) noexcept
{
    m_uFrameCounter.fetch_add(static_cast<std::uint32_t>(frames), std::memory_order_relaxed);
    for (auto& p : m_iGroupPeakLocal) p = 0;
    const int eventCount = static_cast<int>(events.size());
    auto offsetOf = [&](int e) {
        // Late events are not lost: in a 256-frame buffer an offset of 300 plays at frame 255.
        return std::clamp(static_cast<int>(events[static_cast<std::size_t>(e)].m_nOffset), 0, frames - 1);
    };
    int i = 0;
    while (i < frames) {
        int nextEvent = frames;
        // The whole list is scanned for every stretch, so it need not be sorted; events sharing an
        // offset are handled in list order.
        for (int e = 0; e < eventCount; ++e) {
            const int off = offsetOf(e);
            if (off == i) {
                const PatternEvent& pe = events[static_cast<std::size_t>(e)].m_event;
                if (pe.m_bValid)
                    midiNoteOn(pe.m_nChannel, pe.m_nNote, pe.m_nVelocity, static_cast<int>(pe.m_uId));
                else
                    midiNoteOff(pe.m_nChannel, pe.m_nNote, static_cast<int>(pe.m_uId));
            } else if (off > i && off < nextEvent) {
                nextEvent = off;
            }
        }
        // Events come before the tick, so a note started on this frame gets its ramps from this
        // very tick.
        if (m_iControlCountdown <= 0) controlTick();
        const int count = std::min({nextEvent - i, m_iControlCountdown, frames - i});
        renderFrames(i, count, groupStates);
        m_iControlCountdown -= count;
        i += count;
    }
}

void AudioEngine::process(const std::vector<LivePatternEvent>& events, tStereo16bit* output, int frames,
                          const eGroupState groupStates[engine::kGroupCount]) noexcept
{
    if (output == nullptr || frames <= 0) return;
    // Output beyond kMaxBufferFrames is left untouched.
    frames = std::min(frames, engine::kMaxBufferFrames);
    // Commands are applied before any rendering, so they hold for this whole buffer.
    drainCommands();
    processVoices(events, frames, groupStates);
    processEffects(frames);
    processLimiter(output, frames);
    // Input is good for one call; without a new setInput the next buffer has nothing to monitor
    // instead of reading an old pointer.
    m_iInputFrames = 0;
    m_pInput = nullptr;
    // A stopped engine still advances voices and effects; only its output is silenced.
    if (!m_bRunning.load(std::memory_order_relaxed)) std::fill(output, output + frames, tStereo16bit{});
    publishStats();
}

void AudioEngine::publishStats() noexcept
{
    m_iPublishedVoices.store(m_iActiveVoices, std::memory_order_relaxed);
    if (m_bRunning.load(std::memory_order_relaxed)) {
        std::int32_t peak = m_iPeakVoiceCount.load(std::memory_order_relaxed);
        // getPeakVoiceCount may reset the peak to 0 in between. The exchange then fails and
        // reloads peak, so with 9 voices active the loop retries against 0 and stores 9.
        while (m_iActiveVoices > peak &&
               !m_iPeakVoiceCount.compare_exchange_weak(peak, m_iActiveVoices, std::memory_order_relaxed)) {}
    }
    for (int g = 0; g < engine::kGroupCount; ++g) {
        int channels = 0;
        for (int idx = 0; idx <= engine::kKeysChannelIndex; ++idx)
            if (m_channels[static_cast<std::size_t>(engine::channelFor(g, idx))].voiceCount > 0) ++channels;
        m_aGroupChannelsWithVoices[g].store(channels, std::memory_order_relaxed);
        m_aGroupPeak[g].store(m_iGroupPeakLocal[g], std::memory_order_relaxed);
    }
}

// The two answers count different things: -1 gives the total of voices, a group number gives its
// channels that have voices. Six voices on two channels count as 2 for their group.
int AudioEngine::getNumVoicesActive(int group) const
{
    if (group == -1) return m_iPublishedVoices.load(std::memory_order_relaxed);
    if (group < 0 || group >= engine::kGroupCount) return 0;
    return m_aGroupChannelsWithVoices[group].load(std::memory_order_relaxed);
}

// Reading also resets the peak, so two callers would take values from each other.
int AudioEngine::getPeakVoiceCount()
{
    return m_iPeakVoiceCount.exchange(0, std::memory_order_relaxed);
}

// Holds the peak of the latest processed buffer only, since processVoices starts it from 0 each
// time.
std::int32_t AudioEngine::getGroupPeak(int group) const
{
    if (group < 0 || group >= engine::kGroupCount) return 0;
    return m_aGroupPeak[group].load(std::memory_order_relaxed);
}

std::uint32_t AudioEngine::getFXAppliedGeneration(unsigned slot) const
{
    // The acquire load keeps the caller's later reads from moving ahead of it. Slots other than 0
    // and 1 give 0.
    return slot < 2 ? m_slots[slot].appliedGeneration.load(std::memory_order_acquire) : 0;
}
