// The file reader (seekable, at the file's own rate) and the converter (streaming, to 44.1 kHz) decode
// through one pipeline. These cases pin what each hands out on files FFmpeg itself writes: the format it
// reports, every sample (as a checksum), seeks forward and back, down-mixes, and reading as a stream.
// The checksums were taken from the two earlier, separate decoders; the compressed cases depend on the
// FFmpeg of Debian 12 (libavcodec 59), the PCM and FLAC ones do not.
#include "platform/audio/AudioFileReader.h"
#include "platform/media/AudioConverter.h"

#include "tests/support/EncodedTone.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// FNV-1a over the samples.
struct Checksum
{
    std::uint64_t hash = 1469598103934665603ull;
    std::uint64_t samples = 0;
    // Continues from the current hash, so the result does not depend on how the samples were
    // divided into blocks. That lets outputs read in different block sizes be compared.
    void add(const std::int16_t* data, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            // Made unsigned so that the shift brings in zeros for negative samples. The low byte
            // goes first whatever the machine's byte order: -2 becomes 0xFFFE and is hashed as
            // 0xFE, then 0xFF.
            const auto v = static_cast<std::uint16_t>(data[i]);
            hash = (hash ^ (v & 0xFFu)) * 1099511628211ull;
            hash = (hash ^ (v >> 8)) * 1099511628211ull;
        }
        samples += count;
    }
    std::string text() const
    {
        // The longest text is 20 digits, a colon, 16 hex digits and the end mark, 38 characters in
        // all. With no samples added, the start value of the hash is printed, as in the stream
        // result of tone.m4a.
        char out[40];
        std::snprintf(out, sizeof out, "%llu:%016llx", static_cast<unsigned long long>(samples),
                      static_cast<unsigned long long>(hash));
        return out;
    }
};

// What the reader reports and hands out: the format, the whole file read in blocks, then a read from the
// middle, a read back near the start (the reader starts over) and the read that follows it.
std::string readerOutcome(const std::string& path)
{
    audio::AudioFileReader reader;
    if (!reader.open(path)) return "reader cannot open";
    const audio::AudioFileInfo& info = reader.info();
    std::ostringstream out;
    // The byte size is reported only where a sample has a fixed width. For tone.wav it is 50000
    // frames * 2 channels * 2 bytes = 200000; for the compressed files both the width and the size
    // are written as 0.
    out << "reader " << info.sampleRate << "/" << info.channels << "/" << info.bitsPerChannel << "/"
        << info.frames << "/" << (info.bitsPerChannel != 0 ? info.bytes : 0);
    // Samples are interleaved, so 4096 frames need that many per channel. The seeks below reuse
    // the buffer, which is why none of them may ask for more than 4096 frames.
    std::vector<std::int16_t> block(4096 * info.channels);
    Checksum whole;
    // Runs until the reader returns 0 instead of trusting the stated length, because the two can
    // differ: tone.mp3 states 89856 frames but hands out 88200. The position advances by what was
    // received, so short reads leave no gap.
    for (std::uint64_t at = 0;;) {
        const std::int64_t got = reader.readFrames(at, 4096, block.data());
        if (got < 0) return out.str() + " read error";
        if (got == 0) break;
        whole.add(block.data(), static_cast<std::size_t>(got) * info.channels);
        at += static_cast<std::uint64_t>(got);
    }
    out << " whole " << whole.text();
    Checksum seeks;
    // The third read starts at 1000 + 1500 = 2500, exactly where the second ended. The last starts
    // 10 frames past the stated end and normally adds nothing, so a stereo file gives (2000 + 1500
    // + 500) * 2 = 8000 samples. For tone.m4a the reader has 256 frames more than it states, so
    // that read yields 100 frames and the total is 8200.
    const std::pair<std::uint64_t, std::uint32_t> reads[] = {
        {info.frames / 2, 2000}, {1000, 1500}, {2500, 500}, {info.frames + 10, 100}};
    for (const auto& [start, count] : reads) {
        const std::int64_t got = reader.readFrames(start, count, block.data());
        // Must come before the cast below, which would turn a negative result into a huge count.
        if (got < 0) return out.str() + " seek error";
        seeks.add(block.data(), static_cast<std::size_t>(got) * info.channels);
    }
    out << " seeks " << seeks.text();
    return out.str();
}

