#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannelController.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/SampleData.h"
#include "tests/Common/AudioEngine/ChannelClasses/LiveSetupFixture.h"

#include <gtest/gtest.h>

namespace {

class HoldAndReload : public LiveSetupTest
{
protected:
    // Group 0 in pads mode with its first `count` pads one-shot, each with its own library sample of
    // `frames` frames named `prefix` and its number.
    GroupInfo& loadOneShotPads(int count, const std::string& prefix, std::size_t frames)
    {
        project->bindEngineChannels();
        GroupInfo& group = *project->getGroup(0);
        group.setChannelGroupMode(eGroupDataModePads);
        for (int i = 0; i < count; ++i) {
            MidiChannel& pad = *group.getMidiChannel(i);
            EXPECT_TRUE(MidiChannelController(&pad).setAudioData(
                librarySample(prefix + std::to_string(i), tone(frames))));
            pad.setOneshot(true);
        }
        settle();
        return group;
    }

    // Starts a note on pad 0 now and lets the engine take it.
    void playPadZero(int noteId)
    {
        AudioCntrlNoteOnParams p;
        p.time = control.GetAbsoluteMusicTime();
        p.channel = 0;
        p.note = 60;
        p.velocity = 100;
        p.noteId = noteId;
        control.SetNoteOn(p);
        settle(1);
    }
};

std::vector<std::int16_t> contents(const SampleData* slot)
{
    if (slot == nullptr || slot->getState() == 0) return {};
    return {slot->getLeftBuffer(), slot->getLeftBuffer() + slot->getLength()};
}

} // namespace

// Entering keys mode holds the 16 pads (their memory goes back to the pool) and reads the held keys
// channel again with its trim; entering the same mode again changes nothing.
TEST_F(HoldAndReload, SwitchFromPadsToKeysHoldsPadsAndReloadsKeys)
{
    project->bindEngineChannels();
    GroupInfo& group = *project->getGroup(0);
    group.setChannelGroupMode(eGroupDataModeKeys);
    const std::vector<std::int16_t> keysFile = tone(5000, 9);
    MidiChannel& keys = *group.getMidiChannel(16);
    ASSERT_TRUE(MidiChannelController(&keys).setAudioData(librarySample("Keys", keysFile)));
    keys.changeStartStopPosition(100, 4000);

    group.setChannelGroupMode(eGroupDataModePads);
    EXPECT_EQ(keys.getLoadState(), MidiChannel::kHeld);
    EXPECT_TRUE(keys.getAUSampleData().empty());
    EXPECT_EQ(keys.getZone(0)->getSampleData(), nullptr) << "a held zone points at no slot";
    ASSERT_EQ(keys.getAUSampleDataHoldCount(), 1);
    EXPECT_EQ(keys.getAUSampleDataHold(0).sampleStart, 100u);

    for (int i = 0; i < GroupInfo::kPadCount; ++i)
        ASSERT_TRUE(MidiChannelController(group.getMidiChannel(i))
                        .setAudioData(librarySample("Pad" + std::to_string(i), tone(800, i))));
    settle();
    project->deleteUnusedSamples();
    EXPECT_EQ(project->getNumberOfUsedEntriesInSampleData(), 16) << "the held keys gave their slot back";

    group.setChannelGroupMode(eGroupDataModeKeys);
    for (int i = 0; i < GroupInfo::kPadCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(group.getMidiChannel(i)->getLoadState(), MidiChannel::kHeld);
        EXPECT_EQ(group.getMidiChannel(i)->getZoneCount(), 1);
    }
    ASSERT_EQ(keys.getLoadState(), MidiChannel::kLoaded);
    ASSERT_EQ(keys.getAUSampleData().size(), 1u);
    EXPECT_EQ(keys.getAUSampleData().front().sampleStart, 100u);
    EXPECT_EQ(keys.getAUSampleData().front().sampleEnd, 4000u);
    EXPECT_EQ(keys.getZone(0)->getSampleData()->getSampleStart(), 100u);
    EXPECT_EQ(contents(keys.getZone(0)->getSampleData()), keysFile);

    settle();
    project->deleteUnusedSamples();
    EXPECT_EQ(project->getNumberOfUsedEntriesInSampleData(), 1) << "only the keys sound stays in memory";

    group.setChannelGroupMode(eGroupDataModeKeys);
    EXPECT_EQ(keys.getLoadState(), MidiChannel::kLoaded);
    group.setChannelGroupMode(eGroupDataModeRecorder);
    EXPECT_EQ(keys.getLoadState(), MidiChannel::kHeld);
    EXPECT_EQ(group.getMidiChannel(0)->getLoadState(), MidiChannel::kHeld) << "recorder mode loads nothing";
}

