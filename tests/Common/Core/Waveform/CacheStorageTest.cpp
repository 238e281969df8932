// The "wcd" cache file byte for byte, the checks that turn a damaged or crafted file into a missing one,
// the reduced copy as an import fills it, and the two song sources around it.
#include "Common/Core/Waveform/CacheStorage.h"
#include "Common/AudioIO/AudioFileIO.h"
#include "Common/Core/Waveform/CacheDataProvider.h"
#include "Common/Core/Waveform/FileDataProvider.h"
#include "Common/Core/Waveform/ITunesLoadDataProvider.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds the name without creating the file. Names are fixed, so a file left by an earlier run is
// found again and overwritten.
std::string tempPath(const std::string& name)
{
    return (fs::temp_directory_path() / name).string();
}

// Binary mode keeps line-end translation from changing bytes. A file that cannot be opened gives
// an empty string.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Truncation matters when a shorter case follows a longer one at the same path. The temporary
// stream is closed at the end of the statement, so the file is complete on return.
void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Two points (-2, 3) and (-32768, 32767) of a 1,000-frame song, as a new file carries them.
const std::string kFixture = std::string("CachedWaveData\0\0", 16) +
                             std::string("\x02\0\0\0"
                                         "\xe8\x03\0\0"
                                         "\x02\0\0\0",
                                         12) +
                             std::string("\0\0\0\0"
                                         "\0\0\x20\x41"
                                         "\0\0\x20\x41"
                                         "\0\0\0\0",
                                         16) +
                             std::string("\xfe\xff\x03\x00"
                                         "\x00\x80\xff\x7f",
                                         8);

} // namespace

// The header takes 44 bytes: 16 for the magic, three little-endian integers (version, length,
// point count) and four view values, where 10 is the float 00 00 20 41. Points follow as
// interleaved 16-bit pairs, minimum first, so (-2, 3) is fe ff 03 00.
TEST(CacheStorage, WritesAndReadsTheFixtureByteForByte)
{
    const std::string path = tempPath("fixture.wcd");
    const std::array<std::int16_t, 2> minima{-2, -32768}, maxima{3, 32767};
    ASSERT_TRUE(CacheStorage::saveData(path, minima.data(), maxima.data(), 1000, 2));
    EXPECT_EQ(readBytes(path), kFixture);

    // Written again from the literal bytes, so the reading half does not depend on what saveData
    // produced.
    writeBytes(path, kFixture);
    const CacheHeader h = CacheStorage::getHeader(path);
    EXPECT_TRUE(CacheStorage::hasValidMagic(h));
    EXPECT_EQ(h.version, 2);
    EXPECT_EQ(h.sampleLength, 1000);
    EXPECT_EQ(h.pointCount, 2);
    // saveData is given no view settings, so a new file carries these defaults.
    EXPECT_EQ(h.editStart, 0);
    EXPECT_EQ(h.editDuration, 10);
    EXPECT_EQ(h.visibleDuration, 10);
    EXPECT_EQ(h.viewOffset, 0);
    std::array<std::int16_t, 2> readMin{}, readMax{};
    // The call passes no capacity, so both buffers must already have room for the header's point
    // count.
    ASSERT_TRUE(CacheStorage::loadData(path, readMin.data(), readMax.data()));
    EXPECT_EQ(readMin, minima);
    EXPECT_EQ(readMax, maxima);
}

