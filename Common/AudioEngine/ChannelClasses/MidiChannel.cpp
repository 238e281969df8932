/*
 * Manages one channel's sounds: its zones, the sample records the engine plays, its settings and
 * its note state. Zones hold counted uses of pool slots, and m_vAUSampleData holds one record per
 * zone in the same order; publishSamples hands that list to the engine. setHold gives the slots
 * back but keeps zones and records, from which releaseHold reads the files again. Settings are
 * stored here and forwarded only while the channel is bound. Slots are given up through
 * releaseSamples, so that voices still playing them can end first.
 */
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"

#include "Common/AudioEngine/ChannelClasses/ContentRef.h"
#include "Common/AudioEngine/ChannelClasses/ILiveSession.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/SampleData.h"
#include "Common/AudioIO/AudioFileIO.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDSample.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

MidiChannel::MidiChannel(AudioEngine* engine, SampleDataPool* pool) : m_pEngine(engine), m_pPool(pool)
{
    // Set here because setDefaultValues leaves the effect mutes alone; clearing a channel
    // therefore keeps them.
    setMuteFX1(false);
    setMuteFX2(false);
    setDefaultValues(true);
}

// A held channel already returned its uses in setHold, so the test for kLoaded keeps them from
// being returned twice.
MidiChannel::~MidiChannel()
{
    // Gives the uses of the samples back; no notification and no edit mark at exit.
    if (m_iLoadState == kLoaded) releaseSamples(false);
}

// Drops this channel's use of each zone's slot. A slot whose last use that was gets its final release
// from the engine once no voice of the channel plays it; an unbound channel was never played by a voice,
// so the final release follows at once. With `forgetSlots` the zones stop pointing at their slots, which
// may then go to other channels.
void MidiChannel::releaseSamples(bool forgetSlots)
{
    std::vector<SampleData*> released;
    for (int i = 0; i < m_iZoneCount; ++i) {
        ZoneInfo* zone = getZone(i);
        // Read before the zone forgets its slot, since the pointer is still needed for the
        // release.
        SampleData* s = zone->getSampleData();
        if (forgetSlots) zone->setSampleData(nullptr);
        // A true result means that was the last use; otherwise another user still needs the slot
        // and nothing more happens.
        if (s == nullptr || !s->deleteSample(0)) continue;
        if (bound())
            released.push_back(s);
        else
            s->deleteSample(0);
    }
    // The slots go over together in one call, and the engine takes on their final release.
    if (!released.empty()) engine().stopChannelSound(m_iChannelNumber, released);
}

void MidiChannel::bind(AudioEngine* engine, SampleDataPool* pool)
{
    m_pEngine = engine;
    m_pPool = pool;
}

AudioEngine& MidiChannel::engine() const
{
    return m_pEngine != nullptr ? *m_pEngine : AudioEngine::get();
}

SampleDataPool& MidiChannel::pool() const
{
    return m_pPool != nullptr ? *m_pPool : ProjectInfo::get().getSamplePool();
}

// ---- life and reset ----

void MidiChannel::setDefaultValues(bool post)
{
    m_sName.clear();
    m_sInstrumentURI.clear();
    m_sSampleURI.clear();
    // -1 stands for no sounding note, the same value setNoteOn stores at a note-off.
    m_iLastVelocity = -1;
    m_iNote = 60;
    m_iVelocity = 63;
    // The setters are used instead of plain assignments so that a bound channel's engine settings
    // are reset as well.
    setVolume(0.8f);
    setPanning(0.5f);
    setPitch(0.0f);
    setOneshot(true);
    setChokeGroup(false);
    setGlide(0.0f);
    setMono(false);
    setLegato(false);
    m_bNoteOn = false;
    m_aNoteFlags.fill(false);
    m_iOctave = 5;
    if (post) postChannelResetNotification();
}

void MidiChannel::clearChannel(bool post)
{
    // Must come before clearZones, which zeroes the count that releaseSamples loops over.
    if (m_iLoadState == kLoaded) releaseSamples(true);
    // A held channel gave its uses back when it was held and its zones no longer point at slots.
    clearZones();
    m_vAUSampleData.clear();
    m_samplingHistory.setSamplingPos(-1);
    m_iLoadState = kEmpty;
    setDefaultValues(post);
    livesession::markProjectEdited();
}

// clearChannel calls this once the zones have let go of their slots. Zeroing the count makes the
// next getNewZone start again at zone 0.
void MidiChannel::clearZones()
{
    for (int i = 0; i < m_iZoneCount; ++i) getZone(i)->clearZone();
    m_iZoneCount = 0;
}

