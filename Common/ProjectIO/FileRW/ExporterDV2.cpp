/*
 * Turns the live project into the document model and writes it as XML. A project export goes from
 * the project down through effects, groups, channels, zones and patterns to the scenes, filling
 * the model in memory before the file is opened. Kit and instrument exports skip that model and
 * write one group's channels straight into the archive. Both routes share the channel and zone
 * conversion, so a change there affects all three kinds of document. Channels whose sound could
 * not be loaded are passed through as they were read, which keeps a save from losing them.
 */
#include "Common/ProjectIO/FileRW/ExporterDV2.h"

#include "Common/AudioEngine/ChannelClasses/EffectInfo.h"
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/ChannelClasses/ZoneInfo.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/GeneralClasses/SampleData.h"
#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/AudioEngine/PatternClasses/ProjectRunTimeData.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/ProjectIO/FileRW/DocumentPaths.h"
#include "Common/ProjectIO/FileRW/IDocumentSession.h"
#include "Common/ProjectIO/FileRW/UnreadChannels.h"
#include "io/src/dataClasses/Project.h"
#include "io/src/utils/StringHelper.h"
#include "io/src/utils/XmlArchive.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TextUtils.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

using KV::DVIO::StringHelper;

namespace {

std::wstring wide(const std::string& utf8)
{
    // The document can only hold UTF-8: bytes that are not are written as U+FFFD, and a sample referred to
    // that way is not found again. The library takes no such names in; one that is there all the same is
    // said in the log rather than lost unnoticed.
    if (!foundation::utf8::isValid(utf8))
        foundation::logMessage("Saving: \"%s\" is not UTF-8 and is written with U+FFFD in its place",
                               foundation::escapedForLog(utf8).c_str());
    return StringHelper::convertUtf8ToWString(utf8);
}

bool writeDocument(const std::string& path, const KV::DVIO2::Project& project)
{
    XmlArchive archive;
    archive.OpenWriteFile(path);
    // Serialization works on a copy, so the caller's const project is left as it was. The outcome
    // of the write is what CloseFile reports.
    KV::DVIO2::Project copy = project;
    copy.Serialize(archive, 0);
    return archive.CloseFile();
}

} // namespace

ExporterDV2::ExporterDV2(const ProjectData* projectData, const ProjectRunTimeData* runtimeData,
                         ProjectInfo* info, IDocumentSession* session)
    : m_projectData(projectData), m_projectRuntimeData(runtimeData),
      m_info(info != nullptr ? *info : ProjectInfo::get()),
      m_session(session != nullptr ? *session : documentSession())
{}

float ExporterDV2::documentVolume(float volume)
{
    // Maps the linear volume to a logarithmic scale with the same end points: 0 gives log10(0.1) +
    // 1 = 0, 1 gives log10(1) + 1 = 1, and 0.5 gives log10(0.55) + 1, about 0.74. The 0.1 offset
    // keeps silence away from the logarithm of zero. The mix of float and double steps affects the
    // last digits written.
    const float scaled = volume * 0.9f;
    const auto shifted = static_cast<float>(static_cast<double>(scaled) + 0.1);
    return static_cast<float>(std::log10(static_cast<double>(shifted)) + 1.0);
}

bool ExporterDV2::writeProjectDocument(const std::string& path, const KV::DVIO2::Project& project)
{
    return writeDocument(path, project);
}

bool ExporterDV2::exportProjectToFile(const std::string& path, eExportOptionDV2 option)
{
    // Read again in exportGroup, which picks the group names by it.
    m_eOption = option;
    std::string target = path;
    const bool named = option == eExportOptionDV2Plain || option == eExportOptionDV2Save;
    const std::string oldName = m_info.getProjectName();
    const std::string oldPath = m_info.getProjectPath();
    // The model takes its name and path from m_info, so both change before exportProject runs. A
    // path of "Songs/Beat.xml" gives the name "Beat" and is placed under the user content root;
    // with the other options the path is used as given and m_info is not touched.
    if (named) {
        m_info.setProjectPath(path);
        m_info.setProjectName(documentpaths::stem(path));
        target = ConstStrings::sharedString().userContentPath() + "/" + path;
    }
    KV::DVIO2::Project project;
    exportProject(project);
    std::error_code ec; // a missing folder would fail the save; it is made as the kit writer makes its own
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
    const bool saved = writeDocument(target, project);
    if (!saved) {
        foundation::logMessage("Failed to save project at path: %s", target.c_str());
        if (named) { // the project was not saved under the new name
            m_info.setProjectName(oldName);
            m_info.setProjectPath(oldPath);
        }
    }
    return saved;
}

