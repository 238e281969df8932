#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannelController.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/Core/SoundBrowser/AssetLoader/DVAssetLoader.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/Common/Core/SoundBrowser/BrowserFixture.h"
#include "tests/support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace browsertest {

namespace {

class AssetLoader : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        user =
            addLibrary("userlibrary", "User Library", "User Library", DVExpansionSourceUser, true, 2, true);
        for (const char* name : {"s0", "s1", "s2", "s3"})
            sampleNodes.push_back(addUserAsset<CDSample>(name, user, "Kit"));
        for (const data::ObjectId& node : sampleNodes) {
            CDSample* s = context->existingObjectWithID<CDUserPathNode>(node)->cdsample();
            samples.push_back(s->objectID());
            relPaths.push_back(s->rel_path());
        }
        kitA = context->existingObjectWithID<CDUserPathNode>(addUserAsset<CDKit>("A", user, ""))
                   ->cdkit()
                   ->objectID();
        kitB = context->existingObjectWithID<CDUserPathNode>(addUserAsset<CDKit>("B", user, ""))
                   ->cdkit()
                   ->objectID();
        session->kitSamples["A"] = {relPaths[0], relPaths[1]};
        session->kitSamples["B"] = {relPaths[2], relPaths[3], relPaths[2]};
    }

    struct KitResult
    {
        bool done = false, loaded = false, saved = false;
    };
    KitResult loadKit(const data::ObjectId& kit, int group, const std::string& name)
    {
        auto result = std::make_shared<KitResult>();
        DVAssetLoader::loadKitID(kit, project->getGroup(group), name, [result](bool loaded, bool saved) {
            *result = KitResult{true, loaded, saved};
        });
        EXPECT_TRUE(runUntil([&] { return result->done; }));
        return *result;
    }
    std::optional<bool> loadSample(const data::ObjectId& sample, int group)
    {
        auto result = std::make_shared<std::optional<bool>>();
        DVAssetLoader::loadSampleID(sample, project->getGroup(group),
                                    [result](bool loaded) { *result = loaded; });
        EXPECT_TRUE(runUntil([&] { return result->has_value(); }));
        return *result;
    }

    std::vector<std::string> padSamples(int group)
    {
        std::vector<std::string> out;
        for (int pad = 0; pad < 4; ++pad)
            out.push_back(project->getGroup(group)->getMidiChannel(pad)->getSampleURI());
        return out;
    }

    data::ObjectId user, kitA, kitB;
    std::vector<data::ObjectId> sampleNodes, samples;
    std::vector<std::string> relPaths;
};

} // namespace

// A kit into a changed group asks first, as a kit question (whose Save stores the kit before it answers).
// Cancel leaves every pad as it was and reports (NO, NO); Discard and Save load and mark the group
// unchanged; Save finds the pads still as they were when it stores the kit, and the completion reports it
// saved first. An empty or unchanged group loads without a question. (The program's own question, which
// really stores the kit, is walked in the application's UnsavedKit test.)
TEST_F(AssetLoader, KitLoadAsksBeforeReplacingAChangedKit)
{
    EXPECT_TRUE(loadKit(kitA, 0, "A").loaded);
    EXPECT_TRUE(dialogs.messages.empty());
    const std::vector<std::string> loadedA = padSamples(0);
    EXPECT_EQ(loadedA[0], uriOf(samples[0]));

    struct Case
    {
        DVUnsavedWorkAnswer answer;
        bool loaded, saved;
    };
    for (const Case& c :
         {Case{DVUnsavedWorkAnswer::Cancel, false, false}, Case{DVUnsavedWorkAnswer::Discard, true, false},
          Case{DVUnsavedWorkAnswer::Save, true, true}}) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        ASSERT_TRUE(loadKit(kitA, 0, "A").loaded); // back to kit A, unchanged
        session->changedLevel = 1;
        dialogs.answer = c.answer;
        dialogs.messages.clear();
        dialogs.kitSaving.clear();
        std::optional<std::vector<std::string>> stored;
        dialogs.saveKit = [&] { stored = padSamples(0); };
        const int loadsBefore = session->loads;
        const KitResult r = loadKit(kitB, 0, "B");
        EXPECT_EQ(dialogs.messages, (std::vector<std::string>{"Save your kit before opening B?"}));
        EXPECT_EQ(dialogs.kitSaving, std::vector<bool>{true});
        EXPECT_EQ(stored.has_value(), c.saved);
        if (stored) EXPECT_EQ(*stored, loadedA) << "the kit stored is the one about to be replaced";
        EXPECT_EQ(r.loaded, c.loaded);
        EXPECT_EQ(r.saved, c.saved);
        EXPECT_EQ(padSamples(0)[0], c.loaded ? uriOf(samples[2]) : loadedA[0]);
        EXPECT_EQ(session->loads - loadsBefore, c.loaded ? 1 : 0);
        EXPECT_EQ(session->changedLevel, c.loaded ? 0 : 1);
        session->changedLevel = 0;
    }
}

