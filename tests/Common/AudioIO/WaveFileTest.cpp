/*
 * Checks CWaveFile, WaveParser and the AudioHelper conversions against files whose content is
 * known in advance. Writer tests let an inner scope destroy the CWaveFile before they look at the
 * disk, while reader and parser tests start from files built with the wavtest helpers or written
 * by CWaveFile. Buffers for reads past the end are first filled with a non-zero marker, so a zero
 * proves the reader wrote it. File names under tempPath are fixed, so runs sharing that folder
 * must not overlap.
 */
#include "Common/AudioIO/AudioHelper.h"
#include "Common/AudioIO/CWaveFile.h"
#include "Common/AudioIO/WaveParser.h"
#include "tests/Common/AudioIO/WavBytes.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <vector>

using namespace wavtest;

namespace {

std::vector<std::uint8_t> headerBytes(std::uint16_t channels, std::uint32_t frames)
{
    tWaveHeader h{};
    AudioHelper::constructWavHeader(h, channels, frames);
    std::uint8_t b[tWaveHeader::kSize];
    h.toBytes(b);
    return {b, b + sizeof b};
}

std::vector<std::int16_t> ramp(std::size_t n, int start = 1)
{
    std::vector<std::int16_t> v(n);
    // Values repeat after 30,000 steps, which keeps them inside 16 bits for a start up to 2768.
    // With the default start, index i holds i + 1 below that point, and the expected values in the
    // tests rely on it.
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::int16_t>(start + static_cast<int>(i % 30000));
    return v;
}

} // namespace

TEST(WavHeader, MatchesCanonicalBytes)
{
    struct Case
    {
        std::uint16_t channels;
        std::uint32_t frames;
        std::array<std::uint8_t, 44> want;
    };
    // 44100 stereo frames are 44100 * 4 = 176400 data bytes (0x02B110, stored as 10 B1 02 00), and
    // the RIFF size is 36 more. Without frames the two sizes are 0 and 36, while the rate fields
    // stay filled in.
    const auto cases = std::to_array<Case>({
        {2, 44100, {'R',  'I', 'F', 'F', 0x34, 0xB1, 0x02, 0x00, 'W', 'A',  'V',  'E',  'f',  'm',  't',
                    ' ',  16,  0,   0,   0,    1,    0,    2,    0,   0x44, 0xAC, 0,    0,    0x10, 0xB1,
                    0x02, 0,   4,   0,   16,   0,    'd',  'a',  't', 'a',  0x10, 0xB1, 0x02, 0x00}},
        {1, 0, {'R',  'I', 'F', 'F', 36, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                ' ',  16,  0,   0,   0,  1, 0,   1,   0,   0x44, 0xAC, 0,   0,   0x88, 0x58,
                0x01, 0,   2,   0,   16, 0, 'd', 'a', 't', 'a',  0,    0,   0,   0}},
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        const auto got = headerBytes(c.channels, c.frames);
        EXPECT_EQ(got, std::vector<std::uint8_t>(c.want.begin(), c.want.end()));
    }
    tWaveHeader h{};
    AudioHelper::constructWavHeader(h, 2, 44100);
    EXPECT_EQ(h.riffSize, 176436u);
    EXPECT_EQ(h.bytesPerSecond, 176400u);
    EXPECT_EQ(h.bytesPerFrame, 4u);
    EXPECT_EQ(h.dataSize, 176400u);
}

TEST(CWaveFileWriter, TruncateRewritesHeaderAndCutsFile)
{
    const std::string path = tempPath("truncate.wav");
    {
        CWaveFile w;
        ASSERT_TRUE(w.OpenSaveFile(path, 2, true));
        const auto frames = ramp(2000);
        ASSERT_TRUE(w.PushSamples(frames.data(), 1000));
        EXPECT_TRUE(w.TruncateToNumSamples(600));
    }
    // 600 stereo frames are 1,200 samples, so 2,400 bytes must follow the header. The last sample,
    // 1200, is 0x04B0, and offset 2398 holds its low byte 0xB0.
    const auto bytes = readFile(path);
    ASSERT_EQ(bytes.size(), 44u + 2400u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 44), headerBytes(2, 600));
    EXPECT_EQ(bytes[44], 1);                                      // first sample kept
    EXPECT_EQ(bytes[44 + 2398], static_cast<std::uint8_t>(1200)); // last kept sample is 1,200
}

