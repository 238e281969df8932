/*
 * Turns held keys into a list of chord notes, and that list into timed note events, one planning
 * window at a time. A key press, a release or a change of chord type, mode, octaves, rate or
 * switch goes through CreateChordNotes, which looks up what was last heard, rebuilds the list and
 * then moves the sequence origin so the pattern carries on from there. GetEventsInRange works out
 * the steps of a window from that origin and adds them to the history, which the next rebuild
 * reads. The history must stay in order of start time, because it is searched and cut by time.
 */
#include "Common/AudioEngine/Sequencer/ArpPlayer.h"

#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/Sequencer/SequencerTime.h"

#include <algorithm>
#include <cmath>

// The comparison is strict, as the sort requires. Under stable_sort, notes with equal numbers keep
// the order in which they were added.
bool ChordNoteSortByNoteNumUp(const ArpNote& a, const ArpNote& b)
{
    return a.m_nNote < b.m_nNote;
}

bool ChordNoteSortByNoteNumDown(const ArpNote& a, const ArpNote& b)
{
    return a.m_nNote > b.m_nNote;
}

bool ChordNoteSortByOrderPlayed(const ArpNote& a, const ArpNote& b)
{
    return a.m_tTime < b.m_tTime;
}

namespace {

bool isChordSetType(int type)
{
    return type >= DVChordTypeSetFirst && type <= DVChordTypeSetLast + 1;
}

using seqtime::wrap;

} // namespace

// A generated note is live input: it carries no event id (-1, like every live note), so the note-off
// that ends a chord note of a released key finds it whether it went out with a planning pass or at once.
PatternEvent ArpPlayer::LiveEvent()
{
    PatternEvent e;
    e.m_bValid = true;
    e.m_uId = kNoEventId;
    return e;
}

double ArpPlayer::EventsPerBar() const
{
    return static_cast<double>(m_tRate.Get()) / static_cast<double>(engine::kMusicTimePerBeat);
}

// At the default rate of 16,384 there are 4 events per bar, so a step is 4,096 units. At 6 events
// it is 2,730.67, cut to 2,730. A rate of zero or less gives 0 instead of dividing by it.
MixMusicTime ArpPlayer::GetStepLength() const
{
    const double r = EventsPerBar();
    if (!(r > 0.0)) return 0;
    return static_cast<std::int64_t>((4.0 / r) * static_cast<double>(engine::kMusicTimePerBeat));
}

// PlayNote and StopNote both store or look up keys by this result, so a release finds its key only
// while the mapping gives the same number as at the press. Chord sets shift the key by the root's
// pitch class without snapping it to the scale.
int ArpPlayer::MapKey(int note) const
{
    if (isChordSetType(m_eChordType)) return note + m_noteMap.GetRootKey() % 12;
    m_noteMap.MapNoteForHalfSteps(note);
    return note;
}

void ArpPlayer::SetRootKey(int key)
{
    m_noteMap.SetRootKey(key);
    m_noteMap.SetBaseNote(key);
}

void ArpPlayer::PlayNote(int note, int velocity, const MixMusicTime& time)
{
    // Stored before the duplicate test, so pressing a key that is already held still changes the
    // velocity of later arpeggio steps. Two keys that snap to the same number count as one held
    // note.
    m_nVelocity = velocity;
    const int key = MapKey(note);
    for (const ArpNote& h : m_heldNotes)
        if (h.m_nNote == key) return;
    m_heldNotes.push_back({key, velocity, time});
    std::stable_sort(m_heldNotes.begin(), m_heldNotes.end(), ChordNoteSortByOrderPlayed);
    // Equal press times would make the as-played order ambiguous: the key just pressed counts as later.
    for (std::size_t i = 1; i < m_heldNotes.size(); ++i) {
        // With presses at 100 and 101 held and a new one at 100, the new key moves to 101, then
        // past its next neighbour to 102. The held list is not sorted again here; the as-played
        // order sorts the chord notes itself.
        ArpNote& a = m_heldNotes[i - 1];
        ArpNote& b = m_heldNotes[i];
        if (a.m_tTime != b.m_tTime) continue;
        if (b.m_nNote == key)
            b.m_tTime = b.m_tTime + 1;
        else
            a.m_tTime = a.m_tTime + 1;
    }
    CreateChordNotes(time);
}

