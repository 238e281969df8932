/*
 * Loads first-generation project records into the song, the keys settings and the live setup. A
 * relative path is looked up below the content roots and the file read whole into a record;
 * importProject then applies settings, groups and effects in that order. importGroup restores the
 * mixer values, loads the recorder, keys and pad channels and last writes the notes into pattern 0
 * through one of the two forms of importPattern. The group being read is shared through
 * m_iCurrentComputingGroup. Effect values are handed to ImporterDV2, and
 * importFirstGenerationProject runs the whole load on a temporary song.
 */
#include "Common/ProjectIO/FileRW/Importer.h"

#include "Common/AudioEngine/ChannelClasses/EffectInfo.h"
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/AudioEngine/PatternClasses/ProjectRunTimeData.h"
#include "Common/AudioIO/AudioHelper.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/ProjectIO/FileRW/DocumentPaths.h"
#include "Common/ProjectIO/FileRW/DocumentValues.h"
#include "Common/ProjectIO/FileRW/IDocumentSession.h"
#include "Common/ProjectIO/FileRW/ImportHelpers.h"
#include "Common/ProjectIO/FileRW/ImporterDV2.h"
#include "io/src/dataClasses/DVIORecords.h"
#include "io/src/dataClasses/Effects.h"
#include "io/src/utils/StringHelper.h"
#include "platform/foundation/Log.h"

#include <unistd.h>

using KV::DVIO::StringHelper;
using namespace documentvalues;

using importhelpers::readable;
using importhelpers::utf8;

namespace {

// A bar count the song model can hold; anything else (and 0, which would drop every note) lets the
// pattern take the length its notes need.
int patternBars(long long bars)
{
    // The range test runs on the wide type before the cast, so a huge count cannot wrap into a
    // small valid one.
    return bars > 0 && bars <= ImporterDV2::kMaxPatternBars ? static_cast<int>(bars) : -1;
}

} // namespace

// Constructs the recorder in place; its presence marks a project reader, and both recorder() and
// the end of importProject test for it.
Importer::Importer(ProjectData* projectData, ProjectRunTimeData* runtimeData, ProjectInfo* info,
                   IDocumentSession* session)
    : m_projectData(projectData), m_runtimeData(runtimeData),
      m_info(info != nullptr ? *info : ProjectInfo::get()),
      m_session(session != nullptr ? *session : documentSession()), m_recorder(std::in_place)
{}

// Leaves the song and keys settings pointers null, so importProject, importGroup and importStream,
// which dereference them, need the other constructor.
Importer::Importer(ProjectInfo* info, IDocumentSession* session)
    : m_info(info != nullptr ? *info : ProjectInfo::get()),
      m_session(session != nullptr ? *session : documentSession())
{}

Importer::~Importer() = default;

data::Context* Importer::context()
{
    // The context found for the first calling thread is kept, so later lookups must stay on that
    // thread.
    if (m_context == nullptr) m_context = CoreDataManager::sharedInstance().contextForCurrentThread();
    return m_context;
}

std::optional<std::string> Importer::findProjectFile(const std::string& path, bool orItself)
{
    const ConstStrings& strings = ConstStrings::sharedString();
    if (documentpaths::isSafeRelativePath(path)) {
        // The order decides which file wins: a factory file hides a user file with the same
        // relative path. The app group root is searched last, and only when there is one.
        std::vector<std::string> roots = {strings.factoryContentPath(), strings.userContentPath()};
        if (strings.appGroupUserContentPath()) roots.push_back(*strings.appGroupUserContentPath());
        for (const std::string& root : roots)
            if (const std::string file = root + "/" + path; readable(file)) return file;
    }
    // Only an absolute path is tried as itself; a relative one would depend on the working
    // directory.
    if (orItself && !path.empty() && path.front() == '/' && readable(path)) return path;
    foundation::logMessage("Can not find Project file");
    return std::nullopt;
}

bool Importer::readProject(const std::string& file, KV::DVIO::Project& project)
{
    std::string error;
    return KV::DVIO::serializeFromFile(project, file.c_str(), error);
}