// The file exists while the writer is open; ending the writer without one pushed sample is what
// removes it.
TEST(CWaveFileWriter, EmptyRecordingLeavesNothing)
{
    const std::string path = tempPath("empty.wav");
    {
        CWaveFile w;
        ASSERT_TRUE(w.OpenSaveFile(path, 2, false));
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(CWaveFileWriter, RefusesWhatItCannotWrite)
{
    CWaveFile w;
    EXPECT_FALSE(w.OpenSaveFile(tempPath("no/such/folder/x.wav"), 2, true));
    EXPECT_FALSE(w.OpenSaveFile(tempPath("zero.wav"), 0, true));
    EXPECT_FALSE(w.OpenSaveFile(tempPath("three.wav"), 3, true));
    const short frame[2] = {1, 2};
    EXPECT_FALSE(w.PushSamples(frame, 1));
}

TEST(CWaveFileWriter, OverwritesInPlaceAndReadsBackWhileWriting)
{
    const std::string path = tempPath("inplace.wav");
    {
        CWaveFile w;
        ASSERT_TRUE(w.OpenSaveFile(path, 1, true));
        const auto a = ramp(100);
        ASSERT_TRUE(w.PushSamples(a.data(), 100));
        const std::vector<std::int16_t> b(10, -7);
        // The position counts frames and serves both the next push and the next pull. Writing
        // frames 20 to 29 stays inside the 100, so the length holds; writing 95 to 104 replaces
        // five and adds five, giving 105.
        w.SetSamplePos(20);
        ASSERT_TRUE(w.PushSamples(b.data(), 10));
        EXPECT_EQ(w.GetNumSamples(), 100);
        w.SetSamplePos(95);
        ASSERT_TRUE(w.PushSamples(b.data(), 10));
        EXPECT_EQ(w.GetNumSamples(), 105);

        std::vector<short> back(20, 99);
        // Reads through the object that is still open for writing. Frames 90 to 94 keep the ramp
        // values 91 to 95, and 95 to 104 hold -7, so 105 - 90 = 15 frames are real.
        w.SetSamplePos(90);
        EXPECT_EQ(w.PullSamples(back.data(), 20), 15); // 15 written, 5 beyond the end come back as zeros
        EXPECT_EQ(back[0], 91);
        EXPECT_EQ(back[5], -7);
        EXPECT_EQ(back[14], -7);
        EXPECT_EQ(back[15], 0);
        EXPECT_EQ(back[19], 0);
    }
    CWaveFile r;
    ASSERT_TRUE(r.OpenLoadFile(path));
    std::vector<short> all(105);
    r.PullSamples(all.data(), 105);
    // Frames 19 and 30 border the overwritten range and must keep 20 and 31; an overwrite shifted
    // by one frame would show here.
    EXPECT_EQ(all[19], 20);
    EXPECT_EQ(all[20], -7);
    EXPECT_EQ(all[29], -7);
    EXPECT_EQ(all[30], 31);
}

TEST(CWaveFileReader, ReadPastEndGivesAudioThenZeros)
{
    const std::string path = tempPath("tail.wav");
    {
        CWaveFile w;
        ASSERT_TRUE(w.OpenSaveFile(path, 2, false));
        const auto frames = ramp(2 * 10000);
        ASSERT_TRUE(w.PushSamples(frames.data(), 10000));
    }
    CWaveFile r;
    ASSERT_TRUE(r.OpenLoadFile(path));
    EXPECT_EQ(r.GetNumSamples(), 10000);
    EXPECT_EQ(r.GetNumChannels(), 2u);
    EXPECT_EQ(r.GetSampleRate(), 44100u);
    std::vector<short> buf(2 * 4400, 123);
    r.SetSamplePos(9900);
    // The return value counts the 10000 - 9900 = 100 frames that exist, not the 4400 asked for.
    // They fill buf[0] to buf[199] with 19801 to 20000, and zeros must replace every marker after
    // them.
    EXPECT_EQ(r.PullSamples(buf.data(), 4400), 100);
    EXPECT_EQ(buf[0], static_cast<short>(1 + 2 * 9900));
    EXPECT_EQ(buf[199], static_cast<short>(1 + 19999));
    for (std::size_t i = 200; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0) << i;
    // The position moves only by the frames really read, so it stops at the end and not at 9900 +
    // 4400 = 14300.
    EXPECT_EQ(r.GetSamplePos(), 10000);
}

TEST(CWaveFileReader, Converts24BitToUpperSixteen)
{
    // Three stereo frames of 24-bit samples: the low byte is dropped.
    Bytes data;
    // Both signs and both limits are covered. 0x0000FF must give 0 and 0x7FFFFF must give 0x7FFF,
    // which rules out rounding: it would turn the first into 1 and overflow the second.
    const std::array<std::uint32_t, 6> samples = {0x123456, 0xFEDCBA, 0x7FFFFF, 0x800000, 0x0000FF, 0xFFFF00};
    for (std::uint32_t s : samples) {
        data.v.push_back(static_cast<std::uint8_t>(s));
        data.v.push_back(static_cast<std::uint8_t>(s >> 8));
        data.v.push_back(static_cast<std::uint8_t>(s >> 16));
    }
    const std::string path = tempPath("24bit.wav");
    writeFile(path, riff(Bytes().append(fmtChunk(1, 2, 44100, 24)).append(chunk("data", data))));
    CWaveFile r;
    ASSERT_TRUE(r.OpenLoadFile(path));
    EXPECT_EQ(r.GetNumSamples(), 3);
    std::array<short, 8> out{};
    out.fill(55);
    EXPECT_EQ(r.PullSamples(out.data(), 4), 3);
    EXPECT_EQ(out, (std::array<short, 8>{0x1234, static_cast<short>(0xFEDC), 0x7FFF,
                                         static_cast<short>(0x8000), 0, -1, 0, 0}));
}

TEST(CWaveFileReader, LargeTwentyFourBitFileCrossesConversionChunks)
{
    // Twice kConversionFrames plus 17 leaves a short remainder after the full rounds. The count is
    // odd, so the data length is odd too and chunk() pads it.
    const std::uint32_t frames = CWaveFile::kConversionFrames * 2 + 17;
    Bytes data;
    for (std::uint32_t i = 0; i < frames; ++i) {
        // The low byte 0xAA must vanish, and the upper two hold the frame index, so a frame lost
        // or repeated between rounds shows. Frame 5 is AA 05 00 and reads as 5.
        data.v.push_back(0xAA);
        data.v.push_back(static_cast<std::uint8_t>(i));
        data.v.push_back(static_cast<std::uint8_t>(i >> 8));
    }
    const std::string path = tempPath("24long.wav");
    writeFile(path, riff(Bytes().append(fmtChunk(1, 1, 44100, 24)).append(chunk("data", data))));
    CWaveFile r;
    ASSERT_TRUE(r.OpenLoadFile(path));
    std::vector<short> out(frames);
    ASSERT_EQ(r.PullSamples(out.data(), frames), frames);
    for (std::uint32_t i = 0; i < frames; ++i) ASSERT_EQ(out[i], static_cast<short>(i & 0xFFFF)) << i;
}

TEST(CWaveFileReader, RefusesUnreadableFormats)
{
    const Bytes audio = pcm16({1, 2, 3, 4});
    struct Case
    {
        const char* name;
        Bytes file;
    };
    // Having both chunks is not enough: data before fmt is refused. The last case is built by hand
    // because fmtChunk would work out the right block align, 4, where this one needs 5.
    const std::vector<Case> cases = {
        {"8-bit", riff(Bytes().append(fmtChunk(1, 1, 44100, 8)).append(chunk("data", audio)))},
        {"3 channels", riff(Bytes().append(fmtChunk(1, 3, 44100, 16)).append(chunk("data", audio)))},
        {"0 channels", riff(Bytes().append(fmtChunk(1, 0, 44100, 16)).append(chunk("data", audio)))},
        {"rate 0", riff(Bytes().append(fmtChunk(1, 2, 0, 16)).append(chunk("data", audio)))},
        {"float", riff(Bytes().append(fmtChunk(3, 2, 44100, 32)).append(chunk("data", audio)))},
        {"32-bit integer", riff(Bytes().append(fmtChunk(1, 2, 44100, 32)).append(chunk("data", audio)))},
        {"data before fmt", riff(Bytes().append(chunk("data", audio)).append(fmtChunk(1, 2, 44100, 16)))},
        {"no data", riff(Bytes().append(fmtChunk(1, 2, 44100, 16)))},
        {"empty final data", riff(Bytes().append(fmtChunk(1, 2, 44100, 16)).append(chunk("data", Bytes())))},
        {"not wave", Bytes().tag("RIFF").u32(100).tag("AVI ").append(fmtChunk(1, 2, 44100, 16))},
        {"truncated header", Bytes().tag("RIFF").u32(100)},
        {"bad block align",
         riff(Bytes().tag("fmt ").u32(16).u16(1).u16(2).u32(44100).u32(0).u16(5).u16(16).append(
             chunk("data", audio)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tempPath("refused.wav");
        writeFile(path, c.file);
        CWaveFile r;
        EXPECT_FALSE(r.OpenLoadFile(path));
        std::array<short, 8> out{};
        r.PullSamples(out.data(), 4); // harmless after a refusal
    }
    CWaveFile missing;
    EXPECT_FALSE(missing.OpenLoadFile(tempPath("does-not-exist.wav")));
}

TEST(CWaveFileReader, LyingSizesAreClampedToBytesPresent)
{
    // dataClaim goes into the chunk header, while bytesPresent is what gets written. wantFrames is
    // the smaller one divided by 4 bytes a frame, with a part frame dropped: min(400, 42) / 4 =
    // 10.
    struct Case
    {
        const char* name;
        std::uint32_t dataClaim;
        std::size_t bytesPresent;
        std::int64_t wantFrames;
    };
    const auto cases = std::to_array<Case>({
        {"claims 4 GB", 0xFFFFFFFF, 40, 10},
        {"truncated mid-frame", 400, 42, 10},
        {"honest", 40, 40, 10},
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes body;
        for (std::size_t i = 0; i < c.bytesPresent / 2; ++i) body.i16(static_cast<std::int16_t>(100 + i));
        if (c.bytesPresent & 1) body.raw(1, 0x7F);
        const std::string path = tempPath("lying.wav");
        // The RIFF size is false even in the honest case, so the reader cannot depend on it. No
        // case gets a pad byte, so the file ends right after the body.
        writeFile(path,
                  riff(Bytes().append(fmtChunk(1, 2, 44100, 16)).append(chunk("data", body, c.dataClaim)),
                       0xFFFFFFFF));
        CWaveFile r;
        ASSERT_TRUE(r.OpenLoadFile(path));
        EXPECT_EQ(r.GetNumSamples(), c.wantFrames);
        std::vector<short> out(2 * 64, 9);
        EXPECT_EQ(r.PullSamples(out.data(), 64), c.wantFrames);
        EXPECT_EQ(out[0], 100);
        for (std::size_t i = static_cast<std::size_t>(2 * c.wantFrames); i < out.size(); ++i)
            ASSERT_EQ(out[i], 0);
    }
}

namespace {

Bytes importCandidate(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels = 2,
                      std::uint16_t format = 1)
{
    // Nine header words, with the unity note fourth and the loop count eighth, then six words a
    // loop: identifier first, start and end third and fourth.
    Bytes smpl;
    smpl.u32(0).u32(0).u32(22675).u32(60).u32(0).u32(0).u32(0).u32(2).u32(0);
    smpl.u32(7).u32(0).u32(100).u32(900).u32(0).u32(0); // first loop
    smpl.u32(8).u32(0).u32(200).u32(300).u32(0).u32(0);
    Bytes odd;
    // An odd length makes chunk() add a pad byte; a parser that skips only the stated five bytes
    // would look for smpl one byte early.
    odd.raw(5, 0xEE);
    Bytes inst;
    inst.v = {60, 0xFE, 3, 10, 100, 1, 127, 0};
    // The data chunk must stay last with its 16 bytes, because KeepsSamplerAndInstrumentDetails
    // works out the offset from the file's end. The samples are 16-bit whatever bits says; only
    // the fmt fields change.
    return riff(Bytes()
                    .append(fmtChunk(format, channels, rate, bits))
                    .append(chunk("junk", odd))
                    .append(chunk("smpl", smpl))
                    .append(chunk("inst", inst))
                    .append(chunk("data", pcm16({1, 2, 3, 4, 5, 6, 7, 8}))));
}

} // namespace

TEST(WaveParser, AcceptsOnlyImportableFiles)
{
    struct Case
    {
        const char* name;
        Bytes file;
        bool want;
    };
    const Bytes audio = pcm16({1, 2, 3, 4});
    // The accepted files are format 1, 44100 Hz, 16 bits, mono or stereo. That is narrower than
    // CWaveFile, which reads 24-bit files. A false data size alone is no ground for refusal, as
    // the last case shows.
    const std::vector<Case> cases = {
        {"16-bit 44.1k stereo with extra chunks", importCandidate(44100, 16), true},
        {"mono", importCandidate(44100, 16, 1), true},
        {"48 kHz", importCandidate(48000, 16), false},
        {"24-bit", importCandidate(44100, 24), false},
        {"3 channels", importCandidate(44100, 16, 3), false},
        {"0 channels", importCandidate(44100, 16, 0), false},
        {"float format", importCandidate(44100, 16, 2, 3), false},
        {"data before fmt", riff(Bytes().append(chunk("data", audio)).append(fmtChunk(1, 2, 44100, 16))),
         false},
        {"no data chunk", riff(Bytes().append(fmtChunk(1, 2, 44100, 16))), false},
        {"empty riff", riff(Bytes()), false},
        {"big-endian RIFX (not taken in as it is)", Bytes().tag("RIFX").u32(4).tag("WAVE"), false},
        {"short file", Bytes().tag("RIF"), false},
        {"lying chunk size",
         riff(Bytes().append(fmtChunk(1, 2, 44100, 16)).append(chunk("data", audio, 0xFFFFFFF0))), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tempPath("parse.wav");
        writeFile(path, c.file);
        WaveParser p;
        EXPECT_EQ(p.openWavFile(path), c.want);
    }
    WaveParser p;
    EXPECT_FALSE(p.openWavFile(tempPath("missing.wav")));
}

TEST(WaveParser, KeepsSamplerAndInstrumentDetails)
{
    const std::string path = tempPath("details.wav");
    const Bytes file = importCandidate(44100, 16);
    writeFile(path, file);
    WaveParser p;
    ASSERT_TRUE(p.openWavFile(path));
    EXPECT_EQ(p.m_fileSize, file.v.size());
    EXPECT_EQ(p.m_frameCount, 4u);
    // The audio is the final 16 bytes, which at 4 bytes a stereo frame also gives the 4 frames
    // above.
    EXPECT_EQ(p.m_dataOffset, static_cast<std::int32_t>(file.v.size() - 16));
    EXPECT_TRUE(p.m_hasSmplChunk);
    EXPECT_EQ(p.m_smpl.midiUnityNote, 60u);
    EXPECT_EQ(p.m_smpl.numSampleLoops, 2u);
    ASSERT_TRUE(p.m_hasSampleLoop);
    // The chunk lists loops 7 and 8, and the parser must keep the first.
    EXPECT_EQ(p.m_loop.identifier, 7u);
    EXPECT_EQ(p.m_loop.start, 100u);
    EXPECT_EQ(p.m_loop.end, 900u);
    ASSERT_TRUE(p.m_hasInstChunk);
    EXPECT_EQ(p.m_inst.unshiftedNote, 60);
    // The byte 0xFE is read as signed, so it means -2 and not 254.
    EXPECT_EQ(p.m_inst.fineTune, -2);
    EXPECT_EQ(p.m_inst.highVelocity, 127);
}

TEST(WaveParser, LyingDataSizeCountsOnlyPresentFrames)
{
    const std::string path = tempPath("lie.wav");
    writeFile(
        path,
        riff(Bytes().append(fmtChunk(1, 2, 44100, 16)).append(chunk("data", pcm16({1, 2, 3, 4}), 0xFFFFFFF0)),
             0xFFFFFFFF));
    WaveParser p;
    ASSERT_TRUE(p.openWavFile(path));
    // Four samples are 8 bytes, or two stereo frames, whatever the chunk claims.
    EXPECT_EQ(p.m_frameCount, 2u);
    EXPECT_EQ(p.dataBytesPresent(), 8u);
}

TEST(LevelCurves, FaderAndPitch)
{
    EXPECT_NEAR(AudioHelper::convertSliderToVolume(0.5f), 0.2402f, 1e-4);
    EXPECT_NEAR(AudioHelper::convertSliderToVolume(0.0f), 0.0f, 1e-6);
    EXPECT_NEAR(AudioHelper::convertSliderToVolume(1.0f), 1.0f, 1e-6);
    // Going to volume and back must return the same position, so a change to either function needs
    // its match in the other.
    for (float x : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f})
        EXPECT_NEAR(AudioHelper::convertVolumeToSlider(AudioHelper::convertSliderToVolume(x)), x, 1e-5) << x;
    // The pitch points lie on one line from -12 to 12, so 6 maps back to (6 + 12) / 24 = 0.75.
    EXPECT_FLOAT_EQ(AudioHelper::convertSliderToPitch(0.5f), 0.0f);
    EXPECT_FLOAT_EQ(AudioHelper::convertSliderToPitch(1.0f), 12.0f);
    EXPECT_FLOAT_EQ(AudioHelper::convertSliderToPitch(0.0f), -12.0f);
    EXPECT_FLOAT_EQ(AudioHelper::convertPitchToSlider(-12.0f), 0.0f);
    EXPECT_FLOAT_EQ(AudioHelper::convertPitchToSlider(6.0f), 0.75f);
}
