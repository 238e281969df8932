#pragma once

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ZoneInfo.h"
#include "Common/AudioIO/SamplingHistory.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CDInstrument;
class CDSample;
class SampleData;
class SampleDataPool;

// One playable sound: a pad, the keys or recorder channel of a group, or the metronome and preview
// channel. It owns up to 50 zones over pool slots and the records the voice engine plays from, forwards
// its play settings to the engine while bound to an engine channel, and keeps the note state the pad and
// key screens show. A held channel gave its sample memory back but keeps zones and settings; releasing
// the hold reads the samples again from the library.
//
// The engine plays its own copy of the records: every zone edit publishes a new copy. Main thread (the
// library loaders may fill an unbound channel from a background queue).
class MidiChannel
{
public:
    static constexpr int kMaxZones = 50;
    static constexpr int kNoteCount = 128;
    static constexpr std::uint32_t kNoTag = 0xffffffffu; // a note report that is not a press
    static constexpr std::string_view kResetNotification = "DVMidiChannelDidReset";

    enum LoadState : std::int32_t { kEmpty = 0, kHeld = 1, kLoaded = 2 };

    // The engine defaults to AudioEngine::get() and the pool to the project's pool.
    explicit MidiChannel(AudioEngine* engine = nullptr, SampleDataPool* pool = nullptr);
    ~MidiChannel();
    MidiChannel(const MidiChannel&) = delete;
    MidiChannel& operator=(const MidiChannel&) = delete;
    void bind(AudioEngine* engine, SampleDataPool* pool);

    // ---- life and reset ----
    void setDefaultValues(bool post);
    void clearChannel(bool post);
    void postChannelResetNotification() const;

    // ---- library references (object URIs of the content database) ----
    void setInstrument(const CDInstrument* instrument);
    void setSample(const CDSample* sample);
    CDInstrument* getInstrument() const;
    CDSample* getSample() const;
    const std::string& getInstrumentURI() const { return m_sInstrumentURI; }
    const std::string& getSampleURI() const { return m_sSampleURI; }
    void setInstrumentURI(std::string uri) { m_sInstrumentURI = std::move(uri); }
    void setSampleURI(std::string uri) { m_sSampleURI = std::move(uri); }
    std::string getRelativePath() const;

    // ---- settings (forwarded to the engine while bound) ----
    void setVolume(float volume);
    float getVolume() const { return m_fVolume; }
    void setPanning(float pan);
    float getPanning() const { return m_fPan; }
    void setPitch(float semitones);
    float getPitch() const { return m_fPitch; }
    void setGlide(float glide);
    float getGlide() const { return m_fGlide; }
    void setOneshot(bool oneshot);
    bool getOneshot() const { return m_bOneshot; }
    void setChokeGroup(bool choke);
    bool getChokeGroup() const { return m_bChokeGroup; }
    void setMono(bool mono);
    bool getMono() const { return m_bMono; }
    void setLegato(bool legato);
    bool getLegato() const { return m_bLegato; }
    void setMuteFX1(bool mute);
    bool getMuteFX1() const { return m_bMuteFX1; }
    void setMuteFX2(bool mute);
    bool getMuteFX2() const { return m_bMuteFX2; }
    void setMute(bool mute);
    bool getMute() const { return m_bMute; }

    // Plain fields the screens and loaders write directly.
    const std::string& getName() const { return m_sName; }
    void setName(std::string name) { m_sName = std::move(name); }
    int getNote() const { return m_iNote; }
    void setNote(int note) { m_iNote = note; }
    int getVelocity() const { return m_iVelocity; }
    void setVelocity(int velocity) { m_iVelocity = velocity; }
    bool getArp() const { return m_bArp; }
    void setArp(bool arp) { m_bArp = arp; }
    int getOctave() const { return m_iOctave; }
    void setOctave(int octave) { m_iOctave = octave; }
    std::int32_t getLoadState() const { return m_iLoadState; }
    // Document readers mark a channel they filled themselves.
    void setLoadState(std::int32_t state) { m_iLoadState = state; }

