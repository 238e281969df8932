/*
 * Converts one audio file to AAC block by block on the calling thread, and holds a pause state
 * that all converters share. doConvertFile opens the source, creates the destination, copies until
 * the source is exhausted and closes the file; a failing step throws a CAXException, which is
 * caught in the same method and turned into the returned status. Between reading and writing a
 * block it waits for as long as the state is paused. The state is guarded by one mutex, and each
 * change wakes the waiting threads.
 */
#include "Common/AudioIO/AudioConverter.h"

#include "platform/audio/AacFileWriter.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/foundation/Log.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

std::mutex AudioConverter::s_mutex;
std::condition_variable AudioConverter::s_condition;
AudioConverter::eThreadState AudioConverter::s_state = AudioConverter::kStateIdle;

namespace {

constexpr std::size_t kBufferBytes = 32768;
// The reader reports these failures without a status of its own, so these codes stand in. Being
// four-character codes, they can be logged as text by FormatError.
constexpr std::int32_t kErrOpen = audio::fourCharCode("!opn");
constexpr std::int32_t kErrRead = audio::fourCharCode("!rea");

void setState(AudioConverter::eThreadState state, std::mutex& m, AudioConverter::eThreadState& target,
              std::condition_variable& cv)
{
    {
        std::lock_guard lock(m);
        target = state;
    }
    // Notified after the lock is released, so a woken thread does not run straight into a mutex
    // still held here.
    cv.notify_all();
}

} // namespace

CAXException::CAXException(const char* operation, std::int32_t error) : mError(error)
{
    std::snprintf(mOperation, sizeof mOperation, "%s", operation != nullptr ? operation : "");
}

char* CAXException::FormatError(char* buffer, std::int32_t code)
{
    // Shifting the unsigned value keeps negative codes well defined. For -50 the top byte is 0xFF,
    // which is not printable in the default locale, so the text is "-50".
    const auto u = static_cast<std::uint32_t>(code);
    const char c[4] = {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
                       static_cast<char>(u)};
    bool printable = true;
    // The cast matters: isprint is undefined for negative char values.
    for (char ch : c) printable = printable && std::isprint(static_cast<unsigned char>(ch)) != 0;
    if (printable)
        std::snprintf(buffer, 16, "'%c%c%c%c'", c[0], c[1], c[2], c[3]);
    else
        std::snprintf(buffer, 16, "%d", code);
    return buffer;
}

AudioConverter::AudioConverter()
{
    setState(kStateIdle, s_mutex, s_state, s_condition);
}

// A snapshot only: the state may change as soon as the lock is released.
AudioConverter::eThreadState AudioConverter::threadState()
{
    std::lock_guard lock(s_mutex);
    return s_state;
}

bool AudioConverter::threadStatePausedCheck()
{
    std::unique_lock lock(s_mutex);
    bool waited = false;
    // A loop, because a wait can end spuriously and notifications are sent for every state change,
    // not just for leaving the pause.
    while (s_state == kStatePaused) {
        waited = true;
        s_condition.wait(lock);
    }
    return waited;
}

std::int32_t AudioConverter::doConvertFile(const std::string& sourceURL, const std::string& destinationURL,
                                           unsigned, double sampleRate)
{
    setState(kStateRunning, s_mutex, s_state, s_condition);
    std::int32_t result = 0;
    audio::AudioFileReader source;
    audio::AacFileWriter destination;
    try {
        if (!source.open(sourceURL)) throw CAXException("ExtAudioFileOpenURL failed", kErrOpen);
        const audio::AudioFileInfo info = source.info();
        // Written as a negated comparison so that a NaN rate is rejected too.
        if (info.channels == 0 || !(info.sampleRate > 0.0))
            throw CAXException("couldn't get source data format", audio::kErrFormat);
        if (info.channels > 2)
            throw CAXException("couldn't create destination data format", audio::kErrFormat);
        const double rate = sampleRate > 0.0 ? sampleRate : info.sampleRate;
        const audio::Status created =
            destination.create(destinationURL, info.sampleRate, info.channels, rate);
        if (created == audio::kErrCodecUnavailable)
            throw CAXException("Couldn't get Audio Converter!", created);
        if (created != audio::kNoErr) throw CAXException("ExtAudioFileCreateWithURL failed!", created);
        // The encoder keeps no state a pause could lose: it can always resume.
        foundation::logMessage("Audio Converter %s continue after interruption!", "CAN");

        const std::size_t bytesPerFrame = 2u * info.channels;
        // The buffer size is fixed and the frame count follows from it: mono has 2 bytes per frame
        // and gives 16384 frames, stereo has 4 and gives 8192. Both fill the buffer exactly.
        const auto framesPerRead = static_cast<std::uint32_t>(kBufferBytes / bytesPerFrame);
        std::vector<std::int16_t> buffer(kBufferBytes / sizeof(std::int16_t));
        std::uint64_t total = 0;
        while (true) {
            // The running total is the frame position to read from, so it must advance by what was
            // actually read, which may be less than a full block.
            const std::int64_t got = source.readFrames(total, framesPerRead, buffer.data());
            if (got < 0) throw CAXException("ExtAudioFileRead failed!", kErrRead);
            if (got == 0) break;
            // A pause takes effect here, between blocks; the block already read stays in the
            // buffer and is written on resuming.
            threadStatePausedCheck();
            const audio::Status written = destination.write(buffer.data(), static_cast<std::uint32_t>(got));
            if (written != audio::kNoErr) throw CAXException("ExtAudioFileWrite error!", written);
            total += static_cast<std::uint64_t>(got);
        }
        // The file is complete only once its index is written.
        const audio::Status closed = destination.close();
        if (closed != audio::kNoErr) throw CAXException("ExtAudioFileWrite error!", closed);
    } catch (const CAXException& e) {
        char text[16];
        foundation::logMessage("Error: %s (%s)", e.mOperation, CAXException::FormatError(text, e.mError));
        result = e.mError;
    }
    // Reached after success and after a caught failure alike, so the shared state does not remain
    // running.
    setState(kStateIdle, s_mutex, s_state, s_condition);
    return result;
}
