/*
 * Sets up, resets and tears down the engine, and carries changes from its callers to the render
 * thread. Most setters wrap their change in a command and pass it to pushCommand, which puts it in
 * a ring or, when that is full, in an ordered backlog behind it. Objects the engine has finished
 * with come back through a second ring and are freed in collectReturnedObjects, which those
 * setters call before queuing anything. The monitor setters bypass the ring and store their value
 * directly.
 */
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/AudioEngineInternal.h"

#include "Common/AudioEngine/GeneralClasses/SampleData.h"
#include "Common/Consts/DVAudioSettings.h"
#include "dsp/GaloisReverb.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace audio_engine_detail;

AudioEngine& AudioEngine::get()
{
    static AudioEngine* engine =
        new AudioEngine(); // lives until exit; never destroyed under the render thread
    return *engine;
}

AudioEngine::AudioEngine() : AudioEngine(DVAudioSettings::getMaxVoices()) {}

AudioEngine::AudioEngine(int maxVoices)
{
    setMaxVoices(maxVoices);
    for (int c = 0; c < engine::kChannelCount; ++c)
        m_channels[static_cast<std::size_t>(c)].group = c / engine::kChannelsPerGroup; // 4 for the metronome
    // One zeroed block serves both slots, each taking 2 * kDelayLineFrames values; the second
    // starts where the first ends.
    auto* lines =
        static_cast<std::int32_t*>(std::calloc(2u * 2u * engine::kDelayLineFrames, sizeof(std::int32_t)));
    if (lines == nullptr) throw std::bad_alloc();
    m_delayLines.reset(lines);
    m_slots[0].line = m_delayLines.get();
    m_slots[1].line = m_delayLines.get() + 2 * engine::kDelayLineFrames;
    // True from the start because calloc already zeroed the lines.
    m_slots[0].lineCleared = m_slots[1].lineCleared = true;
    allSoundOff();
    initEffects();
    initializeAudio();
}

AudioEngine::~AudioEngine()
{
    // Commands that were never applied still own their objects, so both the ring and the backlog
    // are emptied through discardCommand.
    EngineCommand c;
    while (m_commands.PullItem(c)) discardCommand(c);
    for (const EngineCommand& b : m_backlog) discardCommand(b);
    // Must be empty before collectReturnedObjects below, which flushes the backlog: it would push
    // commands whose objects were just deleted back into the ring.
    m_backlog.clear();
    flushPendingReturns();
    collectReturnedObjects();
    teardownEffects();
    for (auto& ch : m_channels) {
        // Sets a channel still holds were never handed back, so collecting the returns did not
        // free them.
        delete ch.zones;
        for (int i = 0; i < ch.deferredCount; ++i) delete ch.deferred[static_cast<std::size_t>(i)];
    }
}

void AudioEngine::setMaxVoices(int maxVoices)
{
    // Keeps at least one voice and at most the fixed capacity: 0 becomes 1.
    m_iMaxVoices = std::clamp(maxVoices, 1, engine::kVoiceCapacity);
}

void AudioEngine::initializeAudio()
{
    for (auto& b : m_bus) b.fill(0);
    for (auto& g : m_groups) g = GroupStream{};
    // The slots go idle; the session applies each slot's effect again when it starts.
    for (auto& sl : m_slots) {
        sl.active = false;
        sl.fadeState = engine::kFadeSteady;
        sl.wet = sl.wetDelta = sl.targetWet = 0;
        sl.modDelay[0] = sl.modDelay[1] = sl.modDelta[0] = sl.modDelta[1] = 0;
        sl.lofiPhase[0] = 0;
        sl.lofiPhase[1] = (1 << 30) - 1;
        sl.writeIndex = 0;
    }
    clearFxBuffers();
    // Goes back to 44100 whatever was set before, so another rate has to be set again after this
    // call.
    m_fSampleRate = 44100.0f;
    m_fInvSampleRate = 1.0f / m_fSampleRate;
    // The period is 1323 frames expressed in seconds: 1323 / 44100 = 0.03.
    m_fControlPeriod = 1323.0f / m_fSampleRate;
    m_bMonitor = false;
    // The group streams were reset above, gain targets included; they come from the channels' settings,
    // which stay, so recorded audio is heard again without waiting for a mixer change.
    updateAllChannelVolumes();
}

void AudioEngine::setSampleRate(float rate)
{
    // Written as a negation so that NaN is refused along with zero and negative rates; the
    // previous rate then stays.
    if (!(rate > 0.0f)) return;
    m_fSampleRate = rate;
    m_fInvSampleRate = 1.0f / rate;
    m_fControlPeriod = 1323.0f / rate;
}

// ---------------------------------------------------------------------------------------------------
// Main-thread side of the command ring.