void ArpPlayer::StopNote(int note, const MixMusicTime& time)
{
    const int key = MapKey(note);
    const auto it = std::find_if(m_heldNotes.begin(), m_heldNotes.end(),
                                 [key](const ArpNote& h) { return h.m_nNote == key; });
    if (it != m_heldNotes.end()) m_heldNotes.erase(it);
    const std::vector<ArpNote> before = m_chordNotes;
    CreateChordNotes(time);
    // Compares the chord before and after the release. A note that another held key still supplies
    // is kept and gets no end marker.
    for (const ArpNote& old : before) {
        const bool kept = std::any_of(m_chordNotes.begin(), m_chordNotes.end(),
                                      [&old](const ArpNote& c) { return c.m_nNote == old.m_nNote; });
        if (!kept) m_endedNotes.push_back(old);
    }
}

void ArpPlayer::EndChordNotes()
{
    m_endedNotes.insert(m_endedNotes.end(), m_chordNotes.begin(), m_chordNotes.end());
    m_heldNotes.clear();
    m_chordNotes.clear();
}

// The flag is set before the rebuild because both the octave copies and the new sequence origin
// depend on it.
void ArpPlayer::SetEnabled(bool on, MixMusicTime time)
{
    m_bEnabled = on;
    CreateChordNotes(time);
}

// The held list is emptied before the type changes, so no key mapped under the old type remains.
// The rebuild then finds no chord, which clears the history and puts the origin at this time.
void ArpPlayer::SetChordType(DVChordTypeEnum type, MixMusicTime time)
{
    EndChordNotes();
    m_eChordType = type;
    CreateChordNotes(time);
}

void ArpPlayer::SetArpMode(DVArpModeEnum mode, MixMusicTime time)
{
    m_eMode = mode;
    CreateChordNotes(time);
}

void ArpPlayer::SetNumOctaves(int count, MixMusicTime time)
{
    m_nOctaves = count;
    CreateChordNotes(time);
}

void ArpPlayer::SetEventsPerBar(MixMusicTime rate, MixMusicTime time)
{
    m_tRate = rate;
    CreateChordNotes(time);
}

void ArpPlayer::RestartSequence(MixMusicTime, MixMusicTime)
{
    if (m_bEnabled && !m_chordNotes.empty()) m_tSeqOrigin = 0;
}

// Relies on the history being in start order: everything from the first match to the end goes, so
// a window that is planned again replaces its old entries.
void ArpPlayer::SpoolEventsFromTime(MixMusicTime time)
{
    const auto it = std::find_if(m_history.begin(), m_history.end(),
                                 [time](const PatternEvent& e) { return e.m_tStart >= time; });
    m_history.erase(it, m_history.end());
}

// Adds a chord note; a number already present is not duplicated but takes the newer press.
void ArpPlayer::AddChordNote(int note, const ArpNote& from)
{
    for (ArpNote& c : m_chordNotes) {
        if (c.m_nNote != note) continue;
        if (from.m_tTime > c.m_tTime) {
            c.m_nVelocity = from.m_nVelocity;
            c.m_tTime = from.m_tTime;
        }
        return;
    }
    m_chordNotes.push_back({note, from.m_nVelocity, from.m_tTime});
}

void ArpPlayer::AddOctaves()
{
    if (!m_bEnabled) return;
    // Works from a copy because AddChordNote appends to the list being read. With 60 and 64 over
    // three octaves, 72, 76, 84 and 88 are added, or 48, 52, 36 and 40 in down mode.
    const std::vector<ArpNote> base = m_chordNotes;
    const int sign = m_eMode == DVArpModeDown ? -1 : 1;
    for (int k = 1; k < m_nOctaves; ++k)
        for (const ArpNote& c : base) AddChordNote(c.m_nNote + sign * 12 * k, c);
}

