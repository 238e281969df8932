/*
 * Encodes tones into sandbox files, decodes them and checks the frame counts, the samples and the
 * status at the end. Input comes either from a path or from a read callback. In both cases
 * setOutput fixes the channels and rate before decoding begins, and decodeAll then pulls until the
 * status is something other than Frames. The two policy tests feed the same cut or damaged input
 * to decoders that differ in one DecodePolicy flag, so a different outcome comes from that flag
 * alone.
 */
#include "platform/media/decode/AudioDecoder.h"

#include "tests/support/EncodedTone.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using media::AudioDecoder;

// Everything the decoder hands out until it ends; Error stops with what came so far.
AudioDecoder::Status decodeAll(AudioDecoder& decoder, std::vector<std::int16_t>& out)
{
    AudioDecoder::Status status;
    // decode adds to the end of the vector, so one vector gathers the whole output, and on Error
    // it still holds the frames that came before.
    while ((status = decoder.decode(out)) == AudioDecoder::Status::Frames) {}
    return status;
}

TEST(AudioDecoder, StartingAgainGivesTheSameResampledFramesAndAStreamCannot)
{
    const std::string path = dvtest::sandboxFile("tone.flac");
    ASSERT_EQ(dvtest::writeEncodedTone(path, "flac", 48000, 2, 30000), "");
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.open(path)) << decoder.error();
    EXPECT_EQ(decoder.source().sampleRate, 48000);
    EXPECT_EQ(decoder.source().channels, 2);
    EXPECT_EQ(decoder.source().frames, 30000u);
    ASSERT_TRUE(decoder.setOutput(1, 44100));
    std::vector<std::int16_t> first;
    // The output is mono, so the vector's size is the number of frames. The exact quotient is
    // 27,562.5, and the expected count is that rounded up.
    ASSERT_EQ(decodeAll(decoder, first), AudioDecoder::Status::End) << decoder.error();
    EXPECT_EQ(first.size(), 27563u); // 30000 x 44100 / 48000, the resampler's tail included

    // Half-way through, then from the start: the resampler keeps nothing of the old position.
    ASSERT_TRUE(decoder.rewind());
    // Kept apart from the next vector, so that one holds only what follows the second rewind. The
    // first rewind starts from the end of the input, the second from just after one decode call.
    std::vector<std::int16_t> part;
    ASSERT_EQ(decoder.decode(part), AudioDecoder::Status::Frames);
    ASSERT_TRUE(decoder.rewind());
    std::vector<std::int16_t> again;
    ASSERT_EQ(decodeAll(decoder, again), AudioDecoder::Status::End) << decoder.error();
    EXPECT_EQ(again, first);

    const std::string bytes = dvtest::slurp(path);
    std::size_t at = 0;
    AudioDecoder stream;
    ASSERT_TRUE(stream.openStream([&](std::uint8_t* buffer, int size) {
        // At the end of the bytes this is 0, and returning 0 tells the decoder that the input is
        // over.
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), bytes.size() - at);
        std::memcpy(buffer, bytes.data() + at, n);
        at += n;
        return static_cast<int>(n);
    })) << stream.error();
    // A callback does not tell how long its input is, so the size is reported as 0.
    EXPECT_EQ(stream.source().containerBytes, 0u);
    // The callback can only hand out the next bytes, so there is no way back to the start.
    EXPECT_FALSE(stream.rewind());
}

