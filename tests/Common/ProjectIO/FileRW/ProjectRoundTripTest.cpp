#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/GeneralClasses/SampleData.h"
#include "io/src/dataClasses/Project.h"
#include "io/src/utils/XmlArchive.h"
#include "tests/Common/ProjectIO/FileRW/DocumentFixture.h"
#include "tests/Common/ProjectIO/Operations/ProjectOpsFixture.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

using ProjectRoundTrip = DocumentTest;
// Saves and loads as the program makes them: through the project operations and the session.
using SessionRoundTrip = ProjectOpsTest;

namespace {

const char* kSongPath = "User Library/Projects/Song.dvlprj";

// Every note of a pattern without its id (ids are handed out afresh on reading).
std::vector<std::tuple<int, int, int, int, int>> notes(const ProjectData& song, int g, int p)
{
    PatternData data;
    song.GetPattern(SelectedPattern(g, p), data);
    std::vector<std::tuple<int, int, int, int, int>> out;
    for (const auto& [tick, e] : data.GetEvents())
        out.emplace_back(tick, e.m_nChannel, e.m_nNote, e.m_nVelocity, e.m_nLengthTicks);
    return out;
}

PatternEvent note(int channel, int pitch, int velocity, int ticks)
{
    PatternEvent e(true);
    e.m_nChannel = channel;
    e.m_nNote = pitch;
    e.m_nVelocity = velocity;
    e.m_nLengthTicks = ticks;
    return e;
}

} // namespace