bool ExporterDV2::exportProject(KV::DVIO2::Project& project)
{
    project.projname = wide(m_info.getProjectName());
    project.filename = wide(m_info.getProjectPath());
    project.artist = wide(m_info.getArtistText());
    project.bpm = m_projectData->GetBpm();
    project.swing = m_projectRuntimeData->m_fSwing;
    project.threshold = m_info.getSamplingThreshold();
    project.tssec = 0.0f;
    project.tsmin = 0;
    project.edited = m_session.HasCurrentProjectChanged();
    // This field carries the quantize-recording switch, inverted: 0 when quantizing is on, 1 when
    // it is off.
    project.curscene = m_projectRuntimeData->m_bQuantizeRecording ? 0 : 1;
    for (int i = 0; i < ProjectInfo::kEffectCount; ++i) {
        // A slot without an effect still gets an entry, with default values, so the position in
        // the list remains the slot number.
        KV::DVIO2::Effects effects;
        if (const EffectInfo* slot = m_info.getEffect(i)) exportFX(effects, *slot);
        if (project.efx.size() <= static_cast<std::size_t>(i))
            project.efx.resize(static_cast<std::size_t>(i) + 1);
        project.efx[static_cast<std::size_t>(i)] = effects;
    }
    for (int g = 0; g < ProjectInfo::kGroupCount; ++g) {
        KV::DVIO2::Group group;
        // exportGroup leaves the group colour to its caller, hence the assignment after it.
        exportGroup(group, *m_info.getGroup(g), g);
        group.usersettings.colorindex = m_projectData->GetGroupColor(g);
        project.setGroup(group, g);
    }
    project.curgroup = 0;
    const SceneList& scenes = m_projectData->GetSceneList();
    for (int pos = 0; pos < scenes.GetNumberOfScenes(); ++pos) {
        const SceneItem* item = scenes.FindScene(scenes.GetSceneIDForPos(pos));
        // A position without an item adds no scene, so the scenes after it move up by one.
        if (item == nullptr) continue;
        KV::DVIO2::Scene scene;
        for (int g = 0; g < engine::kGroupCount; ++g)
            scene.setGroupPatternIndex(g, item->m_aPatterns[static_cast<std::size_t>(g)]);
        project.scenelist.addScene(scene);
    }
    return true;
}

bool ExporterDV2::exportFX(KV::DVIO2::Effects& effects, const EffectInfo& slot)
{
    const Audio::eFX current = slot.getCurrentFX();
    for (int n = 0; n < KV::DVIO2::Effects::kCount; ++n) {
        float mix = 1.0f, x = 0.5f, y = 0.5f;
        // Effect 0 is not asked for its values and is written with mix 1 and x and y at 0.5.
        if (n > 0) slot.getFXValues(static_cast<Audio::eFX>(n), &mix, &x, &y);
        if (n == current) effects.setFX(n);
        effects.setFXValues(n, mix, x, y);
    }
    // The reverb travels in its own element, only when it is in use or was changed.
    float mix = 1.0f, x = 0.5f, y = 0.5f;
    slot.getFXValues(Audio::kFXReverb, &mix, &x, &y);
    const KV::DVIO2::Effects::tEffect reverb{mix, x, y};
    // Compared exactly with the defaults: a reverb that is not in use and has been set back to
    // them leaves no element.
    const KV::DVIO2::Effects::tEffect unchanged{EffectInfo::defaultMix(Audio::kFXReverb),
                                                EffectInfo::kDefaultX, EffectInfo::kDefaultY};
    if (current == Audio::kFXReverb || reverb != unchanged) {
        effects.reverb.present = true;
        effects.reverb.current = current == Audio::kFXReverb;
        effects.reverb.values = reverb;
    }
    return true;
}

int ExporterDV2::padColorIndex(int group, int pad) const
{
    const std::int32_t color = m_projectData->GetPadColor(group, pad);
    // -1 stands for a pad that has its group's colour. In a group of colour 5, a pad of colour 5
    // is written as -1 and one of colour 7 as 7.
    return color == m_projectData->GetGroupColor(group) ? -1 : color;
}

