#include "Common/ProjectIO/FileRW/Importer.h"

#include "Common/AudioEngine/ChannelClasses/EffectInfo.h"
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/AudioEngine/PatternClasses/ProjectRunTimeData.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/ProjectIO/FileRW/IDocumentSession.h"
#include "tests/Common/AudioEngine/ChannelClasses/LiveSetupFixture.h"
#include "tests/io/src/dataClasses/DVIOArchiveWriter.h"
#include "tests/support/ContentRootsEnvironment.h"

#include <fstream>

using namespace KV::DVIO;

namespace {

[[maybe_unused]] testing::Environment* const kRoots =
    testing::AddGlobalTestEnvironment(new dvtest::ContentRootsEnvironment);

struct DocumentSession : IDocumentSession
{
    std::vector<std::pair<int, bool>> mutes;
    int selectedGroup = -1;
    bool HasCurrentProjectChanged() const override { return false; }
    void SetCurrentProjectEdited(bool) override {}
    bool GetGroupMute(int) const override { return false; }
    void SetGroupMute(int group, bool mute) override { mutes.emplace_back(group, mute); }
    void SetSelectedGroup(int group) override { selectedGroup = group; }
};

Event event(int ticks, int channel, int duration, int first = 0, int last = 0)
{
    Event e;
    e.ticks = ticks, e.channel = channel, e.note = 62, e.vel = 90, e.duration = duration;
    e.firstPattern = first, e.lastPattern = last;
    return e;
}

Pattern pattern(int ticklength, std::vector<Event> events)
{
    Pattern p;
    p.ticklength = ticklength, p.bars = ticklength / 3840, p.event = std::move(events);
    return p;
}

Channel sampleChannel(const std::wstring& file, int octavestate, int voicesetting, float glide)
{
    Channel c;
    c.name = L"Snare";
    c.octavestate = octavestate, c.voicesetting = voicesetting, c.glide = glide;
    c.note = 50, c.velocity = 77, c.volume = 0.75f, c.oneshot = true;
    Zone z;
    z.filename = file, z.samrate = 44100, z.end = 400, z.rootkey = 60, z.tune = 2.0f;
    c.zone = {z};
    return c;
}

std::vector<PatternEvent> events(const ProjectData& song, int group)
{
    std::vector<PatternEvent> out;
    song.GetPatternEvents(SelectedPattern(group, 0), out);
    return out;
}

} // namespace

class ImporterTest : public LiveSetupTest
{
protected:
    void SetUp() override
    {
        LiveSetupTest::SetUp();
        librarySample("snare", tone(400));
    }

    // A file below a content root (the user's by default) holding the record as first-generation
    // archives store it.
    template <class Record>
    static std::string write(const std::string& rel, const Record& r,
                             const std::string& root = ConstStrings::sharedString().userContentPath())
    {
        const std::string path = root + "/" + rel;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << dviotest::archiveOf(r);
        return path;
    }

    // Four groups: pads with a sample, keys in the event-list form, pads in the per-pattern form and a
    // recorder.
    static Project song()
    {
        Project p;
        p.projname = L"Inner", p.artist = L"Someone", p.bpm = 123.0f, p.swing = 50.0f, p.threshold = 0.3f;
        p.curscene = 0, p.curgroup = 2;

        Group pads;
        pads.mute = true;
        pads.padchan.resize(16);
        pads.padchan[0] = sampleChannel(L"User Library/Samples/snare.wav", 2, 1, 0.0f);
        pads.keychan = sampleChannel(L"User Library/Samples/snare.wav", 8, 2, 0.5f);
        pads.curchannel = 18 + 5;

        Group keys;
        keys.inputmode = 1;
        keys.eventList = true, keys.currentPattern = 1;
        keys.eventDV = {event(0, 16 + 18, 10, 0, 1), event(960, 16 + 18, 200, 2, 3),
                        event(1920, 16 + 18, 500, 1, 1)};
        keys.patternInfo = {pattern(3840, {}), pattern(7680, {})};

        Group perPattern;
        perPattern.pattern = {pattern(3840, {event(0, 3, 10)}), pattern(7680, {event(4000, 5, 100)})};

        Group recorder;
        recorder.inputmode = 2;
        recorder.pattern = {pattern(4 * 3840, {event(0, 0, 10)})};
        Zone take;
        take.filename = L"User Library/Audio Tracks/take.wav", take.lowkey = 5, take.start = 100,
        take.end = 5000;
        recorder.audiochan.zone = {take};

        p.group = {pads, keys, perPattern, recorder};
        Effects fx;
        fx.curfx = 3;
        fx.efx[3] = {0.25f, 0.75f, 0.125f};
        p.efx = {fx, Effects{}};
        return p;
    }

