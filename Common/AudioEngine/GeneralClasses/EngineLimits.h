#pragma once

#include <cstdint>

// Every fixed capacity and unit of the audio engine, in one place. Anything sized at compile time
// (rings, pools, per-channel tables) takes its size from here so the limits cannot drift apart.
namespace engine {

// Engine rate and frame format.
inline constexpr int kEngineSampleRate = 44100;
inline constexpr int kMaxBufferFrames = 1024;   // frames in one render buffer (mix bus size)
inline constexpr int kControlTickFrames = 1323; // parameter ramps advance every 30 ms

// Musical time: MixMusicTime units and pattern ticks.
inline constexpr std::int64_t kMusicTimePerBeat = 4096;
inline constexpr std::int64_t kBeatsPerBar = 4;
inline constexpr std::int64_t kMusicTimePerBar = kMusicTimePerBeat * kBeatsPerBar; // 16,384
inline constexpr std::int64_t kMusicTimePerSixteenth = kMusicTimePerBeat / 4;      // 1,024
inline constexpr std::int64_t kSwingGrid = kMusicTimePerBeat / 2;                  // eighth note
inline constexpr std::int32_t kTicksPerBeat = 960;
inline constexpr std::int32_t kTicksPerBar = kTicksPerBeat * 4; // 3,840

// Channel numbering: channel = group * 18 + index.
inline constexpr int kGroupCount = 4;
inline constexpr int kPadsPerGroup = 16;
inline constexpr int kChannelsPerGroup = 18;
inline constexpr int kKeysChannelIndex = 16;  // the group's keys channel
inline constexpr int kAudioChannelIndex = 17; // the group's recorded-audio channel
inline constexpr int kMetronomeChannel = kGroupCount * kChannelsPerGroup; // 72, also previews
inline constexpr int kChannelCount = kMetronomeChannel + 1;               // 73
inline constexpr int kMidiNoteCount = 128;
inline constexpr int kMaxVelocity = 127;

// Song model.
inline constexpr int kPatternsPerGroup = 4;
inline constexpr int kMaxScenes = 32;
inline constexpr int kMaxPatternBars = 32; // longest pattern computed from its notes
inline constexpr int kMaxUndoSnapshots = 1000;

// Thread crossing.
inline constexpr std::uint32_t kMixQueueCapacity = 1024; // records per ring; a power of two
inline constexpr std::uint32_t kMixQueueMask = kMixQueueCapacity - 1;
inline constexpr int kMaxCommandTextBytes = 1024; // path carried by a command, terminator included
inline constexpr int kMaxDeferredCommands = 4096; // main-thread overflow queue of must-deliver commands
inline constexpr int kLiveCommandPoolSize = 256;  // timed commands held by the render-side scheduler
// Render-side reports the event ring refused, held in order until it has room (four rings' worth).
inline constexpr int kEventBacklogCapacity = 4096;
inline constexpr int kEraseListCapacity = 25;
inline constexpr int kRepeatListCapacity = 25;

// Sample memory and disk streaming.
inline constexpr int kSampleDataPoolSize = 200;
inline constexpr int kStreamIdCount = 512;      // stream ids 0..511
inline constexpr int kStreamBlockBuffers = 200; // block buffers shared by all streams
inline constexpr int kStreamBlockFrames = 4400;
inline constexpr int kMaxStreamRecordings = 4; // simultaneous stream-recording slots

// Voice engine and its effects.
inline constexpr int kVoiceCapacity = 256; // voice arrays are sized once to this; the limit is lower
inline constexpr int kMaxDeferredListsPerChannel = 16; // sample lists waiting for a channel's voices to end
inline constexpr int kMaxZonesPerChannel = 128;
inline constexpr int kDelayLineFrames = 65536;  // stereo frames of an effect slot's line
inline constexpr int kChorusLineFrames = 2048;  // the part of the line the chorus reads
inline constexpr int kFlangerLineFrames = 8192; // the part of the line the flanger reads

// Mixdown pulls.
inline constexpr int kMixdownBlockFrames = 256;

static_assert((kMixQueueCapacity & kMixQueueMask) == 0, "ring capacity must be a power of two");

} // namespace engine