// Without a dialog service the question is logged and answered Cancel: nothing is replaced.
TEST_F(AssetLoader, UnservedQuestionCancels)
{
    ASSERT_TRUE(loadKit(kitA, 0, "A").loaded);
    DVDialogService::setShared(nullptr);
    session->changedLevel = 2;
    const KitResult r = loadKit(kitB, 0, "B");
    EXPECT_FALSE(r.loaded);
    EXPECT_EQ(padSamples(0)[0], uriOf(samples[0]));
}

// Pads muted before a kit load are muted after it; the kit goes to the group it was meant for even when
// another group is selected.
TEST_F(AssetLoader, MutesKeptAndTargetGroupHonoured)
{
    project->setCurrentGroup(0);
    GroupInfo& target = *project->getGroup(2);
    target.getMidiChannel(1)->setMute(true);
    target.getMidiChannel(5)->setMute(true);
    int willLoad = 0;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        DVAssetLoader::kKitWillLoadNotification, [&](const foundation::Notification&) { ++willLoad; });
    EXPECT_TRUE(loadKit(kitB, 2, "B").loaded);
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(willLoad, 1);
    for (int pad = 0; pad < GroupInfo::kPadCount; ++pad)
        EXPECT_EQ(target.getMidiChannel(pad)->getMute(), pad == 1 || pad == 5) << pad;
    EXPECT_EQ(padSamples(2)[1], uriOf(samples[3]));
    EXPECT_EQ(padSamples(0), (std::vector<std::string>(4)));
}

// Loading the sample the channel already holds reports YES at once without clearing or reloading it; any
// other sample replaces it and keeps the channel's selected note and octave.
TEST_F(AssetLoader, IdenticalSampleIsSkippedAndNoteKept)
{
    MidiChannel& channel = *project->getGroup(0)->getMidiChannel(-1);
    ASSERT_EQ(loadSample(samples[0], 0), true);
    EXPECT_EQ(channel.getSampleURI(), uriOf(samples[0]));
    channel.setNote(67);
    channel.setOctave(3);
    int resets = 0;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        std::string(MidiChannel::kResetNotification), [&](const foundation::Notification&) { ++resets; });
    const int loads = session->loads;
    EXPECT_EQ(loadSample(samples[0], 0), true);
    EXPECT_EQ(session->loads, loads);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(channel.getZoneCount(), 1);

    EXPECT_EQ(loadSample(samples[1], 0), true);
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(channel.getSampleURI(), uriOf(samples[1]));
    EXPECT_EQ(channel.getNote(), 67);
    EXPECT_EQ(channel.getOctave(), 3);

    // A row deleted since the tap, or a failing engine load, reports NO.
    session->failLoads = true;
    EXPECT_EQ(loadSample(samples[2], 0), false);
    session->failLoads = false;
    manager().deleteUserPathNode(context->existingObjectWithID<CDUserPathNode>(sampleNodes[3]));
    EXPECT_EQ(loadSample(samples[3], 0), false);
}

// Kits and samples load into a group whose pads keep playing on a busy render thread: the render never
// allocates, frees or locks, and no memory a voice reads is freed (the sanitizer build checks the reads),
// even when the voices do not stop within the silence wait.
TEST_F(AssetLoader, LoadsDuringABusyRenderFreeNothingAVoiceReads)
{
    ASSERT_TRUE(loadKit(kitA, 0, "A").loaded);
    // The keys channel keeps ringing through every kit load, so the silence wait runs out each time.
    ASSERT_TRUE(MidiChannelController(project->getGroup(0)->getMidiChannel(GroupInfo::kKeysIndex))
                    .setAudioData(context->existingObjectWithID<CDSample>(samples[3])));
    settle();
    std::atomic<bool> stop{false};
    std::atomic<int> cycles{0};
    dvtest::resetRealtimeViolations();
    std::thread render([&] {
        std::vector<tStereo16bit> out(256);
        int noteId = 1;
        while (!stop) {
            dvtest::RealtimeScope scope;
            for (int pad : {0, 1, 2, GroupInfo::kKeysIndex})
                engine.midiNoteOn(engine::channelFor(0, pad), 60, 100, noteId++);
            renderer.renderCycle(out.data(), 256);
            ++cycles;
        }
    });
    ASSERT_TRUE(runUntil([&] { return engine.getNumVoicesActive(0) > 0; }));
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(loadKit(round % 2 == 0 ? kitB : kitA, 0, round % 2 == 0 ? "B" : "A").loaded);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(350))
            << "the wait ran out";
        EXPECT_EQ(loadSample(samples[static_cast<std::size_t>(round)], 0), true);
        engine.collectReturnedObjects();
        project->deleteUnusedSamples();
    }
    const int before = cycles;
    ASSERT_TRUE(runUntil([&] { return cycles > before + 10; }));
    stop = true;
    render.join();
    const auto v = dvtest::realtimeViolations();
    EXPECT_EQ(v.allocations, 0u);
    EXPECT_EQ(v.frees, 0u);
    EXPECT_EQ(v.locks, 0u);
}

} // namespace browsertest