    DocumentSession documents;
};

TEST_F(ImporterTest, ProjectLandsInTheSongAndTheLiveSetup)
{
    write("Projects/Song.dvprj", song());
    ProjectData data;
    ProjectRunTimeData runtime;
    runtime.SetArpMode(1, DVArpModeChord);
    Importer importer(&data, &runtime, project, &documents);
    ASSERT_TRUE(importer.importProjectFromFile("Projects/Song.dvprj"));

    EXPECT_EQ(project->getProjectName(), "Song");
    EXPECT_EQ(project->getProjectPath(), "Projects/Song.dvprj");
    EXPECT_EQ(project->getArtistText(), "Someone");
    EXPECT_FLOAT_EQ(data.GetBpm(), 123.0f);
    EXPECT_FLOAT_EQ(runtime.m_fSwing, 0.5f);
    EXPECT_TRUE(runtime.m_bQuantizeRecording);
    EXPECT_FLOAT_EQ(project->getSamplingThreshold(), 0.3f);
    EXPECT_EQ(documents.selectedGroup, 2);
    EXPECT_EQ(documents.mutes.front(), std::make_pair(0, true));
    for (int g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(runtime.GetArpMode(g), DVArpModeUp); // a playable mode, not 0
        EXPECT_EQ(runtime.GetChordType(g, DVScaleTypeMajor, DVChordModeHarmonizer), 300);
        EXPECT_EQ(runtime.GetChordType(g, DVScaleTypeChromatic, DVChordModeHarmonizer), 200);
        EXPECT_EQ(runtime.GetChordType(g, DVScaleTypeChromatic, DVChordModeChordSet), 400);
    }
    EXPECT_EQ(data.GetGroupMode(1), eGroupDataModeKeys);
    EXPECT_EQ(data.GetGroupMode(3), eGroupDataModeRecorder);

    // Channels: the sample loaded; mono without legato from voice setting 1 and glide 0; an octave state
    // of 2 keeps the octave, 8 gives octave 5.
    GroupInfo& pads = *project->getGroup(0);
    const MidiChannel& pad = *pads.getMidiChannel(0);
    EXPECT_EQ(pad.getLoadState(), MidiChannel::kLoaded);
    EXPECT_EQ(pad.getName(), "Snare");
    EXPECT_EQ(pad.getVelocity(), 77);
    EXPECT_TRUE(pad.getMono());
    EXPECT_FALSE(pad.getLegato());
    EXPECT_EQ(pad.getOctave(), MidiChannel().getOctave());
    EXPECT_EQ(pads.getMidiChannel(GroupInfo::kKeysIndex)->getOctave(), 5);
    EXPECT_EQ(pads.getMidiChannel(1)->getLoadState(), MidiChannel::kEmpty);
    pads.setChannelGroupMode(eGroupDataModePads); // the session sets it from the song
    EXPECT_EQ(pads.getCurrentChannel(), 5);
    EXPECT_TRUE(pads.getMute());

    float mix = 0, x = 0, y = 0;
    project->getEffect(0)->getFXValues(static_cast<Audio::eFX>(3), &mix, &x, &y);
    EXPECT_EQ(project->getEffect(0)->getCurrentFX(), 3);
    EXPECT_EQ(std::make_tuple(mix, x, y), std::make_tuple(0.25f, 0.75f, 0.125f));

    // Event-list form: the events whose range holds pattern 1, at least 60 ticks long, channel as stored,
    // and the length of pattern information entry 1.
    const auto keys = events(data, 1);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].m_nChannel, 34);
    EXPECT_EQ(keys[0].m_nLengthTicks, 60);
    EXPECT_EQ(keys[1].m_nLengthTicks, 500);
    EXPECT_EQ(data.GetPatternLength(SelectedPattern(1, 0)), 2);

    // Per-pattern form: both patterns' events on the group's channels, lengths as stored, the last
    // pattern deciding the length.
    const auto perPattern = events(data, 2);
    ASSERT_EQ(perPattern.size(), 2u);
    EXPECT_EQ(perPattern[0].m_nChannel, 2 * 18 + 3);
    EXPECT_EQ(perPattern[0].m_nLengthTicks, 10);
    EXPECT_EQ(perPattern[1].m_nChannel, 2 * 18 + 5);
    EXPECT_EQ(data.GetPatternLength(SelectedPattern(2, 0)), 2);

    // The recorder: one stream zone and one stream event over the first pattern's four bars, no notes.
    std::vector<GroupStreamZone> zones;
    data.GetGroupZones(3, zones);
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0].m_uNote, 5u);
    EXPECT_EQ(zones[0].m_offset, MixSamplePos(100));
    EXPECT_EQ(zones[0].m_nSampleCount, 5000);
    EXPECT_EQ(zones[0].m_filePath, "User Library/Audio Tracks/take.wav");
    const auto stream = events(data, 3);
    ASSERT_EQ(stream.size(), 1u);
    EXPECT_EQ(stream[0].m_nChannel, 3 * 18 + 17);
    EXPECT_EQ(stream[0].m_nLengthTicks, 15360);
    EXPECT_EQ(stream[0].m_nVelocity, 100);
    EXPECT_EQ(data.GetPatternLength(SelectedPattern(3, 0)), 4);
}