    // ---- note state (the notes the render thread reports) ----
    void setNoteOn(bool on, std::uint32_t tag, int note, int velocity, bool unused);
    bool getNoteOn() const;
    void clearNoteCounter() { m_iPressCounter = 0; }
    void clearNoteFlags() { m_aNoteFlags.fill(false); }
    bool getShouldNoteBeFlashed();
    bool isNoteFlagOn(int note) const;
    bool getLastNoteOn() const { return m_bNoteOn; }
    int getLastVelocity() const { return m_iLastVelocity; }
    int getPressCounter() const { return m_iPressCounter; }

    // ---- binding and lengths ----
    void setChannelNumber(int channel);
    int getChannelNumber() const { return m_iChannelNumber; }
    void setRealLength(int frames) { m_iRealLength = frames; }
    int getRealLength() const { return m_iRealLength; }

    // ---- zones ----
    ZoneInfo* getNewZone();
    ZoneInfo* getZone(int i) { return &m_aZones[static_cast<std::size_t>(i)]; }
    const ZoneInfo* getZone(int i) const { return &m_aZones[static_cast<std::size_t>(i)]; }
    int getZoneCount() const { return m_iZoneCount; }
    const std::vector<AudioEngine::tSampleData>& getAUSampleData() const { return m_vAUSampleData; }
    const AudioEngine::tSampleData& getAUSampleDataHold(int i) const
    {
        return m_vAUSampleDataHold[static_cast<std::size_t>(i)];
    }
    int getAUSampleDataHoldCount() const { return static_cast<int>(m_vAUSampleDataHold.size()); }
    // Appends one engine record (clamped to valid ranges); the loaders and readers call it per zone.
    void appendAUSampleData(const AudioEngine::tSampleData& record);
    // Hands the engine a fresh copy of the records (bound channels only).
    void publishSamples();

    // ---- trimming and reversing a single-sample channel ----
    void changeStartStopPosition(int start, int end);
    void changeStartStopPositionByTime(float startSeconds, float endSeconds);
    bool getReversed() const;
    void setReversed(bool reversed, bool adjust);

    // Gives the sample memory back (hold) or reads the samples again from the library (release).
    void setHold(bool hold);

    // The pool this channel's slots come from.
    SampleDataPool& getSamplePool() const { return pool(); }

    SamplingHistory& getSamplingHistory() { return m_samplingHistory; }
    const SamplingHistory& getSamplingHistory() const { return m_samplingHistory; }

private:
    AudioEngine& engine() const;
    SampleDataPool& pool() const;
    bool bound() const { return m_iChannelNumber != -1; }
    void releaseHold();
    void releaseSamples(bool forgetSlots);
    void clearZones();

    AudioEngine* m_pEngine;
    SampleDataPool* m_pPool;
    std::int32_t m_iLoadState = kEmpty;
    std::string m_sName;
    std::int32_t m_iChannelNumber = -1;
    std::array<bool, kNoteCount> m_aNoteFlags{};
    std::int32_t m_iLastVelocity = -1;
    bool m_bNoteOn = false;
    std::string m_sInstrumentURI;
    std::string m_sSampleURI;
    std::array<ZoneInfo, kMaxZones> m_aZones;
    std::int32_t m_iZoneCount = 0;
    std::vector<AudioEngine::tSampleData> m_vAUSampleData;
    std::vector<AudioEngine::tSampleData> m_vAUSampleDataHold;
    std::int32_t m_iRealLength = 0;
    bool m_bMute = false;
    bool m_bMuteFX1 = false;
    bool m_bMuteFX2 = false;
    std::int32_t m_iNote = 60;
    std::int32_t m_iVelocity = 63;
    float m_fVolume = 0.8f;
    float m_fPan = 0.5f;
    float m_fPitch = 0.0f;
    bool m_bOneshot = true;
    bool m_bChokeGroup = false;
    float m_fGlide = 0.0f;
    bool m_bMono = false;
    bool m_bLegato = false;
    bool m_bArp = false;
    std::int32_t m_iOctave = 5;
    std::int32_t m_iPressCounter = 0;
    bool m_bFlash = false;
    SamplingHistory m_samplingHistory;
};
