#include "platform/media/decode/FfmpegLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ffmpeglibrarytest {

// This test program links FFmpeg itself, so every entry point the loader found must be the very function
// the linker bound: the libraries loaded on first use are those of the headers the code was built with.
TEST(FfmpegLibrary, LoadsEveryEntryPointOfTheLibrariesBuiltAgainst)
{
    const media::Ffmpeg* api = media::ffmpeg();
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(media::ffmpeg(), api) << "loaded once for the process";
    std::vector<std::string> differing;
#define DV_FFMPEG_COMPARE(name)                                                                              \
    if (reinterpret_cast<void*>(api->name) != reinterpret_cast<void*>(&::name)) differing.push_back(#name);
    DV_FFMPEG_FUNCTIONS(DV_FFMPEG_COMPARE)
#undef DV_FFMPEG_COMPARE
    EXPECT_TRUE(differing.empty()) << (differing.empty() ? "" : differing.front());
}

} // namespace ffmpeglibrarytest
