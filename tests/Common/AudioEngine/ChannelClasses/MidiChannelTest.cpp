/*
 * Exercises the channels and groups of a project: note state, reset, zone limits, volumes, channel
 * selection and the kit reference. Most tests run on the live setup fixture, where setters act on
 * a real engine and the fake session records edits, mutes and thresholds. Two tests go further and
 * play notes through the offline renderer, judging the engine by the samples that come out. The
 * preview gain test needs no project and builds its own small engine, channel and group.
 */
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioIO/AudioHelper.h"
#include "Common/Core/CoreData/CDKit.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/Common/AudioEngine/AudioLoop/EngineFixture.h"
#include "tests/Common/AudioEngine/ChannelClasses/LiveSetupFixture.h"

#include <gtest/gtest.h>

#include <limits>

using ChannelState = LiveSetupTest;

TEST_F(ChannelState, NoteReportsDriveFlagsCounterAndFlash)
{
    // The steps run in order on one channel, so each row expects the state left by the rows before
    // it. The third row, for example, takes the counter from 2 straight to 0 because it releases
    // tag 0 while recording.
    struct Step
    {
        bool on;
        std::uint32_t tag;
        int note, velocity;
        bool recording;
        int wantCounter, wantVelocity;
        bool wantFlash;
        std::vector<int> wantNotesOn;
    };
    constexpr std::uint32_t none = MidiChannel::kNoTag;
    const Step steps[] = {
        {true, 0, 60, 90, false, 1, 90, true, {60}},
        {true, 0, 64, 100, false, 2, 100, true, {64}},   // mono: a new note clears the others
        {false, 0, 64, 0, true, 0, -1, false, {}},       // a tag-0 release while recording ends every press
        {false, 0, 64, 0, false, 0, -1, false, {}},      // never below 0
        {true, none, 70, 80, false, 0, 80, false, {70}}, // not a press: no counter, no flash
        {true, 5, 200, 80, false, 1, 80, true, {70}},    // out-of-range note: no flag, no crash
        {false, 5, -1, 0, false, 0, -1, false, {70}},
    };
    // Mono is switched on before the first step; without it note 60 would still be flagged after
    // note 64 starts.
    MidiChannel& c = *project->getGroup(0)->getMidiChannel(0);
    c.setMono(true);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(i);
        session.recording = s.recording;
        c.setNoteOn(s.on, s.tag, s.note, s.velocity, false);
        EXPECT_EQ(c.getPressCounter(), s.wantCounter);
        EXPECT_EQ(c.getLastVelocity(), s.wantVelocity);
        // Reading the flash also clears it, so this check consumes it and the next one must see
        // false.
        EXPECT_EQ(c.getShouldNoteBeFlashed(), s.wantFlash);
        EXPECT_FALSE(c.getShouldNoteBeFlashed()) << "the flash is reported once";
        for (int n = 0; n < MidiChannel::kNoteCount; ++n) {
            const bool want = std::find(s.wantNotesOn.begin(), s.wantNotesOn.end(), n) != s.wantNotesOn.end();
            ASSERT_EQ(c.isNoteFlagOn(n), want) << "note " << n;
        }
    }
    // Relies on the last step: the release with note -1 cleared no flag, so 70 is still on and 60
    // is off.
    c.setNote(70);
    EXPECT_TRUE(c.getNoteOn()) << "the channel's own note is on";
    c.setNote(60);
    EXPECT_FALSE(c.getNoteOn());
}

TEST_F(ChannelState, ZonesStopAtFifty)
{
    MidiChannel c(&engine, &project->getSamplePool());
    for (int i = 0; i < MidiChannel::kMaxZones; ++i) ASSERT_NE(c.getNewZone(), nullptr) << i;
    // At the limit the caller gets null rather than a recycled zone, and the failed request leaves
    // the count unchanged, so callers have to check the result.
    EXPECT_EQ(c.getNewZone(), nullptr);
    EXPECT_EQ(c.getZoneCount(), MidiChannel::kMaxZones);
}