bool Importer::findAndReadProject(const std::string& path, KV::DVIO::Project& project)
{
    const auto file = findProjectFile(path);
    // findProjectFile has already logged the miss, so only a failed read is logged here.
    if (!file) return false;
    if (readProject(*file, project)) return true;
    foundation::logMessage("Can not serialize from file: %s", path.c_str());
    return false;
}

bool Importer::importProjectFromFile(const std::string& path)
{
    KV::DVIO::Project project;
    if (!findAndReadProject(path, project)) return false;
    const bool applied = importProject(project);
    // Must follow importProject, which sets the path and name stored in the record; in the other
    // order those would overwrite the ones taken from the file's real location.
    m_info.setProjectPath(path);
    m_info.setProjectName(documentpaths::stem(path));
    return applied;
}

bool Importer::importProjectFromFile(const std::string& absolutePath, int option)
{
    m_eImportOption = option;
    KV::DVIO::Project project;
    std::string error;
    if (!KV::DVIO::serializeFromFile(project, absolutePath.c_str(), error)) {
        foundation::logMessage("Can not serialize from absPath: %s - %s", absolutePath.c_str(),
                               error.c_str());
        return false;
    }
    return importProject(project);
}

bool Importer::importProject(const KV::DVIO::Project& project)
{
    importhelpers::importProjectSettings(project, m_info, *m_projectData, *m_runtimeData);

    // Record i goes to group i; records past the four groups and two effect slots have no place.
    const int groups = std::min<int>(static_cast<int>(project.group.size()), ProjectInfo::kGroupCount);
    for (int i = 0; i < groups; ++i) {
        m_iCurrentComputingGroup = i;
        importGroup(project.getGroup(i), *m_info.getGroup(i), i);
    }
    // The per-pattern importPattern computes engine channels from this field, so it needs a group
    // number set by importGroup first; -1 means no group is being read.
    m_iCurrentComputingGroup = -1;
    // The bounds admit groups 0 to 3, with group 0 as the fallback for a stored number outside
    // them.
    m_session.SetSelectedGroup(orFallback(project.curgroup, 0, ProjectInfo::kGroupCount - 1, 0));

    const int effects = std::min<int>(static_cast<int>(project.efx.size()), ProjectInfo::kEffectCount);
    for (int i = 0; i < effects; ++i)
        if (EffectInfo* slot = m_info.getEffect(i)) importFX(project.getFX(i), *slot);

    // Comes after all groups and effects, so the user is told once for the whole project and not
    // for each channel.
    if (m_recorder) m_recorder->notifyUserOfMissingExpansions(*m_runtimeData);
    return true;
}

bool Importer::importFX(const KV::DVIO::Effects& effects, EffectInfo& slot)
{
    // The slot is restored from (mix, x, y) alone, exactly as for documents of today.
    KV::DVIO2::Effects values;
    values.curfx = effects.curfx;
    for (int n = 0; n < KV::DVIO2::Effects::kCount; ++n) {
        // A reference into the record, so getFXValues fills the slot's values in place.
        KV::DVIO2::Effects::tEffect& e = values.efx[static_cast<std::size_t>(n)];
        effects.getFXValues(n, e.mix, e.x, e.y);
    }
    // The short-lived reader gets this reader's live setup and session, so the effect lands in the
    // same state as everything else.
    ImporterDV2 steps(m_projectData, m_runtimeData, &m_info, &m_session);
    return steps.importFX(values, slot);
}