// A project with a kit, keys settings, patterns, scenes, both effect slots and recorded audio is saved,
// unloaded and loaded: the song and the sound setup come back, and saving again gives the same bytes.
TEST_F(SessionRoundTrip, SaveUnloadLoadRestoresSongAndSoundSetup)
{
    CDSample* kick = librarySample("Kick", tone(3000, 1));
    CDSample* snare = librarySample("Snare", tone(2000, 2));
    CDSample* piano = librarySample("Piano", tone(5000, 3));
    ASSERT_TRUE(kick && snare && piano);

    GroupInfo& pads = *project->getGroup(0);
    MidiChannel& pad0 = *pads.getMidiChannel(0);
    MidiChannel& pad5 = *pads.getMidiChannel(5);
    ASSERT_TRUE(load(pad0, kick));
    ASSERT_TRUE(load(pad5, snare));
    pad0.changeStartStopPosition(100, 2500);
    pad0.setVolume(0.5f);
    pad0.setPitch(3.0f);
    pad5.setOneshot(false);
    pad5.setChokeGroup(true);
    pad5.setMono(true);
    pad5.setMute(true);
    pad5.getSamplingHistory().setNewSamplingPath("User Library/Unsaved Recordings/Sample 1.wav");
    pads.setPanning(0.3f); // reaches every channel of the group
    pad0.setPanning(0.25f);
    pads.setVolume(0.6f);
    pads.setCurrentChannel(5);
    sessionMgr->SetGroupMute(2, true);
    project->getGroup(2)->setMuteFX1(true);

    GroupInfo& keys = *project->getGroup(1);
    keys.setChannelGroupMode(eGroupDataModeKeys);
    MidiChannel& keyChannel = *keys.getMidiChannel(GroupInfo::kKeysIndex);
    ASSERT_TRUE(load(keyChannel, piano));
    keyChannel.setOctave(4);
    keyChannel.setMono(true);
    keyChannel.setLegato(true);
    keyChannel.setGlide(0.2f);

    ProjectData& song = sessionMgr->GetProjectData();
    ProjectRunTimeData& rt = sessionMgr->GetRunTimeData();
    for (int g = 0; g < 4; ++g) song.SetGroupPatternExists(SelectedPattern(g, 0), true); // as a new session
    song.SetBpm(97.5f);
    song.SetGroupMode(1, eGroupDataModeKeys);
    sessionMgr->SetGroupMode(3, eGroupDataModeRecorder); // the recorder group, as the program sets it
    song.SetGroupColor(0, 4);
    song.SetPadColor(0, 5, 9);
    rt.m_fSwing = 0.3f;
    rt.m_bQuantizeRecording = false;
    rt.SetScaleType(1, DVScaleTypeMinor);
    rt.SetScaleRoot(1, DVScaleRootE);
    rt.SetActiveChordMode(1, DVChordModeChordSet);
    rt.SetChordType(1, DVScaleTypeChromatic, DVChordModeChordSet, static_cast<DVChordTypeEnum>(407));
    rt.SetArpEnabled(1, false);
    rt.SetArpMode(1, DVArpModeDown);
    rt.SetArpOctaves(1, 3);

    song.AddEventToPattern(SelectedPattern(0, 0), 0, note(0, 60, 100, 240));
    song.AddEventToPattern(SelectedPattern(0, 0), 1920, note(5, 60, 90, 120));
    song.SetPatternLength(SelectedPattern(0, 0), 2);
    song.SetGroupPatternExists(SelectedPattern(0, 1), true);
    song.AddEventToPattern(SelectedPattern(0, 1), 480, note(5, 60, 70, 60));
    song.SetPatternLength(SelectedPattern(0, 1), 1);
    song.AddEventToPattern(SelectedPattern(1, 0), 960, note(16 + 18, 64, 80, 960));
    song.SetPatternLength(SelectedPattern(1, 0), 4);
    song.AddEventToPattern(SelectedPattern(3, 0), 0, note(17 + 54, 0, 127, 3840));
    song.SetPatternLength(SelectedPattern(3, 0), 1);
    for (auto patterns : {std::array<std::int32_t, 4>{0, 0, 0, 0}, {1, 0, -1, 0}, {0, 0, 0, 0}}) {
        SceneItem scene;
        scene.m_aPatterns = patterns;
        song.GetSceneList().AddSceneAtEnd(scene);
    }
    GroupStreamZone take;
    take.m_uNote = 0;
    take.m_offset = 4410;
    take.m_nSampleCount = 88200;
    take.m_filePath = "User Library/Audio Tracks/take.wav";
    writeWav(take.m_filePath, tone(1000, 4));
    song.SetGroupZones(3, {take});
    sessionMgr->GetSequencer()->SetZonesFromProject(song); // the recorder plays it

    EffectInfo& fx1 = *project->getEffect(0);
    EffectInfo& fx2 = *project->getEffect(1);
    fx1.setFXValues(Audio::kFXDelay, 0.7f, 0.25f, 0.75f);
    fx1.setCurrentFX(Audio::kFXDelay);
    fx2.setFXValues(Audio::kFXLowPass, 0.4f, 0.9f, 0.1f);
    fx2.setFXValues(Audio::kFXReverb, 0.6f, 0.3f, 0.2f);
    fx2.setCurrentFX(Audio::kFXLowPass);
    project->setArtistText("Someone");

    ASSERT_TRUE(ProjectIO(project).saveProject("User Library/Projects/Song.dvprj")) << "saved as dvlprj";
    EXPECT_EQ(project->getProjectName(), "Song");
    EXPECT_EQ(project->getProjectPath(), kSongPath);
    const std::string first = slurp(userPath(kSongPath));
    ASSERT_FALSE(first.empty());

    ProjectIO(project).unloadProject();
    EXPECT_EQ(pad0.getLoadState(), MidiChannel::kEmpty);
    EXPECT_EQ(keyChannel.getLoadState(), MidiChannel::kEmpty);
    EXPECT_EQ(fx1.getCurrentFX(), Audio::kFXNone);
    EXPECT_TRUE(project->getProjectPath().empty());
    const ProjectData saved = song;
    const ProjectRunTimeData savedRuntime = rt;
    song = ProjectData();
    rt = ProjectRunTimeData();
    for (int g = 0; g < 4; ++g) sessionMgr->SetGroupMute(g, false);

    ASSERT_TRUE(ProjectIO(project).loadProject(kSongPath));
    settle();
    EXPECT_EQ(sessionMgr->GetCurrentProjectPath(), kSongPath);
    EXPECT_TRUE(sessionMgr->GetLoopMode()) << "a user project keeps the loop mode";

    // The song.
    EXPECT_EQ(song.GetBpm(), 97.5f);
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(song.GetGroupMode(g), saved.GetGroupMode(g));
        EXPECT_EQ(song.GetGroupColor(g), saved.GetGroupColor(g));
        for (int p = 0; p < 4; ++p) {
            SCOPED_TRACE(g * 10 + p);
            EXPECT_EQ(notes(song, g, p), notes(saved, g, p));
            EXPECT_EQ(song.GetPatternLength(SelectedPattern(g, p)),
                      saved.GetPatternLength(SelectedPattern(g, p)));
            EXPECT_EQ(song.DoesGroupPatternExist(SelectedPattern(g, p)),
                      saved.DoesGroupPatternExist(SelectedPattern(g, p)));
        }
    }
    EXPECT_EQ(song.GetPadColor(0, 5), 9);
    ASSERT_EQ(song.GetSceneList().GetNumberOfScenes(), 3);
    SceneItem second;
    ASSERT_TRUE(song.GetSceneList().GetSceneForPos(1, second));
    EXPECT_EQ(second.m_aPatterns, (std::array<std::int32_t, 4>{1, 0, -1, 0}));
    std::vector<GroupStreamZone> zones;
    ProjectData played; // the session keeps the recorded-audio zones with the recorder that plays them
    sessionMgr->GetSequencer()->CopyZonesToProject(played);
    played.GetGroupZones(3, zones);
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0].m_filePath, take.m_filePath);
    EXPECT_EQ(static_cast<std::int64_t>(zones[0].m_offset), 4410);
    EXPECT_EQ(zones[0].m_nSampleCount, 88200);

    // The keys settings.
    EXPECT_FLOAT_EQ(rt.m_fSwing, 0.3f);
    EXPECT_FALSE(rt.m_bQuantizeRecording);
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(rt.GetScaleType(g), savedRuntime.GetScaleType(g));
        EXPECT_EQ(rt.GetScaleRoot(g), savedRuntime.GetScaleRoot(g));
        EXPECT_EQ(rt.GetActiveChordMode(g), savedRuntime.GetActiveChordMode(g));
        EXPECT_EQ(rt.GetActiveChordType(g), savedRuntime.GetActiveChordType(g));
        EXPECT_EQ(rt.GetArpEnabled(g), savedRuntime.GetArpEnabled(g));
        EXPECT_EQ(rt.GetArpMode(g), savedRuntime.GetArpMode(g));
        EXPECT_EQ(rt.GetArpOctaves(g), savedRuntime.GetArpOctaves(g));
    }

    // The sound setup.
    EXPECT_EQ(project->getProjectName(), "Song");
    EXPECT_EQ(project->getArtistText(), "Someone");
    ASSERT_EQ(pad0.getLoadState(), MidiChannel::kLoaded);
    EXPECT_EQ(pad0.getName(), "Kick");
    EXPECT_EQ(pad0.getSample(), kick);
    EXPECT_NEAR(pad0.getVolume(), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(pad0.getPanning(), 0.25f);
    EXPECT_FLOAT_EQ(pad0.getPitch(), 3.0f);
    const SampleData* slot = pad0.getZone(0)->getSampleData();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->getSampleStart(), 100u);
    EXPECT_EQ(slot->getSampleEnd(), 2500u);
    EXPECT_EQ(pad0.getAUSampleData().at(0).sampleStart, 100u);
    EXPECT_FALSE(pad5.getOneshot());
    EXPECT_TRUE(pad5.getChokeGroup());
    EXPECT_TRUE(pad5.getMono());
    EXPECT_TRUE(pad5.getMute());
    EXPECT_EQ(pad5.getSamplingHistory().getSamplingHistory(),
              std::vector<std::string>{"User Library/Unsaved Recordings/Sample 1.wav"});
    EXPECT_EQ(pads.getCurrentChannel(), 5);
    EXPECT_NEAR(pads.getVolume(), 0.6f, 1e-5f);
    EXPECT_TRUE(sessionMgr->GetGroupMute(2));
    EXPECT_EQ(keyChannel.getOctave(), 4);
    EXPECT_TRUE(keyChannel.getMono() && keyChannel.getLegato());
    EXPECT_EQ(fx1.getCurrentFX(), Audio::kFXDelay);
    EXPECT_EQ(fx2.getCurrentFX(), Audio::kFXLowPass);
    float mix = 0, x = 0, y = 0;
    fx2.getFXValues(Audio::kFXReverb, &mix, &x, &y);
    EXPECT_EQ(std::make_tuple(mix, x, y), std::make_tuple(0.6f, 0.3f, 0.2f)) << "the reverb is kept";
    EXPECT_TRUE(project->getGroup(2)->getMuteFX1());

    ASSERT_TRUE(ProjectIO(project).saveProject(kSongPath));
    EXPECT_EQ(difference(slurp(userPath(kSongPath)), first), "")
        << "a restored project saves to the same document";
}