TEST(AudioDecoder, AReadFailureEndsTheInputOrFailsAsThePolicySays)
{
    const std::string path = dvtest::sandboxFile("cut.wav");
    ASSERT_EQ(dvtest::writeEncodedTone(path, "pcm_s16le", 44100, 1, 44100), "");
    const std::string bytes = dvtest::slurp(path);
    // The samples are the last 88,200 bytes, 44,100 mono frames of two bytes each. What stands
    // before them is the header, so this is the offset of the first sample.
    const std::size_t data = bytes.size() - 2 * 44100;
    const std::size_t cut = data + 2 * 20000; // the source fails after 20,000 frames

    const struct
    {
        bool endsInput;
        AudioDecoder::Status status;
        // The start that the decoder's message must have. The text after it is not compared, and
        // an empty start fits any message.
        const char* error;
    } cases[] = {
        {false, AudioDecoder::Status::Error, "reading failed: "},
        {true, AudioDecoder::Status::End, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endsInput);
        std::size_t at = 0;
        // Only readFailureEndsInput changes between the cases.
        AudioDecoder decoder(
            media::DecodePolicy{.skipRefusedPackets = true, .readFailureEndsInput = c.endsInput});
        ASSERT_TRUE(decoder.openStream([&](std::uint8_t* buffer, int size) {
            // A negative count reports a failed read, while 0 would be an ordinary end. Reads
            // before this point are shortened so that none passes the cut.
            if (at >= cut) return -1;
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), cut - at);
            std::memcpy(buffer, bytes.data() + at, n);
            at += n;
            return static_cast<int>(n);
        })) << decoder.error();
        ASSERT_TRUE(decoder.setOutput(1, 44100));
        std::vector<std::int16_t> out;
        EXPECT_EQ(decodeAll(decoder, out), c.status);
        EXPECT_EQ(decoder.error().substr(0, std::strlen(c.error)), c.error);
        EXPECT_TRUE(decoder.anyFrameDecoded());
        // What arrived before the failure was handed out, sample for sample.
        ASSERT_GT(out.size(), 0u);
        // An upper bound and not an exact count, since the cut need not fall where a packet ends.
        ASSERT_LE(out.size(), 20000u);
        // The output has the source's own rate and channel count, so the samples can be compared
        // byte for byte with those in the file.
        EXPECT_EQ(std::memcmp(out.data(), bytes.data() + data, out.size() * 2), 0);
    }
}

TEST(AudioDecoder, APacketTheDecoderRefusesIsSkippedOrFailsAsThePolicySays)
{
    // An AAC packet in the middle is overwritten; the container (no checksums) still delivers it.
    const std::string good = dvtest::sandboxFile("good.mka");
    ASSERT_EQ(dvtest::writeEncodedTone(good, "aac", 44100, 1, 44100), "");
    std::string bytes = dvtest::slurp(good);
    // Overwriting 16 bytes in place keeps the file's length, so the sizes and offsets stored in
    // the container still hold.
    for (std::size_t i = 0; i < 16; ++i) bytes[bytes.size() / 2 + i] = static_cast<char>(0x5A ^ (i * 37));
    const std::string damaged = dvtest::sandboxFile("damaged.mka");
    std::ofstream(damaged, std::ios::binary) << bytes;

    const struct
    {
        bool skip;
        AudioDecoder::Status status;
        const char* error;
        // Ranges, because AAC codes blocks of 1,024 frames and may pad the ends: 44,100 frames
        // fill 43 blocks and part of another. The first case therefore allows 43,076 to 46,148
        // frames. The second allows at most 23,074, half the tone and one block more.
        std::size_t minFrames, maxFrames;
    } cases[] = {
        // Everything but the damaged packet's 1,024 frames.
        {true, AudioDecoder::Status::End, "", 44100 - 1024, 44100 + 2048},
        // Stops at the damaged packet, with what came before it.
        {false, AudioDecoder::Status::Error, "decoding failed: ", 1024, 44100 / 2 + 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skip);
        AudioDecoder decoder(
            media::DecodePolicy{.skipRefusedPackets = c.skip, .readFailureEndsInput = false});
        ASSERT_TRUE(decoder.open(damaged)) << decoder.error();
        ASSERT_TRUE(decoder.setOutput(1, 44100));
        std::vector<std::int16_t> out;
        EXPECT_EQ(decodeAll(decoder, out), c.status);
        EXPECT_EQ(decoder.error().substr(0, std::strlen(c.error)), c.error);
        // Checked after Error as well: frames decoded before the refused packet must have been
        // handed out.
        EXPECT_GE(out.size(), c.minFrames);
        EXPECT_LE(out.size(), c.maxFrames);
    }
}

} // namespace
