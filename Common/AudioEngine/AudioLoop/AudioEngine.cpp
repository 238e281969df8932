#include "Common/AudioEngine/AudioLoop/AudioEngine.h"

#include "Common/AudioEngine/GeneralClasses/SampleData.h"
#include "Common/Consts/DVAudioSettings.h"
#include "dsp/GaloisReverb.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr float kGainScale = 2147482324.0f;       // K: the float gain 1.0 as a Q31 value
constexpr std::int32_t kVelocityScale = 16909320; // velocity 127 lands just below 2^31
constexpr std::int64_t kRampFactor = 3246384;     // 2^32 / 1,323: one control period of ramp
constexpr std::int64_t kHalf = std::int64_t{1} << 31;

// round(x / 2^32) for a 64-bit product.
inline std::int64_t round32(std::int64_t x) noexcept
{
    return (x + kHalf) >> 32;
}

// A computed float gain truncated to Q31, saturating (as the conversion does on ARM) instead of wrapping
// when a volume above 1 pushes it past full scale.
inline std::int32_t truncGain(float g) noexcept
{
    if (std::isnan(g)) return 0;
    if (g >= 2147483647.0f) return INT32_MAX;
    if (g <= -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(g);
}

inline std::int32_t rampDelta(std::int64_t current, std::int64_t target) noexcept
{
    return static_cast<std::int32_t>(round32((current - target) * kRampFactor));
}

// Buses are 32-bit and wrap, as a hardware accumulator would; the adds are done unsigned so that the
// wrap is defined and the order of voices does not change the result.
inline void busAdd(std::int32_t& bus, std::int64_t v) noexcept
{
    bus = static_cast<std::int32_t>(static_cast<std::uint32_t>(bus) + static_cast<std::uint32_t>(v));
}

enum CommandKind : std::int32_t {
    kCmdVolume = 1,
    kCmdVolumeGroup,
    kCmdPan,
    kCmdPitch,
    kCmdGlide,
    kCmdChoke,
    kCmdMono,
    kCmdLegato,
    kCmdOneshot,
    kCmdSample,
    kCmdStopChannelSound,
    kCmdStopAllVoices,
    kCmdFXMute,
    kCmdSetFX,
    kCmdFXValueX,
    kCmdFXValueY,
    kCmdFXValueS,
    kCmdStopCurrentFX,
    kCmdPublishFX,
};

enum ReturnKind : std::int32_t { kReturnZoneSet = 1, kReturnReleaseSamples = 2, kReturnFreeSampleList = 3 };

} // namespace

// An immutable copy of a channel's zones, built on the main thread.
struct AudioEngine::ZoneSet
{
    int count = 0;
    std::unique_ptr<tSampleData[]> zones;
};

// Slots whose final release waits for the channel's voices to end.
struct AudioEngine::SampleList
{
    int count = 0;
    std::unique_ptr<SampleData*[]> samples;
};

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
    for (int c = 0; c < engine::kChannelCount; ++c) m_channels[static_cast<std::size_t>(c)].group = c / 18;
    m_delayLines.reset(new std::int32_t[2u * 2u * engine::kDelayLineFrames]());
    m_slots[0].line = m_delayLines.get();
    m_slots[1].line = m_delayLines.get() + 2 * engine::kDelayLineFrames;
    allSoundOff();
    initEffects();
    initializeAudio();
    updateAllChannelVolumes();
}

AudioEngine::~AudioEngine()
{
    EngineCommand c;
    while (m_commands.PullItem(c)) discardCommand(c);
    for (const EngineCommand& b : m_backlog) discardCommand(b);
    m_backlog.clear();
    flushPendingReturns();
    collectReturnedObjects();
    teardownEffects();
    for (auto& ch : m_channels) {
        delete ch.zones;
        for (int i = 0; i < ch.deferredCount; ++i) delete ch.deferred[static_cast<std::size_t>(i)];
    }
}

void AudioEngine::setMaxVoices(int maxVoices)
{
    m_iMaxVoices = std::clamp(maxVoices, 1, engine::kVoiceCapacity);
}

void AudioEngine::initializeAudio()
{
    for (auto& b : m_bus) b.fill(0);
    for (auto& g : m_groups) g = GroupStream{};
    // The slots go idle; the session applies each slot's effect again when it starts.
    for (auto& sl : m_slots) {
        sl.active = false;
        sl.fadeState = 0;
        sl.wet = sl.wetDelta = sl.targetWet = 0;
        sl.modDelay[0] = sl.modDelay[1] = sl.modDelta[0] = sl.modDelta[1] = 0;
        sl.lofiPhase[0] = 0;
        sl.lofiPhase[1] = (1 << 30) - 1;
        sl.writeIndex = 0;
    }
    clearFxBuffers();
    m_fSampleRate = 44100.0f;
    m_fInvSampleRate = 1.0f / m_fSampleRate;
    m_fControlPeriod = 1323.0f / m_fSampleRate;
    m_bMonitor = false;
}

void AudioEngine::setSampleRate(float rate)
{
    if (!(rate > 0.0f)) return;
    m_fSampleRate = rate;
    m_fInvSampleRate = 1.0f / rate;
    m_fControlPeriod = 1323.0f / rate;
}

// ---------------------------------------------------------------------------------------------------
// Main-thread side of the command ring.

