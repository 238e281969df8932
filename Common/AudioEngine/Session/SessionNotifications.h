/*
 * Supplies the fixed strings under which session events travel through the notification center, so
 * that poster and subscriber meet on one constant. A name goes to sessionpost::post, or to
 * sessionpost::postState when a bool has to travel with it under the key "state". Each constant is
 * an inline constexpr pointer, so all source files that include the header share one definition
 * and no matching .cpp is needed. The strings carry a DV prefix that the constants lack, so a
 * constant's own name is not the text that is posted.
 */
#pragma once

// The names of the notifications the session posts (on the main thread, no object, no user info unless
// said). Subscribers and tests use these constants, never the text.
namespace sessionnote {

inline constexpr const char* k3DTouchPerformanceModeChanged = "DV3DTouchPerformanceModeChanged";
inline constexpr const char* kAbletonLinkConnectedChanged =
    "DVAbletonLinkConnectedChanged"; // user info: state (bool)
inline constexpr const char* kAbletonLinkEnabledChanged =
    "DVAbletonLinkEnabledChanged"; // user info: state (bool)
inline constexpr const char* kBPMChanged = "DVBPMChanged";
inline constexpr const char* kBeatReset = "DVBeatReset";
inline constexpr const char* kGroupButtonColorChange = "DVGroupButtonColorChange";
inline constexpr const char* kGroupButtonDidChange = "DVGroupButtonDidChange";
inline constexpr const char* kGroupModeDidChange = "DVGroupModeDidChange";
inline constexpr const char* kGroupModeWillChange = "DVGroupModeWillChange";
inline constexpr const char* kNotesRecorded = "DVNotesRecorded";
inline constexpr const char* kPadButtonColorChange = "DVPadButtonColorChange";
inline constexpr const char* kPatternHistoryPosDidChange = "DVPatternHistoryPosDidChange";
inline constexpr const char* kPatternStepModeBarChanged = "DVPatternStepModeBarChanged";
inline constexpr const char* kPatternStepModeDidActivate = "DVPatternStepModeDidActivate";
inline constexpr const char* kPatternStepModeDidDeactivate = "DVPatternStepModeDidDeactivate";
inline constexpr const char* kRedoPerformed = "DVRedoPerformed";
inline constexpr const char* kRewindTimeline = "DVRewindTimeline";
inline constexpr const char* kSampleDidLoadNotification = "DVSampleDidLoadNotification";
inline constexpr const char* kSampleWillLoadNotification = "DVSampleWillLoadNotification";
// DuplicateSceneAtEnd posts this once the longer list is in place and the copy is selected, so a
// handler that reads the session finds the new scene at the last position.
inline constexpr const char* kSceneAddedEnd = "DVSceneAddedEnd";
// DuplicateSceneInPlace posts this after noting the copy's id in m_iDuplicatedScene. That method
// does not select the copy, so handlers should not take the current scene for the new one.
inline constexpr const char* kSceneAddedInPlace = "DVSceneAddedInPlace";
// RemoveScene ends with this even when the removed scene was not the current one, so a handler
// must cope with an unchanged selection.
inline constexpr const char* kSceneSelectedChanged = "DVSceneSelectedChanged";
inline constexpr const char* kSelectedPatternChanged = "DVSelectedPatternChanged";
inline constexpr const char* kSelectedPatternDuplicated = "DVSelectedPatternDuplicated";
inline constexpr const char* kSeqPatLengthDidChangeDuringRecord = "DVSeqPatLengthDidChangeDuringRecord";
inline constexpr const char* kSequencerDidStartPlaying = "DVSequencerDidStartPlaying";
inline constexpr const char* kSequencerDidStartRecording = "DVSequencerDidStartRecording";
inline constexpr const char* kSequencerDidStopPlaying = "DVSequencerDidStopPlaying";
inline constexpr const char* kSequencerDidStopRecording = "DVSequencerDidStopRecording";
inline constexpr const char* kSequencerDidStopRecordingCountIn = "DVSequencerDidStopRecordingCountIn";
inline constexpr const char* kSequencerPatternLengthDidChange = "DVSequencerPatternLengthDidChange";
inline constexpr const char* kSequencerPatternLengthDidClear = "DVSequencerPatternLengthDidClear";
inline constexpr const char* kSequencerWillStartPlaying = "DVSequencerWillStartPlaying";
inline constexpr const char* kSequencerWillStartRecording = "DVSequencerWillStartRecording";
inline constexpr const char* kShouldRefreshGroupButtons = "DVShouldRefreshGroupButtons";
inline constexpr const char* kTimelineLoopChanged = "DVTimelineLoopChanged";
inline constexpr const char* kTimelineRebuild = "DVTimelineRebuild";
inline constexpr const char* kUndoPerformed = "DVUndoPerformed";

} // namespace sessionnote
