// Render thread: the engine's command ring, voice allocation, notes on and off.
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/AudioEngineInternal.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"

#include "Common/AudioEngine/GeneralClasses/SampleData.h"
#include "Common/Consts/DVAudioSettings.h"
#include "dsp/GaloisReverb.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace audio_engine_detail;

// ---------------------------------------------------------------------------------------------------
// Render-thread side of the command ring.

void AudioEngine::returnObject(int kind, void* object) noexcept
{
    // Hands an object the render thread has finished with to the main thread, so nothing is freed
    // here. Null is ignored. Waiting entries go first, and the object goes straight into the ring
    // only when none are left, which keeps the objects in the order they were returned.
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
    // Pushes the waiting entries oldest first and stops at the first the ring refuses. The rest
    // then move to the front: with 5 waiting and 2 sent, entries 2 to 4 become 0 to 2 and the
    // count drops to 3.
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
    // Entries that found the ring full get another try at each drain, even when no command returns
    // anything.
    flushPendingReturns();
    EngineCommand c;
    while (m_commands.PullItem(c)) applyCommand(c);
}

void AudioEngine::applyCommand(const EngineCommand& c) noexcept
{
    // The channel field does not hold a channel number for every kind: kCmdSetFX and kCmdPublishFX
    // carry the effect type in it, and kCmdStopAllVoices takes -1 for all channels. An
    // out-of-range value therefore leaves ch null instead of dropping the command, and each case
    // that uses ch tests it.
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
        // A longer glide value gives a smaller exponent in voiceGlide: 1 gives about 1, 0.1 gives
        // about 99. The added 0.0001 keeps 0 from dividing by zero and caps the rate at 10,000.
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
        // Note-offs release nothing on a oneshot channel, so voices still held when the mode is
        // switched on have to be released here.
        if (c.flag && !ch->oneshot) applyStopAllVoices(c.channel);
        ch->oneshot = c.flag;
        break;
    case kCmdSample: {
        // The command owns the zone set until a channel takes it. With no valid channel it goes
        // straight back to the main thread.
        auto* set = static_cast<ZoneSet*>(c.object);
        if (!ch) {
            returnObject(kReturnZoneSet, set);
            break;
        }
        // Voices keep their own buffer pointers, so the old zone set is not read any more.
        returnObject(kReturnZoneSet, const_cast<ZoneSet*>(ch->zones));
        ch->zones = set;
        // Lifts the block on new voices that applyStopChannelSound set.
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
        // The values arrive in the order S, X, Y, and the channel field is the effect type, which
        // is compared with s.fx below.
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
    // Works out the channel's six bus gains and copies them, truncated to fixed point, to whatever
    // plays the channel. The pan is linear: volume 1, group volume 1 and pan 0.5 give 0.5 on each
    // side. Must run again after a change to volume, pan, sends, the effect types or m_fFXS, since
    // all of them enter the result.
    if (c < 0 || c >= engine::kChannelCount) return;
    Channel& ch = m_channels[static_cast<std::size_t>(c)];
    const float v = ch.volume * ch.groupVolume;
    const float left = v * (1.0f - ch.pan);
    const float right = v * ch.pan;
    // A zero send also zeroes r1 or r2 below, so the metronome and an empty slot lose nothing from
    // the dry signal.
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
    // Two replacing effects can ask for more than the whole dry signal: with full sends, 0.6 and
    // 0.6 give -0.2, which is held at 0 so that the dry signal is not inverted.
    float d = 1.0f - m_fFXS[0] * r1 - m_fFXS[1] * r2;
    if (d < 0.0f) d = 0.0f;
    ch.gains[kDryL] = left * d * kGainScale;
    ch.gains[kDryR] = right * d * kGainScale;

    // Audio tracks take their gains through the group's stream, so the voice table is not searched
    // for them.
    if (engine::isAudioTrackChannel(c)) {
        GroupStream& g = m_groups[static_cast<std::size_t>(engine::groupOfChannel(c))];
        for (int k = 0; k < 6; ++k) g.target[k] = truncGain(ch.gains[k]);
        return;
    }
    for (int i = 0; i < m_iActiveVoices; ++i) {
        // Only the channel part of the gain changes here. The voice's current gain stays as it is,
        // so this step causes no jump in level.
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
    // An age counts the allocations and releases since the entry was last reset. Callers zero an
    // entry first, so the newest one ends up at 1.
    for (int i = 0; i < m_iMaxVoices; ++i) ++m_table[static_cast<std::size_t>(i)].age;
}

void AudioEngine::swapVoices(int a, int b) noexcept
{
    // m_voices and m_table are parallel arrays and must move together. Afterwards an index or
    // reference to either place names the other voice.
    if (a == b) return;
    std::swap(m_voices[static_cast<std::size_t>(a)], m_voices[static_cast<std::size_t>(b)]);
    std::swap(m_table[static_cast<std::size_t>(a)], m_table[static_cast<std::size_t>(b)]);
}

void AudioEngine::releaseVoice(int i) noexcept
{
    // Starts a release without ending the voice: the entry stays in use and keeps counting in
    // voiceCount. The held flag is left alone too, so midiNoteOff clears it before calling this,
    // while choke, mono and stop-all leave the voice held. The age restarts, which puts a freshly
    // released voice behind older ones when a voice has to be stolen.
    Voice& v = m_voices[static_cast<std::size_t>(i)];
    v.velocityGain = 0;
    v.releaseCounter = 2;
    m_table[static_cast<std::size_t>(i)].age = 0;
    ageAll();
}

void AudioEngine::releaseDeferredIfIdle(int c) noexcept
{
    // Sounding voices keep raw pointers into the sample buffers, so the waiting lists go back only
    // when the channel has no voice left. Call it after voiceCount has been lowered, or it returns
    // without doing anything.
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
    // Copied now because e refers to a table place, which holds another voice after the swap
    // below.
    const int c = e.channel;
    if (c >= 0 && c < engine::kChannelCount) {
        Channel& ch = m_channels[static_cast<std::size_t>(c)];
        if (e.inUse) --ch.voiceCount;
        // A voice that ends by itself while its key is down no longer counts as held.
        if (e.inUse && e.held && ch.heldVoices > 0) --ch.heldVoices;
    }
    e.inUse = false;
    e.held = false;
    // The active voices fill places 0 to m_iActiveVoices - 1 without gaps, so the last one moves
    // into the hole. A loop that deactivates voices must run from the end down, otherwise it skips
    // the one that moved in.
    const int last = m_iActiveVoices - 1;
    swapVoices(i, last);
    --m_iActiveVoices;
    if (c >= 0 && c < engine::kChannelCount) releaseDeferredIfIdle(c);
}

Step20_12 AudioEngine::computeStep(const Voice& v, int note) const noexcept
{
    // The step is a 20.12 count of source frames per output frame. The 12 added to the exponent
    // multiplies by 4,096, the fixed-point scale. With a rate ratio of 1, a note at its root key
    // gives x = 0 and a step of 4,096, one whole frame; an octave higher gives 8,192.
    const float x = (static_cast<float>(note) + v.semitoneOffset) * (1.0f / 12.0f);
    const float f = v.rateRatio * std::pow(2.0f, x + 12.0f);
    double d = static_cast<double>(f);
    if (d < 0.0) d = 0.0;
    // Bounds the value before the conversion, because a floating-point value outside the integer's
    // range has no defined result.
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
    // A free place is only named here: m_iActiveVoices grows in voiceOn, which has to follow
    // before anything else uses the table. With every place taken, the voice with the highest age
    // is stolen, and among equals the one with the lowest index.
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
        // The stolen voice may have been the last one its channel's waiting sample lists depended
        // on.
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
    // The key and velocity ranges include both ends. voiceOn repeats this test, so the two must
    // change together: if this one accepted more, midiNoteOn could steal a voice that voiceOn then
    // drops.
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
    // A new place and a stolen one both arrive with inUse false, the old channel's count having
    // already been lowered, so the voice is counted exactly once.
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
                // The first match wins, so the order of the zones decides where ranges overlap.
                zone = &cand;
                break;
            }
        }
    }
    // At least two frames are needed: start 100 with end 101 is refused, while end 102 plays and
    // sets v.end to frame 101, or 413,696 in 20.12. Deactivating also takes back the voice and
    // held counts made for this note.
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
        // The largest possible position serves as a loop end that playback cannot pass, so the
        // voice runs on to v.end.
        v.loopEnd = ~Pos20_12{0};
        v.loopLength = 0;
    } else {
        // Loop lengths may have a fraction of a frame. 100.25 frames become 410,624, and the added
        // 0.5 rounds to the nearest 1/4,096.
        v.loopLength = static_cast<Pos20_12>(static_cast<double>(zone->loopLength) * 4096.0 + 0.5);
        v.loopEnd = (static_cast<Pos20_12>(zone->loopStart) << 12) + v.loopLength;
    }
    v.semitoneOffset = ch.pitch - static_cast<float>(zone->rootKey);
    v.rateRatio = zone->sampleRate * m_fInvSampleRate;
    // Reads semitoneOffset and rateRatio, so both must be set first. A multiplier of 1 << 30
    // stands for 1.0, meaning no glide.
    v.step = computeStep(v, note);
    v.targetStep = v.step;
    v.glideMultiplier = 1 << 30;
    v.velocityGain = velocity * kVelocityScale;
    v.releaseCounter = 0;
    v.finished = false;
    // The gains start at their full value with no ramp, so nothing is carried over from the voice
    // that used this place before.
    for (int k = 0; k < 6; ++k) {
        v.channelGain[k] = truncGain(ch.gains[k]);
        v.gain[k] = static_cast<GainQ31>(round32(std::int64_t{v.channelGain[k]} * v.velocityGain));
        v.delta[k] = 0;
    }
}