void ArpPlayer::CreateChordNotes(MixMusicTime time)
{
    // Must come before the list is cleared: the lookup needs the old chord notes to find the press
    // time of the note last heard.
    const PlayingNote playing = GetPlayingNoteData(time);
    m_chordNotes.clear();
    const int type = m_eChordType;
    const int rootClass = m_noteMap.GetRootKey() % 12;
    for (const ArpNote& h : m_heldNotes) {
        if (type == DVChordTypeChromaticFirst || type == DVChordTypeScaleFirst) {
            for (int offset : DVScaleChordDefinitions::s_aChordSemitones[0])
                AddChordNote(h.m_nNote + offset, h);
        } else if (type > DVChordTypeChromaticFirst && type <= DVChordTypeChromaticLast) {
            // The enum value less its base is the table row, so type 201 reads row 1. The scale
            // and set branches do the same with 300 and 400.
            const auto& shape =
                DVScaleChordDefinitions::s_aChordSemitones[static_cast<std::size_t>(type - 200)];
            for (int offset : shape) AddChordNote(h.m_nNote + offset, h);
        } else if (type > DVChordTypeScaleFirst && type <= DVChordTypeScaleLast) {
            const auto& row =
                DVScaleChordDefinitions::s_aChordDiatonicIntervals[static_cast<std::size_t>(type - 300)];
            for (int interval : row) {
                // MapNote changes the number in place, so each interval starts again from the held
                // note. An interval it cannot map adds nothing.
                int n = h.m_nNote;
                if (m_noteMap.MapNote(n, interval)) AddChordNote(n, h);
            }
        } else if (type >= DVChordTypeSetFirst && type <= DVChordTypeSetLast) {
            const auto set = static_cast<std::size_t>(type - 400);
            // Distance of the key above the root, as a table index: key 65 with root class 2 gives
            // 63, which wraps to 3. Keys beyond the end of a table add no note from it.
            const auto rel = static_cast<std::size_t>(wrap(h.m_nNote - rootClass, 12));
            const auto& bass = DVScaleChordDefinitions::s_aChordSetBassNotes[set];
            if (rel < bass.size()) AddChordNote(h.m_nNote + bass[rel], h);
            const auto& sets = DVScaleChordDefinitions::s_aChordSets[set];
            if (rel < sets.size())
                for (int offset : sets[rel]) AddChordNote(h.m_nNote + offset, h);
        } else {
            AddChordNote(h.m_nNote, h);
        }
    }

    switch (m_eMode) {
    case DVArpModeUp:
        AddOctaves();
        std::stable_sort(m_chordNotes.begin(), m_chordNotes.end(), ChordNoteSortByNoteNumUp);
        break;
    case DVArpModeDown:
        AddOctaves();
        std::stable_sort(m_chordNotes.begin(), m_chordNotes.end(), ChordNoteSortByNoteNumDown);
        break;
    case DVArpModeUpDown: {
        AddOctaves();
        std::stable_sort(m_chordNotes.begin(), m_chordNotes.end(), ChordNoteSortByNoteNumUp);
        // The size is taken before notes are appended. For 60, 64, 67 it is 3, so just index 1 is
        // repeated and the list becomes 60, 64, 67, 64; below three notes, n - 2 could not serve
        // as a start.
        const std::size_t n = m_chordNotes.size();
        // The way back down, without repeating the top and bottom notes.
        if (n >= 3)
            for (std::size_t i = n - 2; i >= 1; --i) m_chordNotes.push_back(m_chordNotes[i]);
        break;
    }
    case DVArpModeAsPlayed:
        // Sorting comes before the octave copies here, so the whole chord is played in press order
        // before its next octave begins.
        std::stable_sort(m_chordNotes.begin(), m_chordNotes.end(), ChordNoteSortByOrderPlayed);
        AddOctaves();
        break;
    default:
        break;
    }
    SetNewPlayingIndex(playing, time);
}

ArpPlayer::PlayingNote ArpPlayer::GetPlayingNoteData(MixMusicTime time)
{
    PlayingNote p;
    if (m_chordNotes.empty()) {
        // With no chord sounding, the origin moves to this time, so the first key pressed starts
        // at step 0 at once.
        m_tSeqOrigin = time;
        m_history.clear();
        return p;
    }
    if (m_history.empty()) return p;
    // Finds the last event before the given time: with starts 0, 4,096 and 8,192 and time 5,000, i
    // stops at 2 and event 1 is the previous one. If no later event is planned, nothing counts as
    // playing and the origin stays put.
    std::size_t i = 1;
    while (i < m_history.size() && m_history[i].m_tStart < time) ++i;
    if (i >= m_history.size()) return p;
    p.found = true;
    p.previous = m_history[i - 1].m_nNote;
    if (m_eMode == DVArpModeChord) {
        // The octave the whole chord last sounded in.
        for (const ArpNote& c : m_chordNotes)
            if (c.m_nNote % 12 == p.previous % 12) p.previous = p.previous / 12 - c.m_nNote / 12;
    } else if (m_eMode == DVArpModeAsPlayed) {
        for (const ArpNote& c : m_chordNotes) {
            if (c.m_nNote != p.previous) continue;
            p.pressTime = c.m_tTime;
            break;
        }
    }
    if (i == 1)
        p.direction = m_eMode == DVArpModeDown ? -1 : 1;
    else
        p.direction = m_history[i - 2].m_nNote <= m_history[i - 1].m_nNote ? 1 : -1;
    return p;
}