TEST_F(ChannelState, ClearingResetsSettingsAndAnnouncesTheChannel)
{
    project->bindEngineChannels();
    MidiChannel& c = *project->getGroup(1)->getMidiChannel(4);
    std::vector<foundation::Dictionary> resets;
    const auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        std::string(MidiChannel::kResetNotification),
        [&](const foundation::Notification& n) { resets.push_back(n.userInfo); });
    c.setVolume(0.3f);
    c.setPitch(5.0f);
    c.setOneshot(false);
    c.setVelocity(20);
    c.setName("Kick");
    c.setMute(true);
    // The setters above may have counted edits of their own; starting from 0 shows that the clear
    // marks the project edited exactly once.
    session.edits = 0;
    c.clearChannel(true);
    // The observer writes to a local vector, so it is removed before any assertion can return
    // early. The run loop is not drained here, which means the reset notification was delivered
    // inside clearChannel.
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_EQ(resets.size(), 1u);
    // The engine channel number is group * 18 + channel, here 1 * 18 + 4 = 22.
    EXPECT_EQ(resets[0].getInteger("channel"), 22);
    EXPECT_EQ(session.edits, 1);
    EXPECT_FLOAT_EQ(c.getVolume(), 0.8f);
    EXPECT_FLOAT_EQ(c.getPitch(), 0.0f);
    EXPECT_TRUE(c.getOneshot());
    EXPECT_EQ(c.getVelocity(), 63);
    EXPECT_EQ(c.getName(), "");
    EXPECT_EQ(c.getLoadState(), MidiChannel::kEmpty);
    ASSERT_FALSE(session.mutes.empty());
    EXPECT_EQ(session.mutes.back(), (std::pair<int, bool>{22, true})) << "mutes go to the sequencer";
}