void MidiChannel::postChannelResetNotification() const
{
    foundation::Dictionary info;
    info.set("channel", m_iChannelNumber);
    foundation::NotificationCenter::defaultCenter().post(std::string(kResetNotification), nullptr, {},
                                                         std::move(info));
}

// ---- library references ----

void MidiChannel::setInstrument(const CDInstrument* instrument)
{
    // Keeping the URI instead of the pointer means a row deleted later resolves to null and leaves
    // no dangling pointer.
    m_sInstrumentURI = contentref::uriOf(instrument);
}

void MidiChannel::setSample(const CDSample* sample)
{
    m_sSampleURI = contentref::uriOf(sample);
}

CDInstrument* MidiChannel::getInstrument() const
{
    return contentref::resolveAs<CDInstrument>(m_sInstrumentURI);
}

CDSample* MidiChannel::getSample() const
{
    return contentref::resolveAs<CDSample>(m_sSampleURI);
}

std::string MidiChannel::getRelativePath() const
{
    // The instrument takes precedence: if its URI is set but its row is gone, the path is empty
    // and the sample is not tried.
    if (!m_sInstrumentURI.empty()) {
        const CDInstrument* instrument = getInstrument();
        return instrument != nullptr ? instrument->rel_path() : std::string();
    }
    const CDSample* sample = getSample();
    return sample != nullptr ? sample->rel_path() : std::string();
}

// ---- settings ----

void MidiChannel::setVolume(float volume)
{
    // The value is stored even when unbound, so the getters stay right without an engine channel;
    // the setters below follow the same pattern.
    m_fVolume = volume;
    if (bound()) engine().setChannelVolume(m_iChannelNumber, volume);
}

void MidiChannel::setPanning(float pan)
{
    m_fPan = pan;
    if (bound()) engine().setChannelPan(m_iChannelNumber, pan);
}

void MidiChannel::setPitch(float semitones)
{
    m_fPitch = semitones;
    if (bound()) engine().setChannelPitch(m_iChannelNumber, semitones);
}

void MidiChannel::setGlide(float glide)
{
    m_fGlide = glide;
    if (bound()) engine().setChannelGlide(m_iChannelNumber, glide);
}

void MidiChannel::setOneshot(bool oneshot)
{
    m_bOneshot = oneshot;
    if (bound()) engine().setChannelOneshot(m_iChannelNumber, oneshot);
}

void MidiChannel::setChokeGroup(bool choke)
{
    m_bChokeGroup = choke;
    if (bound()) engine().setChannelChokegroup(m_iChannelNumber, choke);
}

void MidiChannel::setMono(bool mono)
{
    m_bMono = mono;
    if (bound()) engine().setChannelMono(m_iChannelNumber, mono);
}

void MidiChannel::setLegato(bool legato)
{
    m_bLegato = legato;
    if (bound()) engine().setChannelLegato(m_iChannelNumber, legato);
}

void MidiChannel::setMuteFX1(bool mute)
{
    m_bMuteFX1 = mute;
    if (bound()) engine().setFXMuteForChannelAndPad(mute, 0, m_iChannelNumber);
}

void MidiChannel::setMuteFX2(bool mute)
{
    m_bMuteFX2 = mute;
    if (bound()) engine().setFXMuteForChannelAndPad(mute, 1, m_iChannelNumber);
}

void MidiChannel::setMute(bool mute)
{
    m_bMute = mute;
    // The mute goes to the sequencer through the session; without a session it is only remembered.
    if (ILiveSession* session = liveSession()) session->MuteChannel(m_iChannelNumber, mute);
}

// ---- note state ----

void MidiChannel::setNoteOn(bool on, std::uint32_t tag, int note, int velocity, bool)
{
    // Counts overlapping presses: from 0, two note-ons give 2 and one note-off leaves 1, so the
    // channel still shows as on. A surplus note-off is brought back to 0. While recording, a
    // note-off with tag 0 drops all remaining presses at once. Events with kNoTag touch neither
    // the count nor the flash.
    if (tag != kNoTag) {
        if (on) {
            if (m_iPressCounter++ >= 0) m_bFlash = true;
        } else if (--m_iPressCounter < 0) {
            m_iPressCounter = 0;
        } else if (tag == 0 && livesession::isRecording()) {
            m_iPressCounter = 0;
        }
    }
    m_bNoteOn = on;
    // Notes outside 0..127 come from nowhere we trust; they set no flag.
    if (note >= 0 && note < kNoteCount) {
        // A mono channel sounds one note, so pressing 60 and then 64 leaves only the flag of 64.
        if (on && m_bMono) m_aNoteFlags.fill(false);
        m_aNoteFlags[static_cast<std::size_t>(note)] = on;
    }
    m_iLastVelocity = on ? velocity : -1;
}

