// Live notes from pads, keys and previews, the keys groups' arpeggiators and the pads' note repeat.
#include "Common/AudioEngine/Sequencer/Sequencer.h"

#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/PatternClasses/GroupData.h"

namespace {

int keysChannelOf(int group)
{
    return engine::channelFor(group, engine::kKeysChannelIndex);
}

// One arpeggio or repeat step for a rate in events per bar: (4 / rate) beats, truncated.
MixMusicTime stepForRate(int rate)
{
    // A rate of zero or less gives a zero step and keeps the division below from a zero divisor.
    // With 4096 units to a beat, rate 16 gives 0.25 * 4096 = 1024, and rate 12 gives 1365.33, cut
    // to 1365.
    if (rate <= 0) return 0;
    return static_cast<std::int64_t>((4.0 / static_cast<double>(rate)) *
                                     static_cast<double>(engine::kMusicTimePerBeat));
}

} // namespace

bool Sequencer::IsArpOn(int group) const
{
    // An invalid group counts as off. setEvent leans on this: a channel outside the groups gets
    // repeat = false and returns before the player array is indexed.
    return engine::isValidGroup(group) && m_aArpPlayers[static_cast<std::size_t>(group)].IsEnabled();
}

// Base for the live commands: length 0 and noteId -1. Callers overwrite time, length or swing
// afterwards where they need something else.
AudioCntrlNoteOnParams Sequencer::LiveParams(MixMusicTime time, int channel, int note, int velocity) const
{
    AudioCntrlNoteOnParams p;
    p.time = time;
    p.length = 0;
    p.channel = channel;
    p.note = note;
    p.velocity = velocity;
    p.noteId = -1;
    p.live = true;
    return p;
}

void Sequencer::ReleaseKeysChannel(int group, MixMusicTime time, bool releaseHeld)
{
    m_audioControl.ReleaseLiveNotes(keysChannelOf(group), time, releaseHeld);
}

// Keys groups go through their ArpPlayer, and catchUpArpPlayer then sends the result; other
// channels command the audio control directly, as a single note or a note repeat. A velocity of -1
// takes the channel's default. The return value is -1 on every path.
int Sequencer::setEvent(eSetEvent kind, int channel, int note, int velocity, int, bool)
{
    // Channels are 0..72; anything else would index past the channel tables.
    if (!engine::isValidChannel(channel)) return -1;
    const int group = engine::groupOfChannel(channel);
    if (velocity == -1) velocity = ChannelDefaultVelocity(channel);
    const MixMusicTime now = GetCurrMusicTime();

    if (group >= 0 && LiveGroupMode(group) == eGroupDataModeKeys) {
        ArpPlayer& arp = m_aArpPlayers[static_cast<std::size_t>(group)];
        // What the channel is sounding is released before the player changes; the catch-up at the
        // end of this branch sends what should sound with the new set of keys.
        m_audioControl.ReleaseLiveNotes(channel, kReadAsNow, false);
        MixMusicTime t = now;
        // With the arpeggiator on and a running clock (transport or Link), a key takes effect on
        // the step grid; otherwise it takes effect at once.
        if (arp.IsEnabled() && (m_nTransportState != kStopped || m_bLinkConnected)) {
            const MixMusicTime step = arp.GetStepLength();
            t = now.Quantize(step);
            // The rounded time may lie behind now, so it moves on by one step. With step 1024 and
            // now 1500, the grid point 1024 is past and t becomes 2048.
            if (t < now) t = t + step;
        }
        if (kind == kSetEventRelease)
            arp.StopNote(note, t);
        else
            arp.PlayNote(note, velocity, t);
        catchUpArpPlayer(group, t, false);
        return -1;
    }

    if (note == -1) note = ChannelRootNote(channel);
    // This also catches a default velocity or root note that came back negative, and it drops
    // releases as well as presses.
    if (!engine::isValidNote(note) || velocity < 0) return -1;
    AudioCntrlNoteOnParams p = LiveParams(now, channel, note, velocity);
    const bool repeat = IsArpOn(group);
    if (kind == kSetEventRelease) {
        if (repeat) m_audioControl.EndNoteRepeat(p);
        m_audioControl.SetNoteOff(p);
        return -1;
    }
    if (!repeat) {
        m_audioControl.SetNoteOn(p);
        return -1;
    }
    const MixMusicTime step = m_aArpPlayers[static_cast<std::size_t>(group)].GetStepLength();
    MixMusicTime start;
    // The first repeat while everything stands still sets the downbeat and starts without delay.
    // Repeats started after it line up with that downbeat.
    if (m_nTransportState == kStopped && !m_audioControl.IsRepeatRunning() && !m_bLinkConnected) {
        m_tNoteRepeatDownbeat = now;
        m_audioControl.SetNoteRepeatDownbeat(now);
        start = now;
    } else {
        // A running transport counts the grid from music time 0, a stopped one from the stored
        // downbeat. For example, with downbeat 10000, step 1024 and now 10300, the offset 300
        // rounds up to 1024 and the repeat starts at 11024.
        const MixMusicTime origin = m_nTransportState == kStopped ? m_tNoteRepeatDownbeat : MixMusicTime(0);
        start = origin + MixMusicTime(now - origin).QuantizeUpTriplet(step);
    }
    p.time = start;
    // For a repeat, length carries the distance between strikes.
    p.length = step;
    m_audioControl.StartNoteRepeat(p);
    return -1;
}