TEST_F(ProjectRoundTrip, KitAndSoundComeBackIntoTheirGroups)
{
    CDSample* kick = librarySample("Kick", tone(3000, 1));
    CDSample* piano = librarySample("Piano", tone(4000, 3));
    GroupInfo& group = *project->getGroup(2);
    ASSERT_TRUE(load(*group.getMidiChannel(3), kick));
    group.getMidiChannel(3)->setPitch(-5.0f);
    documents.song.SetGroupColor(2, 6);
    documents.song.SetPadColor(2, 3, 11);
    ASSERT_TRUE(load(*project->getGroup(1)->getMidiChannel(GroupInfo::kKeysIndex), piano));
    project->getGroup(1)->getMidiChannel(GroupInfo::kKeysIndex)->setOctave(6);
    documents.song.SetGroupMode(1, eGroupDataModeKeys);

    ExporterDV2 writer(&documents.song, &documents.runtime, project);
    const std::string kitPath = userPath("User Library/Kits/Mine.dvlgrp");
    const std::string soundPath = userPath("User Library/Instruments/Keys.dvlsnd");
    ASSERT_TRUE(writer.exportKitToFile(kitPath, 2));
    ASSERT_TRUE(writer.exportInstrumentToFile(soundPath, 1));
    EXPECT_FALSE(writer.exportKitToFile(userPath("User Library/Kits/No.dvlgrp"), 1)) << "keys group: no kit";
    EXPECT_FALSE(writer.exportInstrumentToFile(userPath("User Library/Instruments/No.dvlsnd"), 2));
    const std::string kitDocument = slurp(kitPath);
    EXPECT_NE(kitDocument.find("<usersettings colorindex=\"6\""), std::string::npos);

    ProjectIO(project).unloadProject();
    documents.song = ProjectData();
    documents.song.SetGroupMode(1, eGroupDataModeKeys);
    ImporterDV2 reader(&documents.song, &documents.runtime, project);
    CDKit* kit = addAsset<CDKit>("User Library/Kits/Mine.dvlgrp", "Mine");
    ASSERT_TRUE(reader.importKitFromCDObject(kit, 2));
    EXPECT_EQ(group.getKit(), kit);
    EXPECT_EQ(group.getMidiChannel(3)->getName(), "Kick");
    EXPECT_FLOAT_EQ(group.getMidiChannel(3)->getPitch(), -5.0f);
    EXPECT_EQ(group.getMidiChannel(4)->getLoadState(), MidiChannel::kEmpty);
    EXPECT_EQ(documents.song.GetGroupColor(2), 6) << "a user kit brings its colour";
    EXPECT_EQ(documents.song.GetPadColor(2, 3), 11);

    CDInstrument* sound = addAsset<CDInstrument>("User Library/Instruments/Keys.dvlsnd", "Keys");
    reader.setRetainSelectedNote(true);
    MidiChannel& keys = *project->getGroup(1)->getMidiChannel(GroupInfo::kKeysIndex);
    keys.setOctave(2);
    ASSERT_TRUE(reader.importSoundFromCDObject(sound, 1));
    EXPECT_EQ(keys.getName(), "Piano");
    EXPECT_EQ(keys.getInstrument(), sound);
    EXPECT_EQ(keys.getOctave(), 2) << "the selected note and octave are kept";

    group.setMuteFX1(false); // the blank project's effect sends, as before the kit was saved
    group.setMuteFX2(false);
    ASSERT_TRUE(ExporterDV2(&documents.song, &documents.runtime, project).exportKitToFile(kitPath, 2));
    EXPECT_EQ(difference(slurp(kitPath), kitDocument), "");
}

