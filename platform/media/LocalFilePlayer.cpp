/*
 * Decodes a sound file into one stereo sample buffer and feeds it to a sound device period by
 * period. open() fills the buffer and then opens the device at the file's rate, so play() works
 * only after a successful open(). The main thread and the device callback share the frame
 * position, volume and playing flag, while the buffer changes only with the device closed.
 */
#include "platform/media/LocalFilePlayer.h"

#include "platform/audio/AudioFileReader.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/audio/RtAudioDevice.h"

#include <algorithm>
#include <cmath>

namespace media {

LocalFilePlayer::LocalFilePlayer(std::unique_ptr<audio::AudioDevice> device) : m_device(std::move(device))
{
    if (!m_device) m_device = std::make_unique<audio::RtAudioDevice>();
}

LocalFilePlayer::~LocalFilePlayer()
{
    stop();
    if (m_deviceOpen) m_device->close();
}

bool LocalFilePlayer::open(const std::string& path)
{
    // The device must be closed before m_frames is cleared, because devicePeriod reads that buffer
    // without a lock. A failed open therefore leaves the device closed, and play() returns false.
    stop();
    if (m_deviceOpen) {
        m_device->close();
        m_deviceOpen = false;
    }
    m_frames.clear();
    m_position.store(0);
    audio::AudioFileReader reader;
    if (!reader.open(path) || reader.info().channels == 0 || reader.info().frames == 0) return false;
    const unsigned channels = reader.info().channels;
    m_rate = reader.info().sampleRate > 0 ? reader.info().sampleRate : 44100.0;
    std::vector<std::int16_t> block(4096u * channels);
    std::uint64_t at = 0;
    for (;;) {
        const std::int64_t got = reader.readFrames(at, 4096, block.data());
        if (got <= 0) break;
        for (std::int64_t f = 0; f < got; ++f) {
            const std::int16_t* frame = block.data() + f * channels;
            m_frames.push_back(frame[0]);
            // Mono is doubled to both sides; of more than two channels only the first two are
            // kept.
            m_frames.push_back(channels > 1 ? frame[1] : frame[0]);
        }
        at += static_cast<std::uint64_t>(got);
    }
    if (m_frames.empty()) return false;
    audio::DeviceConfig config;
    config.sampleRate = m_rate;
    if (m_device->open(config, *this) != audio::kNoErr) {
        // The null device replaces the one that failed for later calls of open() too.
        m_device = std::make_unique<audio::NullAudioDevice>();
        m_device->open(config, *this);
    }
    m_deviceOpen = m_device->isOpen();
    return true;
}

void LocalFilePlayer::setCurrentTime(double seconds)
{
    // At 44,100 Hz, 1.5 seconds is frame 66,150. Negative times become 0 and times past the end
    // become the frame count, where nothing is left to play.
    const double frame = std::max(0.0, seconds) * m_rate;
    m_position.store(
        std::min(static_cast<std::uint64_t>(frame), static_cast<std::uint64_t>(m_frames.size() / 2)));
}

double LocalFilePlayer::currentTime() const
{
    return static_cast<double>(m_position.load()) / m_rate;
}

double LocalFilePlayer::duration() const
{
    return static_cast<double>(m_frames.size() / 2) / m_rate;
}

bool LocalFilePlayer::play()
{
    if (!m_deviceOpen || m_frames.empty()) return false;
    m_playing.store(true);
    if (!m_device->isRunning()) m_device->start();
    return true;
}

void LocalFilePlayer::stop()
{
    m_playing.store(false);
    if (m_deviceOpen && m_device->isRunning()) m_device->stop();
}

void LocalFilePlayer::devicePeriod(const AudioTimeStamp&, const std::int16_t*, std::int16_t* output,
                                   unsigned frames) noexcept
{
    const std::uint64_t total = m_frames.size() / 2;
    std::uint64_t position = m_position.load();
    const float volume = m_volume.load();
    unsigned done = 0;
    if (m_playing.load()) {
        for (; done < frames && position < total; ++done, ++position)
            for (unsigned c = 0; c < 2; ++c) {
                // A volume above 1 can leave the 16-bit range: 20,000 at volume 2 gives 40,000,
                // which is clamped to 32,767 instead of wrapping.
                const float v = static_cast<float>(m_frames[position * 2 + c]) * volume;
                output[done * 2 + c] = static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
            }
        m_position.store(position);
        if (position >= total) m_playing.store(false);
    }
    // Whatever was not filled, the whole period when not playing, must be written as silence.
    std::fill(output + done * 2, output + frames * 2, std::int16_t{0});
}

} // namespace media
