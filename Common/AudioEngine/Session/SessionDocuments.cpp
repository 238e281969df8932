#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionHosts.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/AudioEngine/Session/SessionPost.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/ProjectIO/FileRW/Importer.h"
#include "Common/ProjectIO/FileRW/ImporterDV2.h"
#include "Common/Services/Analytics/Analytics.h"
#include "platform/foundation/Dispatch.h"

#include <set>

namespace {

using sessionpost::post;

// What a reader or writer sees of the session while a document is read or written. A reader's report of
// the project's changed state is held back until the session adopts what was read, so a read that fails
// changes nothing; a writer of a real save records the project as unchanged, since it will be once the
// write has succeeded.
class DocumentSessionView final : public IDocumentSession
{
public:
    DocumentSessionView(IDocumentSession& session, bool writeAsSaved)
        : m_session(session), m_writeAsSaved(writeAsSaved)
    {}

    bool HasCurrentProjectChanged() const override
    {
        return !m_writeAsSaved && m_session.HasCurrentProjectChanged();
    }
    void SetCurrentProjectEdited(bool edited) override { m_readEdited = edited; }
    bool GetGroupMute(int group) const override { return m_session.GetGroupMute(group); }
    void SetGroupMute(int group, bool mute) override { m_session.SetGroupMute(group, mute); }
    void SetSelectedGroup(int group) override { m_session.SetSelectedGroup(group); }

    bool readEdited() const { return m_readEdited; }

private:
    IDocumentSession& m_session;
    bool m_writeAsSaved;
    bool m_readEdited = false;
};

// The note number of each valid note of a recorded-audio group in `song`: the zones its notes play.
// Other groups have none. `events` is scratch space.
template <typename Visit>
void forEachRecordedNote(const ProjectData& song, int group, std::vector<PatternEvent>& events, Visit&& visit)
{
    if (song.GetGroupMode(group) != eGroupDataModeRecorder) return;
    events.clear();
    song.GetAllEventsForGroup(group, events);
    for (const PatternEvent& e : events)
        if (e.m_bValid) visit(static_cast<std::uint32_t>(e.m_nNote));
}

} // namespace

IDocumentSession& SessionMgr::DocumentHost()
{
    if (m_hosts == nullptr) m_hosts = std::make_unique<Hosts>(*this);
    return m_hosts->documents;
}

void SessionMgr::GroupRefresh()
{
    // After the loading call has returned, so the views read the loaded state.
    foundation::dispatch::mainQueue().async([] {
        post(sessionnote::kGroupButtonColorChange);
        post(sessionnote::kTimelineRebuild);
    });
}

void SessionMgr::SelectFirstScene()
{
    const SceneList& scenes = m_pProjectData->GetSceneList();
    if (scenes.GetNumberOfScenes() == 0) return;
    const int first = scenes.GetSceneIDForPos(0);
    SetSelectedScene(SelectedScene(first), true);
    // Selecting may have run against the previous song: the song and the sequencer follow the new one.
    m_pProjectData->SetSelectedScene(SelectedScene(first));
    m_pSequencer->setSelectedScene(first, m_pProjectData->GetBarLengthForSceneID(first));
    RefreshSelectedPattern();
}

void SessionMgr::AdoptLoadedSettings(ProjectData& loaded, const ProjectRunTimeData& runtime)
{
    SetBpmForLoadedProject(loaded.GetBpm());
    // The loaded song still holds the recorded-audio zones (copies do not).
    m_pSequencer->SetZonesFromProject(loaded);
    SetSwing(runtime.m_fSwing);
    SetQuantize(runtime.m_bQuantizeRecording);
    SetExpansionsMissing(runtime.GetMissingExpansionPacks());
    ApplyKeyboardSettingsToSequencer(runtime);
    RefreshChannelSetup();
    m_undoStack.clear();
    m_undoPos = 0;
}

void SessionMgr::MarkOpenedProject(bool edited)
{
    CaptureUndoPoint("Open Project", -1);
    m_iSavedUndoPos = static_cast<std::int32_t>(m_undoPos);
    SetCurrentProjectEdited(edited);
}

bool SessionMgr::LoadProjectV2(const std::string& path, bool reportPackLoad)
{
    auto song = std::make_unique<ProjectData>();
    ProjectRunTimeData runtime;
    DocumentSessionView view(DocumentHost(), false);
    {
        ImporterDV2 reader(song.get(), &runtime, nullptr, &view);
        if (!reader.importProjectFromFile(path)) return false;
    }
    m_strCurrentProjectPath = path;
    if (song->GetSceneList().GetNumberOfScenes() == 0) song->GetSceneList().AddSceneAtEnd(SceneItem());
    *m_pProjectData = *song;
    SelectFirstScene();
    post(sessionnote::kRewindTimeline);
    AdoptLoadedSettings(*song, runtime);
    MarkOpenedProject(view.readEdited());
    GroupRefresh();
    if (reportPackLoad) SendExpPackLoadAnalytics(path, 0, 0);
    return true;
}