// Gives the position in the rebuilt list that should sound next, or -1 if the mode has no order to
// follow. In chord mode the result is an octave, not a list index.
int ArpPlayer::FindPlayingPosition(const PlayingNote& playing, MixMusicTime time) const
{
    const int n = static_cast<int>(m_chordNotes.size());
    const auto noteAt = [this](int i) { return m_chordNotes[static_cast<std::size_t>(i)].m_nNote; };
    const auto timeAt = [this](int i) { return m_chordNotes[static_cast<std::size_t>(i)].m_tTime; };
    const int prev = playing.previous;
    // The second half of an up-down list starts at its top note. In 60, 64, 67, 64 a previous 67
    // leads to index 3, and a previous 64 finds nothing lower and returns to index 0.
    const auto downward = [&] {
        for (int i = n / 2; i < n; ++i)
            if (noteAt(i) < prev) return i;
        return 0;
    };
    switch (m_eMode) {
    case DVArpModeUp:
    case DVArpModeUpDown:
        if (m_eMode == DVArpModeUpDown && playing.direction < 1) return downward();
        for (int i = 0; i < n; ++i)
            if (noteAt(i) > prev) return i;
        return m_eMode == DVArpModeUp ? 0 : downward();
    case DVArpModeDown:
        for (int i = 0; i < n; ++i)
            if (noteAt(i) < prev) return i;
        return 0;
    case DVArpModeAsPlayed:
        for (int i = 0; i < n; ++i) {
            // The list is in press order, so if the previous note was released, the first key
            // pressed after it takes over.
            if (timeAt(i) > playing.pressTime) return i;
            if (timeAt(i) == playing.pressTime) {
                for (int k = i; k < n; ++k)
                    if (timeAt(k) > playing.pressTime || noteAt(k) > prev) return k;
                return i;
            }
        }
        return 0;
    case DVArpModeChord: {
        int p = (!m_history.empty() && m_history.front().m_tStart < time) ? prev + 1 : 0;
        if (p >= m_nOctaves || p < 0) p = 0;
        return p;
    }
    default:
        return -1;
    }
}

void ArpPlayer::SetNewPlayingIndex(const PlayingNote& playing, MixMusicTime time)
{
    if (m_chordNotes.empty() || !playing.found || !m_bEnabled) return;
    int p = FindPlayingPosition(playing, time);
    if (p < 0) return;
    const int n = static_cast<int>(m_chordNotes.size());
    // Steps past the note just heard. In up-down mode a falling 60 at the bottom yields position
    // 0, which is 60 again, so 1 is used; a single note stays at 0.
    if (m_eMode >= DVArpModeUp && m_eMode <= DVArpModeAsPlayed &&
        m_chordNotes[static_cast<std::size_t>(p)].m_nNote == playing.previous)
        p = (p + 1) % n;
    // Step p of the sequence falls on the next step time.
    const MixMusicTime step = GetStepLength();
    // With origin 0, step 4,096 and time 5,000, the next step time is 8,192. For p = 1 the origin
    // becomes 4,096, so GetEventsInRange counts 8,192 as step 1.
    const MixMusicTime q = m_tSeqOrigin + MixMusicTime(time - m_tSeqOrigin).QuantizeUpTriplet(step);
    m_tSeqOrigin = q - p * step;
    if (m_bGridSync) {
        // Rounds again from music time 0 instead of from the old origin, which puts the steps on
        // the common grid.
        const MixMusicTime synced = q.QuantizeUpTriplet(step);
        m_tSeqOrigin = synced - p * step;
        if ((m_eMode == DVArpModeChord || n == 1) && m_tSeqOrigin - time > step)
            m_tSeqOrigin = m_tSeqOrigin - step;
    }
}

