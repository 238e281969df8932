#pragma once

#include <cstdint>

// One report of the sequencer to the session, taken with Sequencer::ConsumeMessages on the main thread.
struct SeqMessage
{
    std::int32_t m_nKind = 0;
    std::int32_t m_nValue = 0; // channel for kinds 1 to 3, group for kinds 5 and 13
    std::int32_t m_nWord1 = 0; // note for kinds 1 to 3
    std::int32_t m_nWord2 = 0; // velocity for kinds 1 and 3
    bool m_bFlag = false;      // kind 7: true on start, false on stop

    bool operator==(const SeqMessage&) const = default;
};

// SeqMessage kinds.
namespace seqmsg {
inline constexpr std::int32_t kGroupNoteStarted = 1; // channel, note, velocity (channels below 72)
inline constexpr std::int32_t kGroupNoteEnded = 2;   // channel, note
inline constexpr std::int32_t kPreviewNoteStarted =
    3;                                             // metronome or preview channel: channel, note, velocity
inline constexpr std::int32_t kPatternAtLimit = 4; // a growing pattern reached 32 bars
inline constexpr std::int32_t kAudioRecordingDone = 5; // the last pending audio-track recording completed
inline constexpr std::int32_t kPatternLengthChanged = 6;
inline constexpr std::int32_t kTransport = 7; // flag: started (true) or stopped (false)
inline constexpr std::int32_t kSceneChanged = 8;
inline constexpr std::int32_t kMixdownFinished = 9;
inline constexpr std::int32_t kLoopPassNotes = 10; // a loop pass recorded (or, not recording, erased) notes
inline constexpr std::int32_t kBeatReset = 11;
inline constexpr std::int32_t kCountInOver = 12;
// Notes of the last recording, let go of after its stop, were recorded into the group's pattern: group.
inline constexpr std::int32_t kLateNotesRecorded = 13;
} // namespace seqmsg

// What the sequencer plays through.
enum SeqPlayMode : std::int32_t {
    SeqPlayModeLoop = 0,         // loop the playing scene
    SeqPlayModeSceneList = 1,    // at the end of the playing scene the on-deck scene follows
    SeqPlayModeQueued = 2,       // like 1 until a scene the user queued starts
    SeqPlayModeMixdownSong = 3,  // mixdown of the whole song
    SeqPlayModeMixdownScene = 4, // mixdown of the selected scene
};
