// The local-file player on a stepped null device: what it mixes into the device's periods from a position,
// at a volume, and that it stops by itself at the file's end.
#include "platform/media/LocalFilePlayer.h"
#include "platform/audio/NullAudioDevice.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ToneWav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

// The player takes ownership of the device, but the test still has to step it, so a plain pointer
// is left in *raw. That pointer is good only while the player that owns the device lives.
std::unique_ptr<audio::NullAudioDevice> steppedDevice(audio::NullAudioDevice** raw)
{
    audio::NullDeviceOptions options;
    options.mode = audio::NullDeviceOptions::Mode::Stepped;
    auto device = std::make_unique<audio::NullAudioDevice>(options);
    *raw = device.get();
    return device;
}

TEST(LocalFilePlayer, PlaysFromThePositionAtTheVolumeUntilTheEnd)
{
    const std::string path = dvtest::sandboxFile("local-player.wav");
    constexpr int kFrames = 4410;
    // 4,410 frames at 44,100 Hz give the 0.1 s expected as the duration, and 16,000 is the peak
    // that the volume scales.
    std::ofstream(path, std::ios::binary) << dvtest::toneWavBytes(44100, 1, kFrames, -1, 16000, 441);
    struct PlayCase
    {
        double from;
        float volume;
    };
    for (const PlayCase& c : {PlayCase{0.0, 1.0f}, PlayCase{0.05, 0.5f}, PlayCase{0.0, 0.0f}}) {
        SCOPED_TRACE(c.volume);
        audio::NullAudioDevice* device = nullptr;
        media::LocalFilePlayer player(steppedDevice(&device));
        ASSERT_TRUE(player.open(path));
        EXPECT_NEAR(player.duration(), 0.1, 1e-9);
        player.setCurrentTime(c.from);
        player.setVolume(c.volume);
        ASSERT_TRUE(player.play());
        // Two samples for each frame of the device's period.
        std::vector<std::int16_t> out(device->periodFrames() * 2);
        int peak = 0;
        std::uint64_t periods = 0;
        // The cap ends the loop if the player never stops by itself.
        while (player.isPlaying() && periods < 1000) {
            ASSERT_TRUE(device->step(nullptr, out.data()));
            ++periods;
            for (std::int16_t s : out) peak = std::max(peak, std::abs(static_cast<int>(s)));
        }
        EXPECT_FALSE(player.isPlaying());
        EXPECT_NEAR(player.currentTime(), 0.1, 1e-9);
        // From 0.05 s, (0.1 - 0.05) * 44100 + 0.5 is cut to 2,205 frames. The division below
        // rounds up, because a partly filled last period still takes a step.
        const std::uint64_t frames = static_cast<std::uint64_t>((0.1 - c.from) * 44100 + 0.5);
        EXPECT_EQ(periods, (frames + device->periodFrames() - 1) / device->periodFrames());
        // At volume 0.5 the peak must lie within 321 of 8,000. At volume 0 the file still plays to
        // its end, but silently.
        EXPECT_NEAR(peak, 16000 * c.volume, 16000 * 0.02 + 1);
    }
    audio::NullAudioDevice* device = nullptr;
    media::LocalFilePlayer missing(steppedDevice(&device));
    EXPECT_FALSE(missing.open(path + ".missing"));
    EXPECT_FALSE(missing.play());
}

} // namespace
