#pragma once
// The features of the feature list ("newfeatures.plist" in the resources folder) by their IDs there, and
// the steps (from 0) the screens report for each. The list gives each feature its step count; a step
// reported beyond it changes nothing.
#include <cstdint>

namespace dvfeature {

// "Step sequencing": step mode switched on, then a step set in the grid.
inline constexpr std::int32_t kStepSequencing = 1;
inline constexpr std::int32_t kStepSequencingModeOn = 0, kStepSequencingStepSet = 1;

// "Step grid and pads": back to the pads, a pad chosen, the grid shown.
inline constexpr std::int32_t kStepGridAndPads = 2;
inline constexpr std::int32_t kStepGridAndPadsPadsShown = 0, kStepGridAndPadsPadSelected = 1,
                              kStepGridAndPadsGridShown = 2;

// "Record a pattern": a pattern length chosen, then notes played into it.
inline constexpr std::int32_t kRecordPattern = 3;
inline constexpr std::int32_t kRecordPatternLengthSet = 0, kRecordPatternPlayedIn = 1;

// "Build scenes": a scene added, a pattern given to it.
inline constexpr std::int32_t kBuildScenes = 4;
inline constexpr std::int32_t kBuildScenesSceneAdded = 0, kBuildScenesPatternChosen = 1;

inline constexpr std::int32_t kRemoveScene = 5;
inline constexpr std::int32_t kRemoveSceneDeleted = 0;

// "Reorder scenes": a scene lifted and dropped elsewhere.
inline constexpr std::int32_t kReorderScenes = 6;
inline constexpr std::int32_t kReorderScenesLifted = 0, kReorderScenesDropped = 1;

// "Loop the song": the loop button (the second step lies beyond the list's single step).
inline constexpr std::int32_t kLoopSong = 7;
inline constexpr std::int32_t kLoopSongPressed = 0, kLoopSongPressedAgain = 1;

inline constexpr std::int32_t kGroupColours = 8;
inline constexpr std::int32_t kPadColours = 9;

// "Play in a scale", "Chords" and "Arpeggiator": switched on, then played.
inline constexpr std::int32_t kScale = 10;
inline constexpr std::int32_t kChords = 11;
inline constexpr std::int32_t kArpeggiator = 12;
inline constexpr std::int32_t kModeSwitchedOn = 0, kModePlayed = 1;

inline constexpr std::int32_t kPadShortcuts = 13;

// "Velocity by pressure" and "Note repeat by pressure": a pad pressed in the mode, then pressed hard.
inline constexpr std::int32_t kVelocityByPressure = 14;
inline constexpr std::int32_t kNoteRepeatByPressure = 15;
inline constexpr std::int32_t kPressurePressed = 0, kPressurePressedHard = 1;

inline constexpr std::int32_t kQuickActions = 16;
inline constexpr std::int32_t kYourProjects = 17;

// "Reverse samples": reverse switched on, then a reversed pad played.
inline constexpr std::int32_t kReverseSamples = 18;
inline constexpr std::int32_t kReverseSamplesSwitchedOn = 0, kReverseSamplesPlayed = 1;

inline constexpr std::int32_t kCopyAudio = 19;
inline constexpr std::int32_t kPasteAudio = 20;
inline constexpr std::int32_t kShareAudio = 21;
inline constexpr std::int32_t kTempoSync = 22;
inline constexpr std::int32_t kShareProjects = 23;

// "Edit scenes": a scene duplicated, deleted, double-tapped.
inline constexpr std::int32_t kEditScenes = 24;
inline constexpr std::int32_t kEditScenesDuplicated = 0, kEditScenesDeleted = 1, kEditScenesDoubleTapped = 2;

// The step of the features that have a single one (and the first step of the others).
inline constexpr std::int32_t kFirstStep = 0;

} // namespace dvfeature
