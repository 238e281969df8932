/*
 * Turns a parsed project document into live state: settings first, then each group with its
 * channels and patterns, then effects and scenes. A path is resolved against the content roots and
 * the whole document is read before anything is applied, so a failed read leaves the current song
 * alone. Mix values and channels go to the ProjectInfo setup, while patterns, recorder zones,
 * colours and scenes go to ProjectData. The steps share m_iCurrentComputingGroup, which must be
 * set before patterns are imported, and m_iEstimatedLength, which must be zeroed before each
 * channel.
 */
#include "Common/ProjectIO/FileRW/ImporterDV2.h"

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
#include "io/src/dataClasses/Project.h"
#include "io/src/utils/StringHelper.h"
#include "io/src/utils/XmlArchive.h"
#include "platform/foundation/Log.h"

#include <unistd.h>

using KV::DVIO::StringHelper;
using namespace documentvalues;

using importhelpers::readable;
using importhelpers::utf8;

namespace {

// A chord type stored as an offset from its family's first value, or as the type itself; anything outside
// the family becomes the family's first type.
DVChordTypeEnum chordType(int stored, int first, int last)
{
    // For a family running from 20 to 30, a stored 3 becomes 23, a stored 25 stays 25, and a
    // stored 35 or -5 ends up as 20.
    const int type = stored < first ? stored + first : stored;
    return static_cast<DVChordTypeEnum>(within(type, first, last) ? type : first);
}

} // namespace

ImporterDV2::ImporterDV2(ProjectData* projectData, ProjectRunTimeData* runtimeData, ProjectInfo* info,
                         IDocumentSession* session)
    : m_projectData(projectData), m_runtimeData(runtimeData),
      m_info(info != nullptr ? *info : ProjectInfo::get()),
      m_session(session != nullptr ? *session : documentSession())
{}

data::Context* ImporterDV2::context()
{
    // The context belongs to the thread of the first call and is kept from then on, so a reader
    // has to stay on that thread.
    if (m_context == nullptr) m_context = CoreDataManager::sharedInstance().contextForCurrentThread();
    return m_context;
}

std::optional<std::string> ImporterDV2::resolveRelativePath(const std::string& p, bool* isFactory)
{
    const ConstStrings& strings = ConstStrings::sharedString();
    // The flag starts as factory and is set on the failing paths too. It turns false only when the
    // path contains the user library's folder name and no readable factory file was found under it
    // first.
    if (isFactory != nullptr) *isFactory = true;
    const bool relative = documentpaths::isSafeRelativePath(p);
    if (relative) {
        const std::string factory = strings.factoryContentPath() + "/" + p;
        // Factory content wins: when both roots hold a file at the same relative path, the user's
        // file is not reached.
        if (readable(factory)) return factory;
        const std::string user = strings.userContentPath() + "/" + p;
        if (isFactory != nullptr && p.find(strings.userLibraryFolderName()) != std::string::npos)
            *isFactory = false;
        if (readable(user)) return user;
    } else if (isFactory != nullptr && p.find(strings.userLibraryFolderName()) != std::string::npos) {
        *isFactory = false;
    }
    // The leading slash is required so that a relative path found under neither root is not opened
    // against the process's working directory.
    if (!p.empty() && p.front() == '/' && readable(p)) return p;
    foundation::logMessage("Cannot resolve %s", p.c_str());
    return std::nullopt;
}

bool ImporterDV2::readProject(const std::string& absolutePath, KV::DVIO2::Project& project)
{
    XmlArchive archive;
    // A document without a project element (a kit or sound, or a damaged file) is not a project.
    if (!archive.OpenReadFile(absolutePath) || !archive.OpenChildElement("project").IsValid()) return false;
    // Reading goes into a new object that then replaces the caller's as a whole, so no value from
    // an earlier read is left in it. On failure the caller's object is untouched.
    KV::DVIO2::Project fresh;
    fresh.Serialize(archive, 0);
    project = std::move(fresh);
    return true;
}

bool ImporterDV2::readGroupDocument(const std::string& absolutePath, KV::DVIO2::Group& group)
{
    XmlArchive archive;
    // Opening the archive is the sole condition for success here, with no check for a particular
    // element as in readProject. A caller that needs a sound to be present has to look at what was
    // loaded, as importSoundFromCDObject does with the load state.
    if (!archive.OpenReadFile(absolutePath)) return false;
    KV::DVIO2::Group fresh;
    fresh.Serialize(archive, 0);
    group = std::move(fresh);
    return true;
}