// Converts one group: first its channels, then its patterns, mixer values and keyboard settings.
// The setup supplies sounds and mixing, while patterns, mode and colours come from the project
// data under the same group number g, so both must describe the same group.
bool ExporterDV2::exportGroup(KV::DVIO2::Group& group, GroupInfo& setup, int g)
{
    group.pathname = wide(setup.getKitRelativePath());
    group.usersettings.padsOriginal = setup.isOriginal(eGroupDataModePads);
    group.usersettings.keysOriginal = setup.isOriginal(eGroupDataModeKeys);
    for (int i = 0; i < GroupInfo::kChannelCount; ++i) {
        KV::DVIO2::Channel channel;
        if (i == GroupInfo::kRecorderIndex) {
            exportGroupStream(channel, g);
            // The state is set whether or not there were zones, so a group without recordings
            // still gets an audio channel marked 2.
            channel.state = 2;
            group.audiochan = channel;
        } else if (i == GroupInfo::kKeysIndex) {
            exportMidi(channel, *setup.getMidiChannel(i));
            // exportMidi may replace the whole channel with one kept from reading, so state and
            // colour are assigned after it; before it they would be overwritten.
            channel.state = 1;
            group.keychan = channel;
        } else {
            exportMidi(channel, *setup.getMidiChannel(i));
            channel.colorindex = padColorIndex(g, i);
            group.setPadChannel(channel, i);
        }
    }
    // Stored as a channel number across the whole project, not as an index within the group.
    group.curchannel = engine::channelFor(g, setup.getCurrentChannel());
    const eGroupDataMode mode = m_projectData->GetGroupMode(g);
    for (int p = 0; p < m_projectData->GetNumberOfPatterns(g); ++p) {
        PatternData data;
        m_projectData->GetPattern(SelectedPattern(g, p), data);
        KV::DVIO2::Pattern pattern;
        exportPattern(pattern, data, mode, g);
        group.setPatternInfo(pattern);
    }
    group.mute = m_session.GetGroupMute(g);
    group.mutefx1 = setup.getMuteFX1();
    group.mutefx2 = setup.getMuteFX2();
    group.pan = setup.getPanning();
    group.volume = documentVolume(setup.getVolume());

    KV::DVIO2::KeyboardSettings& k = group.keyboard;
    const ProjectRunTimeData& r = *m_projectRuntimeData;
    // Octave and scale root are joined into one number: octave 4 with scale root 2 gives 50.
    k.root = setup.getMidiChannel(GroupInfo::kKeysIndex)->getOctave() * 12 + r.GetScaleRoot(g);
    k.scale = r.GetScaleType(g);
    k.chordmode = r.GetActiveChordMode(g);
    // Each chord type is stored relative to the base of its scale and mode pair, here 200, 300 and
    // 400. A harmonizer type of 302 in the major scale is written as 2.
    k.harmchrom = r.GetChordType(g, DVScaleTypeChromatic, DVChordModeHarmonizer) - 200;
    k.harmonizer = r.GetChordType(g, DVScaleTypeMajor, DVChordModeHarmonizer) - 300;
    k.chordset = r.GetChordType(g, DVScaleTypeChromatic, DVChordModeChordSet) - 400;
    k.arpon = r.GetArpEnabled(g);
    k.arprate = r.GetArpRate(g);
    k.arpmode = r.GetArpMode(g);
    k.arpoctaves = r.GetArpOctaves(g);
    k.pressuremode = r.GetPressureMode(g);

    group.name = wide(setup.getKitName());
    // Only the keys and recorder modes are written as themselves; any other mode becomes 0.
    group.inputmode = mode == eGroupDataModeKeys || mode == eGroupDataModeRecorder ? mode : 0;
    // Replaces the kit name assigned above with a fixed name for the mode, so this must come after
    // it.
    if (m_eOption == eExportOptionDV2Desktop)
        group.name = mode == eGroupDataModeKeys       ? L"Keys"
                     : mode == eGroupDataModeRecorder ? L"Recorder"
                                                      : L"Pads";
    return true;
}

