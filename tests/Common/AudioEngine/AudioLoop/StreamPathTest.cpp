/*
 * Takes one wave through a capture and then a playback, with a single StreamEngine and
 * AudioControl serving both phases. Each render cycle is followed by RunPendingWork, so disk work
 * advances in step with the audio. The recording has to end first, because the playback primes and
 * reads the same wave.
 */
#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioIO/StreamEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// Records the input into a disk stream through the render path and plays it back as the group's
// recorded audio, with the stream engine stepped by the test as its own thread would run it.
TEST(AudioControlStreams, RecordsInputAndPlaysItBackAsGroupAudio)
{
    const std::string folder = std::string(std::getenv("DRUMVALE_ROOT")) + "/streams";
    std::filesystem::create_directories(folder);
    StreamEngine streams;
    ASSERT_EQ(streams.Initialize(200, folder, false), 0);
    constexpr unsigned kWave = 3;
    ASSERT_TRUE(streams.CreateCaptureFile("take.wav", kWave, 2));
    streams.RunPendingWork();

    AudioEngine engine(8);
    AudioControl control(engine, &streams);
    OfflineRenderer renderer(control);
    std::vector<tStereo16bit> input(256, tStereo16bit{6000, -6000});
    renderer.setInput(input.data());

    control.StartStreamRecording(kWave, 0, 17, 0, 4096); // one beat: 22,050 frames
    std::vector<tStereo16bit> out(256);
    std::vector<AudioControlUIEvent> events;
    // One beat ends in cycle 87 (87 x 256 = 22,272 frames), so the limit of 100 only stops a
    // recording that never reports its end.
    for (int i = 0; i < 100 && events.empty(); ++i) {
        renderer.renderCycle(out.data(), 256);
        streams.RunPendingWork();
        control.GetEventMessages(events);
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, engine::uievent::kNoteEnded);
    EXPECT_EQ(events[0].id, static_cast<int>(kWave));
    EXPECT_EQ(events[0].channel, 17);
    EXPECT_EQ(events[0].velocity, 100);
    // A 256-frame buffer lasts about 48 ticks, so the tolerance is roughly two buffers.
    EXPECT_NEAR(static_cast<double>(events[0].length), 4096.0, 100.0);
    streams.RunPendingWork();
    EXPECT_GE(streams.GetSampleCount(kWave), 22050 - 512);

    // With the input removed, sound in the output below cannot be the live input passing through.
    renderer.setInput(nullptr);
    const MixMusicTime start = control.GetAbsoluteMusicTime() + 100;
    streams.PrimeStream(kWave, 0);
    streams.RunPendingWork();
    // At the same tempo, 100 + 2048 ticks are about 11,563 frames, well inside the 15,360 rendered
    // below.
    control.StartStreamPlayback(kWave, 0, start, start + 2048, 0);
    bool sounded = false, streamed = false;
    for (int i = 0; i < 60; ++i) {
        renderer.renderCycle(out.data(), 256);
        streams.RunPendingWork();
        streamed = streamed || control.IsGroupStreaming(0);
        for (const auto& f : out) sounded = sounded || (f.left > 0 && f.right < 0);
    }
    EXPECT_TRUE(streamed);
    EXPECT_TRUE(sounded) << "the recorded input comes back through the group's recorded-audio channel";
    EXPECT_FALSE(control.IsGroupStreaming(0)) << "the stream ended at its end time";
}