// The reverb travels in its own element, written only when the slot uses it or its values differ from the
// reverb's own defaults; a project read without the element, or unloaded, leaves the reverb at those defaults
// whether the reverb is offered or not, so one project's reverb never reaches the next one's file.
TEST_F(SessionRoundTrip, TheReverbIsWrittenOnlyWhenUsedOrChangedAndNeverCarriedToTheNextProject)
{
    const char* kPlainPath = "User Library/Projects/Plain.dvlprj";
    const auto reverbOf = [](const EffectInfo& slot) {
        float mix = 0, x = 0, y = 0;
        slot.getFXValues(Audio::kFXReverb, &mix, &x, &y);
        return std::make_tuple(mix, x, y);
    };
    const auto reverbDefaults = std::make_tuple(0.5f, 0.5f, 0.5f);
    EffectInfo& fx2 = *project->getEffect(1);
    ASSERT_EQ(reverbOf(fx2), reverbDefaults);

    ASSERT_TRUE(ProjectIO(project).saveProject(kPlainPath));
    EXPECT_EQ(slurp(userPath(kPlainPath)).find("<reverb"), std::string::npos)
        << "an unused reverb is not written";

    fx2.setFXValues(Audio::kFXReverb, 0.6f, 0.3f, 0.2f);
    ASSERT_TRUE(ProjectIO(project).saveProject(kSongPath));
    EXPECT_NE(slurp(userPath(kSongPath)).find("<reverb"), std::string::npos) << "a changed reverb is written";

    ProjectIO(project).unloadProject();
    EXPECT_EQ(reverbOf(fx2), reverbDefaults) << "unloading resets the reverb too";

    // Read straight into the kept slots, as a load that does not unload first would.
    fx2.setFXValues(Audio::kFXReverb, 0.6f, 0.3f, 0.2f);
    ASSERT_TRUE(sessionMgr->LoadProjectV2(userPath(kPlainPath), false));
    EXPECT_EQ(reverbOf(fx2), reverbDefaults) << "a project without the element has the reverb's defaults";
    ASSERT_TRUE(ProjectIO(project).saveProject(kPlainPath));
    EXPECT_EQ(slurp(userPath(kPlainPath)).find("<reverb"), std::string::npos);

    ASSERT_TRUE(sessionMgr->LoadProjectV2(userPath(kSongPath), false));
    EXPECT_EQ(reverbOf(fx2), std::make_tuple(0.6f, 0.3f, 0.2f));
}

