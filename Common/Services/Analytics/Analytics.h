#pragma once
// The one way every subsystem reports usage events: named events, optionally timed, each with a map of text
// keys to text values. It drops a repeated pattern event and measures feature discovery. Events go to the
// local analytics sink (AnalyticsSink), which records them only while a session with a configured key runs.

#include "platform/foundation/Value.h"

#include <map>
#include <string>
#include <string_view>

// Event names.
inline constexpr char kALPATTERNRecord[] = "PATTERN Record";
inline constexpr char kALPATTERNAddStep[] = "PATTERN Add Step";
inline constexpr char kALPATTERNRemoveStep[] = "PATTERN Remove Step";
inline constexpr char kALPATTERNStepMode[] = "PATTERN Step Mode";
inline constexpr char kALGROUPTypes[] = "GROUP Types";
inline constexpr char kALCOLORChangeGroup[] = "COLOR Change Group";
inline constexpr char kALCOLORChangePad[] = "COLOR Change Pad";
inline constexpr char kALTESSAROChangeScale[] = "TESSARO Change Scale";
inline constexpr char kALTESSAROChangeChord[] = "TESSARO Change Chord";
inline constexpr char kALTESSAROChangeArp[] = "TESSARO Change Arp";
inline constexpr char kALDrumvale1ProjectLoaded[] = "Drumvale 1 Project Loaded";
inline constexpr char kALEXPACKSTORELoadProject[] = "EXPACKSTORE Load Project";
inline constexpr char kALEXPACKSTORELoadKit[] = "EXPACKSTORE Load Kit";
inline constexpr char kALEXPACKSTORELoadInstrument[] = "EXPACKSTORE Load Instrument";
inline constexpr char kALLINKActivated[] = "LINK Activated";
inline constexpr char kALLINKConnected[] = "LINK Connected";
inline constexpr char kALEXPACKSTOREDownloadPack[] = "EXPACKSTORE Download Pack";
inline constexpr char kALEXPACKSTORE_ViewProduct[] = "EXPACKSTORE View Product";
inline constexpr char kALEXPACKSTORE_PreviewTrack[] = "EXPACKSTORE Preview Track";
inline constexpr char kALEXPORTStompdeck[] = "EXPORT Project";
inline constexpr char kALEXPORTAudio[] = "EXPORT Audio";
inline constexpr char kALEXPORTSoundCloud[] = "EXPORT SoundCloud";
inline constexpr char kALQUICKACTIONSNewProject[] = "QUICKACTIONS New Project";
inline constexpr char kALQUICKACTIONSRecordSample[] = "QUICKACTIONS Record Sample";
inline constexpr char kALPADSHORTCUTStepEdit[] = "PADSHORTCUT Step Edit";
inline constexpr char kALPADSHORTCUTMute[] = "PADSHORTCUT Mute";
inline constexpr char kALPADSHORTCUTErase[] = "PADSHORTCUT Erase";
inline constexpr char kALMENUHelpSelected[] = "MENU Help Selected";
inline constexpr char kALSAMPLESaved[] = "SAMPLE Saved";
inline constexpr char kALSOUNDBROWSERiTunesImport[] = "SOUNDBROWSER iTunes Import";
inline constexpr char kALSOUNDBROWSER_Favorited_Kit[] = "SOUNDBROWSER Favorited Kit";
inline constexpr char kALSOUNDBROWSER_Favorited_Instrument[] = "SOUNDBROWSER Favorited Instrument";
inline constexpr char kALSOUNDBROWSER_Favorited_Sample[] = "SOUNDBROWSER Favorited Sample";
inline constexpr char kALAUDIOIO_RouteChanged[] = "AUDIOIO Route Changed";
inline constexpr char kALFEATUREDiscovered[] = "FEATURE Discovered";

