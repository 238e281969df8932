#pragma once

#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"
#include "Common/AudioEngine/GeneralClasses/MixMusicTime.h"

#include <cstdint>
#include <type_traits>

// Command kinds carried by AudioCommand::kind (main thread -> render thread).
namespace engine::cmd {
inline constexpr std::int32_t kStartPlayback = 1;
inline constexpr std::int32_t kStopPlayback = 2;
inline constexpr std::int32_t kStartNote = 3;
inline constexpr std::int32_t kStopNote = 4;
inline constexpr std::int32_t kReleaseAllNotes = 7;
inline constexpr std::int32_t kReleaseLiveNotes = 8;
inline constexpr std::int32_t kExtendCurrentLiveNotes = 9;
inline constexpr std::int32_t kStartNoteErase = 10;
inline constexpr std::int32_t kEndNoteErase = 11;
inline constexpr std::int32_t kStartNoteRepeat = 12;
inline constexpr std::int32_t kEndNoteRepeat = 13;
inline constexpr std::int32_t kChangeNoteRepeat = 14;
inline constexpr std::int32_t kSetNextMusicStartTime = 15;
inline constexpr std::int32_t kMuteChannel = 16;
inline constexpr std::int32_t kMuteGroup = 17;
inline constexpr std::int32_t kSetBpm = 18;
inline constexpr std::int32_t kStartStreamRecording = 19;
inline constexpr std::int32_t kStopStreamRecording = 20;
inline constexpr std::int32_t kStartStreamPlayback = 21;
inline constexpr std::int32_t kStopStreamPlayback = 22;
inline constexpr std::int32_t kBeginExporting = 23;
inline constexpr std::int32_t kMarkSubmitRangeEnd = 24;
inline constexpr std::int32_t kSetNoteRepeatDownbeat = 25;
inline constexpr std::int32_t kSetOutputLatency = 26;
inline constexpr std::int32_t kSetRoutingConnected = 27;

// Kinds that end something already sounding or running (note-offs, releases, repeat and erase ends,
// stops, mutes), and kinds that set lasting render-side state (transport start, tempo, beat reset,
// repeat grid, latency, routing, stream recording, mixdown start). Losing one leaves a stuck note, a
// transport that never stops, a wrong mute or tempo, or a mixdown that never finishes, so a full ring
// defers them instead of dropping them (AudioCommandSender). Timed note starts and range marks may be
// dropped: the next plan or mark supersedes them.
constexpr bool isMustDeliver(std::int32_t kind) noexcept
{
    switch (kind) {
    case kStopPlayback:
    case kStopNote:
    case kReleaseAllNotes:
    case kReleaseLiveNotes:
    case kEndNoteErase:
    case kEndNoteRepeat:
    case kMuteChannel:
    case kMuteGroup:
    case kStopStreamRecording:
    case kStopStreamPlayback:
    case kStartPlayback:
    case kSetNextMusicStartTime:
    case kSetBpm:
    case kStartStreamRecording:
    case kBeginExporting:
    case kSetNoteRepeatDownbeat:
    case kSetOutputLatency:
    case kSetRoutingConnected:
        return true;
    default:
        return false;
    }
}
} // namespace engine::cmd

// Event kinds carried by AudioControlUIEvent::kind (render thread -> main thread).
namespace engine::uievent {
inline constexpr std::int32_t kNoteStarted = 1;
inline constexpr std::int32_t kNoteEnded = 2; // also: a stream recording finished
inline constexpr std::int32_t kNoteErased = 3;
inline constexpr std::int32_t kRenderComplete = 4;
inline constexpr std::int32_t kBeatReset = 5;
} // namespace engine::uievent

// Arguments of the audio control's note operations, filled by the sequencer.
struct AudioCntrlNoteOnParams
{
    MixMusicTime time;   // start (or stop, for a note-off)
    MixMusicTime length; // 0: lasts until its note-off; for a repeat, the interval
    std::int32_t channel = 0;
    std::int32_t note = 0;
    std::int32_t velocity = 0;
    std::int32_t noteId = -1; // pairs a note-on with its note-off; -1 for none
    bool live = false;        // played by the user rather than read from a pattern
    bool swing = false;       // swing this live note all the same (arpeggiator notes)

    // Channel 0..72 and note 0..127: anything else must not reach a per-channel table.
    bool HasValidRange() const noexcept;
};

// One command from the main thread to the render thread. Plain data of a few dozen bytes, copied on
// every push and pull: the mixdown path of kind 23 travels in a main-thread text slot
// (CommandTextSlots) whose number the command carries.
struct AudioCommand
{
    std::int32_t kind = 0;
    std::int32_t noteId = 0; // note id, or stream id for the stream commands
    MixMusicTime time;
    MixMusicTime endTime; // end of the note or stream; 0 means open
    MixMusicTime repeatLength;
    std::int32_t channel = 0;        // channel; group for stream playback; else the kind's integer argument
    std::int32_t note = 0;           // note; zone index for stream recording; mute flag for the mute kinds
    std::int32_t velocity = 0;       // velocity; read position in frames for stream playback
    std::int32_t repeatVelocity = 0; // velocity of the next repeat hit; cancel flag of kind 20
    float value = 0.0f;              // tempo (kind 18) or output latency in seconds (kind 26)
    bool live = false;
    bool swing = false;
    std::int32_t textSlot = -1; // CommandTextSlots number of the mixdown file path of kind 23
    // Used only while the command sits in the render side's live pool; false when sent.
    bool started = false;
    bool offDone = false;
    bool active = false;
    bool ending = false;
};

namespace engine::cmd {
// Whether the channel, group and note fields of the command are within range for its kind (channel
// 0..72, or -1 for "all" where the kind allows it; group 0..3; note 0..127). The sender refuses a
// command that fails, so no out-of-range index reaches a render-side table.
bool hasValidRange(const AudioCommand& command) noexcept;
} // namespace engine::cmd

// One event from the render thread back to the main thread.
struct AudioControlUIEvent
{
    std::int32_t kind = 0;
    std::int32_t id = -1; // note id or stream id, -1 where none
    MixMusicTime time;
    MixMusicTime length;
    std::int32_t channel = 0;
    std::int32_t note = 0;
    std::int32_t velocity = 0;
    bool live = false;
    bool repeat = false;
};

static_assert(std::is_trivially_copyable_v<AudioCntrlNoteOnParams>);
static_assert(std::is_trivially_copyable_v<AudioCommand>, "AudioCommand travels the command ring");
static_assert(std::is_trivially_copyable_v<AudioControlUIEvent>,
              "AudioControlUIEvent travels the event ring");