// Zone values from files, documents or the interface are brought into playable ranges.
TEST_F(ChannelState, ZoneRecordsAreClampedToPlayableRanges)
{
    std::vector<std::int16_t> buffer(1000);
    // Builds a valid zone over the whole 1000-frame buffer, so each case breaks only the fields it
    // edits and the check sees the effect of that edit alone.
    const auto zone = [&] {
        AudioEngine::tSampleData z;
        z.leftBuffer = z.rightBuffer = buffer.data();
        z.length = 1000;
        z.sampleEnd = 1000;
        return z;
    };
    // Lambdas that capture nothing convert to these plain function pointers; a case that captured
    // a local would not compile.
    struct Case
    {
        const char* name;
        void (*edit)(AudioEngine::tSampleData&);
        void (*check)(const AudioEngine::tSampleData&);
    };
    // A reversed range collapses onto its upper bound instead of being swapped: start 900 with end
    // 100 becomes 100 and 100, and notes 300 to 40 become 40 and 40. Unusable rates fall back to
    // 44100, and a bad loop gets length 0.
    const Case cases[] = {
        {"end past length", [](auto& z) { z.sampleEnd = 5000; },
         [](const auto& z) { EXPECT_EQ(z.sampleEnd, 1000u); }},
        {"start past end", [](auto& z) { z.sampleStart = 900, z.sampleEnd = 100; },
         [](const auto& z) { EXPECT_EQ(z.sampleStart, 100u); }},
        {"loop outside", [](auto& z) { z.loopStart = 2000, z.loopLength = 50.0f; },
         [](const auto& z) { EXPECT_EQ(z.loopLength, 0.0f); }},
        {"loop NaN", [](auto& z) { z.loopLength = std::numeric_limits<float>::quiet_NaN(); },
         [](const auto& z) { EXPECT_EQ(z.loopLength, 0.0f); }},
        {"rate infinite", [](auto& z) { z.sampleRate = std::numeric_limits<float>::infinity(); },
         [](const auto& z) { EXPECT_EQ(z.sampleRate, 44100.0f); }},
        {"rate negative", [](auto& z) { z.sampleRate = -3.0f; },
         [](const auto& z) { EXPECT_EQ(z.sampleRate, 44100.0f); }},
        {"root key", [](auto& z) { z.rootKey = 60000; }, [](const auto& z) { EXPECT_EQ(z.rootKey, 127); }},
        {"key range reversed", [](auto& z) { z.noteMin = 300, z.noteMax = 40; },
         [](const auto& z) { EXPECT_TRUE(z.noteMin == 40 && z.noteMax == 40); }},
        {"velocity range", [](auto& z) { z.velMin = 90, z.velMax = 999; },
         [](const auto& z) { EXPECT_TRUE(z.velMin == 90 && z.velMax == 127); }},
        {"no buffer", [](auto& z) { z.leftBuffer = nullptr; },
         [](const auto& z) { EXPECT_TRUE(z.length == 0 && z.sampleEnd == 0); }},
        {"pitch NaN", [](auto& z) { z.pitch = std::numeric_limits<float>::quiet_NaN(); },
         [](const auto& z) { EXPECT_EQ(z.pitch, 60.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new channel for each case makes front() the zone that was just appended.
        MidiChannel channel(&engine, &project->getSamplePool());
        AudioEngine::tSampleData z = zone();
        c.edit(z);
        channel.appendAUSampleData(z);
        c.check(channel.getAUSampleData().front());
    }
}

// The engine clamps whatever reaches it directly, so a wild root key or rate cannot overflow a voice's
// step (the undefined-behaviour sanitiser watches the render).
TEST_F(ChannelState, EngineClampsZonesHandedToItDirectly)
{
    std::vector<std::int16_t> buffer(4000, 1000);
    // The zone goes to the engine without passing through appendAUSampleData, so the clamping
    // tested above does not help here. The end lies far past the 4000 frames, and the loop length
    // and rate are absurd on purpose.
    AudioEngine::tSampleData z;
    z.leftBuffer = z.rightBuffer = buffer.data();
    z.length = 4000;
    z.sampleEnd = 90000;
    z.rootKey = 65535;
    z.sampleRate = std::numeric_limits<float>::infinity();
    z.noteMax = 65535;
    z.loopStart = 10;
    z.loopLength = 1e30f;
    std::vector<AudioEngine::tSampleData> zones{z};
    engine.setChannelSample(5, &zones);
    engine.setChannelOneshot(5, false);
    AudioCntrlNoteOnParams p;
    p.time = control.GetAbsoluteMusicTime();
    p.channel = 5;
    p.note = 127;
    p.velocity = 127;
    p.noteId = 1;
    control.SetNoteOn(p);
    std::vector<tStereo16bit> out;
    renderer.render(out, 8192, 256);
    // Only silence is ruled out. The exact level is left open, because the point is that a clamped
    // zone still plays.
    bool sounded = false;
    for (const tStereo16bit& f : out) sounded = sounded || f.left != 0;
    EXPECT_TRUE(sounded);
}

// The group volume of group 2 reaches its 18 engine channels 36..53 and no neighbour.
TEST_F(ChannelState, GroupVolumeReachesItsEighteenChannels)
{
    std::vector<std::int16_t> buffer(3000, 4000);
    AudioEngine::tSampleData z;
    z.leftBuffer = z.rightBuffer = buffer.data();
    z.length = z.sampleEnd = 3000;
    std::vector<AudioEngine::tSampleData> zones{z};
    // Group 2 starts at 2 * 18 = 36 and ends at 36 + 17 = 53. The list holds both ends, a channel
    // inside and the neighbour on each side.
    const int channels[] = {35, 36, 44, 52, 53, 54};
    for (int c : channels) {
        engine.setChannelSample(c, &zones);
        engine.setChannelVolume(c, 1.0f);
        engine.setChannelVolumeGroup(c, 1.0f);
        engine.setChannelPan(c, 0.0f);
    }
    // Must come after the loop, which sets every listed channel's group volume to 1; the other way
    // round it would overwrite the 0.25.
    project->getGroup(2)->setVolume(0.25f);
    EXPECT_GT(session.edits, 0);
    int noteId = 1;
    for (int c : channels) {
        SCOPED_TRACE(c);
        AudioCntrlNoteOnParams p;
        p.time = control.GetAbsoluteMusicTime();
        p.channel = c;
        p.note = 60;
        p.velocity = 127;
        p.noteId = noteId++;
        control.SetNoteOn(p);
        std::vector<tStereo16bit> out;
        // Notes are played one at a time, and each render asks for more frames than the 3000 in
        // the buffer, so the peak can be put down to a single channel.
        renderer.render(out, 4096, 256);
        int peak = 0;
        for (const tStereo16bit& f : out) peak = std::max(peak, std::abs(int{f.left}));
        const bool inGroup = c >= 36 && c <= 53;
        const int full = enginetest::expectedLeft(std::int64_t{4000} * 4096);
        // Channels in the group play at 0.25 of full level, hence full / 4; the tolerance of 2
        // absorbs integer rounding.
        EXPECT_NEAR(peak, inGroup ? full / 4 : full, 2);
    }
}

TEST_F(ChannelState, GroupChannelSelection)
{
    GroupInfo& g = *project->getGroup(0);
    // Index -1 asks for the group's own choice and larger indexes stop at 17, the last of 18
    // channels. Keys mode replaces current channel 5 with 16. In recorder mode getCurrentChannel
    // reports 17, although index -1 still yields the channel at 3.
    struct Case
    {
        eGroupDataMode mode;
        int current, index, want;
        int wantCurrent;
    };
    const Case cases[] = {
        {eGroupDataModeKeys, 5, -1, 16, 16}, {eGroupDataModePads, 5, -1, 5, 5},
        {eGroupDataModePads, 5, 17, 17, 5},  {eGroupDataModePads, 5, 40, 17, 5},
        {eGroupDataModePads, 0, 16, 16, 0},  {eGroupDataModeRecorder, 3, -1, 3, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        g.setChannelGroupMode(c.mode);
        g.setCurrentChannel(c.current);
        EXPECT_EQ(g.getMidiChannel(c.index), g.getMidiChannel(c.want));
        EXPECT_EQ(g.getCurrentChannel(), c.wantCurrent);
    }
    project->setCurrentGroup(2);
    EXPECT_EQ(project->getGroup(-1), project->getGroup(2));
    // Group numbers are not clamped like channel indexes: past the last group, 3, the result is
    // null.
    EXPECT_EQ(project->getGroup(4), nullptr);

    g.setChannelGroupMode(eGroupDataModeRecorder);
    EXPECT_FALSE(g.isAllEmpty()) << "a recorder group never counts as empty";
    g.setChannelGroupMode(eGroupDataModePads);
    EXPECT_TRUE(g.isAllEmpty());
    // The flag belongs to the mode the group is in when it is set, so marking it in pads mode
    // leaves keys mode unmarked.
    g.setOriginal(true);
    EXPECT_TRUE(g.isOriginal(eGroupDataModePads));
    EXPECT_FALSE(g.isOriginal(eGroupDataModeKeys));
}

TEST_F(ChannelState, KitReferenceAndThresholds)
{
    GroupInfo& g = *project->getGroup(1);
    EXPECT_EQ(g.getKitName(), "");
    EXPECT_EQ(g.getKitRelativePath(), "");
    // The kit is created in the saving block's context, so only its URI is carried out; the row is
    // then looked up again in the main context before the group gets it.
    std::string uri;
    ASSERT_TRUE(context->store().saveWithBlockAndWait([&](data::Context& c) {
        auto* kit = c.insertNewObject<CDKit>();
        kit->setName("Breaks");
        kit->setRel_path("User Library/Kits/Breaks.dvlgrp");
        uri = kit->uriRepresentation();
    }));
    g.setKit(dynamic_cast<CDKit*>(CoreDataManager::sharedInstance().getCDObjectForURL(uri, *context)));
    EXPECT_EQ(g.getKitName(), "Breaks");
    EXPECT_EQ(g.getKitRelativePath(), "User Library/Kits/Breaks.dvlgrp");
    g.setKit(nullptr);
    EXPECT_EQ(g.getKit(), nullptr);

    project->setSamplingThreshold(0.5f);
    project->setRecordingThreshold(0.2f);
    // Setting the sampling threshold also sends 0.5 as the recording threshold, while setting the
    // recording threshold leaves sampling alone. To have different values, a caller must set
    // sampling first.
    EXPECT_EQ(session.samplingThresholds, std::vector<float>{0.5f});
    EXPECT_EQ(session.recordingThresholds, (std::vector<float>{0.5f, 0.2f}));
}

TEST(AudioHelperPreview, GainOfAChannelPreview)
{
    AudioEngine engine(4);
    MidiChannel channel(&engine, nullptr);
    GroupInfo group(&engine, nullptr);
    struct Case
    {
        bool withChannel, withGroup;
        float channelVolume, groupVolume;
        float want;
    };
    // Row one is 0.8 * 0.8 * 63/127 * 1.4125376 = 0.448453. A silent channel is held at a factor
    // of 0.1, and a silent group without a channel at 0.5. With neither, the factor is 1. The last
    // row leaves the group out of the product altogether.
    const Case cases[] = {
        {true, true, 0.8f, 0.8f, 0.448453f},
        {true, true, 0.0f, 0.8f, 0.1f * 1.4125376f},
        {false, true, 0.0f, 0.0f, 0.5f * 1.4125376f},
        {false, false, 0.0f, 0.0f, 1.4125376f},
        {true, false, 0.5f, 0.0f, 0.5f * 63.0f / 127.0f * 1.4125376f},
    };
    for (const Case& c : cases) {
        channel.setVolume(c.channelVolume);
        group.setVolume(c.groupVolume);
        EXPECT_NEAR(AudioHelper::getAvPlayerPreviewVolumeForChannel(c.withChannel ? &channel : nullptr,
                                                                    c.withGroup ? &group : nullptr),
                    c.want, 1e-5f);
    }
}
