/*
 * Builds small WAV, RIFX and AIFF files byte by byte, hands them to AudioFileIO and checks the
 * samples, messages or output files that result. The builders put each header field under the
 * test's control, so a header can disagree with the sound behind it. Reads go into a slot taken
 * from a SampleDataPool, and failures arrive through a delegate that stores them. Cut and reversed
 * copies are compared byte for byte with a file made by the same builders.
 */
#include "Common/AudioIO/AudioFileIO.h"
#include "Common/AudioEngine/GeneralClasses/SampleData.h"
#include "Common/AudioIO/CWaveFile.h"
#include "tests/Common/AudioIO/WavBytes.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace wavtest;

namespace {

// Keeps a copy of each reported error in order, so a test can check both how many were reported
// and what they said.
struct RecordingDelegate : AudioFileIODelegate
{
    std::vector<AudioFileIOError> errors;
    void didFailWithError(const AudioFileIOError& error) override { errors.push_back(error); }
};

// Puts fmt before data, the order the reader needs. Nothing checks that the bytes in data fit the
// channels and bits given, so callers must size them themselves.
Bytes wav(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const Bytes& data,
          std::uint16_t format = 1)
{
    return riff(Bytes().append(fmtChunk(format, channels, rate, bits)).append(chunk("data", data)));
}

void be32(Bytes& b, std::uint32_t v)
{
    // Shifts by 24, 16, 8 and 0 bits, so 0x01020304 is appended as 01 02 03 04 whatever the host's
    // byte order.
    for (int i = 3; i >= 0; --i) b.v.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void be16(Bytes& b, std::uint16_t v)
{
    b.v.push_back(static_cast<std::uint8_t>(v >> 8));
    b.v.push_back(static_cast<std::uint8_t>(v));
}

// A big-endian AIFF file of 16-bit samples at 44,100 Hz, read through the platform decoder; its header
// names `claimedFrames` frames when given, more than the sound it holds.
Bytes aiff(std::uint16_t channels, const std::vector<std::int16_t>& samples, std::uint32_t claimedFrames = 0)
{
    Bytes comm;
    be16(comm, channels);
    // Zero means the true count, samples divided by channels: four stereo samples give 2 frames.
    // Any other value goes into the header as it stands, while the sound data stays the same.
    be32(comm, claimedFrames != 0 ? claimedFrames : static_cast<std::uint32_t>(samples.size() / channels));
    be16(comm, 16);
    comm.v.insert(comm.v.end(), {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}); // 44,100 as 80-bit extended
    Bytes ssnd;
    // SSND data opens with two 32-bit fields, offset and block size. Both are zero, so the samples
    // follow at once.
    be32(ssnd, 0);
    be32(ssnd, 0);
    for (std::int16_t s : samples) be16(ssnd, static_cast<std::uint16_t>(s));
    Bytes body;
    body.tag("AIFF");
    body.tag("COMM");
    be32(body, static_cast<std::uint32_t>(comm.v.size()));
    body.append(comm);
    body.tag("SSND");
    be32(body, static_cast<std::uint32_t>(ssnd.v.size()));
    body.append(ssnd);
    Bytes file;
    file.tag("FORM");
    // The FORM size covers everything after the size field itself, so the body has to be complete
    // before it is measured.
    be32(file, static_cast<std::uint32_t>(body.v.size()));
    return file.append(body);
}

std::vector<std::int16_t> padded(std::vector<std::int16_t> samples, std::size_t size)
{
    // Zeros are added at the end to reach the given size. A size below the current length would
    // drop samples instead.
    samples.resize(size, 0);
    return samples;
}

// The big-endian form of a 16-bit WAV file ("RIFX"): every number and sample is stored high byte first.
// An odd-sized chunk before "data" checks that chunk sizes are read big-endian too.
Bytes rifx(std::uint16_t channels, const std::vector<std::int16_t>& samples)
{
    Bytes body;
    body.tag("WAVE").tag("fmt ");
    be32(body, 16);
    be16(body, 1);
    be16(body, channels);
    be32(body, 44100);
    // Bytes per second are rate times two bytes times channels: 176,400 for stereo. The next field
    // is the bytes in one frame, 4 for stereo.
    be32(body, 44100u * 2u * channels);
    be16(body, static_cast<std::uint16_t>(2 * channels));
    be16(body, 16);
    body.tag("junk");
    // The chunk claims 3 bytes but 4 are written, the last being the pad byte that RIFF requires
    // after an odd size. Read low byte first, the 3 would become 0x03000000 and the walk would
    // miss the data chunk.
    be32(body, 3);
    body.raw(4, 0x7f);
    body.tag("data");
    be32(body, static_cast<std::uint32_t>(samples.size() * 2));
    for (std::int16_t s : samples) be16(body, static_cast<std::uint16_t>(s));
    Bytes file;
    file.tag("RIFX");
    be32(file, static_cast<std::uint32_t>(body.v.size()));
    return file.append(body);
}

} // namespace

TEST(AudioFileIO, RefusesWithItsMessages)
{
    // Eight samples make four stereo frames, valid sound, so a refusal comes from the header or
    // the chunk order and not from the data.
    const Bytes audio = pcm16({1, 2, 3, 4, 5, 6, 7, 8});
    struct Case
    {
        const char* name;
        Bytes file;
        std::string want; // "%s" stands for the path
    };
    Bytes audio24;
    // Twelve bytes are two whole stereo frames at 24 bits, 6 bytes each.
    audio24.raw(12, 1);
    // Every file breaks one condition. The depth in the message depends on the format tag: 32-bit
    // float is reported with its 32, but a 16-bit file tagged as format 2 is reported as 0. A data
    // chunk that comes before fmt is refused just like a file without one.
    const std::vector<Case> cases = {
        {"24-bit", wav(2, 44100, 24, audio24), "Can not load Sample (bit depth incorrect:24)"},
        {"48 kHz", wav(2, 48000, 16, audio), "Sample has incorrect SampleRate (fs=48000.00)"},
        {"4 channels", wav(4, 44100, 16, audio), "Sample has incorrect Bit depth (bit=16): %s"},
        {"float", wav(2, 44100, 32, audio, 3), "Can not load Sample (bit depth incorrect:32)"},
        {"16-bit, not PCM", wav(2, 44100, 16, audio, 2), "Can not load Sample (bit depth incorrect:0)"},
        {"no data", riff(fmtChunk(1, 2, 44100, 16)), "Error read AudioFile: Can't open file."},
        {"data before fmt", riff(Bytes().append(chunk("data", audio)).append(fmtChunk(1, 2, 44100, 16))),
         "Error read AudioFile: Can't open file."},
        {"not audio", Bytes().tag("TEXT").tag("only"), "Error read AudioFile: Can't open file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tempPath("refused-io.wav");
        writeFile(path, c.file);
        std::string want = c.want;
        // The path is known only at run time, so the table holds a placeholder that is filled in
        // here.
        if (auto at = want.find("%s"); at != std::string::npos) want.replace(at, 2, path);

        SampleDataPool pool;
        SampleData* slot = pool.getSampleData("id", nullptr);
        RecordingDelegate delegate;
        AudioFileIO io;
        io.setDelegate(&delegate);
        EXPECT_FALSE(io.readFile(path, slot, "id"));
        // Exactly one report is wanted for each failure. The assert also stops the test before it
        // indexes an empty list.
        ASSERT_EQ(delegate.errors.size(), 1u);
        EXPECT_EQ(delegate.errors[0].localizedDescription, want);
        EXPECT_EQ(delegate.errors[0].domain, "FileIO");
        EXPECT_EQ(delegate.errors[0].code, -1);
        // A refused file must not leave the slot looking loaded.
        EXPECT_EQ(slot->getState(), 0);

        // Cutting goes through the same checks as reading and must give the same message, so the
        // list is emptied to count this call's report alone.
        delegate.errors.clear();
        EXPECT_FALSE(io.writeCuttedFile(0, -1, path, tempPath("cut.wav")));
        ASSERT_EQ(delegate.errors.size(), 1u);
        EXPECT_EQ(delegate.errors[0].localizedDescription, want);
    }
    AudioFileIO quiet; // without a delegate the failure only reaches the log
    EXPECT_FALSE(quiet.readFile(tempPath("missing.wav"), nullptr, "id"));
}

TEST(AudioFileIO, ReadsStereoAndMonoIntoSlots)
{
    struct Case
    {
        const char* name;
        Bytes file;
        std::uint32_t channels;
        std::vector<std::int16_t> left, right;
    };
    // Mono files still fill both sides: the channel count stays 1, but left and right return the
    // same samples. The file with the lying size holds five samples, 10 bytes, so only two whole
    // 4-byte frames are read and the trailing 9 is dropped. The RIFX values change when their
    // bytes are swapped, for example 256 becomes 1, so a wrong byte order cannot pass.
    const std::vector<Case> cases = {
        {"stereo", wav(2, 44100, 16, pcm16({10, 20, 11, 21, 12, 22})), 2, {10, 11, 12}, {20, 21, 22}},
        {"mono", wav(1, 44100, 16, pcm16({1, 2, 3, 4})), 1, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"lying data size",
         riff(Bytes()
                  .append(fmtChunk(1, 2, 44100, 16))
                  .append(chunk("data", pcm16({5, 6, 7, 8, 9}), 0x7FFFFFF0))),
         2,
         {5, 7},
         {6, 8}},
        {"aiff through the decoder", aiff(2, {100, -100, 200, -200}), 2, {100, 200}, {-100, -200}},
        // The decoder gives fewer frames than the header names: the rest is silence, not what the
        // memory held before.
        {"aiff shorter than its header", aiff(2, {100, -100, 200, -200}, 300), 2, padded({100, 200}, 300),
         padded({-100, -200}, 300)},
        {"mono aiff shorter than its header", aiff(1, {7, 8}, 300), 1, padded({7, 8}, 300),
         padded({7, 8}, 300)},
        {"big-endian RIFX", rifx(2, {0x1234, -2, 300, -30000}), 2, {0x1234, 300}, {-2, -30000}},
        {"big-endian RIFX mono", rifx(1, {1, 256, -256}), 1, {1, 256, -256}, {1, 256, -256}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tempPath("read-io.snd");
        writeFile(path, c.file);
        SampleDataPool pool;
        SampleData* slot = pool.getSampleData("id", nullptr);
        AudioFileIO io;
        ASSERT_TRUE(io.readFile(path, slot, "the-id"));
        EXPECT_EQ(slot->getChannelsCount(), c.channels);
        EXPECT_EQ(io.audioChannelsCount(), static_cast<std::int32_t>(c.channels));
        EXPECT_EQ(io.frequency(), 44100.0f);
        // The length is in frames, not samples. It is asserted first because the loop below
        // indexes both buffers up to it.
        ASSERT_EQ(slot->getLength(), c.left.size());
        EXPECT_EQ(slot->getIdentifier(), "the-id");
        for (std::size_t i = 0; i < c.left.size(); ++i) {
            EXPECT_EQ(slot->getLeftBuffer()[i], c.left[i]) << i;
            EXPECT_EQ(slot->getRightBuffer()[i], c.right[i]) << i;
        }
    }
}

TEST(AudioFileIO, ReversesFramesInPlace)
{
    std::vector<std::int16_t> stereo = {1, 2, 3, 4, 5, 6};
    // The count is in frames and each frame moves as a unit, so left and right keep their places:
    // 5, 6 comes first, not 6, 5. With an odd count the middle frame stays put.
    AudioFileIO::reverseData(stereo.data(), 3, 2);
    EXPECT_EQ(stereo, (std::vector<std::int16_t>{5, 6, 3, 4, 1, 2}));
    std::vector<std::int16_t> mono = {1, 2, 3, 4};
    AudioFileIO::reverseData(mono.data(), 4, 1);
    EXPECT_EQ(mono, (std::vector<std::int16_t>{4, 3, 2, 1}));
}

TEST(AudioFileIO, CutsAndReversesCopies)
{
    const std::string source = tempPath("cut-source.wav");
    // Five frames whose left value is the frame number and whose right value is that plus 100, so
    // the expected lists show which frames were taken.
    writeFile(source, wav(2, 44100, 16, pcm16({0, 100, 1, 101, 2, 102, 3, 103, 4, 104})));
    struct Case
    {
        const char* name;
        int start, end;
        bool reverse;
        std::vector<std::int16_t> want;
    };
    // The end is exclusive and -1 stands for the end of the file: 1 to 3 gives frames 1 and 2.
    // Values outside the file are clamped, so -5 to 1000 is the whole file. Reversal applies to
    // the cut range only: 1 to 4 reversed gives frames 3, 2, 1. A start past the end succeeds and
    // writes a file without samples.
    const std::vector<Case> cases = {
        {"whole", 0, -1, false, {0, 100, 1, 101, 2, 102, 3, 103, 4, 104}},
        {"middle", 1, 3, false, {1, 101, 2, 102}},
        {"middle reversed", 1, 4, true, {3, 103, 2, 102, 1, 101}},
        {"clamped range", -5, 1000, false, {0, 100, 1, 101, 2, 102, 3, 103, 4, 104}},
        {"start past end", 7, 3, false, {}},
        {"reversed whole", 0, -1, true, {4, 104, 3, 103, 2, 102, 1, 101, 0, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases write to the same path, so each write must replace the longer or shorter file
        // left by the one before.
        const std::string dest = tempPath("cut-dest.wav");
        AudioFileIO io;
        ASSERT_TRUE(io.writeCuttedFile(c.start, c.end, source, dest, c.reverse));
        const auto bytes = readFile(dest);
        // The header takes 44 bytes and each sample 2, so the middle cut with its four samples is
        // 52 bytes long.
        ASSERT_EQ(bytes.size(), 44 + c.want.size() * 2);
        Bytes expected = wav(2, 44100, 16, pcm16(c.want));
        EXPECT_EQ(bytes, expected.v);
    }
}

TEST(AudioFileIO, WriteFailuresAreReported)
{
    RecordingDelegate delegate;
    AudioFileIO io;
    io.setDelegate(&delegate);
    const std::int16_t data[4] = {1, 2, 3, 4};
    const std::string path = tempPath("no/folder/out.wav");
    // The arguments after the data are frames, then channels: 2 and 2 use all four samples.
    EXPECT_FALSE(io.writeFile(path, data, 2, 2));
    ASSERT_EQ(delegate.errors.size(), 1u);
    EXPECT_EQ(delegate.errors[0].localizedDescription, "Failed to create file at path:" + path);
    {
        // A file-size limit makes the data write fail the way a full disk does.
        const std::string full = tempPath("full.wav");
        std::vector<std::int16_t> big(4096, 1);
        // The 44-byte header fits under 100 bytes but the 8,192 bytes of samples do not, so
        // creating the file works and writing the data fails. The limit lasts until the block
        // closes, which lets the later write succeed.
        dvtest::FileSizeLimit limit(100);
        EXPECT_FALSE(io.writeFile(full, big.data(), 2048, 2));
        // The first failure is still in the list, so the newest entry is the one to look at.
        EXPECT_EQ(delegate.errors.back().localizedDescription, "Failed to write file at path:" + full);
        EXPECT_FALSE(std::filesystem::exists(full)); // no torn copy left behind
    }
    EXPECT_TRUE(io.writeFile(tempPath("ok.wav"), data, 2, 2));
    EXPECT_EQ(readFile(tempPath("ok.wav")).size(), 44u + 8u);
}