TEST_F(ImporterTest, ProjectsAreFoundInTheBundleTheUserLibraryAndTheFirstGenerationContainer)
{
    const ConstStrings& strings = ConstStrings::sharedString();
    Project bundled, user, firstGeneration;
    bundled.bpm = 101.0f, user.bpm = 102.0f, firstGeneration.bpm = 103.0f;
    write("Projects/Both.dvprj", bundled, strings.factoryContentPath());
    write("Projects/Both.dvprj", user);
    write("Projects/User.dvprj", user);
    write("Projects/Old.dvprj", firstGeneration, *strings.appGroupUserContentPath());
    struct Case
    {
        const char* path;
        bool found;
        float bpm;
    };
    for (const Case& c : std::to_array<Case>({{"Projects/Both.dvprj", true, 101.0f},
                                              {"Projects/User.dvprj", true, 102.0f},
                                              {"Projects/Old.dvprj", true, 103.0f},
                                              {"Projects/None.dvprj", false, 0.0f},
                                              {"../Projects/User.dvprj", false, 0.0f}})) {
        SCOPED_TRACE(c.path);
        ProjectData data;
        data.SetBpm(0.0f);
        ProjectRunTimeData runtime;
        Importer importer(&data, &runtime, project, &documents);
        EXPECT_EQ(importer.importProjectFromFile(c.path), c.found);
        EXPECT_FLOAT_EQ(data.GetBpm(), c.bpm);
    }
}

TEST_F(ImporterTest, SwingIsAPercentageAboveOne)
{
    struct Case
    {
        float stored, want;
    };
    for (const Case& c : std::to_array<Case>({{50.0f, 0.5f}, {0.3f, 0.3f}, {1.0f, 1.0f}, {250.0f, 1.0f}})) {
        SCOPED_TRACE(c.stored);
        Project p;
        p.swing = c.stored;
        ProjectData data;
        ProjectRunTimeData runtime;
        Importer importer(&data, &runtime, project, &documents);
        ASSERT_TRUE(importer.importProject(p));
        EXPECT_FLOAT_EQ(runtime.m_fSwing, c.want);
    }
}

