#pragma once

#include "Common/AudioEngine/GeneralClasses/AudioCommand.h"
#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"
#include "Common/AudioEngine/GeneralClasses/MixMusicTime.h"
#include "Common/AudioEngine/PatternClasses/PatternEvent.h"
#include "Common/AudioEngine/PatternClasses/SelectedRecords.h"
#include "Common/AudioEngine/Sequencer/ArpPlayer.h"
#include "Common/AudioEngine/Sequencer/SeqMessage.h"
#include "Common/AudioEngine/StreamClasses/GroupStreamPlayer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class AudioControl;
class AudioEngine;
class MidiChannel;
class ProjectData;
class ProjectInfo;
class StreamEngine;

// Turns the song into timed note commands for the render thread. Each pass plans a window of music time
// ahead of the audio clock (the patterns of the playing scene, the four arpeggiators, metronome and
// count-in clicks), follows the scene order of the play mode, and turns what the render thread reports
// back into pad lights, recorded notes and SeqMessages for the session. It also records into patterns
// and audio tracks, and plays live notes, chords, arpeggios and note repeats. It holds no lock: every
// command travels the audio control's command ring (voice stops the engine's). Main thread only.
class Sequencer
{
public:
    static constexpr float kDefaultLookAhead = 0.4f; // seconds
    // A mixdown is planned in windows of this length from the song's start, whoever asks and whenever:
    // the windows, and so the points where the mixdown takes up what was planned, are the song's alone.
    static constexpr float kMixdownLookAhead = 1.0f;      // seconds
    static constexpr std::int64_t kCountInStart = -16384; // one bar before the music starts
    static constexpr std::int64_t kClickLength = 2048;    // half a beat
    static constexpr std::int32_t kClickVelocity = 80;
    static constexpr std::int32_t kClickNoteBar = 72;  // first beat of a bar
    static constexpr std::int32_t kClickNoteBeat = 60; // the other beats
    static constexpr std::int64_t kReadAsNow = -4096;  // a release time the audio control reads as now
    static constexpr std::int64_t kCountInNoteTolerance = 1023;
    static constexpr std::int64_t kExportTailFrames = 88200; // 2 s

    // Transport states. Recording means a state above playing.
    static constexpr std::int32_t kStopped = 0;
    static constexpr std::int32_t kPlaying = 1;
    static constexpr std::int32_t kRecordingFromStop = 2; // with a count-in while the music time is below 0
    static constexpr std::int32_t kRecordingPunchIn = 4;

    enum eSetEvent : std::int32_t { kSetEventRelease = 0, kSetEventPress = 1 };

    // The application's sequencer: the process-wide engine, live sound setup and stream engine.
    explicit Sequencer(AudioControl& control);
    // The audio control, the voice engine (voice stops), the live sound setup (channels, metronome) and
    // the stream engine of the recorded-audio zones; none is owned.
    Sequencer(AudioControl& control, AudioEngine& engine, ProjectInfo& info, StreamEngine& streams);
    ~Sequencer();
    Sequencer(const Sequencer&) = delete;
    Sequencer& operator=(const Sequencer&) = delete;

    // ---- reports ----
    bool ConsumeMessages(std::vector<SeqMessage>& messages);
    MixMusicTime GetCurrMusicTime() const;
    static MixMusicTime ConvertTimeToBeats(float tempo, float seconds);
    bool getIsCountIn() const;
    bool IsGroupStreaming(int group) const;
    void muteChannel(int channel, bool mute);
    void muteGroup(int group, bool mute);
    void SetLinkIsConnected(bool connected);
    bool IsLinkConnected() const { return m_bLinkConnected; }

    // ---- planning (Sequencer.cpp) ----
    // One pass. time 0 plans up to now + look-ahead in blocks of one look-ahead; another time plans
    // exactly up to it. force plans pattern events even while stopped.
    void ProcessSequencer(ProjectData& project, MixMusicTime time, bool force);
    void getEventsInRange(ProjectData& project, MixMusicTime from, MixMusicTime& to,
                          std::vector<PatternEvent>& events);
    void checkForSceneSwitch(ProjectData& project);