// A held channel's slots may be handed to other channels. When its reload stops part-way (a library
// sample is gone), neither the hold nor the partial release may touch those slots.
TEST_F(HoldAndReload, PartialReloadNeverTouchesSlotsOfOtherChannels)
{
    project->bindEngineChannels();
    GroupInfo& group = *project->getGroup(2);
    group.setChannelGroupMode(eGroupDataModePads);
    MidiChannel& pad = *group.getMidiChannel(0);
    CDSample* first = librarySample("First", tone(400, 1));
    CDSample* second = librarySample("Second", tone(400, 2));
    {
        MidiChannelController loader(&pad);
        ASSERT_TRUE(loader.loadSample(first, -1));
        ASSERT_TRUE(loader.loadSample(second, -1));
        pad.setLoadState(MidiChannel::kLoaded);
        pad.publishSamples();
    }
    group.setChannelGroupMode(eGroupDataModeKeys);
    ASSERT_EQ(pad.getLoadState(), MidiChannel::kHeld);
    settle();
    project->deleteUnusedSamples(); // the freed slots go back to the pool...

    // ...and other pads take them.
    GroupInfo& other = *project->getGroup(3);
    std::vector<std::vector<std::int16_t>> files;
    for (int i = 0; i < 2; ++i) {
        files.push_back(tone(300, 40 + i));
        ASSERT_TRUE(MidiChannelController(other.getMidiChannel(i))
                        .setAudioData(librarySample("Other" + std::to_string(i), files.back())));
    }

    ASSERT_TRUE(context->store().saveWithBlockAndWait([&](data::Context& c) {
        c.deleteObject(CoreDataManager::sharedInstance().getCDObjectForURL(second->uriRepresentation(), c));
    }));
    group.setChannelGroupMode(eGroupDataModePads);
    EXPECT_EQ(pad.getLoadState(), MidiChannel::kLoaded);
    EXPECT_EQ(pad.getZoneCount(), 1) << "the zone whose sample is gone is dropped";
    EXPECT_EQ(pad.getAUSampleData().size(), 1u);
    EXPECT_EQ(contents(pad.getZone(0)->getSampleData()), tone(400, 1));

    pad.clearChannel(false);
    settle();
    project->deleteUnusedSamples();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const SampleData* slot = other.getMidiChannel(i)->getZone(0)->getSampleData();
        EXPECT_EQ(slot->getUseCount(), 1);
        EXPECT_EQ(contents(slot), files[static_cast<std::size_t>(i)]);
    }
}