// Drains a converter that is already open. Files and streams both end up here, so their results
// have the same form and can be compared directly.
std::string convert(media::AudioConverter& converter)
{
    Checksum sum;
    std::vector<std::int16_t> block;
    media::AudioConverter::Status status;
    // The status that ends the loop is kept, since it decides below between a normal end and an
    // error. Samples received before an error still count in the checksum.
    while ((status = converter.readBlock(block)) == media::AudioConverter::Status::Block)
        sum.add(block.data(), block.size());
    std::ostringstream out;
    out << converter.outputChannels() << "ch " << sum.text() << " frames " << converter.framesConverted()
        << (status == media::AudioConverter::Status::End ? " end" : " error: " + converter.error());
    return out.str();
}

// Passing 0 for outputChannels keeps the source's channels up to two, so the six-channel file
// comes out as stereo; 1 mixes down to mono.
std::string converterOutcome(const std::string& path, int outputChannels)
{
    media::AudioConverter converter;
    std::string error;
    if (!converter.open(path, outputChannels, &error)) return "converter cannot open: " + error;
    const media::AudioSourceInfo& info = converter.sourceInfo();
    std::ostringstream out;
    out << "converter " << info.sampleRate << "/" << info.channels << " " << convert(converter);
    return out.str();
}

std::string streamOutcome(const std::string& path)
{
    // Declared before the converter and so destroyed after it: the callback holds a reference to
    // this stream.
    std::ifstream file(path, std::ios::binary);
    media::AudioConverter converter;
    std::string error;
    const bool opened = converter.openStream(
        [&file](std::uint8_t* buffer, int size) {
            // A short read near the end of the file is normal. gcount gives the bytes actually
            // received and is 0 once nothing is left.
            file.read(reinterpret_cast<char*>(buffer), size);
            return static_cast<int>(file.gcount());
        },
        0, &error);
    if (!opened) return "stream cannot open: " + error;
    return "stream " + convert(converter);
}

// One input file and the exact texts expected from the functions above. Format, sample count and
// checksum are compared as one string, so a difference in any of them fails the case.
struct Case
{
    const char* file;
    const char* encoder;
    int rate;
    int channels;
    // Length of the tone to be written, at the file's own rate; lossy encoders may cause a
    // different number to come back.
    std::int64_t frames;
    const char* reader;
    const char* converter;     // to the source's channels, at most two
    const char* converterMono; // mixed down to one channel
    const char* stream;
};