// A mode change sets the group's other patterns aside with the notes of its earlier mode: a keys group
// switched to pads keeps its chords in them, and a save and a load bring them back as they were.
TEST_F(SessionRoundTrip, PatternsSetAsideByAModeChangeKeepTheirNotesThroughASave)
{
    const int group = 1;
    sessionMgr->SetGroupMode(group, eGroupDataModeKeys);
    ProjectData& song = sessionMgr->GetProjectData();
    PatternData chords;
    const int keys = engine::channelFor(group, GroupInfo::kKeysIndex);
    chords.AddEvent(0, note(keys, 60, 84, 3600));
    chords.AddEvent(3840, note(keys, 64, 70, 3600));
    chords.SetLength(2);
    chords.SetValid(true);
    song.SetPattern(SelectedPattern(group, 1), chords);
    sessionMgr->SetGroupMode(group, eGroupDataModePads);
    PatternData setAside;
    ASSERT_TRUE(song.GetPattern(SelectedPattern(group, 1), setAside));
    ASSERT_FALSE(setAside.IsValid());
    const auto kept = notes(song, group, 1);
    ASSERT_EQ(kept.size(), 2u);

    ASSERT_TRUE(ProjectIO(project).saveProject(kSongPath));
    ProjectIO(project).unloadProject();
    ASSERT_TRUE(sessionMgr->LoadProjectV2(userPath(kSongPath), false));
    ProjectData& loaded = sessionMgr->GetProjectData();
    EXPECT_EQ(loaded.GetGroupMode(group), eGroupDataModePads);
    EXPECT_EQ(notes(loaded, group, 1), kept);
    PatternData read;
    ASSERT_TRUE(loaded.GetPattern(SelectedPattern(group, 1), read));
    EXPECT_FALSE(read.IsValid());
}