// Sends at once what the player has between time and m_tSubmittedTo. That stretch is already
// planned, so a change to the player would otherwise be missing from it. With extend set, notes
// already sounding are also stretched towards the first new one.
void Sequencer::catchUpArpPlayer(int group, MixMusicTime time, bool extend)
{
    if (!engine::isValidGroup(group)) return;
    ArpPlayer& arp = m_aArpPlayers[static_cast<std::size_t>(group)];
    std::vector<PatternEvent> events;
    // The player gets a copy of the limit; the loop below still compares against m_tSubmittedTo
    // itself.
    MixMusicTime to = m_tSubmittedTo;
    arp.GetEventsInRange(time, to, events);
    const MixMusicTime now = GetCurrMusicTime();
    bool sent = false;
    AudioCntrlNoteOnParams first;
    for (const PatternEvent& e : events) {
        AudioCntrlNoteOnParams p = LiveParams(e.m_tStart, e.m_nChannel, e.m_nNote, e.m_nVelocity);
        p.length = e.m_tLength;
        p.swing = arp.IsEnabled();
        // Valid events inside the planned stretch become note-ons. With the arpeggiator on, the
        // rest are skipped, as note-offs are sent here just for plain chords.
        if (e.m_bValid && e.m_tStart < m_tSubmittedTo) {
            m_audioControl.SetNoteOn(p);
            if (!sent) first = p;
            sent = true;
        } else if (!arp.IsEnabled()) {
            // The end of a chord note whose key was released.
            p.time = now;
            m_audioControl.SetNoteOff(p);
        }
    }
    if (!extend) return;
    const double gate = static_cast<double>(arp.GetGate());
    // The held notes end ahead of the first new note by the ungated part of its length. With a
    // start of 8192, length 1024 and gate 0.75, that is 8192 - 256 = 7936. If nothing was sent,
    // channel -1 and time 0 are passed instead.
    const auto until = static_cast<std::int64_t>(static_cast<double>(first.time.Get()) -
                                                 static_cast<double>(first.length.Get()) * (1.0 - gate));
    m_audioControl.ExtendCurrentLiveNotes(sent ? first.channel : -1,
                                          sent ? MixMusicTime(until) : MixMusicTime(0));
}

void Sequencer::KillLiveEvents(int group)
{
    if (!engine::isValidGroup(group) || LiveGroupMode(group) != eGroupDataModeKeys) return;
    const int channel = keysChannelOf(LiveCurrentGroup());
    m_audioControl.ReleaseLiveNotes(channel, kReadAsNow, false);
    ArpPlayer& arp = m_aArpPlayers[static_cast<std::size_t>(group)];
    // The chord notes must be ended before the events are fetched, so that their ends are among
    // them. Valid events are passed over below, because this method stops notes and starts none.
    arp.EndChordNotes();
    const MixMusicTime now = GetCurrMusicTime();
    std::vector<PatternEvent> events;
    MixMusicTime to = m_tSubmittedTo;
    arp.GetEventsInRange(now, to, events);
    for (const PatternEvent& e : events) {
        if (e.m_bValid) continue;
        AudioCntrlNoteOnParams p = LiveParams(now, channel, e.m_nNote, 0);
        p.length = e.m_tLength;
        m_audioControl.SetNoteOff(p);
    }
}

void Sequencer::SetArpEnabled(int group, bool on)
{
    if (!engine::isValidGroup(group)) return;
    const MixMusicTime now = GetCurrMusicTime();
    m_aArpPlayers[static_cast<std::size_t>(group)].SetEnabled(on, now);
    if (on) {
        // Switching on also releases held notes, since the arpeggiator takes over the keys; the
        // catch-up then fills the stretch already planned.
        ReleaseKeysChannel(group, now, true);
        catchUpArpPlayer(group, now, false);
        return;
    }
    // Channel -1 stands in place of a single pad here.
    m_audioControl.EndNoteRepeat(LiveParams(now, -1, 0, 0));
    ReleaseKeysChannel(group, kReadAsNow, false);
}

bool Sequencer::IsArpEnabled(int group) const
{
    return IsArpOn(group);
}

