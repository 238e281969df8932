/*
 * Writes a short tone with CWaveFile, has AudioConverter encode it to an M4A, and decodes the
 * result again to check rate, channels, length and loudness. Nothing is compared sample by sample,
 * because AAC is lossy. The failure tests check that the returned status, the logged text and the
 * idle thread state agree with each other. CAXException::FormatError links them, since it formats
 * the same code that the log line must quote.
 */
#include "Common/AudioIO/AudioConverter.h"
#include "Common/AudioIO/CWaveFile.h"
#include "platform/audio/AacFileWriter.h"
#include "platform/audio/AudioFileReader.h"
#include "tests/Common/AudioIO/WavBytes.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A stereo WAV of `frames` frames of a 440 Hz tone.
std::string writeTone(const std::string& name, std::int64_t frames)
{
    const std::string path = wavtest::tempPath(name);
    CWaveFile f;
    EXPECT_TRUE(f.OpenSaveFile(path, 2, false));
    // One buffer of 1,000 stereo frames is reused for each push, so a long tone never sits in
    // memory whole.
    std::vector<short> block(2 * 1000);
    for (std::int64_t done = 0; done < frames; done += 1000) {
        // The last push is cut to what is left: 132,423 frames end with a block of 423.
        const std::int64_t n = std::min<std::int64_t>(1000, frames - done);
        for (std::int64_t i = 0; i < n; ++i) {
            // The phase comes from the absolute frame, done + i, so the sine runs on without a
            // click at block borders.
            const auto v = static_cast<short>(
                12000 * std::sin(2.0 * 3.14159265 * 440.0 * static_cast<double>(done + i) / 44100.0));
            block[static_cast<std::size_t>(2 * i)] = block[static_cast<std::size_t>(2 * i + 1)] = v;
        }
        EXPECT_TRUE(f.PushSamples(block.data(), n));
    }
    return path;
}

} // namespace

TEST(CAXException, FormatErrorQuotesPrintableCodes)
{
    struct Case
    {
        std::int32_t code;
        const char* want;
    };
    char buffer[16];
    // A code is quoted only when all four bytes are printable. 1718449215 is 0x666D743F, which
    // reads as fmt?, while 0x7F414243 starts with the control byte 0x7F and so comes out as a
    // decimal number.
    for (const Case& c : {Case{1718449215, "'fmt?'"}, Case{-50, "-50"}, Case{0, "0"},
                          Case{0x43414E54, "'CANT'"}, Case{0x7F414243, "2134983235"}})
        EXPECT_STREQ(CAXException::FormatError(buffer, c.code), c.want);
    // An operation text that is too long is cut, not refused: 400 characters go in and 255 are
    // kept.
    const std::string longText(400, 'x');
    CAXException e(longText.c_str(), 5);
    EXPECT_EQ(std::string(e.mOperation).size(), 255u);
}

// The M4A decodes to the WAV's duration within one AAC frame (1,024 frames), at the source's rate or the
// rate asked for.
TEST(AudioConverter, WavBecomesAacThatDecodesToTheSameDuration)
{
    const std::string wav = writeTone("tone.wav", 3 * 44100 + 123);
    struct Case
    {
        double rate;
        double expectRate;
    };
    // A rate of 0 keeps the source's 44,100 Hz; any other value here is the output rate.
    for (const Case& c : {Case{0.0, 44100.0}, Case{48000.0, 48000.0}}) {
        SCOPED_TRACE(c.rate);
        const std::string m4a =
            wavtest::tempPath("tone-" + std::to_string(static_cast<int>(c.rate)) + ".m4a");
        AudioConverter converter;
        EXPECT_EQ(converter.doConvertFile(wav, m4a, 0, c.rate), 0);
        EXPECT_EQ(AudioConverter::threadState(), AudioConverter::kStateIdle);
        audio::AudioFileReader reader;
        ASSERT_TRUE(reader.open(m4a));
        EXPECT_EQ(reader.info().sampleRate, c.expectRate);
        EXPECT_EQ(reader.info().channels, 2u);
        // Resampling changes the frame count but not the duration: 132,423 frames at 44,100 Hz
        // become about 144,134 at 48,000 Hz.
        const double expected = (3 * 44100 + 123) * c.expectRate / 44100.0;
        std::vector<std::int16_t> all(2 * 4096);
        std::int64_t decoded = 0, loud = 0;
        // Each read starts at the count decoded so far, and a result of zero or less ends the
        // loop.
        for (std::int64_t got;
             (got = reader.readFrames(static_cast<std::uint64_t>(decoded), 4096, all.data())) > 0;) {
            // Only the left channel is counted. A sine stays above half its peak for two thirds of
            // the time, so asking for a quarter leaves room for encoding loss.
            for (std::int64_t i = 0; i < got; ++i)
                loud += std::abs(all[static_cast<std::size_t>(2 * i)]) > 6000;
            decoded += got;
        }
        EXPECT_NEAR(static_cast<double>(decoded), expected, 1024.0);
        EXPECT_GT(loud, decoded / 4); // the tone survived the encoding
    }
}

TEST(AudioConverter, FailuresReturnTheFailingStepsCode)
{
    // This source is valid, so the second case gets past opening it and fails at creating the
    // destination.
    const std::string wav = writeTone("short.wav", 2000);
    struct Case
    {
        std::string source, destination;
        std::int32_t want;
    };
    for (const Case& c :
         {Case{wavtest::tempPath("missing.wav"), wavtest::tempPath("x.m4a"), audio::fourCharCode("!opn")},
          Case{wav, wavtest::tempPath("no/such/folder/x.m4a"), audio::kErrFileCreate}}) {
        SCOPED_TRACE(c.destination);
        AudioConverter converter;
        // The capture has to exist before the conversion starts, or the logged failure would be
        // missed.
        dvtest::LogCapture log;
        EXPECT_EQ(converter.doConvertFile(c.source, c.destination, 0, 0.0), c.want);
        char code[16];
        EXPECT_TRUE(log.contains(std::string("(") + CAXException::FormatError(code, c.want) + ")"));
        EXPECT_EQ(AudioConverter::threadState(), AudioConverter::kStateIdle);
    }
    EXPECT_FALSE(AudioConverter::threadStatePausedCheck());
}