// A channel whose sample cannot be found is read empty (it has nothing to play) and written back as it was
// read, sample reference, name and settings included, so a save never strips what it could not load. A
// sound loaded into the channel, or a new project, replaces it.
TEST_F(SessionRoundTrip, AChannelWhoseSampleIsMissingIsWrittenBackAsRead)
{
    CDSample* kick = librarySample("Kick", tone(3000, 1));
    CDSample* snare = librarySample("Snare", tone(2000, 2));
    MidiChannel& first = *project->getGroup(0)->getMidiChannel(0);
    MidiChannel& second = *project->getGroup(0)->getMidiChannel(1);
    ASSERT_TRUE(load(first, kick));
    ASSERT_TRUE(load(second, snare));
    second.setPitch(3.0f);
    second.setMute(true);
    ASSERT_TRUE(ProjectIO(project).saveProject(kSongPath));
    const std::string saved = slurp(userPath(kSongPath));
    ASSERT_NE(saved.find("Snare"), std::string::npos);

    ASSERT_TRUE(std::filesystem::remove(snare->absolutePath()));
    ProjectIO(project).unloadProject();
    ASSERT_TRUE(ProjectIO(project).loadProject(userPath(kSongPath)));
    EXPECT_EQ(first.getLoadState(), MidiChannel::kLoaded);
    EXPECT_EQ(second.getLoadState(), MidiChannel::kEmpty) << "nothing to play";
    ASSERT_TRUE(ProjectIO(project).saveProject(kSongPath));
    // The project header and the first group's channels, up to its patterns, as first saved.
    const auto channelsOf = [](const std::string& document) {
        return document.substr(0, document.find("<pattern "));
    };
    EXPECT_EQ(difference(channelsOf(slurp(userPath(kSongPath))), channelsOf(saved)), "");

    ASSERT_TRUE(load(second, kick));
    ASSERT_TRUE(ProjectIO(project).saveProject(kSongPath));
    EXPECT_EQ(slurp(userPath(kSongPath)).find("Snare"), std::string::npos) << "the loaded sound replaces it";

    ASSERT_TRUE(ProjectIO(project).loadProject(userPath(kSongPath)));
    ProjectIO(project).unloadProject();
    ASSERT_TRUE(ExporterDV2(&documents.song, &documents.runtime, project)
                    .exportProjectToFile(userPath(kSongPath), eExportOptionDV2Autosave));
    EXPECT_EQ(slurp(userPath(kSongPath)).find("Kick"), std::string::npos) << "a new project starts empty";
}