TEST_F(HoldAndReload, TwoZonesComeBackWithTheirHeldLoops)
{
    project->bindEngineChannels();
    GroupInfo& group = *project->getGroup(1);
    group.setChannelGroupMode(eGroupDataModeKeys);
    MidiChannel& keys = *group.getMidiChannel(16);
    struct Want
    {
        std::uint32_t start, end, loopStart;
        float loopLength;
        std::uint16_t noteMin, noteMax, rootKey;
    };
    const Want want[] = {{10, 2900, 100, 800.0f, 0, 59, 48}, {20, 1900, 300, 500.0f, 60, 127, 72}};
    // Filled zone by zone as a document reader does: slot, file, zone settings, engine record.
    for (int i = 0; i < 2; ++i) {
        CDSample* sample = librarySample(i == 0 ? "Low" : "High", tone(i == 0 ? 3000 : 2000, 5 + i));
        const std::string uri = sample->uriRepresentation();
        SampleData* slot = project->getSampleData(uri);
        ASSERT_NE(slot, nullptr);
        AudioFileIO reader;
        ASSERT_TRUE(reader.readFile(sample->absolutePath(), slot, uri));
        const Want& w = want[i];
        slot->setSampleStart(w.start);
        slot->setSampleEnd(w.end);
        slot->setLoopStart(w.loopStart);
        slot->setLoopLength(w.loopLength);
        slot->setNoteMin(w.noteMin);
        slot->setNoteMax(w.noteMax);
        slot->setRootKey(w.rootKey);
        ZoneInfo* zone = keys.getNewZone();
        zone->setSampleData(slot);
        zone->setObjectURI(uri);
        keys.appendAUSampleData(AudioEngine::tSampleData::fromSampleData(*slot, slot->getLength()));
    }
    keys.setLoadState(MidiChannel::kLoaded);
    keys.publishSamples();

    group.setChannelGroupMode(eGroupDataModePads);
    EXPECT_TRUE(keys.getAUSampleData().empty());
    EXPECT_EQ(keys.getZoneCount(), 2);
    ASSERT_EQ(keys.getAUSampleDataHoldCount(), 2);
    group.setChannelGroupMode(eGroupDataModeKeys);
    ASSERT_EQ(keys.getAUSampleData().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const AudioEngine::tSampleData& r = keys.getAUSampleData()[static_cast<std::size_t>(i)];
        const SampleData* slot = keys.getZone(i)->getSampleData();
        const Want& w = want[i];
        EXPECT_EQ(r.sampleStart, w.start);
        EXPECT_EQ(r.sampleEnd, w.end);
        EXPECT_EQ(r.loopStart, w.loopStart);
        EXPECT_EQ(r.loopLength, w.loopLength);
        EXPECT_EQ(r.noteMin, w.noteMin);
        EXPECT_EQ(r.noteMax, w.noteMax);
        EXPECT_EQ(r.rootKey, w.rootKey);
        EXPECT_EQ(slot->getLoopStart(), w.loopStart);
        EXPECT_EQ(slot->getRootKey(), w.rootKey);
        EXPECT_NE(r.leftBuffer, nullptr);
        EXPECT_EQ(r.length, slot->getLength());
    }
}

TEST_F(HoldAndReload, ReleasingAndPurgingReturnsTheMemory)
{
    GroupInfo& group = loadOneShotPads(3, "S", 2000);
    if (HasFailure()) return;
    // A note still plays on pad 0 when it is cleared: its memory waits for the voice to end.
    playPadZero(7);
    for (int i = 0; i < 3; ++i) group.getMidiChannel(i)->clearChannel(true);
    EXPECT_EQ(project->getNumberOfUsedEntriesInSampleData(), 3);
    settle(20);
    project->deleteUnusedSamples();
    EXPECT_EQ(project->getNumberOfUsedEntriesInSampleData(), 0);
}

// The setup torn down while a voice still plays one of its samples (a second start in one process, a
// test's reset): the engine's final releases come after the setup is gone and must find their slots, and
// the memory goes once they have come.
TEST_F(HoldAndReload, ATornDownSetupsSamplesStayUntilTheEngineReleasesThem)
{
    loadOneShotPads(2, "T", 8000);
    if (HasFailure()) return;
    playPadZero(9);
    ASSERT_GT(engine.getNumVoicesActive(0), 0) << "pad 0 sounds while its setup goes";
    const int retiredBefore = ProjectInfo::retiredPoolCount();

    project = &ProjectInfo::resetForTesting(&engine, defaults.get());
    EXPECT_EQ(ProjectInfo::retiredPoolCount(), retiredBefore + 1) << "kept while the engine holds its slots";
    settle(80); // the stop reaches the engine, the voice ends, the final releases come back
    project->deleteUnusedSamples();
    EXPECT_EQ(ProjectInfo::retiredPoolCount(), retiredBefore) << "freed once all of it came back";
}