TEST(CacheStorage, DamagedOrCraftedFilesReadAsMissing)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool loads;
    };
    // Overwrites bytes in place and so keeps the size, as long as the patch fits. Patches
    // containing NUL need an explicit length, because a plain literal would end at its first NUL.
    const auto patched = [](std::size_t at, std::string with) {
        std::string b = kFixture;
        b.replace(at, with.size(), with);
        return b;
    };
    // A file loads only if its size is exactly 44 + 4 * points, here 52. The magic is compared up
    // to and including its NUL at byte 14, while byte 15 is free; patching in "Cached" changes
    // nothing and so still loads. "No points" has a matching size of 44 and is refused for its
    // count. With 2^30 + 2 points, 32-bit arithmetic would wrap to 52, the real file size, so the
    // size has to be computed in a wider type.
    const std::vector<Case> cases = {
        {"intact", kFixture, true},
        {"pad byte set", patched(15, "\x7f"), true},
        {"one byte short", kFixture.substr(0, kFixture.size() - 1), false},
        {"one byte long", kFixture + "x", false},
        {"header only", kFixture.substr(0, 44), false},
        {"shorter than a header", kFixture.substr(0, 20), false},
        {"magic", patched(0, "Cached"), true},
        {"other magic", patched(0, "CachedWaveDatx"), false},
        {"magic without its NUL", patched(14, "!"), false},
        {"version 1", patched(16, std::string("\x01\0\0\0", 4)), false},
        {"version 3", patched(16, std::string("\x03\0\0\0", 4)), false},
        {"no points", patched(24, std::string("\0\0\0\0", 4)).substr(0, 44), false},
        {"negative count", patched(24, "\xff\xff\xff\xff"), false},
        {"length 0", patched(20, std::string("\0\0\0\0", 4)), false},
        // 44 + 4 * 2^30 wraps to 44 in 32 bits: the header alone passed and 4 GiB were asked for.
        {"count 2^30", patched(24, std::string("\0\0\0\x40", 4)).substr(0, 44), false},
        {"count 2^30 + 2", patched(24, std::string("\x02\0\0\x40", 4)), false},
    };
    const std::string path = tempPath("case.wcd");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(path, c.bytes);
        // A new provider per case, so points from an earlier successful load cannot influence the
        // result.
        CacheDataProvider cache;
        EXPECT_EQ(cache.loadFromCache(path), c.loads);
    }
    CacheDataProvider missing;
    EXPECT_FALSE(missing.loadFromCache(tempPath("absent.wcd")));
    // An absent file yields a default header instead of an error, so callers have to look at the
    // magic or the point count to tell.
    const CacheHeader defaults = CacheStorage::getHeader(tempPath("absent.wcd"));
    EXPECT_EQ(defaults.pointCount, 0);
    EXPECT_EQ(defaults.visibleDuration, 10);
}

TEST(CacheStorage, HeaderRewriteKeepsSizeAndPoints)
{
    const std::string path = tempPath("rewrite.wcd");
    writeBytes(path, kFixture);
    ASSERT_TRUE(CacheStorage::updateHeaderInfo(path, 1.5f, 2.25f, 4000, 123));
    const std::string after = readBytes(path);
    ASSERT_EQ(after.size(), kFixture.size());
    // Bytes 0 to 27 (magic, version, length, count) and the points from 44 on stay as they were;
    // just the 16 bytes between them are rewritten.
    EXPECT_EQ(after.substr(0, 28), kFixture.substr(0, 28));
    EXPECT_EQ(after.substr(44), kFixture.substr(44));
    const CacheHeader h = CacheStorage::getHeader(path);
    // Exact comparison works because 1.5 and 2.25 have exact binary representations.
    EXPECT_EQ(h.editStart, 1.5f);
    EXPECT_EQ(h.editDuration, 2.25f);
    EXPECT_EQ(h.visibleDuration, 4000);
    EXPECT_EQ(h.viewOffset, 123);
    // An update must not create the file: a header without points would be left behind.
    EXPECT_FALSE(CacheStorage::updateHeaderInfo(tempPath("never-made.wcd"), 1, 2, 3, 4));
    EXPECT_FALSE(fs::exists(tempPath("never-made.wcd")));
}

