#include "Common/AudioIO/RiffChunks.h"

#include "platform/foundation/File.h"
#include "tests/Common/AudioIO/WavBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Visit
{
    std::string id;
    std::uint32_t size;
    std::int64_t offset, bodyBytes;
};

// Every chunk the walk visits, with the walk's bounds as given.
std::vector<Visit> walk(const wavtest::Bytes& bytes, std::int64_t end, bool* failed = nullptr)
{
    const std::string path = wavtest::tempPath("walk.wav");
    wavtest::writeFile(path, bytes);
    foundation::File file(path, foundation::File::Mode::Read);
    RiffHeader header;
    EXPECT_TRUE(readRiffHeader(file, header));
    RiffChunkWalker walker(file, file.size(), end, header.bigEndian);
    std::vector<Visit> visits;
    RiffChunk c;
    while (walker.next(c)) visits.push_back({std::string(c.id, 4), c.size, c.offset, c.bodyBytes()});
    if (failed != nullptr) *failed = walker.failed();
    return visits;
}

} // namespace

TEST(RiffChunks, WalkStaysInsideItsBoundsAndTheFile)
{
    using wavtest::Bytes;
    const Bytes two = wavtest::chunk("abcd", Bytes().raw(3)).append(wavtest::chunk("data", Bytes().raw(4)));
    // Odd bodies are padded: the second chunk starts at 12 + 8 + 4.
    EXPECT_EQ(walk(wavtest::riff(two), 1000).size(), 2u);
    EXPECT_EQ(walk(wavtest::riff(two), 1000)[1].offset, 24);
    // The end bound stops the walk before a chunk that starts at it.
    EXPECT_EQ(walk(wavtest::riff(two), 24).size(), 1u);

    // A size claiming more than the file holds: the body is cut at the end of the file, and the walk
    // ends there instead of seeking past it.
    const auto claimed = walk(wavtest::riff(wavtest::chunk("data", Bytes().raw(10), 0xFFFFFFF0u)), 1LL << 40);
    ASSERT_EQ(claimed.size(), 1u);
    EXPECT_EQ(claimed[0].size, 0xFFFFFFF0u);
    EXPECT_EQ(claimed[0].bodyBytes, 10);

    // A header cut short at the end of the file is not a chunk, and not a failure.
    bool failed = true;
    EXPECT_TRUE(walk(wavtest::riff(Bytes().tag("dat")), 1000, &failed).empty());
    EXPECT_FALSE(failed);
}

TEST(RiffChunks, HeaderNamesTheByteOrder)
{
    const std::string path = wavtest::tempPath("header.wav");
    struct Case
    {
        const char* tag;
        bool ok, bigEndian;
        std::uint32_t size;
    };
    for (const Case& c : {Case{"RIFF", true, false, 0x04030201u}, Case{"RIFX", true, true, 0x01020304u},
                          Case{"FORM", false, false, 0u}}) {
        SCOPED_TRACE(c.tag);
        wavtest::writeFile(path, wavtest::Bytes().tag(c.tag).u32(0x04030201u).tag("WAVE"));
        foundation::File file(path, foundation::File::Mode::Read);
        RiffHeader header;
        EXPECT_EQ(readRiffHeader(file, header), c.ok);
        EXPECT_EQ(header.bigEndian, c.bigEndian);
        EXPECT_EQ(header.size, c.size);
        EXPECT_EQ(header.isForm("WAVE"), true);
    }
    wavtest::writeFile(path, wavtest::Bytes().tag("RIFF").u16(0));
    foundation::File shortFile(path, foundation::File::Mode::Read);
    RiffHeader header;
    EXPECT_FALSE(readRiffHeader(shortFile, header));
}