TEST_F(ImporterTest, AProjectThatCannotBeReadChangesNothing)
{
    write("Projects/Song.dvprj", song());
    ProjectData data;
    ProjectRunTimeData runtime;
    ASSERT_TRUE(importFirstGenerationProject("Projects/Song.dvprj", data, runtime, project, &documents));
    EXPECT_EQ(project->getGroup(0)->getMidiChannel(0)->getLoadState(), MidiChannel::kLoaded);

    const std::string whole = dviotest::archiveOf(song());
    Project other = song();
    other.bpm = 90.0f;
    other.group[0].padchan[0].zone.clear();
    const std::string version15 = "22 serialization::archive 15" + dviotest::archiveOf(other).substr(27);
    const std::string root = ConstStrings::sharedString().userContentPath() + "/Projects/";
    std::ofstream(root + "Cut.dvprj", std::ios::binary)
        << dviotest::archiveOf(other).substr(0, whole.size() / 2);
    std::ofstream(root + "New.dvprj", std::ios::binary) << version15;
    for (const char* path : {"Projects/Missing.dvprj", "Projects/Cut.dvprj", "Projects/New.dvprj"}) {
        SCOPED_TRACE(path);
        documents.selectedGroup = -1;
        EXPECT_FALSE(importFirstGenerationProject(path, data, runtime, project, &documents));
        EXPECT_FLOAT_EQ(data.GetBpm(), 123.0f);
        EXPECT_EQ(events(data, 2).size(), 2u);
        EXPECT_FLOAT_EQ(runtime.m_fSwing, 0.5f);
        EXPECT_EQ(project->getProjectName(), "Song");
        EXPECT_EQ(project->getGroup(0)->getMidiChannel(0)->getLoadState(), MidiChannel::kLoaded);
        EXPECT_EQ(documents.selectedGroup, -1);
    }
}

TEST_F(ImporterTest, KitsAndSoundsLoadIntoTheSelectedGroup)
{
    project->setCurrentGroup(1);
    Group kitRecord;
    kitRecord.padchan = {sampleChannel(L"User Library/Samples/snare.wav", 8, 2, 0.5f)}; // one pad for all
    kitRecord.curchannel = 7;
    const std::string kitPath = write("User Library/Kits/Kit.dvgrp", kitRecord);
    std::ofstream(std::filesystem::path(kitPath).parent_path() / "Broken.dvgrp")
        << "22 serialization::archive 14 0 1 0 0 7 def";
    Channel soundRecord = sampleChannel(L"User Library/Samples/snare.wav", 10, 2, 0.5f);
    soundRecord.velocity = 101;
    write("User Library/Instruments/Sound.dvsnd", soundRecord);

    std::string kitUri, brokenUri, soundUri;
    ASSERT_TRUE(context->store().saveWithBlockAndWait([&](data::Context& c) {
        auto* user = CDExpansion::expansionByProductId("userlibrary", c);
        auto* kit = c.insertNewObject<CDKit>();
        kit->setRel_path("User Library/Kits/Kit.dvgrp"), kit->setCdexpansion(user);
        auto* broken = c.insertNewObject<CDKit>();
        broken->setRel_path("User Library/Kits/Broken.dvgrp"), broken->setCdexpansion(user);
        auto* sound = c.insertNewObject<CDInstrument>();
        sound->setRel_path("User Library/Instruments/Sound.dvsnd"), sound->setCdexpansion(user);
        kitUri = kit->uriRepresentation(), brokenUri = broken->uriRepresentation();
        soundUri = sound->uriRepresentation();
    }));
    auto& manager = CoreDataManager::sharedInstance();
    auto* kit = dynamic_cast<CDKit*>(manager.getCDObjectForURL(kitUri, *context));
    auto* broken = dynamic_cast<CDKit*>(manager.getCDObjectForURL(brokenUri, *context));
    auto* sound = dynamic_cast<CDInstrument*>(manager.getCDObjectForURL(soundUri, *context));
    ASSERT_TRUE(kit && broken && sound);

    GroupInfo& group = *project->getGroup(1);
    Importer broken1(project, &documents);
    EXPECT_FALSE(broken1.importKitFromCDObject(broken, 3));
    EXPECT_EQ(group.getMidiChannel(0)->getLoadState(), MidiChannel::kEmpty);
    EXPECT_EQ(broken1.recorder(), nullptr);

    Importer kits(project, &documents);
    kits.setContext(context.get());
    ASSERT_TRUE(kits.importKitFromCDObject(kit, 3));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(group.getMidiChannel(i)->getLoadState(), MidiChannel::kLoaded);
    EXPECT_EQ(project->getGroup(3)->getMidiChannel(0)->getLoadState(), MidiChannel::kEmpty);
    group.setChannelGroupMode(eGroupDataModePads);
    EXPECT_EQ(group.getCurrentChannel(), 7);
    EXPECT_TRUE(group.isOriginal(eGroupDataModePads));

    // A sound keeps the keys channel's note and octave when asked to; the velocity comes from the file.
    MidiChannel& keys = *group.getMidiChannel(GroupInfo::kKeysIndex);
    keys.setNote(44);
    keys.setOctave(2);
    Importer sounds(project, &documents);
    sounds.setContext(context.get());
    sounds.setRetainSelectedNote(true);
    sounds.setInstrumentMustBePoly(true);
    ASSERT_TRUE(sounds.importSoundFromCDObject(sound, 0));
    EXPECT_EQ(keys.getLoadState(), MidiChannel::kLoaded);
    EXPECT_EQ(keys.getNote(), 44);
    EXPECT_EQ(keys.getOctave(), 2);
    EXPECT_EQ(keys.getVelocity(), 101);
    EXPECT_FALSE(keys.getMono());
}