// The step is a multiple of 441 frames, the smallest that leaves no more than 262144 whole points.
// 115605504 / 441 is exactly 262144; one step more would give 262145, so the step doubles to 882
// and 131072 points remain. For 635040000 frames, 441 would give 1440000 points, so six times that
// step is needed. A length below one step has no points.
TEST(CacheDataProvider, StepGrowsToKeepAtMost262144Points)
{
    struct Case
    {
        int length, step, points;
    };
    for (const Case c : std::to_array<Case>({{0, 441, 0},
                                             {440, 441, 0},
                                             {44100, 441, 100},
                                             {115605504, 441, 262144},
                                             {115605945, 882, 131072},
                                             {635040000, 2646, 240000}})) {
        SCOPED_TRACE(c.length);
        // Starts at an impossible value, so an output that is never written shows up, even where 0
        // is expected.
        int points = -1;
        EXPECT_EQ(CacheDataProvider::approximationStep(c.length, &points), c.step);
        EXPECT_EQ(points, c.points);
    }
}

TEST(CacheDataProvider, BufferSplitDoesNotMoveThePoints)
{
    // Three seconds, exactly 300 points of 441 frames.
    const int frames = 44100 * 3;
    std::vector<std::int16_t> song(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        // Scatters values between -15000 and 14999, so neighbouring points differ. The product
        // stays near 1.05 billion and fits an int.
        song[static_cast<std::size_t>(2 * i)] = static_cast<std::int16_t>((i * 7919) % 30000 - 15000);
        song[static_cast<std::size_t>(2 * i + 1)] = 32767; // the second channel is never looked at
    }
    CacheDataProvider whole(frames), split(frames);
    // The size is in bytes, not frames or samples: two bytes per sample, hence four per stereo
    // frame in the loop below.
    whole.appendData(song.data(), static_cast<std::int64_t>(song.size()) * 2, 2);
    // 1000 is no multiple of 441: the first buffer ends 118 frames into its third point, so the
    // running minimum and maximum must survive from one call to the next.
    for (int f = 0; f < frames; f += 1000) {
        const int n = std::min(1000, frames - f);
        split.appendData(song.data() + 2 * f, std::int64_t{n} * 4, 2);
    }
    ASSERT_EQ(whole.getFilledPoints(), 300);
    EXPECT_EQ(split.getFilledPoints(), whole.getFilledPoints());
    EXPECT_EQ(std::vector<std::int16_t>(split.minima(), split.minima() + 300),
              std::vector<std::int16_t>(whole.minima(), whole.minima() + 300));
    EXPECT_EQ(std::vector<std::int16_t>(split.maxima(), split.maxima() + 300),
              std::vector<std::int16_t>(whole.maxima(), whole.maxima() + 300));
    // The first channel stays below 15000, so a maximum of 32767 could come only from the second.
    EXPECT_LT(*std::max_element(whole.maxima(), whole.maxima() + 300), 32767);

    // finalize keeps all but the last point, and the file reads back as the same copy.
    const std::string path = tempPath("split.wcd");
    ASSERT_TRUE(split.finalize(path));
    EXPECT_EQ(fs::file_size(path), 44u + 4u * 299u);
    CacheDataProvider loaded;
    ASSERT_TRUE(loaded.loadFromCache(path));
    EXPECT_EQ(loaded.getScaledPointsCount(), 299);
    // Frames 4410 to 5292 are exactly points 10 and 11.
    EXPECT_EQ(loaded.getMaxValueFromRange(441 * 10, 441 * 12, 0),
              std::max(whole.maxima()[10], whole.maxima()[11]));
    // The range needs 300 points and the file holds 299. The answer is 0 for the whole range, not
    // the minimum of the part that exists.
    EXPECT_EQ(loaded.getMinValueFromRange(0, frames, 0), 0); // past its points
}