bool ImporterDV2::resolveAndReadProject(const std::string& path, KV::DVIO2::Project& project)
{
    const auto resolved = resolveRelativePath(path, nullptr);
    if (!resolved) return false;
    if (readProject(*resolved, project)) return true;
    foundation::logMessage("Can not serialize from file: %s", path.c_str());
    return false;
}

bool ImporterDV2::importProjectFromFile(const std::string& p)
{
    KV::DVIO2::Project project;
    if (!resolveAndReadProject(p, project)) return false;
    const bool applied = importProject(project);
    const std::string& workingCopy = ConstStrings::sharedString().tmpProjectFileName();
    const bool isWorkingCopy = documentpaths::lastComponent(p) == documentpaths::lastComponent(workingCopy);
    // The stored edited flag counts only for the working copy, which can hold changes that were
    // not saved. Any other project starts out as unedited, whatever its document says.
    m_session.SetCurrentProjectEdited(isWorkingCopy && project.edited);
    // The working copy must not become the project's path or name, or a later save would go by the
    // temporary file. Other projects keep the path in the form it was passed in, not the resolved
    // one.
    if (p.find(workingCopy) == std::string::npos) {
        m_info.setProjectPath(p);
        m_info.setProjectName(documentpaths::stem(p));
    }
    return applied;
}

bool ImporterDV2::importProject(const KV::DVIO2::Project& project)
{
    importhelpers::importProjectSettings(project, m_info, *m_projectData, *m_runtimeData);

    const int groups = std::min<int>(static_cast<int>(project.group.size()), ProjectInfo::kGroupCount);
    for (int i = 0; i < groups; ++i) {
        // importPattern turns channel numbers into engine channels with this index, and
        // importGroup stores patterns under it, so it has to equal the group being imported. It
        // returns to -1 after the loop.
        m_iCurrentComputingGroup = i;
        importGroup(project.group[static_cast<std::size_t>(i)], *m_info.getGroup(i), i);
    }
    m_iCurrentComputingGroup = -1;
    m_session.SetSelectedGroup(orFallback(project.curgroup, 0, ProjectInfo::kGroupCount - 1, 0));

    const int effects = std::min<int>(static_cast<int>(project.efx.size()), ProjectInfo::kEffectCount);
    for (int i = 0; i < effects; ++i)
        if (EffectInfo* slot = m_info.getEffect(i)) importFX(project.efx[static_cast<std::size_t>(i)], *slot);

    // Built apart and assigned in one go, so the scenes of the previous song are replaced even
    // when the document has none. A pattern index of -1 is kept as it is, while one past the last
    // pattern becomes 0. Once the list refuses a scene, the rest are dropped.
    SceneList scenes;
    for (const KV::DVIO2::Scene& scene : project.scenelist.scene) {
        SceneItem item;
        for (int g = 0; g < engine::kGroupCount; ++g)
            item.m_aPatterns[static_cast<std::size_t>(g)] =
                orFallback(scene.getGroupPatternIndex(g), -1, engine::kPatternsPerGroup - 1, 0);
        if (!scenes.AddSceneAtEnd(item)) break;
    }
    m_projectData->GetSceneList() = scenes;
    // Comes after the groups because importZone fills the recorder while their channels load; one
    // notice then covers the whole project.
    m_recorder.notifyUserOfMissingExpansions(*m_runtimeData);
    return true;
}

bool ImporterDV2::importFX(const KV::DVIO2::Effects& effects, EffectInfo& slot)
{
    // Clearing the slot first means that a curfx matching none of the effects below, such as 0 or
    // a negative number, leaves the slot with no effect selected.
    slot.setFXValues(Audio::kFXNone, 1.0f, 0.5f, 0.5f);
    slot.setCurrentFX(Audio::kFXNone);
    const auto apply = [&slot](Audio::eFX fx, const KV::DVIO2::Effects::tEffect& e) {
        slot.setFXValues(fx, clampFinite(e.mix, 0.0f, 1.0f, 1.0f), clampFinite(e.x, 0.0f, 1.0f, 0.5f),
                         clampFinite(e.y, 0.0f, 1.0f, 0.5f));
    };
    for (int n = 1; n < KV::DVIO2::Effects::kCount; ++n) {
        float mix = 1.0f, x = 0.5f, y = 0.5f;
        effects.getFXValues(n, mix, x, y);
        apply(static_cast<Audio::eFX>(n), {mix, x, y});
        if (n == effects.curfx) slot.setCurrentFX(static_cast<Audio::eFX>(n));
    }
    // Reverb is stored apart from the numbered effects and handled after them, so when it is
    // marked current it replaces the choice made through curfx.
    if (effects.reverb.present) {
        apply(Audio::kFXReverb, effects.reverb.values);
        if (effects.reverb.current) slot.setCurrentFX(Audio::kFXReverb);
    } else {
        // Written only when used or changed: absent means the reverb's defaults, whatever came before.
        slot.setFXValues(Audio::kFXReverb, EffectInfo::defaultMix(Audio::kFXReverb), EffectInfo::kDefaultX,
                         EffectInfo::kDefaultY);
    }
    return true;
}