TEST_F(ImporterTest, EmptyChannelsFillOnceTheirSampleIsThere)
{
    Project p = song();
    p.group[0].padchan[1] = sampleChannel(L"User Library/Samples/later.wav", 8, 2, 0.5f);
    write("Projects/Later.dvprj", p);
    ProjectData data;
    ProjectRunTimeData runtime;
    Importer importer(&data, &runtime, project, &documents);
    importer.setContext(context.get());
    ASSERT_TRUE(importer.importProjectFromFile("Projects/Later.dvprj"));
    GroupInfo& pads = *project->getGroup(0);
    EXPECT_EQ(pads.getMidiChannel(1)->getLoadState(), MidiChannel::kEmpty);

    librarySample("later", tone(300, 2));
    pads.getMidiChannel(0)->setVelocity(5); // a loaded channel is left alone
    ProjectData scratch;
    ProjectRunTimeData scratchRuntime;
    Importer again(&scratch, &scratchRuntime, project, &documents);
    again.setContext(context.get());
    ASSERT_TRUE(again.importMissingProjectSoundDataFromFile("Projects/Later.dvprj"));
    EXPECT_EQ(pads.getMidiChannel(1)->getLoadState(), MidiChannel::kLoaded);
    EXPECT_EQ(pads.getMidiChannel(0)->getVelocity(), 5);

    // Before a deletion only the recorder groups are read, into the song handed in.
    ProjectData deleting;
    Importer parser(&deleting, &scratchRuntime, project, &documents);
    const std::string absolute = ConstStrings::sharedString().userContentPath() + "/Projects/Later.dvprj";
    ASSERT_TRUE(parser.parseGroupInfoFromFile(absolute));
    EXPECT_FALSE(parser.parseGroupInfoFromFile("Projects/Gone.dvprj"));
    EXPECT_EQ(deleting.GetGroupMode(3), eGroupDataModeRecorder);
    std::vector<GroupStreamZone> zones;
    deleting.GetGroupZones(3, zones);
    EXPECT_EQ(zones.size(), 1u);
    EXPECT_TRUE(events(deleting, 2).empty());
}

TEST_F(ImporterTest, PacksMissingFromAProjectAreRecordedOnce)
{
    ASSERT_TRUE(context->store().saveWithBlockAndWait([](data::Context& c) {
        auto* pack = c.insertNewObject<CDExpansion>();
        pack->setName("Drum Pack");
        pack->setProduct_id("com.drumvale.drumpack");
        pack->setRel_path("Drum Pack Library");
        pack->setInstalled(false);
        auto* sample = c.insertNewObject<CDSample>();
        sample->setRel_path("Drum Pack Library/Samples/kick.wav");
        sample->setName("kick");
        sample->setCdexpansion(pack);
    }));
    Project p = song();
    for (int pad : {1, 2, 3})
        p.group[0].padchan[static_cast<std::size_t>(pad)] =
            sampleChannel(L"Drum Pack Library/Samples/kick.wav", 8, 2, 0.5f);
    write("Projects/Pack.dvprj", p);
    ProjectData data;
    ProjectRunTimeData runtime;
    Importer importer(&data, &runtime, project, &documents);
    importer.setContext(context.get());
    ASSERT_TRUE(importer.importProjectFromFile("Projects/Pack.dvprj"));
    EXPECT_EQ(project->getGroup(0)->getMidiChannel(1)->getLoadState(), MidiChannel::kEmpty);
    EXPECT_EQ(project->getGroup(0)->getMidiChannel(0)->getLoadState(), MidiChannel::kLoaded);
    EXPECT_EQ(runtime.GetMissingExpansionPacks(), std::vector<std::string>{"com.drumvale.drumpack"});
}