// A take moved away while the project is closed stays silent, but a save keeps it in the project, so it
// plays again once the file is back.
TEST_F(SessionRoundTrip, ATakeWhoseFileIsMissingIsKeptThroughASave)
{
    ProjectData& song = sessionMgr->GetProjectData();
    for (int g = 0; g < 4; ++g) song.SetGroupPatternExists(SelectedPattern(g, 0), true);
    sessionMgr->SetGroupMode(3, eGroupDataModeRecorder);
    song.AddEventToPattern(SelectedPattern(3, 0), 0, note(17 + 54, 0, 127, 1920));
    song.AddEventToPattern(SelectedPattern(3, 0), 1920, note(17 + 54, 1, 127, 1920));
    song.SetPatternLength(SelectedPattern(3, 0), 1);
    const std::array<std::string, 2> files{"User Library/Audio Tracks/gone.wav",
                                           "User Library/Audio Tracks/here.wav"};
    std::vector<GroupStreamZone> takes;
    for (std::uint32_t i = 0; i < 2; ++i) {
        GroupStreamZone take;
        take.m_uNote = i;
        take.m_offset = 441 * (i + 1);
        take.m_nSampleCount = 4000;
        take.m_filePath = files[i];
        writeWav(take.m_filePath, tone(4000, static_cast<int>(i) + 1));
        takes.push_back(take);
    }
    song.SetGroupZones(3, takes);
    sessionMgr->GetSequencer()->SetZonesFromProject(song);
    ASSERT_TRUE(ProjectIO(project).saveProject(kSongPath));
    ProjectIO(project).unloadProject();

    const std::string gone = userPath(files[0]);
    const std::string away = gone + ".away";
    std::filesystem::rename(gone, away);
    ASSERT_TRUE(ProjectIO(project).loadProject(kSongPath));
    GroupStreamPlayer& player = sessionMgr->GetSequencer()->GetZonePlayer(3);
    std::uint32_t stream = 0;
    MixSamplePos offset;
    EXPECT_FALSE(player.GetStreamIDAndOffsetForNoteNum(0, stream, offset)) << "nothing to play";
    EXPECT_TRUE(player.GetStreamIDAndOffsetForNoteNum(1, stream, offset));
    ASSERT_TRUE(ProjectIO(project).saveProject(kSongPath));
    ProjectIO(project).unloadProject();

    std::filesystem::rename(away, gone);
    ASSERT_TRUE(ProjectIO(project).loadProject(kSongPath));
    ProjectData played;
    sessionMgr->GetSequencer()->CopyZonesToProject(played);
    std::vector<GroupStreamZone> zones;
    played.GetGroupZones(3, zones);
    ASSERT_EQ(zones.size(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(zones[i].m_uNote, i);
        EXPECT_EQ(zones[i].m_filePath, files[i]);
        EXPECT_EQ(static_cast<std::int64_t>(zones[i].m_offset), 441 * (i + 1));
        EXPECT_EQ(zones[i].m_nSampleCount, 4000);
        ASSERT_TRUE(player.GetStreamIDAndOffsetForNoteNum(i, stream, offset)) << "plays again";
        EXPECT_EQ(static_cast<std::int64_t>(offset), 441 * (i + 1));
    }
}

TEST_F(SessionRoundTrip, AFailedSaveKeepsTheOldFileAndTheProjectName)
{
    ASSERT_TRUE(ProjectIO(project).saveProject(kSongPath));
    const std::string before = slurp(userPath(kSongPath));
    ProjectIO(project).unloadProject();
    project->setProjectName("Unsaved");
    CDSample* kick = librarySample("Kick", tone(3000, 1));
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(load(*project->getGroup(0)->getMidiChannel(i), kick));
    {
        dvtest::FileSizeLimit limit(before.size() + 100); // the bigger document does not fit
        EXPECT_FALSE(ProjectIO(project).saveProject(kSongPath));
    }
    EXPECT_EQ(slurp(userPath(kSongPath)), before);
    EXPECT_EQ(project->getProjectName(), "Unsaved");
    EXPECT_TRUE(project->getProjectPath().empty());
    EXPECT_TRUE(ExporterDV2(&documents.song, &documents.runtime, project)
                    .exportProjectToFile(userPath(kSongPath), eExportOptionDV2Autosave));
}

TEST(ExporterConversions, VolumesPrintAsTheFormatFixes)
{
    struct Case
    {
        float volume;
        const char* text;
    };
    for (const Case& c : std::to_array<Case>({{1.0f, "1"}, {0.8f, "0.913814"}, {0.0f, "6.47149e-09"}})) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(XmlArchive::formatFloat(ExporterDV2::documentVolume(c.volume)), c.text);
    }
}