void Sequencer::SetArpRate(int group, int rate, int pad)
{
    if (!engine::isValidGroup(group)) return;
    ArpPlayer& arp = m_aArpPlayers[static_cast<std::size_t>(group)];
    if (pad >= 0) {
        // Rates are kept by position within a group, so pads at the same position in different
        // groups share one entry.
        std::int32_t& stored = m_aNoteRepeatRates[static_cast<std::size_t>(pad % engine::kChannelsPerGroup)];
        // The call is skipped only if the player agrees too: another pad may have changed its rate
        // since this one was stored.
        if (stored == rate &&
            arp.GetEventsPerBar() == MixMusicTime(std::int64_t{rate} * engine::kMusicTimePerBeat))
            return;
        stored = rate;
    }
    const MixMusicTime now = GetCurrMusicTime();
    // The player holds the rate scaled by the units of a beat: 16 becomes 16 * 4096 = 65536.
    // GetArpRate divides it back.
    arp.SetEventsPerBar(std::int64_t{rate} * engine::kMusicTimePerBeat, now);
    ReleaseKeysChannel(group, kReadAsNow, false);
    // Extending bridges the gap between the notes of the old rate and the first one of the new
    // rate.
    catchUpArpPlayer(group, now, true);
    // Without a positive rate there is no step to hand over, so no change is sent to the note
    // repeats.
    if (rate <= 0) return;
    AudioCntrlNoteOnParams p;
    p.time = 0;
    p.length = stepForRate(rate);
    p.channel = pad;
    p.noteId = -1;
    m_audioControl.ChangeNoteRepeat(p);
}

int Sequencer::GetArpRate(int group, int pad) const
{
    if (!engine::isValidGroup(group)) return 0;
    if (pad >= 0) return m_aNoteRepeatRates[static_cast<std::size_t>(pad % engine::kChannelsPerGroup)];
    return static_cast<int>(m_aArpPlayers[static_cast<std::size_t>(group)].GetEventsPerBar() /
                            engine::kMusicTimePerBeat);
}

void Sequencer::SetRootKey(int group, int root)
{
    // The root is an offset from note 60, so 2 reaches the player as 62.
    if (engine::isValidGroup(group)) m_aArpPlayers[static_cast<std::size_t>(group)].SetRootKey(root + 60);
}

int Sequencer::GetRootKey(int group) const
{
    return engine::isValidGroup(group) ? m_aArpPlayers[static_cast<std::size_t>(group)].GetRootKey() : 0;
}

void Sequencer::SetScale(int group, DVScaleTypeEnum type)
{
    if (engine::isValidGroup(group)) m_aArpPlayers[static_cast<std::size_t>(group)].SetScaleType(type);
}

int Sequencer::GetScale(int group) const
{
    return engine::isValidGroup(group) ? m_aArpPlayers[static_cast<std::size_t>(group)].GetScaleType() : 0;
}

void Sequencer::SetChordType(int group, DVChordTypeEnum type)
{
    if (engine::isValidGroup(group))
        m_aArpPlayers[static_cast<std::size_t>(group)].SetChordType(type, GetCurrMusicTime());
}

void Sequencer::SetArpMode(int group, DVArpModeEnum mode)
{
    if (!engine::isValidGroup(group)) return;
    const MixMusicTime now = GetCurrMusicTime();
    m_aArpPlayers[static_cast<std::size_t>(group)].SetArpMode(mode, now);
    // The order matters: the player changes first, the notes sent under the old mode are released,
    // and then the planned stretch is filled again. Releasing last could cut the new notes.
    ReleaseKeysChannel(group, kReadAsNow, false);
    catchUpArpPlayer(group, now, false);
}

int Sequencer::GetArpMode(int group) const
{
    return engine::isValidGroup(group) ? m_aArpPlayers[static_cast<std::size_t>(group)].GetArpMode() : 0;
}

void Sequencer::SetArpNumOctaves(int group, int count)
{
    if (!engine::isValidGroup(group)) return;
    const MixMusicTime now = GetCurrMusicTime();
    m_aArpPlayers[static_cast<std::size_t>(group)].SetNumOctaves(count, now);
    ReleaseKeysChannel(group, kReadAsNow, false);
    catchUpArpPlayer(group, now, false);
}

int Sequencer::GetArpNumOctaves(int group) const
{
    return engine::isValidGroup(group) ? m_aArpPlayers[static_cast<std::size_t>(group)].GetNumOctaves() : 0;
}

void Sequencer::changeBeatNoteRepeatVelocity(int channel, int note, int velocity)
{
    // Every group's player takes the velocity, but only the selected group, if it is in keys mode,
    // has its notes released and sent again.
    for (ArpPlayer& arp : m_aArpPlayers) arp.SetVelocity(velocity);
    if (engine::isValidGroup(m_nSelectedGroup) && LiveGroupMode(m_nSelectedGroup) == eGroupDataModeKeys) {
        ReleaseKeysChannel(m_nSelectedGroup, kReadAsNow, false);
        catchUpArpPlayer(m_nSelectedGroup, GetCurrMusicTime(), false);
    }
    AudioCntrlNoteOnParams p;
    p.length = kReadAsNow; // a velocity change only
    p.channel = channel;
    p.note = note;
    p.velocity = velocity;
    p.noteId = -1;
    m_audioControl.ChangeNoteRepeat(p);
}