// Parameter keys (several share one text).
inline constexpr char kALPATTERN_ActiveGroup[] = "group";
inline constexpr char kALPATTERN_ActivePattern[] = "pattern";
inline constexpr char kALPATTERNRecord_Quantize[] = "quantize";
inline constexpr char kALPATTERNRecord_NoteRepeat[] = "repeat";
inline constexpr char kALPATTERNRecord_WasEmpty[] = "empty";
inline constexpr char kALGROUPType_Distribution[] = "distribution";
inline constexpr char kALEXPORTStompdeck_Identifier[] = "identifier";
inline constexpr char kALEXPORTAudio_Identifier[] = "identifier";
inline constexpr char kALEXPORTAudio_CurrentScene[] = "current_scene";
inline constexpr char kALEXPORTAudio_M4A[] = "m4a";
inline constexpr char kALEXPORTSoundCloud_Twitter[] = "Twitter";
inline constexpr char kALEXPORTSoundCloud_Facebook[] = "Facebook";
inline constexpr char kALCOLOR_HueIndex[] = "hue";
inline constexpr char kALTESSAROChangeScale_Key[] = "key";
inline constexpr char kALTESSAROChangeScale_Scale[] = "scale";
inline constexpr char kALTESSAROChangeChord_Mode[] = "mode";
inline constexpr char kALTESSAROChangeChord_Type[] = "type";
inline constexpr char kALTESSAROChangeArp_Rate[] = "rate";
inline constexpr char kALTESSAROChangeArp_Mode[] = "mode";
inline constexpr char kALTESSAROChangeArp_Octaves[] = "octaves";
inline constexpr char kALFEATURE_Id[] = "id";
inline constexpr char kALFEATURE_TutorialViewed[] = "tutorial";
inline constexpr char kALFEATURE_ElapsedTime[] = "time";
inline constexpr char kALEXPACKSTORE_ProductName[] = "name";
inline constexpr char kALEXPACKSTORE_PreviewTrackTitle[] = "Track Title";
inline constexpr char kALPADSHORTCUT_UserPath[] = "userPath";
inline constexpr char kALSOUNDBROWSER_Favorited_Name[] = "name";
inline constexpr char kALAUDIOIO_RouteChanged_InputType[] = "input_type";
inline constexpr char kALAUDIOIO_RouteChanged_OutputType[] = "output_type";
inline constexpr char kALAUDIOIO_RouteChanged_InputName[] = "input_name";
inline constexpr char kALAUDIOIO_RouteChanged_OutputName[] = "output_name";
inline constexpr char kALLINKActivated_State[] = "enabled";

class Analytics
{
public:
    enum PatternEvent : int { PatternEventRecord = 0, PatternEventAddStep = 1, PatternEventRemoveStep = 2 };

    using ParamMap = std::map<std::string, std::string>;

    // User-defaults key of the analytics key (20 upper-case letters and digits); unset or empty: analytics
    // off.
    static constexpr const char* kAnalyticsKeyDefaultsKey = "DVAnalyticsKey";

    Analytics() = delete;

    // Switches on crash reporting, then starts the session with the configured key. Called once by the
    // application delegate; calling it again restarts the session with the key set now. Any thread.
    static void initialize();

    // Any thread.
    static void passCheckpoint(std::string_view name);
    static void passCheckpoint(std::string_view name, std::string_view key, std::string_view value);
    static void passCheckpoint(std::string_view name, const ParamMap& parameters);
    static void startTimedCheckpoint(std::string_view name);
    static void endTimedCheckpoint(std::string_view name);
    static foundation::Dictionary toNSDictionary(const ParamMap& parameters);

    // Main thread: the memory of the last pattern event is not guarded.
    static void logPatternEvent(int event, int group, int pattern);
    static void logPatternEvent(int event, int group, int pattern, ParamMap& parameters);
    static void populatePatternKeys(int group, int pattern, ParamMap& parameters);

    // Feature discovery, driven by the feature-discovery manager. Any thread.
    static void logFeatureDiscoveryStarted(int featureId);
    static void logFeatureTutorialViewed(int featureId);
    static void logFeatureDiscoveryCompleted(int featureId);
    static void resetFeatureDiscovery();

    static std::string toString(int value);
    static std::string toString(bool value);

    // Forgets the last pattern event (tests, a new session of the program).
    static void resetPatternEventMemory();

private:
    static int _lastPatternEvent;
    static int _lastGroupId;
    static int _lastPatternId;
};