TEST(ITunesLoadDataProvider, LongSongFillsItsPointsIn64Bits)
{
    // A four-hour song across 2,700 points: P · r passes 2^31 after 800,000 frames.
    const int points = 2700, expected = 635040000;
    std::vector<std::int16_t> buffer(1 << 20, 1000);
    CacheDataProvider cache(expected);
    ITunesLoadDataProvider source(&cache, points, expected, 44100);
    // Each call passes 2^21 bytes, which is 2^20 mono frames.
    for (int i = 0; i < 10; ++i) source.appendData(buffer.data(), std::int64_t{1} << 21, 1);
    // One point covers 235200 frames, so 10485760 frames fill 44 points and part of the next.
    // Points 0 and 43 must be set and 45 must not; the partly filled point 44 is left unchecked.
    // The indexes -1 and 2700 lie outside the array and read as 0.
    const int filled = static_cast<int>(std::int64_t{points} * 10 * (1 << 20) / expected);
    for (int p : {0, filled - 1}) EXPECT_EQ(source.getMaxValueFromRange(p, p + 1, 0), 1000) << p;
    for (int p : {filled + 1, points - 1, points, -1})
        EXPECT_EQ(source.getMaxValueFromRange(p, p + 1, 0), 0) << p;
    // The source also passes its frames on to the copy, so one append feeds both.
    EXPECT_EQ(cache.getAppendedFrames(), 10 << 20);

    // No announced length: nothing to place, the copy still grows.
    CacheDataProvider cache0(44100);
    // With an expected length of 0 the point position cannot be computed, since it divides by that
    // length.
    ITunesLoadDataProvider unknown(&cache0, points, 0, 44100);
    unknown.appendData(buffer.data(), 2000, 1);
    EXPECT_EQ(unknown.getMaxValueFromRange(0, 1, 0), 0);
    EXPECT_EQ(cache0.getAppendedFrames(), 1000);
}

TEST(FileDataProvider, ZoomedInRangesReadOnlyTheFramesPresent)
{
    const int frames = 44100;
    std::vector<std::int16_t> song(static_cast<std::size_t>(frames) * 2, 7);
    // Loud frames at the start of the first channel, quiet 7s elsewhere: the value returned tells
    // which part of the song was read.
    for (int i = 0; i < 2000; ++i)
        song[static_cast<std::size_t>(2 * i)] = static_cast<std::int16_t>(i % 2 ? 20000 : -20000);
    song[2 * 32790] = 30000; // just past the first read-ahead window
    const std::string wav = tempPath("song.wav");
    AudioFileIO io;
    // Takes a frame count, whereas appendData below takes bytes.
    ASSERT_TRUE(io.writeFile(wav, song.data(), frames, 2));
    CacheDataProvider cache(frames);
    cache.appendData(song.data(), static_cast<std::int64_t>(song.size()) * 2, 2);
    FileDataProvider source(&cache, wav);
    ASSERT_EQ(source.getLength(), frames);
    EXPECT_EQ(source.getFrequency(), 44100);
    // Zoomed out (view spread over fewer points than the copy holds): the copy answers.
    EXPECT_EQ(source.getMaxValueFromRange(0, 441, 10), 20000);
    // Zoomed in: the file answers; a range at the end gets only the frames the file still has, not the
    // loud frames of the previous read.
    EXPECT_EQ(source.getMaxValueFromRange(0, 800, 100000), 20000);
    EXPECT_EQ(source.getMaxValueFromRange(32760, 32800, 100000), 30000) << "a range across the read-ahead";
    // Three frames remain, each 7. The read before this one contained 30000, which would reappear
    // if stale buffer contents were counted.
    EXPECT_EQ(source.getMaxValueFromRange(frames - 3, frames + 800, 100000), 7);
    // A range that starts beyond the end has no frames and gives 0.
    EXPECT_EQ(source.getMinValueFromRange(frames + 10, frames + 20, 100000), 0);

    FileDataProvider absent(&cache, tempPath("absent.wav"));
    EXPECT_EQ(absent.getLength(), 0);
    // Without a readable file a zoomed-in range gives 0; it does not fall back to the copy, which
    // has loud frames there.
    EXPECT_EQ(absent.getMaxValueFromRange(0, 10, 100000), 0);
}