void AudioEngine::voiceGlide(int voice, int channel, int note, int velocity) noexcept
{
    // Retunes a sounding voice without restarting its sample. The multiplier is the ratio of
    // target to current step, raised to the control period times the glide rate. For an octave up
    // and an exponent of 0.1 it is about 1.072, and ten such factors make the full 2.
    Voice& v = m_voices[static_cast<std::size_t>(voice)];
    const Channel& ch = m_channels[static_cast<std::size_t>(channel)];
    v.targetStep = computeStep(v, note);
    const float r = static_cast<float>(v.targetStep) / static_cast<float>(std::max<Step20_12>(v.step, 1u));
    const float g = std::pow(r, m_fControlPeriod * ch.glideRate);
    // The multiplier has 30 fraction bits in a signed 32-bit value, so 2.0 would not fit. A glide
    // that fast jumps to its target instead.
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
    // Legato takes over the first held voice of the channel instead of starting another. With none
    // held, the note starts as usual.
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
        // The note being left is remembered so that midiNoteOff can return to it. A voice already
        // in release has no note to go back to, and when the memory is full the note is not
        // stored.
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
            // The legato voice now carries the new note, so it must survive the choke.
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
        // The taken-over voice may have been released by a choke while still marked held.
        // voiceGlide has given it a velocity gain again, and clearing the counter ends the
        // release.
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
    // Moves the used entries to the front in their old order: places 0, 2 and 5 become 0, 1 and 2.
    // New entries take the first free place, so after this a higher index means a later note,
    // which midiNoteOff relies on.
    std::size_t w = 0;
    for (std::size_t r = 0; r < m_glide.size(); ++r)
        if (m_glide[r].used) m_glide[w++] = m_glide[r];
    for (; w < m_glide.size(); ++w) m_glide[w] = GlideEntry{};
}