// Converted lengths follow the ratio to 44100: 60000 frames at 48000 become 55125, and 100000 at
// 96000 become 45937.5, given as 45938. At 44100 nothing is resampled, so tone.wav has the same
// checksum from reader, converter and stream. The stream result of tone.m4a is an expected
// failure: it opens, then stops with an error before the first sample.
const Case kCases[] = {
    {"tone.wav", "pcm_s16le", 44100, 2, 50000,
     "reader 44100/2/16/50000/200000 whole 100000:b5d0021713f0a152 seeks 8000:3d7db6358b5f43d7",
     "converter 44100/2 2ch 100000:b5d0021713f0a152 frames 50000 end",
     "converter 44100/2 1ch 50000:fee703589224fa93 frames 50000 end",
     "stream 2ch 100000:b5d0021713f0a152 frames 50000 end"},
    {"tone24.wav", "pcm_s24le", 48000, 1, 60000,
     "reader 48000/1/24/60000/180000 whole 60000:e2fd59485a0596f3 seeks 4000:db5450e38579982f",
     "converter 48000/1 1ch 55125:1f1d53dc3ef6cf92 frames 55125 end",
     "converter 48000/1 1ch 55125:1f1d53dc3ef6cf92 frames 55125 end",
     "stream 1ch 55125:1f1d53dc3ef6cf92 frames 55125 end"},
    {"tone.aiff", "pcm_s16be", 22050, 2, 30000,
     "reader 22050/2/16/30000/120000 whole 60000:4eaac6a579889ee8 seeks 8000:5a259cddd2fc1b3a",
     "converter 22050/2 2ch 120000:4a4ef4073f4a9475 frames 60000 end",
     "converter 22050/2 1ch 60000:1d83c496e99cbe8a frames 60000 end",
     "stream 2ch 120000:4a4ef4073f4a9475 frames 60000 end"},
    {"tone.flac", "flac", 96000, 2, 100000,
     "reader 96000/2/0/100000/0 whole 200000:a976763a5458048a seeks 8000:af83b4435570fcc6",
     "converter 96000/2 2ch 91876:72871fd39d687c39 frames 45938 end",
     "converter 96000/2 1ch 45938:eaa89fc0ccaad766 frames 45938 end",
     "stream 2ch 91876:72871fd39d687c39 frames 45938 end"},
    {"tone6.flac", "flac", 48000, 6, 40000,
     "reader 48000/6/0/40000/0 whole 240000:52be1a4e1ea08e5b seeks 24000:7941c758918adc1f",
     "converter 48000/6 2ch 73500:dc9465f271a3271c frames 36750 end",
     "converter 48000/6 1ch 36750:aa322b4cde75031f frames 36750 end",
     "stream 2ch 73500:dc9465f271a3271c frames 36750 end"},
    {"tone.m4a", "aac", 48000, 2, 96000,
     "reader 48000/2/0/96000/0 whole 192512:60194a3bd72191a8 seeks 8200:2c975afabe5cfd0d",
     "converter 48000/2 2ch 176872:493779b8d6c930c6 frames 88436 end",
     "converter 48000/2 1ch 88436:d4f32b7bfb29adb5 frames 88436 end",
     "stream 2ch 0:14650fb0739d0383 frames 0 error: reading failed: Invalid data found when processing "
     "input"},
    {"tone.mp3", "libmp3lame", 44100, 2, 88200,
     "reader 44100/2/0/89856/0 whole 176400:d8e4ba2301e85432 seeks 8000:88db6a6f4d552600",
     "converter 44100/2 2ch 176400:d8e4ba2301e85432 frames 88200 end",
     "converter 44100/2 1ch 88200:8327d0e719084235 frames 88200 end",
     "stream 2ch 177502:664efe176f11df58 frames 88751 end"},
    {"tone.ogg", "libvorbis", 32000, 1, 64000,
     "reader 32000/1/0/64000/0 whole 64000:2817e14e5134acd5 seeks 4000:8a753d512b58c67e",
     "converter 32000/1 1ch 88200:fe2708273fbb5fc6 frames 88200 end",
     "converter 32000/1 1ch 88200:fe2708273fbb5fc6 frames 88200 end",
     "stream 1ch 88200:fe2708273fbb5fc6 frames 88200 end"},
};

TEST(DecodePipeline, ReaderAndConverterHandOutTheSameSamplesAsBefore)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        const std::string path = dvtest::sandboxFile(c.file);
        // The writer returns an empty text on success and otherwise the reason, which then appears
        // in the failure message. Being an ASSERT, it ends the whole test, so the files after this
        // one are not tried.
        ASSERT_EQ(dvtest::writeEncodedTone(path, c.encoder, c.rate, c.channels, c.frames), "");
        EXPECT_EQ(readerOutcome(path), c.reader);
        EXPECT_EQ(converterOutcome(path, 0), c.converter);
        EXPECT_EQ(converterOutcome(path, 1), c.converterMono);
        EXPECT_EQ(streamOutcome(path), c.stream);
    }
}

} // namespace