    // ---- transport and scenes (SequencerTransport.cpp) ----
    void startPlaying(ProjectData& project, bool record, bool linkConnected);
    void stopPlaying(ProjectData& project);
    void initPlay(ProjectData& project, bool linkConnected);
    void BeginExporting(ProjectData& project, const std::string& path, bool tail);
    void BeginExportingCurrentScene(ProjectData& project, const std::string& path, bool tail);
    void setSelectedScene(int sceneId, int bars);
    void setOnDeckScene(int sceneId);
    void setNextBarScene(int sceneId);
    SeqSelectedScene GetNextScene() const;
    bool IsSceneWaiting() const;
    bool GetScenePlaybackPos(MixMusicTime& position, int sceneId) const;
    void recalculateSceneStartTime(ProjectData& project);
    void refreshGroupPattern(ProjectData& project, int group, MixMusicTime time);
    void refreshPatternsForSceneSwitch(ProjectData& project, MixMusicTime time, bool immediate);

    // ---- recording (SequencerRecording.cpp) ----
    bool startRecording(ProjectData& project, bool linkConnected);
    void stopRecording(ProjectData& project, bool discard);
    bool WereNewNotesRecorded() const { return m_bNewNotesRecorded; }
    // Records and reports what the render thread has reported so far (as each sequencer pass does).
    void ReadRenderReports(ProjectData& project) { HandleRenderEvents(project); }
    void setQuantize(bool quantize) { m_bQuantize = quantize; }
    bool getQuantize() const { return m_bQuantize; }
    void setSwing(float amount);
    float getSwing() const { return m_fSwing; }
    void AddStepNote(ProjectData& project, const PatternEvent& event);
    void RemoveStepNote(std::uint32_t eventId);
    void setDeleteEvent(bool start, int channel, int note);
    void CreateStreamPunchIn(ProjectData& project, MixMusicTime start, MixMusicTime length);
    void CopyZonesToProject(ProjectData& project);
    void SetZonesFromProject(ProjectData& project);
    void CleanUpAudioFiles(ProjectData& project);
    GroupStreamPlayer& GetZonePlayer(int group) { return m_aZonePlayers[static_cast<std::size_t>(group)]; }

    // ---- live notes, arpeggiator and note repeat (SequencerLive.cpp) ----
    int setEvent(eSetEvent kind, int channel, int note, int velocity, int unused1 = 0, bool unused2 = false);
    void KillLiveEvents(int group);
    void SetArpEnabled(int group, bool on);
    bool IsArpEnabled(int group) const;
    void SetArpRate(int group, int rate, int pad);
    int GetArpRate(int group, int pad) const;
    void SetRootKey(int group, int root);
    int GetRootKey(int group) const;
    void SetScale(int group, DVScaleTypeEnum type);
    int GetScale(int group) const;
    void SetChordType(int group, DVChordTypeEnum type);
    void SetArpMode(int group, DVArpModeEnum mode);
    int GetArpMode(int group) const;
    void SetArpNumOctaves(int group, int count);
    int GetArpNumOctaves(int group) const;
    void changeBeatNoteRepeatVelocity(int channel, int note, int velocity);
    void catchUpArpPlayer(int group, MixMusicTime time, bool extend);
    ArpPlayer& GetArpPlayer(int group) { return m_aArpPlayers[static_cast<std::size_t>(group)]; }

    // ---- read and written directly by the session ----
    bool m_bGrowingPattern = false;
    std::int32_t m_nTransportState = kStopped;
    SeqPlayMode m_ePlayMode = SeqPlayModeLoop;
    SelectedPattern m_recordingPattern;
    SeqSelectedScene m_selectedScene;
    SeqSelectedScene m_playingScene;
    std::int32_t m_nSelectedGroup = -1;
    bool m_bNotesErased = false;
    bool m_bStepEdit = false;
    float m_fLookAhead = kDefaultLookAhead;
    bool m_bMetronomeSilenced = false;