bool SessionMgr::LoadProjectV1(const std::string& path)
{
    ProjectData song;
    ProjectRunTimeData runtime;
    DocumentSessionView view(DocumentHost(), false);
    // A project that cannot be read leaves the current one in place, changed state included.
    const bool read = importFirstGenerationProject(path, song, runtime, nullptr, &view);
    if (read) {
        m_iSavedUndoPos = 0;
        m_strCurrentProjectPath = path;
        if (song.GetSceneList().GetNumberOfScenes() == 0) song.GetSceneList().AddSceneAtEnd(SceneItem());
        *m_pProjectData = song;
        SelectFirstScene();
        AdoptLoadedSettings(song, runtime);
        ResetPatterns();
        SetDefaultGroupColors();
        post(sessionnote::kRewindTimeline);
        MarkOpenedProject(false);
    }
    GroupRefresh();
    Analytics::passCheckpoint(kALDrumvale1ProjectLoaded);
    if (read) SendExpPackLoadAnalytics(path, 0, 0);
    return read;
}

void SessionMgr::ClearCurrentProject()
{
    const bool quantize = m_pRunTimeData->m_bQuantizeRecording;
    const float bpm = m_pProjectData->GetBpm();
    ProjectData song;
    song.GetSceneList().AddSceneAtEnd(SceneItem());
    m_strCurrentProjectPath.clear();
    for (int g = 0; g < engine::kGroupCount; ++g) {
        const eGroupDataMode mode = m_pProjectData->GetGroupMode(g);
        song.SetGroupMode(g, mode);
        song.SetGroupColor(g, m_pProjectData->GetGroupColor(g));
        SetGroupMute(g, false);
        if (mode == eGroupDataModePads)
            for (int pad = 0; pad < GroupInfo::kPadCount; ++pad)
                song.SetPadColor(g, pad, m_pProjectData->GetPadColor(g, pad));
    }
    *m_pProjectData = song;
    SelectFirstScene();
    m_pSequencer->SetZonesFromProject(*m_pProjectData);
    SetSwing(ProjectRunTimeData().m_fSwing);
    SetQuantize(quantize);
    SetBpmForLoadedProject(bpm);
    RefreshChannelSetup();
    m_undoStack.clear();
    m_undoPos = 0;
    ResetPatterns();
    MarkOpenedProject(false);
    post(sessionnote::kTimelineRebuild);
}

void SessionMgr::ResetPatterns()
{
    for (int g = 0; g < engine::kGroupCount; ++g) {
        const SelectedPattern pattern(g, 0);
        m_pProjectData->SetGroupPatternExists(pattern, true);
        SetSelectedPattern(pattern, false);
    }
}

bool SessionMgr::SaveProjectV2(const std::string& path, eExportOptionDV2 option)
{
    // The document holds the recorded-audio zones that notes of the song use now. The zones and files that
    // no note uses are dropped only once the file is written, and only where no undo snapshot's notes
    // use them either: undo may bring those notes back.
    ProjectData song(*m_pProjectData);
    ProjectRunTimeData runtime(*m_pRunTimeData);
    m_pSequencer->CopyZonesToProject(song);
    std::vector<GroupStreamZone> zones;
    std::vector<PatternEvent> events;
    for (int g = 0; g < engine::kGroupCount; ++g) {
        std::set<std::uint32_t> used;
        forEachRecordedNote(*m_pProjectData, g, events, [&used](std::uint32_t note) { used.insert(note); });
        zones.clear();
        song.GetGroupZones(g, zones);
        std::erase_if(zones, [&used](const GroupStreamZone& z) { return used.count(z.m_uNote) == 0; });
        song.SetGroupZones(g, zones);
    }

    // Only an autosave records whether the user had unsaved changes.
    const bool realSave = option != eExportOptionDV2Autosave;
    DocumentSessionView view(DocumentHost(), realSave);
    bool written = false;
    {
        ExporterDV2 writer(&song, &runtime, nullptr, &view);
        written = writer.exportProjectToFile(path, option);
    }
    if (written) {
        DropUnreferencedAudio();
        // A copy written for the desktop product lands in a scratch folder the export deletes afterwards:
        // the project stays where it was, with its saved state, so the next save does not go there.
        if (option != eExportOptionDV2Desktop) {
            if (realSave) {
                m_iSavedUndoPos = static_cast<std::int32_t>(m_undoPos);
                SetCurrentProjectEdited(false);
            }
            m_strCurrentProjectPath = path;
        }
    }
    LogSaveProjectAnalytics();
    return written;
}

void SessionMgr::DropUnreferencedAudio()
{
    std::vector<PatternEvent> events;
    for (int g = 0; g < engine::kGroupCount; ++g) {
        GroupStreamPlayer& zones = m_pSequencer->GetZonePlayer(g);
        const auto mark = [&zones](std::uint32_t note) { zones.MarkZoneWithNoteNumber(note); };
        zones.SetAllZonesUnmarked();
        forEachRecordedNote(*m_pProjectData, g, events, mark);
        for (const auto& entry : m_undoStack)
            if (entry && entry->project) forEachRecordedNote(*entry->project, g, events, mark);
        zones.DeleteUnmarkedZones();
    }
}

void SessionMgr::SetExpansionsMissing(const std::vector<std::string>& names)
{
    if (&names == &m_pRunTimeData->GetMissingExpansionPacks()) return;
    m_pRunTimeData->ClearMissingExpansionPacks();
    for (const std::string& name : names) m_pRunTimeData->AddMissingExpansionPacks(name);
}

bool SessionMgr::IsExpansionMissingForCurrentProject(const std::string& name) const
{
    return m_pRunTimeData->IsMissingExpansionPack(name);
}

void SessionMgr::GetGroupAudioZones(int group, std::vector<GroupStreamZone>& zones)
{
    ProjectData song(*m_pProjectData);
    m_pSequencer->CopyZonesToProject(song);
    song.GetGroupZones(group, zones);
}

// The mixdown entry points are in SessionMixdown.cpp.