void AudioEngine::discardCommand(const EngineCommand& c)
{
    // Until the engine takes the command, the zone set belongs to it alone.
    if (c.kind == kCmdSample) delete static_cast<ZoneSet*>(c.object);
    // A stop that never reached the engine gives no final release: a voice may still read the samples.
    if (c.kind == kCmdStopChannelSound) delete static_cast<SampleList*>(c.object);
}

// The caller holds m_producerMutex. An entry leaves the backlog only after the ring has accepted
// it, so a full ring loses nothing and the order stays.
void AudioEngine::flushBacklogLocked()
{
    while (!m_backlog.empty() && m_commands.PushItem(m_backlog.front())) m_backlog.pop_front();
    // Published after the pushes: a reader that sees 0 here also finds those commands in the ring.
    m_uBacklogged.store(m_backlog.size(), std::memory_order_release);
}

void AudioEngine::pushCommand(const EngineCommand& c)
{
    // A project load sends more changes than the ring holds between two buffers. None may be lost (a lost
    // sample hand-over or stop would leave the engine on stale or freed zones), so what the ring cannot
    // take waits here, in order, until the render thread has made room.
    std::lock_guard lock(m_producerMutex);
    flushBacklogLocked();
    // While older commands wait, a new one queues behind them even if the ring has just gained
    // room; otherwise an old value could overwrite a newer one.
    if (m_backlog.empty() && m_commands.PushItem(c)) return;
    m_backlog.push_back(c);
    m_uBacklogged.store(m_backlog.size(), std::memory_order_release);
}

// Returns true only if nothing was backlogged before the drain. Were the count read afterwards, a
// producer could move waiting commands into the ring in between, and the 0 would hide commands not
// yet drained.
bool AudioEngine::settleCommands() noexcept
{
    // Read before draining: what the backlog held at that moment is in the ring once the count is 0.
    const bool backlogged = m_uBacklogged.load(std::memory_order_acquire) != 0;
    drainCommands();
    return !backlogged;
}

std::size_t AudioEngine::getBackloggedCommandCount()
{
    // Takes the producers' lock, and counts only the backlog, not what already sits in the ring.
    std::lock_guard lock(m_producerMutex);
    return m_backlog.size();
}

void AudioEngine::collectReturnedObjects()
{
    std::lock_guard lock(m_producerMutex);
    // Every collection also retries the backlog, so waiting commands move on even when no new one
    // follows.
    flushBacklogLocked();
    ReturnedObject r;
    while (m_returns.PullItem(r)) {
        switch (r.kind) {
        case kReturnZoneSet:
            delete static_cast<ZoneSet*>(r.object);
            break;
        case kReturnReleaseSamples: {
            auto* list = static_cast<SampleList*>(r.object);
            // Entries are used unchecked; stopChannelSound leaves null pointers out when it builds
            // the list.
            for (int i = 0; i < list->count; ++i)
                list->samples[static_cast<std::size_t>(i)]->deleteSample(-1);
            delete list;
            break;
        }
        default:
            break;
        }
    }
}

namespace {
// Fills the fields common to the commands; callers add slot, object, generation or further values
// before pushing.
template <typename E> E makeCommand(std::int32_t kind, int channel, float value = 0.0f, bool flag = false)
{
    E c;
    c.kind = kind;
    c.channel = channel;
    c.value[0] = value;
    c.flag = flag;
    return c;
}
} // namespace

void AudioEngine::setChannelVolume(int channel, float volume)
{
    collectReturnedObjects();
    pushCommand(makeCommand<EngineCommand>(kCmdVolume, channel, volume));
}

void AudioEngine::setChannelVolumeGroup(int channel, float volume)
{
    collectReturnedObjects();
    pushCommand(makeCommand<EngineCommand>(kCmdVolumeGroup, channel, volume));
}

void AudioEngine::setChannelPan(int channel, float pan)
{
    collectReturnedObjects();
    pushCommand(makeCommand<EngineCommand>(kCmdPan, channel, pan));
}

void AudioEngine::setChannelPitch(int channel, float semitones)
{
    collectReturnedObjects();
    pushCommand(makeCommand<EngineCommand>(kCmdPitch, channel, semitones));
}

void AudioEngine::setChannelGlide(int channel, float t)
{
    collectReturnedObjects();
    pushCommand(makeCommand<EngineCommand>(kCmdGlide, channel, t));
}

void AudioEngine::setChannelChokegroup(int channel, bool choke)
{
    collectReturnedObjects();
    pushCommand(makeCommand<EngineCommand>(kCmdChoke, channel, 0.0f, choke));
}

void AudioEngine::setChannelMono(int channel, bool mono)
{
    collectReturnedObjects();
    pushCommand(makeCommand<EngineCommand>(kCmdMono, channel, 0.0f, mono));
}

void AudioEngine::setChannelLegato(int channel, bool legato)
{
    collectReturnedObjects();
    pushCommand(makeCommand<EngineCommand>(kCmdLegato, channel, 0.0f, legato));
}