bool ArpPlayer::GetEventsInRange(MixMusicTime from, MixMusicTime& to, std::vector<PatternEvent>& events)
{
    // End markers go out whatever the window or the switch says, and once only, since the list is
    // then cleared.
    for (const ArpNote& e : m_endedNotes) {
        if (!engine::isValidNote(e.m_nNote)) continue;
        PatternEvent marker;
        marker.m_nChannel = m_nChannel;
        marker.m_nNote = e.m_nNote;
        marker.m_bGenerated = true;
        events.push_back(marker);
    }
    m_endedNotes.clear();

    if (!m_bEnabled) {
        for (const ArpNote& c : m_chordNotes) {
            if (c.m_tTime < from || c.m_tTime >= to || !engine::isValidNote(c.m_nNote)) continue;
            PatternEvent e = LiveEvent();
            e.m_nChannel = m_nChannel;
            e.m_nNote = c.m_nNote;
            e.m_nVelocity = c.m_nVelocity;
            e.m_nLengthTicks = 0;
            e.m_tStart = c.m_tTime;
            e.m_tLength = 0;
            e.m_bGenerated = true;
            events.push_back(e);
        }
        return !events.empty();
    }

    const double r = EventsPerBar();
    if (m_chordNotes.empty() || !(r > 0.0)) return !events.empty();
    // Index of the first step at or after a time. With origin 0 and 4 events per bar, a window
    // from 5,000 to 12,288 gives 2 and 3, so just the step at 8,192 is made; the one at 12,288
    // belongs to the next window.
    const auto stepIndex = [&](MixMusicTime t) {
        return static_cast<std::int64_t>(std::ceil(static_cast<double>(t - m_tSeqOrigin) /
                                                   static_cast<double>(engine::kMusicTimePerBeat) * r / 4.0));
    };
    const std::int64_t i0 = stepIndex(from);
    const std::int64_t i1 = stepIndex(to);
    SpoolEventsFromTime(from);

    const auto n = static_cast<std::int64_t>(m_chordNotes.size());
    // Start times are computed from the origin in floating point, so truncation does not add up:
    // at 6 events per bar, step 3 falls on 8,192, not on 3 times 2,730.
    const double origin =
        static_cast<double>(m_tSeqOrigin.Get()) / static_cast<double>(engine::kMusicTimePerBeat);
    const auto length = static_cast<std::int64_t>(static_cast<double>(m_fGate) * (4.0 / r) *
                                                  static_cast<double>(engine::kMusicTimePerBeat));
    // The list may already hold end markers and other players' events; from here on it holds this
    // pass's steps, the part that is copied to the history.
    const std::size_t firstNew = events.size();
    const auto add = [&](std::int64_t i, std::int64_t note) {
        if (!engine::isValidNote(note)) return;
        PatternEvent e = LiveEvent();
        e.m_nChannel = m_nChannel;
        e.m_nNote = static_cast<std::int32_t>(note);
        e.m_nVelocity = m_nVelocity;
        e.m_nLengthTicks = 0;
        e.m_tStart = static_cast<std::int64_t>((origin + 4.0 * static_cast<double>(i) / r) *
                                               static_cast<double>(engine::kMusicTimePerBeat));
        e.m_tLength = length;
        e.m_bGenerated = true;
        events.push_back(e);
    };
    // Steps before the origin (a window that starts early) wrap only their chord position; their times
    // stay where the grid puts them, inside the window.
    for (std::int64_t i = i0; i < i1; ++i) {
        if (m_eMode == DVArpModeChord) {
            // The whole chord sounds on each step and climbs an octave per step: with two octaves
            // the shifts run 0, 12, 0, 12.
            const std::int64_t octave = m_nOctaves > 0 ? wrap(i, m_nOctaves) : i;
            for (const ArpNote& c : m_chordNotes) add(i, c.m_nNote + 12 * octave);
        } else {
            add(i, m_chordNotes[static_cast<std::size_t>(wrap(i, n))].m_nNote);
        }
    }
    m_history.insert(m_history.end(), events.begin() + static_cast<std::ptrdiff_t>(firstNew), events.end());
    return !events.empty();
}