// Applies one group in a fixed order: kit and mix, keys settings, channels, mode, then patterns.
// Channels that fail to load do not stop it. The caller must have set m_iCurrentComputingGroup to
// the same index, since this method does not do so itself.
bool ImporterDV2::importGroup(const KV::DVIO2::Group& group, GroupInfo& setup, int g)
{
    const std::string kitPath = utf8(group.pathname);
    // Stays null when there is no context or the path is refused, and setKit then drops the kit of
    // the previous song.
    CDKit* kit = nullptr;
    if (data::Context* c = context(); c != nullptr && documentpaths::isSafeRelativePath(kitPath))
        kit = CDKit::kitForRelativePath(kitPath, *c);
    setup.setKit(kit);
    setup.setOriginal(eGroupDataModePads, group.usersettings.padsOriginal);
    setup.setOriginal(eGroupDataModeKeys, group.usersettings.keysOriginal);
    setup.setMute(group.mute);
    m_session.SetGroupMute(g, group.mute);
    setup.setMuteFX1(group.mutefx1);
    setup.setMuteFX2(group.mutefx2);
    setup.setPanning(clampFinite(group.pan, 0.0f, 1.0f, 0.5f));

    const KV::DVIO2::KeyboardSettings& k = group.keyboard;
    ProjectRunTimeData& r = *m_runtimeData;
    r.SetChordType(g, DVScaleTypeMajor, DVChordModeHarmonizer,
                   chordType(k.harmonizer, DVChordTypeScaleFirst, DVChordTypeScaleLast));
    r.SetChordType(g, DVScaleTypeChromatic, DVChordModeHarmonizer,
                   chordType(k.harmchrom, DVChordTypeChromaticFirst, DVChordTypeChromaticLast));
    r.SetChordType(g, DVScaleTypeChromatic, DVChordModeChordSet,
                   chordType(k.chordset, DVChordTypeSetFirst, DVChordTypeSetLast));
    r.SetActiveChordMode(g, static_cast<DVChordModeEnum>(orFallback(k.chordmode, 0, 2, 0)));
    // The root wraps round the octave instead of falling back: 14 becomes 2, and -1 becomes 11.
    // Adding 12 is needed because the remainder of a negative number is not positive.
    r.SetScaleRoot(g, static_cast<DVScaleRootEnum>(((k.root % 12) + 12) % 12));
    r.SetScaleType(g, static_cast<DVScaleTypeEnum>(orFallback(k.scale, 0, DVScaleTypeCount - 1, 0)));
    r.SetArpEnabled(g, k.arpon);
    r.SetArpRate(g, orFallback(k.arprate, 1, 64, 4));
    r.SetArpMode(g,
                 static_cast<DVArpModeEnum>(orFallback(k.arpmode, DVArpModeUp, DVArpModeChord, DVArpModeUp)));
    r.SetArpOctaves(g, orFallback(k.arpoctaves, 1, 4, 1));
    r.SetPressureMode(g, static_cast<DVPressureMode>(orFallback(k.pressuremode, 0, 2, 0)));

    setup.setVolume(AudioHelper::convertSliderToVolume(clampFinite(group.volume, 0.0f, 1.0f, 0.8f)));
    m_projectData->SetGroupColor(g, group.usersettings.colorindex);

    for (int i = 0; i < GroupInfo::kChannelCount; ++i) {
        // importZone only ever raises this length and importMidi hands it to the channel, so
        // without the reset a short pad would take over the length of a longer one before it.
        m_iEstimatedLength = 0;
        if (i == GroupInfo::kRecorderIndex) {
            importStream(group.audiochan, g);
        } else if (i == GroupInfo::kKeysIndex) {
            importMidi(group.keychan, *setup.getMidiChannel(i));
        } else {
            // The pad's colour is applied whether or not its samples load, so a pad whose pack is
            // missing still shows the document's colour.
            const KV::DVIO2::Channel pad = group.getPadChannel(i); // an empty channel when there are none
            importMidi(pad, *setup.getMidiChannel(i));
            m_projectData->SetPadColor(g, i, pad.colorindex);
        }
    }
    const int current = group.curchannel % engine::kChannelsPerGroup;
    if (within(current, 0, GroupInfo::kPadCount - 1)) setup.setCurrentChannel(current);
    // An unknown mode is treated as pads. It is settled before the patterns are read because
    // importPattern picks the channel of each note by it.
    const int mode = group.inputmode == eGroupDataModeKeys || group.inputmode == eGroupDataModeRecorder
                         ? group.inputmode
                         : eGroupDataModePads;
    m_projectData->SetGroupMode(g, static_cast<eGroupDataMode>(mode));
    // Waits until the channel loop is done, so that the samples the new channels hold are in use
    // by the time unused ones are removed.
    m_info.deleteUnusedSamples();

    const int patterns = std::min<int>(static_cast<int>(group.pattern.size()), engine::kPatternsPerGroup);
    for (int j = 0; j < patterns; ++j) {
        PatternData data;
        importPattern(group.pattern[static_cast<std::size_t>(j)], data, mode);
        m_projectData->SetPattern(SelectedPattern(m_iCurrentComputingGroup, j), data);
    }
    return true;
}