bool ExporterDV2::exportPattern(KV::DVIO2::Pattern& pattern, const PatternData& data, int groupMode, int)
{
    int index = 0;
    // Only reserves room; the events are placed one by one through setEvent.
    pattern.event.reserve(static_cast<std::size_t>(data.GetEventCount()));
    for (const auto& [tick, e] : data.GetEvents()) {
        KV::DVIO2::Event event;
        event.ticks = tick;
        // Pads are told apart by their index within the group, which keeps the pattern independent
        // of the group's number. In the other modes the group has a single sounding channel, so 0
        // is enough.
        event.channel = groupMode == eGroupDataModePads ? engine::indexInGroup(e.m_nChannel) : 0;
        event.note = e.m_nNote;
        event.vel = e.m_nVelocity;
        event.duration = e.m_nLengthTicks;
        pattern.setEvent(index++, event);
    }
    pattern.bars = data.getLength();
    pattern.ticklength = data.getTickLength();
    pattern.valid = data.IsValid();
    return true;
}

bool ExporterDV2::exportGroupStream(KV::DVIO2::Channel& channel, int group)
{
    // Writes the group's recorded audio as zones of one channel. Without zones the channel keeps
    // its defaults, name included, and the result is false.
    std::vector<GroupStreamZone> zones;
    m_projectData->GetGroupZones(group, zones);
    if (zones.empty()) return false;
    channel.name = L"Recording";
    for (const GroupStreamZone& z : zones) {
        KV::DVIO2::Zone zone;
        zone.filename = wide(z.m_filePath);
        zone.samrate = 44100;
        zone.start = static_cast<int>(static_cast<std::int64_t>(z.m_offset));
        zone.end = static_cast<int>(z.m_nSampleCount);
        const auto note = static_cast<int>(z.m_uNote);
        // The three keys are equal, so each recording answers to exactly one note.
        zone.rootkey = zone.lowkey = zone.highkey = note;
        zone.highvel = 127;
        zone.vol = 0.75f;
        zone.lowvel = 0;
        channel.setZone(zone);
    }
    return true;
}

// Converts a sampler channel, and there are three outcomes: an unread channel is copied whole, an
// empty one leaves the target at its defaults, and any other is written zone by zone with its
// settings. The first two count as success as well.
bool ExporterDV2::exportMidi(KV::DVIO2::Channel& channel, MidiChannel& m)
{
    if (const KV::DVIO2::Channel* unread = unreadchannels::find(m)) {
        channel = *unread; // its sound could not be loaded: written back as it was read
        return true;
    }
    if (m.getLoadState() == MidiChannel::kEmpty) return true;
    const bool held = m.getLoadState() == MidiChannel::kHeld;
    for (int i = 0; i < m.getZoneCount(); ++i) {
        KV::DVIO2::Zone zone;
        // A held channel keeps sample values in hold entries, matched to zones by index. A zone
        // beyond the last entry gets null and falls back to its own sample data in exportZone.
        const bool hasEntry = held && i < m.getAUSampleDataHoldCount();
        exportZone(zone, *m.getZone(i), hasEntry ? &m.getAUSampleDataHold(i) : nullptr);
        channel.setZone(zone);
    }
    channel.name = wide(m.getName());
    channel.path = wide(m.getRelativePath());
    channel.mute = m.getMute();
    channel.mutefx1 = m.getMuteFX1();
    channel.mutefx2 = m.getMuteFX2();
    channel.note = m.getNote();
    channel.velocity = m.getVelocity();
    channel.pan = m.getPanning();
    channel.pitch = m.getPitch();
    channel.oneshot = m.getOneshot();
    channel.chokegroup = m.getChokeGroup();
    channel.glide = m.getGlide();
    channel.arp = m.getArp();
    channel.reverse = m.getReversed();
    channel.volume = documentVolume(m.getVolume());
    // Shifted by 3: octave -3 is written as 0 and octave 0 as 3.
    channel.octavestate = m.getOctave() + 3;
    // Two switches share one number: mono with legato gives 1, neither gives 2, and just one of
    // them gives 0.
    channel.voicesetting = m.getMono() && m.getLegato() ? 1 : (!m.getMono() && !m.getLegato() ? 2 : 0);
    channel.samhist = m.getSamplingHistory().getSamplingHistory();
    return true;
}