void AudioEngine::midiNoteOff(int channel, int note, int noteId) noexcept
{
    // A note of -1 stands for all notes of the channel and ignores noteId. Otherwise both must
    // match, so a late note-off does not end a newer voice on the same key.
    if (channel < 0 || channel >= engine::kChannelCount || note < -1 || note > 127) return;
    Channel& ch = m_channels[static_cast<std::size_t>(channel)];
    auto matches = [&](const VoiceEntry& e) {
        return e.inUse && e.channel == channel && (note == -1 || (e.note == note && e.noteId == noteId));
    };

    if (ch.legato) {
        // Only releasing the note that a held voice is playing leads back to an earlier one.
        // Releasing a note that is merely remembered just removes it from the memory.
        bool heldMatch = note == -1;
        for (int i = 0; i < m_iActiveVoices && !heldMatch; ++i) {
            const VoiceEntry& e = m_table[static_cast<std::size_t>(i)];
            heldMatch = e.held && matches(e);
        }
        bool replayed = false;
        if (heldMatch) {
            for (int gi = static_cast<int>(m_glide.size()) - 1; gi >= 0; --gi) {
                // A copy, because the entry is cleared and midiNoteOn may write to the same place.
                // Example: with 60 held and 64 played after it, releasing 64 finds 60 and glides
                // the voice back. The voice's note is then 60, so the release loop below no longer
                // matches it and it sounds on.
                const GlideEntry g = m_glide[static_cast<std::size_t>(gi)];
                if (!g.used || g.channel != channel || g.note == note) continue;
                m_glide[static_cast<std::size_t>(gi)] = GlideEntry{};
                midiNoteOn(channel, g.note, g.velocity, g.noteId);
                replayed = true;
                break;
            }
        }
        (void)replayed;
        // Replaying has just stored the released note as one to return to, so it is removed again
        // before the memory is compacted.
        if (note >= 0) forgetGlide(channel, note);
        compactGlideMemory();
    }

    if (ch.oneshot) return;
    for (int i = 0; i < m_iActiveVoices; ++i) {
        VoiceEntry& e = m_table[static_cast<std::size_t>(i)];
        if (!matches(e)) continue;
        // Lowers the count once per voice, even if a second note-off arrives while it is fading.
        if (e.held) {
            e.held = false;
            if (ch.heldVoices > 0) --ch.heldVoices;
        }
        releaseVoice(i);
    }
}

void AudioEngine::applyStopAllVoices(int channel) noexcept
{
    // The glide memory is cleared along with the voices, or a later note-off could bring back a
    // note that was stopped.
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
    // From here on a note that needs a new voice is refused until kCmdSample brings new zones.
    // Voices already sounding go on reading the old buffers.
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
        // Ending the last voice has already sent the waiting lists back through deactivateVoice,
        // and with no voice left this one can follow at once.
        returnObject(kReturnReleaseSamples, list);
        return;
    }
    // The channel holds the list from now on, until releaseDeferredIfIdle returns it.
    ch.deferred[static_cast<std::size_t>(ch.deferredCount++)] = list;
}

void AudioEngine::allSoundOff() noexcept
{
    // Ends every voice at once with no release. The table and counts are reset directly, and the
    // counts must reach zero before the loop at the end, which would otherwise return no waiting
    // lists.
    for (auto& e : m_table) e = VoiceEntry{};
    for (auto& ch : m_channels) {
        ch.voiceCount = 0;
        ch.heldVoices = 0;
    }
    m_iActiveVoices = 0;
    for (int c = 0; c < engine::kChannelCount; ++c) releaseDeferredIfIdle(c);
}