void AudioEngine::discardCommand(const EngineCommand& c)
{
    if (c.kind == kCmdSample) delete static_cast<ZoneSet*>(c.object);
    // A stop that never reached the engine gives no final release: a voice may still read the samples.
    if (c.kind == kCmdStopChannelSound) delete static_cast<SampleList*>(c.object);
}

void AudioEngine::flushBacklogLocked()
{
    while (!m_backlog.empty() && m_commands.PushItem(m_backlog.front())) m_backlog.pop_front();
}

void AudioEngine::pushCommand(const EngineCommand& c)
{
    // A project load sends more changes than the ring holds between two buffers. None may be lost (a lost
    // sample hand-over or stop would leave the engine on stale or freed zones), so what the ring cannot
    // take waits here, in order, until the render thread has made room.
    std::lock_guard lock(m_producerMutex);
    flushBacklogLocked();
    if (m_backlog.empty() && m_commands.PushItem(c)) return;
    m_backlog.push_back(c);
}

std::size_t AudioEngine::getBackloggedCommandCount()
{
    std::lock_guard lock(m_producerMutex);
    return m_backlog.size();
}

void AudioEngine::collectReturnedObjects()
{
    std::lock_guard lock(m_producerMutex);
    flushBacklogLocked();
    ReturnedObject r;
    while (m_returns.PullItem(r)) {
        switch (r.kind) {
        case kReturnZoneSet:
            delete static_cast<ZoneSet*>(r.object);
            break;
        case kReturnReleaseSamples: {
            auto* list = static_cast<SampleList*>(r.object);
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
    if (channel < 0 || channel >= engine::kChannelCount) return;
    auto* set = new ZoneSet;
    const std::size_t n =
        zones != nullptr ? std::min<std::size_t>(zones->size(), engine::kMaxZonesPerChannel) : 0;
    set->count = static_cast<int>(n);
    set->zones.reset(new tSampleData[std::max<std::size_t>(n, 1)]);
    for (std::size_t i = 0; i < n; ++i) {
        tSampleData z = (*zones)[i];
        z.clampToValidRanges();
        set->zones[i] = z;
    }
    EngineCommand c = makeCommand<EngineCommand>(kCmdSample, channel);
    c.object = set;
    pushCommand(c);
}

void AudioEngine::stopChannelSound(int channel, const std::vector<SampleData*>& samples)
{
    collectReturnedObjects();
    if (channel < 0 || channel >= engine::kChannelCount) return;
    auto* list = new SampleList;
    list->samples.reset(new SampleData*[std::max<std::size_t>(samples.size(), 1)]);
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
    m_bMonitor.store(on);
}

void AudioEngine::setMonitorGroup(int group)
{
    if (group >= 0 && group < engine::kGroupCount) m_iMonitorGroup.store(group);
}

// ---------------------------------------------------------------------------------------------------
// Render-thread side of the command ring.

void AudioEngine::returnObject(int kind, void* object) noexcept
{
    if (object == nullptr) return;
    flushPendingReturns();
    if (m_iPendingReturns == 0 && m_returns.PushItem(ReturnedObject{kind, object})) return;
    if (m_iPendingReturns < kPendingReturnCapacity)
        m_pendingReturns[static_cast<std::size_t>(m_iPendingReturns++)] = {kind, object};
    // Beyond that the main thread has stopped collecting for thousands of changes; the object is kept
    // (leaked) rather than freed here.
}

void AudioEngine::flushPendingReturns() noexcept
{
    int sent = 0;
    while (sent < m_iPendingReturns) {
        const auto& p = m_pendingReturns[static_cast<std::size_t>(sent)];
        if (!m_returns.PushItem(ReturnedObject{p.first, p.second})) break;
        ++sent;
    }
    if (sent == 0) return;
    for (int i = sent; i < m_iPendingReturns; ++i)
        m_pendingReturns[static_cast<std::size_t>(i - sent)] = m_pendingReturns[static_cast<std::size_t>(i)];
    m_iPendingReturns -= sent;
}

void AudioEngine::drainCommands() noexcept
{
    flushPendingReturns();
    EngineCommand c;
    while (m_commands.PullItem(c)) applyCommand(c);
}

void AudioEngine::applyCommand(const EngineCommand& c) noexcept
{
    const bool channelOk = c.channel >= 0 && c.channel < engine::kChannelCount;
    Channel* ch = channelOk ? &m_channels[static_cast<std::size_t>(c.channel)] : nullptr;
    const float v = c.value[0];
    switch (c.kind) {
    case kCmdVolume:
        if (ch) ch->volume = v, updateChannelVolumes(c.channel);
        break;
    case kCmdVolumeGroup:
        if (ch) ch->groupVolume = v, updateChannelVolumes(c.channel);
        break;
    case kCmdPan:
        if (ch) ch->pan = v, updateChannelVolumes(c.channel);
        break;
    case kCmdPitch:
        if (ch) ch->pitch = v;
        break;
    case kCmdGlide:
        if (ch) ch->glideRate = 1.0f / (v * v + 0.0001f);
        break;
    case kCmdChoke:
        if (ch) ch->choke = c.flag;
        break;
    case kCmdMono:
        if (ch) ch->mono = c.flag;
        break;
    case kCmdLegato:
        if (ch) ch->legato = c.flag;
        break;
    case kCmdOneshot:
        if (!ch) break;
        if (c.flag && !ch->oneshot) applyStopAllVoices(c.channel);
        ch->oneshot = c.flag;
        break;
    case kCmdSample: {
        auto* set = static_cast<ZoneSet*>(c.object);
        if (!ch) {
            returnObject(kReturnZoneSet, set);
            break;
        }
        // Voices keep their own buffer pointers, so the old zone set is not read any more.
        returnObject(kReturnZoneSet, const_cast<ZoneSet*>(ch->zones));
        ch->zones = set;
        ch->samplesValid = true;
        break;
    }
    case kCmdStopChannelSound:
        if (ch)
            applyStopChannelSound(c.channel, static_cast<SampleList*>(c.object));
        else
            returnObject(kReturnReleaseSamples, c.object);
        break;
    case kCmdStopAllVoices:
        applyStopAllVoices(c.channel);
        break;
    case kCmdFXMute:
        if (ch && c.slot < 2) {
            (c.slot == 0 ? ch->send1 : ch->send2) = c.flag ? 0.0f : 1.0f;
            updateChannelVolumes(c.channel);
        }
        break;
    case kCmdSetFX:
        if (c.slot < 2) applyFX(c.slot, c.channel);
        break;
    case kCmdFXValueX:
        if (c.slot < 2) applyFXValueX(v, c.slot);
        break;
    case kCmdFXValueY:
        if (c.slot < 2) applyFXValueY(v, c.slot);
        break;
    case kCmdFXValueS:
        if (c.slot < 2) applyFXValueS(v, c.slot);
        break;
    case kCmdStopCurrentFX:
        if (c.slot < 2) applyStopCurrentFX(c.slot);
        break;
    case kCmdPublishFX: {
        if (c.slot >= 2) break;
        FXSlot& s = m_slots[c.slot];
        s.snapshot = FXSnapshot{c.generation, c.channel, c.value[0], c.value[1], c.value[2]};
        // Values that arrive after their generation was applied are live values: pass them on now.
        if (s.appliedGeneration.load(std::memory_order_relaxed) == c.generation && s.fx == c.channel) {
            applyFXValueX(c.value[1], c.slot);
            applyFXValueY(c.value[2], c.slot);
            applyFXValueS(c.value[0], c.slot);
        }
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------------
// Channels and voices (render thread).

void AudioEngine::updateChannelVolumes(int c) noexcept
{
    if (c < 0 || c >= engine::kChannelCount) return;
    Channel& ch = m_channels[static_cast<std::size_t>(c)];
    const float v = ch.volume * ch.groupVolume;
    const float left = v * (1.0f - ch.pan);
    const float right = v * ch.pan;
    const float s1 = (c == engine::kMetronomeChannel || m_slots[0].fx == Audio::kFXNone) ? 0.0f : ch.send1;
    const float s2 = (c == engine::kMetronomeChannel || m_slots[1].fx == Audio::kFXNone) ? 0.0f : ch.send2;
    ch.gains[kFx1L] = left * kGainScale * s1;
    ch.gains[kFx1R] = right * kGainScale * s1;
    ch.gains[kFx2L] = left * kGainScale * s2;
    ch.gains[kFx2R] = right * kGainScale * s2;
    // Delay, chorus and flanger add to the dry signal; the other effects replace part of it.
    auto reduces = [](std::int32_t fx) {
        return !(fx == Audio::kFXDelay || fx == Audio::kFXChorus || fx == Audio::kFXFlanger);
    };
    const float r1 = reduces(m_slots[0].fx) ? s1 : 0.0f;
    const float r2 = reduces(m_slots[1].fx) ? s2 : 0.0f;
    float d = 1.0f - m_fFXS[0] * r1 - m_fFXS[1] * r2;
    if (d < 0.0f) d = 0.0f;
    ch.gains[kDryL] = left * d * kGainScale;
    ch.gains[kDryR] = right * d * kGainScale;

    if (c < engine::kMetronomeChannel && c % 18 == engine::kAudioChannelIndex) {
        GroupStream& g = m_groups[static_cast<std::size_t>(c / 18)];
        for (int k = 0; k < 6; ++k) g.target[k] = truncGain(ch.gains[k]);
        return;
    }
    for (int i = 0; i < m_iActiveVoices; ++i) {
        if (m_table[static_cast<std::size_t>(i)].channel != c) continue;
        Voice& vo = m_voices[static_cast<std::size_t>(i)];
        for (int k = 0; k < 6; ++k) vo.channelGain[k] = truncGain(ch.gains[k]);
    }
}

void AudioEngine::updateAllChannelVolumes() noexcept
{
    for (int c = 0; c < engine::kChannelCount; ++c) updateChannelVolumes(c);
}

void AudioEngine::ageAll() noexcept
{
    for (int i = 0; i < m_iMaxVoices; ++i) ++m_table[static_cast<std::size_t>(i)].age;
}

void AudioEngine::swapVoices(int a, int b) noexcept
{
    if (a == b) return;
    std::swap(m_voices[static_cast<std::size_t>(a)], m_voices[static_cast<std::size_t>(b)]);
    std::swap(m_table[static_cast<std::size_t>(a)], m_table[static_cast<std::size_t>(b)]);
}

void AudioEngine::releaseVoice(int i) noexcept
{
    Voice& v = m_voices[static_cast<std::size_t>(i)];
    v.velocityGain = 0;
    v.releaseCounter = 2;
    m_table[static_cast<std::size_t>(i)].age = 0;
    ageAll();
}

void AudioEngine::releaseDeferredIfIdle(int c) noexcept
{
    Channel& ch = m_channels[static_cast<std::size_t>(c)];
    if (ch.deferredCount == 0 || ch.voiceCount > 0) return;
    for (int i = 0; i < ch.deferredCount; ++i) {
        returnObject(kReturnReleaseSamples, ch.deferred[static_cast<std::size_t>(i)]);
        ch.deferred[static_cast<std::size_t>(i)] = nullptr;
    }
    ch.deferredCount = 0;
}

void AudioEngine::deactivateVoice(int i) noexcept
{
    if (i < 0 || i >= m_iActiveVoices) return;
    VoiceEntry& e = m_table[static_cast<std::size_t>(i)];
    const int c = e.channel;
    if (c >= 0 && c < engine::kChannelCount) {
        Channel& ch = m_channels[static_cast<std::size_t>(c)];
        if (e.inUse) --ch.voiceCount;
        // A voice that ends by itself while its key is down no longer counts as held.
        if (e.inUse && e.held && ch.heldVoices > 0) --ch.heldVoices;
    }
    e.inUse = false;
    e.held = false;
    const int last = m_iActiveVoices - 1;
    swapVoices(i, last);
    --m_iActiveVoices;
    if (c >= 0 && c < engine::kChannelCount) releaseDeferredIfIdle(c);
}

Step20_12 AudioEngine::computeStep(const Voice& v, int note) const noexcept
{
    const float x = (static_cast<float>(note) + v.semitoneOffset) * (1.0f / 12.0f);
    const float f = v.rateRatio * std::pow(2.0f, x + 12.0f);
    double d = static_cast<double>(f);
    if (d < 0.0) d = 0.0;
    if (d > 4294967295.0) d = 4294967295.0;
    Step20_12 step = static_cast<Step20_12>(d);
    // Steps within 2/4,096 of a whole frame snap onto it, so unpitched playback reads samples exactly.
    const Step20_12 frac = step & 4095u;
    if (frac <= 2u)
        step -= frac;
    else if (frac >= 4094u)
        step += 4096u - frac;
    return step;
}

int AudioEngine::midiAllocateVoice(int channel, int note, int velocity, int noteId) noexcept
{
    if (channel < 0 || channel >= engine::kChannelCount || note < 0 || note > 127) return -1;
    int voice;
    if (m_iActiveVoices < m_iMaxVoices) {
        voice = m_iActiveVoices;
    } else {
        voice = 0;
        for (int i = 1; i < m_iActiveVoices; ++i)
            if (m_table[static_cast<std::size_t>(i)].age > m_table[static_cast<std::size_t>(voice)].age)
                voice = i;
        VoiceEntry& old = m_table[static_cast<std::size_t>(voice)];
        if (old.channel >= 0 && old.channel < engine::kChannelCount) {
            Channel& oc = m_channels[static_cast<std::size_t>(old.channel)];
            if (old.held && oc.heldVoices > 0) --oc.heldVoices;
            --oc.voiceCount;
        }
        old.inUse = false; // voiceOn counts it in again
        if (old.channel >= 0 && old.channel < engine::kChannelCount) releaseDeferredIfIdle(old.channel);
    }
    VoiceEntry& e = m_table[static_cast<std::size_t>(voice)];
    e.channel = channel;
    e.note = note;
    e.velocity = velocity;
    e.noteId = noteId;
    e.age = 0;
    e.held = true;
    ageAll();
    ++m_channels[static_cast<std::size_t>(channel)].heldVoices;
    return voice;
}

bool AudioEngine::hasZoneFor(const Channel& ch, int note, int velocity) const noexcept
{
    if (!ch.samplesValid || ch.zones == nullptr) return false;
    for (int z = 0; z < ch.zones->count; ++z) {
        const tSampleData& cand = ch.zones->zones[static_cast<std::size_t>(z)];
        if (cand.noteMin <= note && note <= cand.noteMax && cand.velMin <= velocity &&
            velocity <= cand.velMax)
            return true;
    }
    return false;
}

void AudioEngine::voiceOn(int voice, int channel, int note, int velocity) noexcept
{
    if (voice < 0) return;
    if (voice >= m_iActiveVoices) {
        voice = m_iActiveVoices;
        ++m_iActiveVoices;
    }
    Channel& ch = m_channels[static_cast<std::size_t>(channel)];
    VoiceEntry& e = m_table[static_cast<std::size_t>(voice)];
    if (!e.inUse) {
        e.inUse = true;
        ++ch.voiceCount;
    }
    const tSampleData* zone = nullptr;
    if (ch.samplesValid && ch.zones != nullptr) {
        for (int z = 0; z < ch.zones->count; ++z) {
            const tSampleData& cand = ch.zones->zones[static_cast<std::size_t>(z)];
            if (cand.noteMin <= note && note <= cand.noteMax && cand.velMin <= velocity &&
                velocity <= cand.velMax) {
                zone = &cand;
                break;
            }
        }
    }
    if (zone == nullptr || zone->sampleEnd < 2 || zone->leftBuffer == nullptr ||
        zone->rightBuffer == nullptr || zone->sampleStart + 1 >= zone->sampleEnd) {
        deactivateVoice(voice);
        return;
    }
    Voice& v = m_voices[static_cast<std::size_t>(voice)];
    v.left = zone->leftBuffer;
    v.right = zone->rightBuffer;
    v.position = static_cast<Pos20_12>(zone->sampleStart) << 12;
    v.end = static_cast<Pos20_12>(zone->sampleEnd - 1) << 12;
    if (zone->loopLength == 0.0f || ch.oneshot) {
        v.loopEnd = ~Pos20_12{0};
        v.loopLength = 0;
    } else {
        v.loopLength = static_cast<Pos20_12>(static_cast<double>(zone->loopLength) * 4096.0 + 0.5);
        v.loopEnd = (static_cast<Pos20_12>(zone->loopStart) << 12) + v.loopLength;
    }
    v.semitoneOffset = ch.pitch - static_cast<float>(zone->rootKey);
    v.rateRatio = zone->sampleRate * m_fInvSampleRate;
    v.step = computeStep(v, note);
    v.targetStep = v.step;
    v.glideMultiplier = 1 << 30;
    v.velocityGain = velocity * kVelocityScale;
    v.releaseCounter = 0;
    v.finished = false;
    for (int k = 0; k < 6; ++k) {
        v.channelGain[k] = truncGain(ch.gains[k]);
        v.gain[k] = static_cast<GainQ31>(round32(std::int64_t{v.channelGain[k]} * v.velocityGain));
        v.delta[k] = 0;
    }
}

void AudioEngine::voiceGlide(int voice, int channel, int note, int velocity) noexcept
{
    Voice& v = m_voices[static_cast<std::size_t>(voice)];
    const Channel& ch = m_channels[static_cast<std::size_t>(channel)];
    v.targetStep = computeStep(v, note);
    const float r = static_cast<float>(v.targetStep) / static_cast<float>(std::max<Step20_12>(v.step, 1u));
    const float g = std::pow(r, m_fControlPeriod * ch.glideRate);
    if (g >= 1.9999f) {
        v.step = v.targetStep;
        v.glideMultiplier = 1 << 30;
    } else {
        v.glideMultiplier = static_cast<std::int32_t>(g * 1073741824.0f);
    }
    const Step20_12 frac = v.step & 4095u;
    if (frac <= 2u)
        v.step -= frac;
    else if (frac >= 4094u)
        v.step += 4096u - frac;
    v.velocityGain = velocity * kVelocityScale;
}

void AudioEngine::midiNoteOn(int channel, int note, int velocity, int noteId) noexcept
{
    if (channel < 0 || channel >= engine::kChannelCount || note < 0 || note > 127) return;
    if (velocity > 127) velocity = 127;
    if (velocity < 0) velocity = 0;
    Channel& ch = m_channels[static_cast<std::size_t>(channel)];

    int legatoVoice = -1;
    if (ch.legato && ch.heldVoices > 0) {
        for (int i = 0; i < m_iActiveVoices; ++i) {
            const VoiceEntry& e = m_table[static_cast<std::size_t>(i)];
            if (e.inUse && e.channel == channel && e.held) {
                legatoVoice = i;
                break;
            }
        }
    }
    if (legatoVoice >= 0) {
        VoiceEntry& e = m_table[static_cast<std::size_t>(legatoVoice)];
        if (m_voices[static_cast<std::size_t>(legatoVoice)].releaseCounter == 0) {
            for (auto& g : m_glide) {
                if (g.used) continue;
                g = GlideEntry{true, e.channel, e.note, e.velocity, e.noteId};
                break;
            }
        }
        voiceGlide(legatoVoice, channel, note, velocity);
        e.note = note;
        e.velocity = velocity;
        e.noteId = noteId;
    }

    if (ch.choke) {
        for (int i = 0; i < m_iActiveVoices; ++i) {
            const VoiceEntry& e = m_table[static_cast<std::size_t>(i)];
            if (i == legatoVoice || !e.inUse) continue;
            const Channel& other = m_channels[static_cast<std::size_t>(e.channel)];
            if (other.group == ch.group && other.choke) releaseVoice(i);
        }
    } else if (ch.mono) {
        for (int i = 0; i < m_iActiveVoices; ++i) {
            const VoiceEntry& e = m_table[static_cast<std::size_t>(i)];
            if (i != legatoVoice && e.inUse && e.channel == channel) releaseVoice(i);
        }
    }

    if (legatoVoice < 0) {
        // A note that no zone plays must not steal a sounding voice for nothing.
        if (!hasZoneFor(ch, note, velocity)) return;
        const int v = midiAllocateVoice(channel, note, velocity, noteId);
        voiceOn(v, channel, note, velocity);
    } else {
        m_voices[static_cast<std::size_t>(legatoVoice)].releaseCounter = 0;
    }
}

void AudioEngine::forgetGlide(int channel, int note) noexcept
{
    for (auto& g : m_glide)
        if (g.used && g.channel == channel && g.note == note) g = GlideEntry{};
}

void AudioEngine::compactGlideMemory() noexcept
{
    std::size_t w = 0;
    for (std::size_t r = 0; r < m_glide.size(); ++r)
        if (m_glide[r].used) m_glide[w++] = m_glide[r];
    for (; w < m_glide.size(); ++w) m_glide[w] = GlideEntry{};
}

void AudioEngine::midiNoteOff(int channel, int note, int noteId) noexcept
{
    if (channel < 0 || channel >= engine::kChannelCount || note < -1 || note > 127) return;
    Channel& ch = m_channels[static_cast<std::size_t>(channel)];
    auto matches = [&](const VoiceEntry& e) {
        return e.inUse && e.channel == channel && (note == -1 || (e.note == note && e.noteId == noteId));
    };

    if (ch.legato) {
        bool heldMatch = note == -1;
        for (int i = 0; i < m_iActiveVoices && !heldMatch; ++i) {
            const VoiceEntry& e = m_table[static_cast<std::size_t>(i)];
            heldMatch = e.held && matches(e);
        }
        bool replayed = false;
        if (heldMatch) {
            for (int gi = static_cast<int>(m_glide.size()) - 1; gi >= 0; --gi) {
                const GlideEntry g = m_glide[static_cast<std::size_t>(gi)];
                if (!g.used || g.channel != channel || g.note == note) continue;
                m_glide[static_cast<std::size_t>(gi)] = GlideEntry{};
                midiNoteOn(channel, g.note, g.velocity, g.noteId);
                replayed = true;
                break;
            }
        }
        (void)replayed;
        if (note >= 0) forgetGlide(channel, note);
        compactGlideMemory();
    }

    if (ch.oneshot) return;
    for (int i = 0; i < m_iActiveVoices; ++i) {
        VoiceEntry& e = m_table[static_cast<std::size_t>(i)];
        if (!matches(e)) continue;
        if (e.held) {
            e.held = false;
            if (ch.heldVoices > 0) --ch.heldVoices;
        }
        releaseVoice(i);
    }
}

void AudioEngine::applyStopAllVoices(int channel) noexcept
{
    if (channel == -1) {
        for (auto& g : m_glide) g = GlideEntry{};
    } else {
        for (auto& g : m_glide)
            if (g.used && g.channel == channel) g = GlideEntry{};
        compactGlideMemory();
    }
    for (int i = 0; i < m_iActiveVoices; ++i) {
        const VoiceEntry& e = m_table[static_cast<std::size_t>(i)];
        if (e.inUse && (channel == -1 || e.channel == channel)) releaseVoice(i);
    }
}

void AudioEngine::applyStopChannelSound(int channel, SampleList* list) noexcept
{
    Channel& ch = m_channels[static_cast<std::size_t>(channel)];
    ch.samplesValid = false;
    for (int i = 0; i < m_iActiveVoices; ++i) {
        const VoiceEntry& e = m_table[static_cast<std::size_t>(i)];
        if (e.inUse && e.channel == channel) midiNoteOff(channel, e.note, e.noteId);
    }
    if (list == nullptr) return;
    if (ch.voiceCount == 0) {
        returnObject(kReturnReleaseSamples, list);
        return;
    }
    if (ch.deferredCount == engine::kMaxDeferredListsPerChannel) {
        // The channel's samples were swapped many times while its voices kept sounding: cut them so
        // the waiting slots can be released.
        for (int i = m_iActiveVoices - 1; i >= 0; --i)
            if (m_table[static_cast<std::size_t>(i)].inUse &&
                m_table[static_cast<std::size_t>(i)].channel == channel)
                deactivateVoice(i);
        returnObject(kReturnReleaseSamples, list);
        return;
    }
    ch.deferred[static_cast<std::size_t>(ch.deferredCount++)] = list;
}

void AudioEngine::allSoundOff() noexcept
{
    for (auto& e : m_table) e = VoiceEntry{};
    for (auto& ch : m_channels) {
        ch.voiceCount = 0;
        ch.heldVoices = 0;
    }
    m_iActiveVoices = 0;
    for (int c = 0; c < engine::kChannelCount; ++c) releaseDeferredIfIdle(c);
}

void AudioEngine::setInput(const tStereo16bit* input, int frames) noexcept
{
    m_pInput = input;
    m_iInputFrames = std::clamp(frames, 0, engine::kMaxBufferFrames);
}

// ---------------------------------------------------------------------------------------------------
// Rendering.

void AudioEngine::controlTick() noexcept
{
    for (auto& g : m_groups)
        for (int k = 0; k < 6; ++k) g.delta[k] = rampDelta(g.current[k], g.target[k]);

    for (int i = 0; i < m_iActiveVoices;) {
        Voice& v = m_voices[static_cast<std::size_t>(i)];
        if (v.releaseCounter > 0 && --v.releaseCounter == 0) {
            deactivateVoice(i); // the last voice moves into i and is visited next
            continue;
        }
        for (int k = 0; k < 6; ++k) {
            const std::int64_t target = round32(std::int64_t{v.channelGain[k]} * v.velocityGain);
            v.delta[k] = rampDelta(v.gain[k], target);
        }
        if (v.glideMultiplier != (1 << 30)) {
            // round(multiplier x step x 4 / 2^32), which is (multiplier x step + 2^29) / 2^30 exactly
            const std::int64_t next = (std::int64_t{v.glideMultiplier} * static_cast<std::int64_t>(v.step) +
                                       (std::int64_t{1} << 29)) >>
                                      30;
            v.step = static_cast<Step20_12>(std::clamp<std::int64_t>(next, 0, UINT32_MAX));
            const __int128 passed = (static_cast<__int128>(static_cast<std::int64_t>(v.step) - v.targetStep) *
                                         (std::int64_t{v.glideMultiplier} - (1 << 30)) +
                                     (std::int64_t{1} << 31)) >>
                                    32;
            if (passed > 0) {
                v.step = v.targetStep;
                v.glideMultiplier = 1 << 30;
            }
        }
        ++i;
    }
    processEffectsControlRate();
    m_iControlCountdown = engine::kControlTickFrames;
}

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
        for (int i = start; i < end; ++i) {
            const bool have = i < m_iInputFrames;
            const std::int64_t L = have ? std::int64_t{m_pInput[i].left} * 8192 : 0;
            const std::int64_t R = have ? std::int64_t{m_pInput[i].right} * 8192 : 0;
            for (int k = 0; k < 6; ++k) {
                // The group's gains as they stand at this frame, before its own step below.
                const std::int64_t g = static_cast<std::int32_t>(static_cast<std::uint32_t>(mg.current[k]) -
                                                                 static_cast<std::uint32_t>(mg.delta[k]) *
                                                                     static_cast<std::uint32_t>(i - start));
                m_bus[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] =
                    static_cast<std::int32_t>(round32(g * ((k & 1) ? R : L)));
            }
        }
    } else {
        for (auto& b : m_bus) std::fill(b.begin() + start, b.begin() + end, 0);
    }

    // Recorded-audio streams of the groups.
    for (int gi = 0; gi < engine::kGroupCount; ++gi) {
        GroupStream& g = m_groups[static_cast<std::size_t>(gi)];
        const bool streaming = groupStates[gi] == kGroupStreaming;
        for (int i = start; i < end; ++i) {
            for (int k = 0; k < 6; ++k) g.current[k] -= g.delta[k];
            if (!streaming) continue;
            const std::int64_t L =
                std::int64_t{static_cast<std::int32_t>(g.left[static_cast<std::size_t>(i)] * 1677216.0f)} *
                128;
            const std::int64_t R =
                std::int64_t{static_cast<std::int32_t>(g.right[static_cast<std::size_t>(i)] * 1677216.0f)} *
                128;
            const auto ui = static_cast<std::size_t>(i);
            busAdd(dryL[ui], round32(g.current[kDryL] * L));
            busAdd(dryR[ui], round32(g.current[kDryR] * R));
            busAdd(f1L[ui], round32(g.current[kFx1L] * L));
            busAdd(f1R[ui], round32(g.current[kFx1R] * R));
            busAdd(f2L[ui], round32(g.current[kFx2L] * L));
            busAdd(f2R[ui], round32(g.current[kFx2R] * R));
            const std::int64_t p = std::max({g.current[kDryL], g.current[kFx1L], g.current[kFx2L]});
            const std::int64_t avg = (std::llabs(L) + std::llabs(R)) / 2;
            const std::int64_t peak = round32(p * avg);
            if (peak > m_iGroupPeakLocal[gi]) m_iGroupPeakLocal[gi] = static_cast<std::int32_t>(peak);
        }
    }

    // Voices, each over the whole stretch (no event or control tick falls inside it).
    for (int vi = 0; vi < m_iActiveVoices; ++vi) {
        Voice& v = m_voices[static_cast<std::size_t>(vi)];
        if (v.finished) continue;
        const int channel = m_table[static_cast<std::size_t>(vi)].channel;
        const int group = channel < engine::kMetronomeChannel ? channel / 18 : -1;
        const bool muted = group >= 0 && groupStates[group] == kGroupMuted;
        renderVoice(v, start, end, group, muted);
    }
    // Voices that reached their end leave now, in index order.
    for (int vi = 0; vi < m_iActiveVoices;) {
        if (m_voices[static_cast<std::size_t>(vi)].finished) {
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
    std::int32_t* frameL = m_voiceLeft.data();
    std::int32_t* frameR = m_voiceRight.data();
    const std::int16_t* left = v.left;
    const std::int16_t* right = v.right;
    Pos20_12 pos = v.position;
    std::int32_t lowest = INT32_MAX;
    std::int32_t highest = INT32_MIN;
    const int count = end - start;
    int n = 0;
    for (; n < count; ++n) {
        const std::size_t j = static_cast<std::size_t>(pos >> 12);
        const std::int32_t f = static_cast<std::int32_t>(pos & 4095u);
        const std::int32_t a = left[j], b = left[j + 1];
        const std::int32_t ar = right[j], br = right[j + 1];
        pos += v.step;
        if (pos > v.loopEnd) pos -= v.loopLength;
        if (pos >= v.end) {
            v.finished = true;
            break;
        }
        // |b - a| < 2^16 and f < 2^12: both terms and their sum stay well inside 32 bits.
        const std::int32_t L = (b - a) * f + a * 4096;
        frameL[n] = L;
        frameR[n] = (br - ar) * f + ar * 4096;
        lowest = std::min(lowest, L);
        highest = std::max(highest, L);
    }
    v.position = pos;

    // The gain of rendered frame i of bus k: start minus (i + 1) steps, wrapping as 32-bit steps do.
    auto gainAt = [&v](int k, int i) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v.gain[k]) -
                                         static_cast<std::uint32_t>(v.delta[k]) *
                                             static_cast<std::uint32_t>(i + 1));
    };
    if (!muted && n > 0) {
        // Buses in left/right pairs, so one pass over the frames serves both sides of a send.
        for (int k = 0; k < 6; k += 2) {
            std::int32_t* busL = m_bus[static_cast<std::size_t>(k)].data() + start;
            std::int32_t* busR = m_bus[static_cast<std::size_t>(k + 1)].data() + start;
            if (v.delta[k] == 0 && v.delta[k + 1] == 0) {
                const std::int64_t gl = v.gain[k];
                const std::int64_t gr = v.gain[k + 1];
                if (gl == 0 && gr == 0) continue; // adds round32(0) = 0
                for (int i = 0; i < n; ++i) {
                    busAdd(busL[i], round32(gl * frameL[i]));
                    busAdd(busR[i], round32(gr * frameR[i]));
                }
            } else {
                for (int i = 0; i < n; ++i) {
                    busAdd(busL[i], round32(std::int64_t{gainAt(k, i)} * frameL[i]));
                    busAdd(busR[i], round32(std::int64_t{gainAt(k + 1, i)} * frameR[i]));
                }
            }
        }
        if (group >= 0) {
            std::int64_t peak = 0;
            if (v.delta[kDryL] == 0 && v.delta[kFx1L] == 0 && v.delta[kFx2L] == 0) {
                // round32(p * L) is monotonic in L, so its largest magnitude sits at an extreme of L.
                const std::int64_t p = std::max({v.gain[kDryL], v.gain[kFx1L], v.gain[kFx2L]});
                peak =
                    std::max<std::int64_t>(std::llabs(round32(p * lowest)), std::llabs(round32(p * highest)));
            } else {
                for (int i = 0; i < n; ++i) {
                    const std::int64_t p = std::max({gainAt(kDryL, i), gainAt(kFx1L, i), gainAt(kFx2L, i)});
                    peak = std::max<std::int64_t>(peak, std::llabs(round32(p * frameL[i])));
                }
            }
            const auto clipped = static_cast<std::int32_t>(std::min<std::int64_t>(peak, INT32_MAX));
            if (clipped > m_iGroupPeakLocal[group]) m_iGroupPeakLocal[group] = clipped;
        }
    }
    for (int k = 0; k < 6; ++k) v.gain[k] = gainAt(k, n - 1);
}

void AudioEngine::processVoices(const std::vector<LivePatternEvent>& events, int frames,
                                const eGroupState* groupStates) noexcept
{
    m_uFrameCounter.fetch_add(static_cast<std::uint32_t>(frames), std::memory_order_relaxed);
    for (auto& p : m_iGroupPeakLocal) p = 0;
    const int eventCount = static_cast<int>(events.size());
    auto offsetOf = [&](int e) {
        return std::clamp(static_cast<int>(events[static_cast<std::size_t>(e)].m_nOffset), 0, frames - 1);
    };
    int i = 0;
    while (i < frames) {
        int nextEvent = frames;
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
    frames = std::min(frames, engine::kMaxBufferFrames);
    drainCommands();
    processVoices(events, frames, groupStates);
    processEffects(frames);
    processLimiter(output, frames);
    m_iInputFrames = 0;
    m_pInput = nullptr;
    if (!m_bRunning.load(std::memory_order_relaxed)) std::fill(output, output + frames, tStereo16bit{});
    publishStats();
}

void AudioEngine::publishStats() noexcept
{
    m_iPublishedVoices.store(m_iActiveVoices, std::memory_order_relaxed);
    if (m_bRunning.load(std::memory_order_relaxed)) {
        std::int32_t peak = m_iPeakVoiceCount.load(std::memory_order_relaxed);
        while (m_iActiveVoices > peak &&
               !m_iPeakVoiceCount.compare_exchange_weak(peak, m_iActiveVoices, std::memory_order_relaxed)) {}
    }
    for (int g = 0; g < engine::kGroupCount; ++g) {
        int channels = 0;
        for (int idx = 0; idx <= engine::kKeysChannelIndex; ++idx)
            if (m_channels[static_cast<std::size_t>(g * 18 + idx)].voiceCount > 0) ++channels;
        m_aGroupChannelsWithVoices[g].store(channels, std::memory_order_relaxed);
        m_aGroupPeak[g].store(m_iGroupPeakLocal[g], std::memory_order_relaxed);
    }
}

int AudioEngine::getNumVoicesActive(int group) const
{
    if (group == -1) return m_iPublishedVoices.load(std::memory_order_relaxed);
    if (group < 0 || group >= engine::kGroupCount) return 0;
    return m_aGroupChannelsWithVoices[group].load(std::memory_order_relaxed);
}

int AudioEngine::getPeakVoiceCount()
{
    return m_iPeakVoiceCount.exchange(0, std::memory_order_relaxed);
}

std::int32_t AudioEngine::getGroupPeak(int group) const
{
    if (group < 0 || group >= engine::kGroupCount) return 0;
    return m_aGroupPeak[group].load(std::memory_order_relaxed);
}

std::uint32_t AudioEngine::getFXAppliedGeneration(unsigned slot) const
{
    return slot < 2 ? m_slots[slot].appliedGeneration.load(std::memory_order_acquire) : 0;
}
