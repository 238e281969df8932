#pragma once

#include "Common/AudioEngine/GeneralClasses/MixMusicTime.h"
#include "Common/AudioEngine/PatternClasses/MixNoteMap.h"
#include "Common/AudioEngine/PatternClasses/PatternEvent.h"
#include "dsp/music/DVScaleChordDefinitions.h"

#include <cstdint>
#include <vector>

// One chord note: the note number, its velocity and when its key was pressed.
struct ArpNote
{
    std::int32_t m_nNote = 0;
    std::int32_t m_nVelocity = 0;
    MixMusicTime m_tTime;
};

// Orders of the chord-note lists.
bool ChordNoteSortByNoteNumUp(const ArpNote& a, const ArpNote& b);
bool ChordNoteSortByNoteNumDown(const ArpNote& a, const ArpNote& b);
bool ChordNoteSortByOrderPlayed(const ArpNote& a, const ArpNote& b);

// The arpeggiator of one keys group: turns the held keys into chord notes (scale snapping, chord shapes,
// harmonizer, chord sets), and either sounds the chord while the keys are held (switch off) or walks it
// on a step grid (switch on) in one of five orders over one or more octaves. It remembers what it
// generated, so a change of chord, mode or rate continues on the right note and step. In pads mode only
// the rate and switch are used, as the group's note-repeat settings. Main thread only.
class ArpPlayer
{
public:
    static constexpr float kDefaultGate = 0.95f;
    static constexpr std::uint32_t kNoEventId = 0xFFFFFFFFu; // -1 as a command's note id

    ArpPlayer() = default;

    // Keys pressed and released at a music time.
    void PlayNote(int note, int velocity, const MixMusicTime& time);
    void StopNote(int note, const MixMusicTime& time);
    // Ends every chord note (end markers follow with the next events) and forgets the held keys.
    void EndChordNotes();

    void SetEnabled(bool on, MixMusicTime time);
    bool IsEnabled() const { return m_bEnabled; }
    // Ends all chord notes first (which also forgets the held keys).
    void SetChordType(DVChordTypeEnum type, MixMusicTime time);
    DVChordTypeEnum GetChordType() const { return m_eChordType; }
    void SetArpMode(DVArpModeEnum mode, MixMusicTime time);
    DVArpModeEnum GetArpMode() const { return m_eMode; }
    void SetNumOctaves(int count, MixMusicTime time);
    int GetNumOctaves() const { return m_nOctaves; }
    // Rate in music-time units, 4,096 per event per bar.
    void SetEventsPerBar(MixMusicTime rate, MixMusicTime time);
    MixMusicTime GetEventsPerBar() const { return m_tRate; }
    // One step of the arpeggio in music time: (4 / events per bar) beats, truncated.
    MixMusicTime GetStepLength() const;

    // Root and base note of the scale map (the sequencer passes the group's root + 60).
    void SetRootKey(int key);
    int GetRootKey() const { return m_noteMap.GetRootKey() % 12; }
    void SetScaleType(DVScaleTypeEnum type) { m_noteMap.SetScaleType(type); }
    DVScaleTypeEnum GetScaleType() const { return m_noteMap.GetScaleType(); }

    void SetChannel(int channel) { m_nChannel = channel; }
    int GetChannel() const { return m_nChannel; }
    void SetVelocity(int velocity) { m_nVelocity = velocity; }
    int GetVelocity() const { return m_nVelocity; }
    float GetGate() const { return m_fGate; }
    void SetGridSync(bool sync) { m_bGridSync = sync; }
    bool GetGridSync() const { return m_bGridSync; }

    // With the switch on and a chord held, step 0 of the arpeggio moves to music time 0.
    void RestartSequence(MixMusicTime time, MixMusicTime unused);
    // Appends the events of [from, to): end markers (invalid events) for notes that stopped, the held
    // chord notes pressed in the range (switch off) or the arpeggio steps in the range (switch on).
    // Returns whether the list is non-empty.
    bool GetEventsInRange(MixMusicTime from, MixMusicTime& to, std::vector<PatternEvent>& events);
    // Forgets the generated events from the first one that starts at or after the time.
    void SpoolEventsFromTime(MixMusicTime time);

    MixMusicTime GetSequenceOrigin() const { return m_tSeqOrigin; }
    const std::vector<ArpNote>& GetChordNotes() const { return m_chordNotes; }
    const std::vector<ArpNote>& GetHeldNotes() const { return m_heldNotes; }
    const MixNoteMap& GetNoteMap() const { return m_noteMap; }

private:
    struct PlayingNote
    {
        bool found = false;
        int previous = -1;
        int direction = 0;
        MixMusicTime pressTime;
    };

    static PatternEvent LiveEvent();
    int MapKey(int note) const;
    void CreateChordNotes(MixMusicTime time);
    void AddChordNote(int note, const ArpNote& from);
    void AddOctaves();
    PlayingNote GetPlayingNoteData(MixMusicTime time);
    void SetNewPlayingIndex(const PlayingNote& playing, MixMusicTime time);
    int FindPlayingPosition(const PlayingNote& playing, MixMusicTime time) const;
    double EventsPerBar() const;

    MixNoteMap m_noteMap;
    MixMusicTime m_tSeqOrigin;
    MixMusicTime m_tRate{16384};
    std::vector<ArpNote> m_heldNotes;
    std::vector<ArpNote> m_chordNotes;
    std::vector<ArpNote> m_endedNotes;
    std::vector<PatternEvent> m_history;
    DVChordTypeEnum m_eChordType = DVChordTypeNone;
    DVArpModeEnum m_eMode = DVArpModeUp;
    std::int32_t m_nChannel = 0;
    std::int32_t m_nVelocity = 0;
    std::int32_t m_nOctaves = 1;
    float m_fGate = kDefaultGate;
    bool m_bEnabled = false;
    bool m_bGridSync = false;
};