// The desktop export names groups by their mode; pad colours equal to the group colour follow it (-1);
// keys notes are written on channel 0; channel settings map to their document codes.
TEST_F(ProjectRoundTrip, DesktopExportAndChannelCodes)
{
    ProjectData& song = documents.song;
    song.SetGroupMode(1, eGroupDataModeKeys);
    song.SetGroupMode(2, eGroupDataModeRecorder);
    song.SetGroupColor(0, 3);
    song.SetPadColor(0, 1, 3);
    song.SetPadColor(0, 2, 7);
    song.SetGroupPatternExists(SelectedPattern(1, 0), true);
    song.AddEventToPattern(SelectedPattern(1, 0), 0, note(18 + 16, 60, 100, 240));
    CDSample* kick = librarySample("Kick", tone(1000));
    struct Case
    {
        bool mono, legato;
        int voicesetting;
    };
    const auto cases =
        std::to_array<Case>({{true, false, 0}, {false, true, 0}, {true, true, 1}, {false, false, 2}});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        MidiChannel& pad = *project->getGroup(3)->getMidiChannel(static_cast<int>(i));
        ASSERT_TRUE(load(pad, kick));
        pad.setMono(cases[i].mono);
        pad.setLegato(cases[i].legato);
    }
    const std::string path = userPath("export/Desk.dvlprj");
    ASSERT_TRUE(
        ExporterDV2(&song, &documents.runtime, project).exportProjectToFile(path, eExportOptionDV2Desktop));
    EXPECT_TRUE(project->getProjectPath().empty()) << "an export leaves the project texts";

    XmlArchive archive;
    ASSERT_TRUE(archive.OpenReadFile(path));
    KV::DVIO2::Project doc;
    doc.Serialize(archive, 0);
    ASSERT_EQ(doc.group.size(), 4u);
    EXPECT_EQ(doc.group[0].name, L"Pads");
    EXPECT_EQ(doc.group[1].name, L"Keys");
    EXPECT_EQ(doc.group[2].name, L"Recorder");
    EXPECT_EQ(doc.group[1].inputmode, 1);
    EXPECT_EQ(doc.group[0].padchan[1].colorindex, -1);
    EXPECT_EQ(doc.group[0].padchan[2].colorindex, 7);
    EXPECT_EQ(doc.group[1].pattern.at(0).event.at(0).channel, 0);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(doc.group[3].padchan[i].voicesetting, cases[i].voicesetting);
        EXPECT_EQ(doc.group[3].padchan[i].octavestate, 8);
        EXPECT_EQ(doc.group[3].padchan[i].state, 1);
    }
    EXPECT_EQ(doc.group[3].audiochan.state, 2);
    EXPECT_EQ(doc.efx.at(0).curfx, 0);
}