bool MidiChannel::getNoteOn() const
{
    // Either a counted press or the flag of the channel's own note is enough, so notes sent with
    // kNoTag show too when they match m_iNote.
    return m_iPressCounter > 0 || isNoteFlagOn(m_iNote);
}

bool MidiChannel::isNoteFlagOn(int note) const
{
    return note >= 0 && note < kNoteCount && m_aNoteFlags[static_cast<std::size_t>(note)];
}

bool MidiChannel::getShouldNoteBeFlashed()
{
    // Reading consumes the flash: several presses between two polls give a single flash.
    const bool flash = m_bFlash;
    m_bFlash = false;
    return flash;
}

// ---- binding and zones ----

void MidiChannel::setChannelNumber(int channel)
{
    // Stored before the test so that the binding check and the engine call both see the new
    // number.
    m_iChannelNumber = channel;
    if (bound()) engine().setChannelSample(channel, &m_vAUSampleData);
}

ZoneInfo* MidiChannel::getNewZone()
{
    if (m_iZoneCount >= kMaxZones) return nullptr;
    // The zone counts as used from here on, so the caller must fill it and append its record to
    // keep both lists in step.
    return getZone(m_iZoneCount++);
}

void MidiChannel::appendAUSampleData(const AudioEngine::tSampleData& record)
{
    // The caller's record stays untouched; the clamped copy is what enters the list.
    AudioEngine::tSampleData r = record;
    r.clampToValidRanges();
    m_vAUSampleData.push_back(r);
}

void MidiChannel::publishSamples()
{
    // Appending or editing records does not reach the engine by itself; call this once the list is
    // complete.
    if (bound()) engine().setChannelSample(m_iChannelNumber, &m_vAUSampleData);
}

// ---- trimming and reversing ----

void MidiChannel::changeStartStopPosition(int start, int end)
{
    if (m_iZoneCount == 0 || m_vAUSampleData.empty()) return;
    SampleData* s = getZone(0)->getSampleData();
    // Negative positions become 0, so -5 cannot wrap around to a huge unsigned frame number.
    const auto frames = [](int v) { return v > 0 ? static_cast<std::uint32_t>(v) : 0u; };
    // The slot and the record both carry the trim, so both are changed. Only the first zone is
    // trimmed, and its record is the front one.
    if (s != nullptr) {
        s->setSampleStart(frames(start));
        s->setSampleEnd(frames(end));
    }
    AudioEngine::tSampleData& r = m_vAUSampleData.front();
    r.sampleStart = frames(start);
    r.sampleEnd = frames(end);
    r.clampToValidRanges();
    publishSamples();
}

void MidiChannel::changeStartStopPositionByTime(float startSeconds, float endSeconds)
{
    if (m_iZoneCount == 0) return;
    const SampleData* s = getZone(0)->getSampleData();
    // Without a slot 44100 is assumed; 1.5 seconds then become frame 66150.
    const float rate = s != nullptr ? s->getSampleRate() : 44100.0f;
    const auto toFrames = [rate](float seconds) {
        const double f = static_cast<double>(rate) * static_cast<double>(seconds);
        // Truncated toward zero; anything not representable (NaN, beyond 32 bits) is kept in range.
        if (!(f > 0.0)) return 0;
        return f >= 2147483647.0 ? 2147483647 : static_cast<int>(f);
    };
    changeStartStopPosition(toFrames(startSeconds), toFrames(endSeconds));
}

bool MidiChannel::getReversed() const
{
    // Channels with several zones never count as reversed, matching setReversed, which leaves them
    // alone.
    if (m_iZoneCount != 1) return false;
    const SampleData* s = getZone(0)->getSampleData();
    return s != nullptr && s->isReversed();
}

// Voices may be reading the sample: the reversed copy goes into a new slot, published as any change of
// sample, and the old slot is released once no voice plays it any more.
void MidiChannel::setReversed(bool reversed, bool adjust)
{
    if (m_iZoneCount != 1 || m_vAUSampleData.empty()) return;
    ZoneInfo* zone = getZone(0);
    SampleData* old = zone->getSampleData();
    // Already in the wanted direction: leaving here avoids taking a second slot for an identical
    // sample.
    if (old == nullptr || old->isReversed() == reversed) return;
    SampleData* fresh = pool().getSampleData(old->getIdentifier(), nullptr);
    // On failure the zone and its record are still unchanged, so the channel goes on playing the
    // old slot.
    if (fresh == nullptr || !old->reverseData(*fresh, adjust)) {
        foundation::logMessage("MidiChannel: channel %d could not be reversed", m_iChannelNumber);
        return;
    }
    zone->setSampleData(fresh);
    AudioEngine::tSampleData& r = m_vAUSampleData.front();
    // Only the buffers and the trim come from the new slot; the other fields of the record carry
    // over.
    r.leftBuffer = fresh->getLeftBuffer();
    r.rightBuffer = fresh->getRightBuffer();
    r.sampleStart = fresh->getSampleStart();
    r.sampleEnd = fresh->getSampleEnd();
    r.clampToValidRanges();
    if (old->deleteSample(0)) {
        if (bound())
            engine().stopChannelSound(m_iChannelNumber, {old});
        else
            old->deleteSample(0);
    }
    publishSamples();
}