    // Read-only views for the session and tests.
    MixMusicTime GetSubmittedTo() const { return m_tSubmittedTo; }
    MixMusicTime GetGroupSubmittedTo(int group) const
    {
        return m_aGroupSubmittedTo[static_cast<std::size_t>(group)];
    }
    SeqSelectedScene GetOnDeckScene() const { return m_onDeckScene; }
    SeqSelectedScene GetNextBarScene() const { return m_nextBarScene; }
    int GetPendingAudioRecordings() const { return m_nPendingAudioRecordings; }
    MixMusicTime GetNoteRepeatDownbeat() const { return m_tNoteRepeatDownbeat; }

private:
    void post(std::int32_t kind, std::int32_t value = 0, std::int32_t word1 = 0, std::int32_t word2 = 0,
              bool flag = false);
    void SendClicks(MixMusicTime from, MixMusicTime end);
    void SendEvents(const std::vector<PatternEvent>& events);
    void HandleRenderEvents(ProjectData& project);
    void QueryScene(const ProjectData& project, SeqSelectedScene scene, MixMusicTime from, MixMusicTime to,
                    std::vector<PatternEvent>& events, const SelectedPattern& excluded = {}) const;
    void RecordNote(ProjectData& project, const AudioControlUIEvent& report);
    bool StartAudioTrackRecording(ProjectData& project, bool linkConnected);
    void ReleaseKeysChannel(int group, MixMusicTime time, bool releaseHeld);
    AudioCntrlNoteOnParams LiveParams(MixMusicTime time, int channel, int note, int velocity) const;
    bool IsArpOn(int group) const;

    // The live sound setup (SequencerSoundSetup.cpp). Channel 72 is the metronome and preview channel.
    MidiChannel* ChannelFor(int channel) const;
    static void SetChannelNoteOn(MidiChannel& channel, bool on, std::int32_t id, int note, int velocity);
    int ChannelDefaultVelocity(int channel) const;
    int ChannelRootNote(int channel) const;
    int LiveGroupMode(int group) const;
    int LiveCurrentGroup() const;
    bool IsMetronomeOn() const;
    void MetronomeStartRecord();
    void MetronomeStopRecord();

    AudioControl& m_audioControl;
    AudioEngine& m_engine;
    ProjectInfo& m_projectInfo;
    std::array<GroupStreamPlayer, engine::kGroupCount> m_aZonePlayers;
    std::array<ArpPlayer, engine::kGroupCount> m_aArpPlayers;
    std::int32_t m_nPendingAudioRecordings = 0;
    std::vector<SeqMessage> m_messages;
    MixMusicTime m_tSubmittedTo;
    std::array<MixMusicTime, engine::kGroupCount> m_aGroupSubmittedTo{};
    SeqSelectedScene m_nextBarScene;
    SeqSelectedScene m_onDeckScene;
    bool m_bQuantize = false;
    // The music times the last recording ran between, kept from its stop until the transport starts again
    // (music time then begins anew): a live note played in it whose end is read after the stop (released
    // later, or reported late) is recorded all the same.
    MixMusicTime m_tRecordedFrom;
    MixMusicTime m_tRecordedTo;
    bool m_bRecordedSpan = false;
    bool m_bNewNotesRecorded = false;
    bool m_bRecordedNotesReport = false;
    bool m_bLateNotesRecorded = false; // notes of the last recording's span recorded after its stop
    bool m_bErasedNotesReport = false;
    bool m_bPatternGrew = false;
    bool m_bPatternAtLimit = false;
    MixMusicTime m_tNoteRepeatDownbeat;
    std::array<std::int32_t, engine::kChannelsPerGroup> m_aNoteRepeatRates{};
    float m_fSwing = 0.0f;
    MixMusicTime m_tQuantizeGrid{engine::kMusicTimePerSixteenth};
    bool m_bLinkConnected = false;
    bool m_bCountInPending = false;
    bool m_bCountInRunning = false;
    // The pass that initPlay runs sees the clock being restarted, not a stall: no dry report for it.
    bool m_bRestartingClock = false;

    // Scratch lists reused by every pass, so a steady pass does not allocate.
    std::vector<PatternEvent> m_passEvents;
    std::vector<AudioControlUIEvent> m_renderEvents;
};