bool Importer::importGroup(const KV::DVIO::Group& group, GroupInfo& setup, int g)
{
    // Set here as well as in importProject, so a direct call of this step also gives importPattern
    // the right group.
    m_iCurrentComputingGroup = g;
    const std::string kitPath = utf8(group.pathname);
    const CDKit* kit = nullptr;
    if (data::Context* c = context(); c != nullptr && documentpaths::isSafeRelativePath(kitPath))
        kit = CDKit::kitForRelativePath(kitPath, *c);
    // Also runs with null, when there is no context, the path is unsafe or no kit was found.
    setup.setKit(kit);
    setup.setOriginal(eGroupDataModePads, true);
    setup.setOriginal(eGroupDataModeKeys, true);
    setup.setMute(group.mute);
    // The session keeps a mute state of its own beside the live setup, so both get the stored
    // value.
    m_session.SetGroupMute(g, group.mute);
    setup.setMuteFX1(group.mutefx1);
    setup.setMuteFX2(group.mutefx2);
    setup.setPanning(clampFinite(group.pan, 0.0f, 1.0f, 0.5f));

    // These files keep no keys settings: every group starts from the defaults. The arpeggiator's
    // default mode is "up" (1); there is no mode 0.
    ProjectRunTimeData& r = *m_runtimeData;
    // SetChordType takes a scale type together with a chord mode, so three pairs are each set to
    // no chord.
    r.SetChordType(g, DVScaleTypeMajor, DVChordModeHarmonizer, DVChordTypeNone);
    r.SetChordType(g, DVScaleTypeChromatic, DVChordModeHarmonizer, DVChordTypeNone);
    r.SetChordType(g, DVScaleTypeChromatic, DVChordModeChordSet, DVChordTypeNone);
    r.SetActiveChordMode(g, static_cast<DVChordModeEnum>(0));
    r.SetScaleRoot(g, static_cast<DVScaleRootEnum>(0));
    r.SetScaleType(g, DVScaleTypeChromatic);
    r.SetArpEnabled(g, false);
    r.SetArpRate(g, 4);
    r.SetArpMode(g, DVArpModeUp);
    r.SetArpOctaves(g, 1);
    r.SetPressureMode(g, DVPressureModeUnset);

    // The document stores a slider position from 0 to 1, not an engine gain, hence the conversion
    // after the range check.
    setup.setVolume(AudioHelper::convertSliderToVolume(clampFinite(group.volume, 0.0f, 1.0f, 0.8f)));

    // Runs whatever the group's mode and puts the audio event into pattern 0. For pads and keys
    // groups SetPattern below then writes their notes to that pattern, so this call has to come
    // first.
    importStream(group.audiochan, firstPatternBars(group), g);
    importMidi(group.keychan, *setup.getMidiChannel(GroupInfo::kKeysIndex));
    for (int i = 0; i < GroupInfo::kPadCount; ++i)
        importMidi(group.getPadChannel(i), *setup.getMidiChannel(i)); // an empty channel when there are none

    // Strips the group from a stored engine channel: 2 * kChannelsPerGroup + 3 gives 3. A negative
    // remainder or an index past the pads leaves the current channel alone.
    const int current = group.curchannel % engine::kChannelsPerGroup;
    if (within(current, 0, GroupInfo::kPadCount - 1)) setup.setCurrentChannel(current);
    // Any stored number other than keys or recorder becomes pads, so the cast below yields only
    // one of these three modes.
    const int mode = group.inputmode == eGroupDataModeKeys || group.inputmode == eGroupDataModeRecorder
                         ? group.inputmode
                         : eGroupDataModePads;
    m_projectData->SetGroupMode(g, static_cast<eGroupDataMode>(mode));
    m_info.deleteUnusedSamples();

    // Every note of a group goes to its pattern 0; a recorder group keeps its stream event there.
    if (mode == eGroupDataModeRecorder) return true;
    PatternData data;
    if (group.eventList)
        importPattern(group, data);
    else
        importPattern(group, data, mode);
    m_projectData->SetPattern(SelectedPattern(g, 0), data);
    return true;
}

bool Importer::importPattern(const KV::DVIO::Group& group, PatternData& data)
{
    const int current = group.currentPattern;
    for (const KV::DVIO::Event& e : group.eventDV) {
        // Each event carries an inclusive range of patterns. With current pattern 2, an event for
        // 1 to 3 is kept and one for 3 to 5 is skipped, as is any event before tick 0.
        if (e.firstPattern > current || current > e.lastPattern || e.ticks < 0) continue;
        PatternEvent event(true);
        event.m_nChannel = e.channel; // stored as the engine channel
        event.m_nNote = e.note;
        event.m_nVelocity = std::clamp(e.vel, 0, engine::kMaxVelocity);
        // Short notes are stretched to 60 ticks, so a stored 10 becomes 60; the per-pattern form
        // below only raises negative lengths to 0.
        event.m_nLengthTicks = std::max(e.duration, 60);
        data.AddEvent(e.ticks, event); // refuses channels and notes the engine has not
    }
    // Without pattern records SetLength is not called at all; with records but none for the
    // current pattern, it gets -1.
    if (group.patternInfo.empty()) return true;
    KV::DVIO::Pattern info;
    data.SetLength(group.getPatternInfo(current, info) ? patternBars(info.bars) : -1);
    return true;
}