bool ExporterDV2::exportZone(KV::DVIO2::Zone& zone, const ZoneInfo& info, const AudioEngine::tSampleData* e)
{
    zone.name = wide(info.getName());
    zone.filename = wide(info.getRelativePath());
    // Both sources are brought into one entry, so the conversion below exists once. A hold entry
    // takes precedence over the zone's sample slot.
    AudioEngine::tSampleData entry;
    if (e != nullptr) {
        entry = *e;
    } else if (const SampleData* slot = info.getSampleData()) {
        entry.sampleRate = slot->getSampleRate();
        entry.length = slot->getLength();
        entry.sampleStart = slot->getSampleStart();
        entry.sampleEnd = slot->getSampleEnd();
        entry.loopStart = slot->getLoopStart();
        entry.loopLength = slot->getLoopLength();
        entry.velMin = slot->getVelMin();
        entry.velMax = slot->getVelMax();
        entry.rootKey = slot->getRootKey();
        entry.noteMin = slot->getNoteMin();
        entry.noteMax = slot->getNoteMax();
        entry.pitch = slot->getPitch();
    } else {
        // With neither source the zone is written with its name and file only, and its numbers
        // keep the model's defaults.
        return true;
    }
    zone.samrate = static_cast<int>(entry.sampleRate);
    zone.frames = static_cast<int>(entry.length);
    zone.start = static_cast<int>(entry.sampleStart);
    zone.end = static_cast<int>(entry.sampleEnd);
    zone.loopstart = static_cast<int>(entry.loopStart);
    // The document stores the end of the loop, not its length: a start of 1000 and a length of 500
    // give 1500. The sum is formed in float and then cut to a whole frame.
    zone.loopend = static_cast<int>(static_cast<float>(entry.loopStart) + entry.loopLength);
    zone.lowvel = entry.velMin;
    zone.highvel = entry.velMax;
    zone.rootkey = entry.rootKey;
    zone.lowkey = entry.noteMin;
    zone.highkey = entry.noteMax;
    // Pitch is centred on 60, the document's tune on 0: a pitch of 59.5 is written as -0.5.
    zone.tune = entry.pitch - 60.0f;
    return true;
}

bool ExporterDV2::exportKitToFile(const std::string& path, int group)
{
    return exportChannelDocument(path, group, true);
}

bool ExporterDV2::exportInstrumentToFile(const std::string& path, int group)
{
    return exportChannelDocument(path, group, false);
}

// Shared writer behind the kit and instrument exports: the user settings come first, then either
// every pad channel or the single keys channel. The colour comes from the project data, the sounds
// from the group's setup.
bool ExporterDV2::exportChannelDocument(const std::string& path, int g, bool kit)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    // A bare file name has no parent folder and skips both checks. The error of create_directories
    // is tested first, since is_directory overwrites ec.
    if (ec || (!folder.empty() && !std::filesystem::is_directory(folder, ec))) return false;
    GroupInfo* setup = m_info.getGroup(g);
    // A kit needs a group in pads mode and an instrument one in keys mode. This is tested before
    // the archive is opened, so a refused export does not touch an existing file.
    if (setup == nullptr || m_projectData->GetGroupMode(g) != (kit ? eGroupDataModePads : eGroupDataModeKeys))
        return false;

    XmlArchive archive;
    archive.OpenWriteFile(path);
    {
        KV::DVIO2::UserSettings settings;
        settings.colorindex = m_projectData->GetGroupColor(g);
        XmlArchive child = archive.OpenChildElement("usersettings");
        settings.Serialize(child, 0);
    }
    if (kit) {
        for (int i = 0; i < GroupInfo::kPadCount; ++i) {
            KV::DVIO2::Channel channel;
            exportMidi(channel, *setup->getMidiChannel(i));
            // Follows exportMidi for the same reason as in exportGroup: a channel kept from
            // reading would bring its old colour along.
            channel.colorindex = padColorIndex(g, i);
            // One element per pad, in pad order and also for empty pads, so a pad's position in
            // the document gives its index.
            XmlArchive child = archive.OpenChildElement("padchan");
            channel.Serialize(child, 0);
        }
    } else {
        KV::DVIO2::Channel channel;
        exportMidi(channel, *setup->getMidiChannel(GroupInfo::kKeysIndex));
        XmlArchive child = archive.OpenChildElement("keychan");
        channel.Serialize(child, 0);
    }
    return archive.CloseFile();
}
