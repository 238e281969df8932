#pragma once

#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/ILiveSession.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannelController.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioIO/AudioFileIO.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "platform/data/Context.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/UserLibraryStore.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace livetest {

// The user library's row in the content database (made once).
inline bool addUserLibrary(data::Context& context)
{
    return context.store().saveWithBlockAndWait([](data::Context& c) {
        auto* e = CDExpansion::expansionByProductId("userlibrary", c);
        if (e == nullptr) e = c.insertNewObject<CDExpansion>();
        dvtest::describeUserLibrary(*e);
    });
}

// A library sample row for a file of the user library, returned in the given (main) context.
inline CDSample* addSample(data::Context& context, const std::string& relPath, const std::string& name)
{
    std::string uri;
    EXPECT_TRUE(context.store().saveWithBlockAndWait([&](data::Context& c) {
        auto* s = c.insertNewObject<CDSample>();
        s->setRel_path(relPath);
        s->setName(name);
        s->setCdexpansion(CDExpansion::expansionByProductId("userlibrary", c));
        uri = s->uriRepresentation();
    }));
    return dynamic_cast<CDSample*>(CoreDataManager::sharedInstance().getCDObjectForURL(uri, context));
}

} // namespace livetest

// A session that records what the live sound setup asks of it.
struct RecordingSession : ILiveSession
{
    int edits = 0;
    bool recording = false;
    int selectedGroup = 0;
    std::array<eGroupDataMode, 4> modes{eGroupDataModePads, eGroupDataModePads, eGroupDataModePads,
                                        eGroupDataModePads};
    std::vector<std::pair<int, bool>> mutes;
    std::vector<float> samplingThresholds;
    std::vector<float> recordingThresholds;

    void SetCurrentProjectEdited(bool edited) override { edits += edited ? 1 : 0; }
    bool IsRecording() const override { return recording; }
    eGroupDataMode GetGroupMode(int group) const override
    {
        return modes[static_cast<std::size_t>(group == -1 ? selectedGroup : group)];
    }
    void MuteChannel(int channel, bool mute) override { mutes.emplace_back(channel, mute); }
    void SetSamplerSamplingThreshold(float t) override { samplingThresholds.push_back(t); }
    void SetSamplerRecordingThreshold(float t) override { recordingThresholds.push_back(t); }
};

// A live sound setup playing on its own engine through the offline renderer, with the session fake
// installed, user defaults of its own and a content database holding the user library.
class LiveSetupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        foundation::markMainThread();
        static int counter = 0;
        ++counter;
        const std::filesystem::path root = std::getenv("DRUMVALE_ROOT");
        ASSERT_TRUE(CoreDataManager::sharedInstance().setupCoreDataStackWithStoreURL(
            root / "stores" / ("live-" + std::to_string(counter) + ".sqlite")));
        context = CoreDataManager::sharedInstance().getManagedContext();
        ASSERT_TRUE(context);
        ASSERT_TRUE(livetest::addUserLibrary(*context));
        defaults = std::make_unique<foundation::UserDefaults>(
            (root / ("defaults-" + std::to_string(counter) + ".plist")).string());
        engine.setBPM(120.0f);
        project = &ProjectInfo::resetForTesting(&engine, defaults.get());
        setLiveSession(&session);
    }

    void TearDown() override
    {
        setLiveSession(nullptr);
        settle();                       // the engine hands back what it still holds of this project's samples
        ProjectInfo::resetForTesting(); // let go of this test's engine
        context.reset();
        CoreDataManager::sharedInstance().shutDown();
        while (foundation::RunLoop::main().runOnce() > 0) {}
    }

    // A 16-bit WAV file in the user library; the samples are interleaved when stereo.
    static std::string writeWav(const std::string& relPath, const std::vector<std::int16_t>& samples,
                                int channels = 1)
    {
        const std::string path = ConstStrings::sharedString().userContentPath() + "/" + relPath;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        AudioFileIO io;
        EXPECT_TRUE(
            io.writeFile(path, samples.data(), static_cast<int>(samples.size()) / channels, channels));
        return path;
    }

    // A library sample row for a file of the user library; returns it in the main context.
    CDSample* addSample(const std::string& relPath, const std::string& name)
    {
        return livetest::addSample(*context, relPath, name);
    }

    // A WAV file plus its library row.
    CDSample* librarySample(const std::string& name, const std::vector<std::int16_t>& samples)
    {
        const std::string rel = "User Library/Samples/" + name + ".wav";
        writeWav(rel, samples);
        return addSample(rel, name);
    }

    static std::vector<std::int16_t> tone(std::size_t frames, int seed = 1)
    {
        std::vector<std::int16_t> v(frames);
        for (std::size_t i = 0; i < frames; ++i)
            v[i] = static_cast<std::int16_t>(
                static_cast<int>((i * 37 + static_cast<std::size_t>(seed) * 101) % 2001) - 1000);
        return v;
    }

    // Renders cycles so the engine applies what the main thread sent, then collects what it returned.
    void settle(int cycles = 2)
    {
        std::vector<tStereo16bit> out(256);
        for (int i = 0; i < cycles; ++i) renderer.renderCycle(out.data(), 256);
        engine.collectReturnedObjects();
    }

    AudioEngine engine{32};
    AudioControl control{engine};
    OfflineRenderer renderer{control};
    RecordingSession session;
    std::unique_ptr<foundation::UserDefaults> defaults;
    std::shared_ptr<data::Context> context;
    ProjectInfo* project = nullptr;
};