bool Importer::importPattern(const KV::DVIO::Group& group, PatternData& data, int groupMode)
{
    const int g = m_iCurrentComputingGroup;
    KV::DVIO::Pattern pattern;
    // Walks the stored patterns until getUndoPattern answers false, adding the notes of each to
    // the same data at their own ticks.
    for (int j = 0; group.getUndoPattern(j, pattern); ++j) {
        for (const KV::DVIO::Event& e : pattern.event) {
            int index = e.channel;
            // In keys mode the stored channel is ignored, so a note stored on channel 5 still goes
            // to the group's keys channel.
            if (groupMode == eGroupDataModeKeys) index = GroupInfo::kKeysIndex;
            if (groupMode == eGroupDataModeRecorder) index = GroupInfo::kRecorderIndex;
            // A stored channel outside the group would land on another group's channel.
            if (!within(index, 0, GroupInfo::kChannelCount - 1) || e.ticks < 0) continue;
            PatternEvent event(true);
            event.m_nChannel = engine::channelFor(g, index);
            event.m_nNote = e.note;
            event.m_nVelocity = std::clamp(e.vel, 0, engine::kMaxVelocity);
            event.m_nLengthTicks = std::max(e.duration, 0);
            data.AddEvent(e.ticks, event);
        }
        // Only whole bars count: one and a half bars give 1, while less than one bar gives 0,
        // which patternBars turns into -1.
        data.SetLength(patternBars(pattern.ticklength / engine::kTicksPerBar));
    }
    return true;
}

int Importer::firstPatternBars(const KV::DVIO::Group& group)
{
    KV::DVIO::Pattern first;
    if (!group.getPattern(0, first)) return 0;
    return within(first.bars, 0, ImporterDV2::kMaxPatternBars) ? first.bars : 0;
}

bool Importer::importStream(const KV::DVIO::Channel& channel, int bars, int g)
{
    KV::DVIO::Zone z;
    // Only the first zone is used. A channel without one, with an unsafe path or with an invalid
    // note counts as success and changes nothing, as groups without recorded audio are normal.
    if (!channel.getZone(0, z)) return true;
    const std::string path = utf8(z.filename);
    if (!documentpaths::isSafeRelativePath(path) || !engine::isValidNote(z.lowkey)) return true;
    GroupStreamZone zone;
    zone.m_uNote = static_cast<std::uint32_t>(z.lowkey);
    zone.m_offset = MixSamplePos(std::max(z.start, 0));
    zone.m_nSampleCount = std::max(z.end, 0);
    zone.m_filePath = path;
    zone.m_uStreamID = 0;
    m_projectData->SetGroupZones(g, {zone});

    const SelectedPattern first(g, 0);
    m_projectData->SetGroupPatternExists(first, true);
    PatternEvent event(true);
    event.m_nChannel = engine::channelFor(g, GroupInfo::kRecorderIndex);
    event.m_nNote = 0;
    event.m_nVelocity = 100;
    // The event spans the whole pattern, in ticks and in music time alike: 4 bars give 4 *
    // kTicksPerBar ticks, and the pattern length below is set to the same 4 bars.
    event.m_nLengthTicks = bars * engine::kTicksPerBar;
    event.m_tLength = engine::barsToMusicTime(bars);
    m_projectData->AddEventToPattern(first, 0, event);
    m_projectData->SetPatternLength(first, bars);
    return true;
}

bool importFirstGenerationProject(const std::string& path, ProjectData& song, ProjectRunTimeData& runtime,
                                  ProjectInfo* info, IDocumentSession* session)
{
    ProjectData freshSong;
    ProjectRunTimeData freshRuntime;
    // Song and keys settings are collected in the fresh objects, but info and session are written
    // directly while the groups load.
    Importer importer(&freshSong, &freshRuntime, info, session);
    // importProject answers true in every case, so false here means the file was not found or not
    // read, before anything was applied.
    if (!importer.importProjectFromFile(path)) return false;
    song = std::move(freshSong);
    runtime = std::move(freshRuntime);
    return true;
}
