#include "Common/AudioEngine/AudioLoop/MixdownRunner.h"
#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioIO/CWaveFile.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs render cycles (when asked to) until the runner's current rendering is complete; false after 30 s.
bool waitForRendering(const MixdownRunner& runner, OfflineRenderer* device)
{
    std::vector<tStereo16bit> out(256);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!runner.GetRenderer().IsComplete()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (device != nullptr) device->renderCycle(out.data(), 256);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

} // namespace

// Two mixdowns in a row, the first ending at once (unwritable) or normally. The session may or may not
// look at the runner between the engine coming back and its next request; either way the second
// hand-over starts a rendering of its own and ends with its own outcome, never with the first one's.
TEST(MixdownRunner, EachHandOverStartsItsOwnRenderingHoweverTheServiceCallsFall)
{
    struct Case
    {
        bool firstWritable;
        bool serviceWhileIdle;
    };
    const Case cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    fs::create_directories(dvtest::sandboxFile("blocked.wav"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first writable " << c.firstWritable << ", service while idle "
                                        << c.serviceWhileIdle);
        AudioEngine engine(8);
        AudioControl control(engine);
        OfflineRenderer device(control);
        std::vector<tStereo16bit> out(256);
        MixdownRunner runner;

        const std::string first =
            c.firstWritable ? dvtest::sandboxFile("first.wav") : dvtest::sandboxFile("blocked.wav");
        control.BeginExporting(first, 1024);
        runner.RequestStarted();
        device.renderCycle(out.data(), 256);
        ASSERT_TRUE(control.IsMixdownHandedOver());
        control.MarkSubmitRangeEnd(1 << 30);
        runner.Service(control);
        // The worker ends (an unwritable file at once) and the runner learns it before the engine is
        // taken back.
        ASSERT_TRUE(waitForRendering(runner, nullptr)) << "the first rendering never completed";
        runner.Service(control);
        EXPECT_EQ(runner.GetOutcome(),
                  c.firstWritable ? MixdownRunner::Outcome::Succeeded : MixdownRunner::Outcome::Failed);
        device.renderCycle(out.data(), 256);
        ASSERT_FALSE(control.IsMixdownHandedOver());
        if (c.serviceWhileIdle) runner.Service(control);

        const std::string second = dvtest::sandboxFile("second.wav");
        fs::remove(second);
        control.BeginExporting(second, 1024);
        runner.RequestStarted();
        EXPECT_EQ(runner.GetOutcome(), MixdownRunner::Outcome::Running);
        device.renderCycle(out.data(), 256);
        ASSERT_TRUE(control.IsMixdownHandedOver()) << "the second request was dropped";
        control.MarkSubmitRangeEnd(1 << 30);
        runner.Service(control);
        ASSERT_TRUE(runner.GetRenderer().IsRendering() || runner.GetRenderer().IsComplete())
            << "the second hand-over started no rendering";
        ASSERT_TRUE(waitForRendering(runner, &device)) << "the second rendering never completed";
        runner.Service(control);
        EXPECT_EQ(runner.GetOutcome(), MixdownRunner::Outcome::Succeeded);
        device.renderCycle(out.data(), 256);
        EXPECT_FALSE(control.IsMixdownHandedOver());
        CWaveFile file;
        ASSERT_TRUE(file.OpenLoadFile(second));
        EXPECT_EQ(file.GetNumSamples(), 1024);
    }
}