// ---- holding ----

void MidiChannel::setHold(bool hold)
{
    if (m_iLoadState == kEmpty) return;
    if (hold) {
        // A second hold must do nothing: the live list is empty by then and would overwrite the
        // saved records.
        if (m_iLoadState != kLoaded) return;
        m_iLoadState = kHeld;
        // Saved before the list is cleared, because the records carry the trim, loop and key
        // ranges that releaseHold restores.
        m_vAUSampleDataHold = m_vAUSampleData;
        // The slots may go to other channels once released: the held zones must not keep pointing at them.
        releaseSamples(true);
        m_vAUSampleData.clear();
        return;
    }
    if (m_iLoadState == kHeld) releaseHold();
}

void MidiChannel::releaseHold()
{
    // Set before the loop so that a clearChannel after a failed read releases the slots already
    // attached to zones.
    m_iLoadState = kLoaded;
    int loaded = 0;
    for (; loaded < m_iZoneCount; ++loaded) {
        ZoneInfo* zone = getZone(loaded);
        // Zones and saved records are paired by index, so a zone without a record ends the reload.
        if (static_cast<std::size_t>(loaded) >= m_vAUSampleDataHold.size()) break;
        const CDSample* sample = contentref::resolveAs<CDSample>(zone->getObjectURI());
        if (sample == nullptr) break;
        SampleData* slot = pool().getSampleData(zone->getObjectURI(), nullptr);
        if (slot == nullptr) break;
        AudioFileIO reader;
        if (!reader.readFile(sample->absolutePath(), slot, zone->getObjectURI())) {
            // An unreadable file empties the whole channel, whereas a missing library row or a
            // full pool keeps the zones read so far.
            clearChannel(true);
            return;
        }
        const AudioEngine::tSampleData& held = m_vAUSampleDataHold[static_cast<std::size_t>(loaded)];
        zone->setSampleData(slot);
        // Applied after the read, so the settings from before the hold have the last word over
        // those the read left in the slot.
        slot->setSampleRate(held.sampleRate);
        slot->setSampleStart(held.sampleStart);
        slot->setSampleEnd(held.sampleEnd);
        slot->setLoopStart(held.loopStart);
        slot->setLoopLength(held.loopLength);
        slot->setPitch(held.pitch);
        slot->setVelMin(held.velMin);
        slot->setVelMax(held.velMax);
        slot->setRootKey(held.rootKey);
        slot->setNoteMin(held.noteMin);
        slot->setNoteMax(held.noteMax);
        slot->setOneshot(held.oneshot);
        AudioEngine::tSampleData record = held;
        const AudioEngine::tSampleData fresh =
            AudioEngine::tSampleData::fromSampleData(*slot, slot->getLength());
        // The saved buffer pointers belong to a slot given back at the hold, so buffers and length
        // must come from the new slot.
        record.leftBuffer = fresh.leftBuffer;
        record.rightBuffer = fresh.rightBuffer;
        record.length = fresh.length;
        appendAUSampleData(record);
    }
    if (loaded < m_iZoneCount) {
        // A library sample is gone or the pool is full: the zones read so far play, the others are
        // dropped. Their zones point at no slot, so dropping them releases nothing.
        foundation::logMessage("MidiChannel: channel %d reloaded %d of %d zones", m_iChannelNumber, loaded,
                               m_iZoneCount);
        // If the second of three samples is gone, loaded is 1: zones 1 and 2 are cleared and the
        // channel goes on with one zone.
        for (int i = loaded; i < m_iZoneCount; ++i) getZone(i)->clearZone();
        m_iZoneCount = loaded;
        // With nothing reloaded the channel is reset, so it does not stay marked as loaded without
        // a sound.
        if (loaded == 0) {
            m_vAUSampleDataHold.clear();
            clearChannel(true);
            return;
        }
    }
    m_vAUSampleDataHold.clear();
    // One publication after the loop gives the engine the complete list instead of a growing one.
    publishSamples();
}