// A moved or replaced sample reloads the channels that use it: keys only in keys mode, pads only in pads
// mode, never the skipped channel, and by default the channel keeps its settings.
TEST_F(HoldAndReload, ReplaceAndRenew)
{
    project->bindEngineChannels();
    CDSample* old = librarySample("Old", tone(500, 3));
    CDSample* fresh = librarySample("New", tone(700, 4));
    struct Slot
    {
        int group, index;
        bool wantRenewed;
    };
    session.modes = {eGroupDataModeKeys, eGroupDataModePads, eGroupDataModeRecorder, eGroupDataModePads};
    const Slot slots[] = {{0, 16, true},  {0, 1, false}, {1, 0, true},
                          {1, 16, false}, {2, 0, false}, {3, 5, false}}; // {3, 5} is skipped
    for (const Slot& s : slots)
        ASSERT_TRUE(
            MidiChannelController(project->getGroup(s.group)->getMidiChannel(s.index)).setAudioData(old));
    MidiChannel* skip = project->getGroup(3)->getMidiChannel(5);
    for (const Slot& s : slots) project->getGroup(s.group)->getMidiChannel(s.index)->setVolume(0.25f);

    MidiChannelController::replace(old->uriRepresentation(), fresh, skip);
    for (const Slot& s : slots) {
        SCOPED_TRACE(std::to_string(s.group) + "/" + std::to_string(s.index));
        const MidiChannel& c = *project->getGroup(s.group)->getMidiChannel(s.index);
        EXPECT_EQ(c.getName(), s.wantRenewed ? "New" : "Old");
        EXPECT_EQ(c.getRealLength(), s.wantRenewed ? 700 : 500);
        EXPECT_FLOAT_EQ(c.getVolume(), s.wantRenewed ? 0.8f : 0.25f) << "a replace resets the channel";
    }

    MidiChannel& pad = *project->getGroup(1)->getMidiChannel(0);
    pad.setVolume(0.3f);
    pad.setPanning(0.9f);
    pad.setPitch(-4.0f);
    pad.changeStartStopPosition(50, 600);
    pad.getSamplingHistory().setNewSamplingPath("take.wav");
    pad.getSamplingHistory().setSamplingPos(0);
    ASSERT_TRUE(MidiChannelController(&pad).renewChannelAfterMove(fresh));
    EXPECT_FLOAT_EQ(pad.getVolume(), 0.3f);
    EXPECT_FLOAT_EQ(pad.getPanning(), 0.9f);
    EXPECT_FLOAT_EQ(pad.getPitch(), -4.0f);
    EXPECT_EQ(pad.getAUSampleData().front().sampleStart, 50u);
    EXPECT_EQ(pad.getAUSampleData().front().sampleEnd, 600u);
    EXPECT_EQ(pad.getSamplingHistory().getSamplingCount(), 0);
    EXPECT_EQ(pad.getSamplingHistory().getSamplingPos(), -1);
    EXPECT_FALSE(MidiChannelController(&pad).renewChannelAfterMove(nullptr));
}

// The two effect slots of the project keep each effect's values across switches, offer the reverb only
// while its toggle is on, and report edits to the session.
TEST_F(HoldAndReload, EffectSlotsOfTheProject)
{
    EffectInfo& fx1 = *project->getEffect(0);
    EffectInfo& fx2 = *project->getEffect(1);
    EXPECT_EQ(fx2.getSlotNumber(), 1u);
    EXPECT_EQ(project->getEffect(2), nullptr);
    session.edits = 0;
    fx1.setCurrentFX(Audio::kFXDelay);
    fx1.setCurrentX(0.2f);
    fx2.setCurrentFX(Audio::kFXDelay);
    fx2.setCurrentX(0.7f);
    fx1.setCurrentFX(Audio::kFXChorus);
    fx1.setCurrentFX(Audio::kFXDelay);
    EXPECT_FLOAT_EQ(fx1.getCurrentX(), 0.2f);
    EXPECT_FLOAT_EQ(fx2.getCurrentX(), 0.7f);
    fx1.setCurrentFX(Audio::kFXReverb); // its toggle is off here
    EXPECT_EQ(fx1.getCurrentFX(), Audio::kFXNone);
    EXPECT_GT(session.edits, 0);
}