void AudioEngine::setChannelOneshot(int channel, bool oneshot)
{
    collectReturnedObjects();
    pushCommand(makeCommand<EngineCommand>(kCmdOneshot, channel, 0.0f, oneshot));
}

void AudioEngine::setChannelSample(int channel, const std::vector<tSampleData>* zones)
{
    collectReturnedObjects();
    // Checked before allocating, so a refused channel leaves nothing to free.
    if (channel < 0 || channel >= engine::kChannelCount) return;
    auto* set = new ZoneSet;
    // Zones beyond kMaxZonesPerChannel are dropped; a null or empty vector yields a set with count
    // 0.
    const std::size_t n =
        zones != nullptr ? std::min<std::size_t>(zones->size(), engine::kMaxZonesPerChannel) : 0;
    set->count = static_cast<int>(n);
    set->zones.reset(new tSampleData[std::max<std::size_t>(n, 1)]);
    for (std::size_t i = 0; i < n; ++i) {
        // Copied and clamped here, so the caller may change its vector once this returns.
        tSampleData z = (*zones)[i];
        z.clampToValidRanges();
        set->zones[i] = z;
    }
    EngineCommand c = makeCommand<EngineCommand>(kCmdSample, channel);
    c.object = set;
    pushCommand(c);
}

// Queues the stop together with the samples to release. They are released only when the list comes
// back through the return ring, so they must stay alive until then.
void AudioEngine::stopChannelSound(int channel, const std::vector<SampleData*>& samples)
{
    collectReturnedObjects();
    if (channel < 0 || channel >= engine::kChannelCount) return;
    auto* list = new SampleList;
    list->samples.reset(new SampleData*[std::max<std::size_t>(samples.size(), 1)]);
    // Packs the non-null pointers to the front: {a, null, b} gives count 2 with a and b at 0 and
    // 1.
    for (SampleData* s : samples)
        if (s != nullptr) list->samples[static_cast<std::size_t>(list->count++)] = s;
    EngineCommand c = makeCommand<EngineCommand>(kCmdStopChannelSound, channel);
    c.object = list;
    pushCommand(c);
}

void AudioEngine::stopAllVoices(int channel)
{
    collectReturnedObjects();
    pushCommand(makeCommand<EngineCommand>(kCmdStopAllVoices, channel));
}

void AudioEngine::setFXMuteForChannelAndPad(bool mute, unsigned slot, int channel)
{
    collectReturnedObjects();
    EngineCommand c = makeCommand<EngineCommand>(kCmdFXMute, channel, 0.0f, mute);
    c.slot = slot;
    pushCommand(c);
}

void AudioEngine::setFX(Audio::eFX fx, unsigned slot)
{
    collectReturnedObjects();
    // The effect travels in the command's channel field.
    EngineCommand c = makeCommand<EngineCommand>(kCmdSetFX, static_cast<int>(fx));
    c.slot = slot;
    pushCommand(c);
}

void AudioEngine::setFXValueX(float x, unsigned slot)
{
    collectReturnedObjects();
    EngineCommand c = makeCommand<EngineCommand>(kCmdFXValueX, 0, x);
    c.slot = slot;
    pushCommand(c);
}

void AudioEngine::setFXValueY(float y, unsigned slot, bool)
{
    collectReturnedObjects();
    EngineCommand c = makeCommand<EngineCommand>(kCmdFXValueY, 0, y);
    c.slot = slot;
    pushCommand(c);
}

void AudioEngine::setFXValueS(float s, unsigned slot)
{
    collectReturnedObjects();
    EngineCommand c = makeCommand<EngineCommand>(kCmdFXValueS, 0, s);
    c.slot = slot;
    pushCommand(c);
}

void AudioEngine::stopCurrentFXOfChannel(unsigned slot)
{
    collectReturnedObjects();
    EngineCommand c = makeCommand<EngineCommand>(kCmdStopCurrentFX, 0);
    c.slot = slot;
    pushCommand(c);
}

// Effect, mix, x and y go in a single command, with mix in value[0], so they cannot be split
// between the ring and the backlog.
void AudioEngine::publishFXSettings(unsigned slot, std::uint32_t generation, Audio::eFX fx, float mix,
                                    float x, float y)
{
    collectReturnedObjects();
    EngineCommand c = makeCommand<EngineCommand>(kCmdPublishFX, static_cast<int>(fx), mix);
    c.slot = slot;
    c.generation = generation;
    c.value[1] = x;
    c.value[2] = y;
    pushCommand(c);
}

void AudioEngine::setMonitor(bool on)
{
    // Takes effect without waiting for commands queued earlier.
    m_bMonitor.store(on);
}

void AudioEngine::setMonitorGroup(int group)
{
    // An invalid group is ignored and the previous one stays.
    if (group >= 0 && group < engine::kGroupCount) m_iMonitorGroup.store(group);
}