bool ImporterDV2::importPattern(const KV::DVIO2::Pattern& pattern, PatternData& data, int groupMode)
{
    const int g = m_iCurrentComputingGroup;
    // This limit is the class's own, (1 << 29) / 3840 = 139810 bars, not the engine's. The
    // engine's limit serves below as the tick range when the stored length is refused.
    const bool lengthValid = within(pattern.bars, 0, kMaxPatternBars);
    const int maxTick = (lengthValid ? pattern.bars : engine::kMaxPatternBars) * engine::kTicksPerBar;
    for (const KV::DVIO2::Event& e : pattern.event) {
        int channel = 0;
        if (groupMode == eGroupDataModePads) {
            // A pad, or the keys or recorder channel of the group: a pattern a mode change set aside keeps
            // the notes of the group's earlier mode, and reads back with them as it was written.
            if (!within(e.channel, 0, engine::kChannelsPerGroup - 1))
                continue; // names no channel of the group
            channel = engine::channelFor(g, e.channel);
        } else {
            // In these modes a group plays a single channel, so the channel number stored with the
            // note is ignored.
            channel = engine::channelFor(g, groupMode == eGroupDataModeKeys ? GroupInfo::kKeysIndex
                                                                            : GroupInfo::kRecorderIndex);
        }
        // Both ends of the tick range are allowed, so a note exactly at the pattern's end is kept.
        // A note that fails any of the tests is left out and the rest of the pattern still loads.
        if (!engine::isValidChannel(channel) || !engine::isValidNote(e.note) || !within(e.ticks, 0, maxTick))
            continue;
        PatternEvent event(true);
        event.m_nChannel = channel;
        event.m_nNote = e.note;
        event.m_nVelocity = std::clamp(e.vel, 0, engine::kMaxVelocity);
        // A pattern of 0 bars has a maxTick of 0, and std::clamp needs its upper bound to be no
        // lower than its lower one. The inner maximum makes the range 60 to 60, so a note at tick
        // 0 gets a length of 60.
        event.m_nLengthTicks = std::clamp(e.duration, 60, std::max(60, maxTick));
        data.AddEvent(e.ticks, event);
    }
    // A length the song model cannot hold falls back to the length the notes need.
    data.SetLength(lengthValid ? pattern.bars : -1);
    data.SetValid(pattern.valid);
    return true;
}

bool ImporterDV2::importStream(const KV::DVIO2::Channel& channel, int group)
{
    std::vector<GroupStreamZone> zones;
    for (const KV::DVIO2::Zone& z : channel.zone) {
        GroupStreamZone zone;
        const std::string path = utf8(z.filename);
        // A zone with a refused path or an invalid note is skipped without failing the stream. The
        // group's zones are replaced afterwards in every case, so a channel with no usable zone
        // empties the list.
        if (!documentpaths::isSafeRelativePath(path) || !engine::isValidNote(z.lowkey)) continue;
        zone.m_uNote = static_cast<std::uint32_t>(z.lowkey);
        zone.m_offset = MixSamplePos(std::max(z.start, 0));
        zone.m_nSampleCount = std::max(z.end, 0);
        zone.m_filePath = path;
        zone.m_uStreamID = 0;
        zones.push_back(std::move(zone));
    }
    m_projectData->SetGroupZones(group, zones);
    return true;
}
