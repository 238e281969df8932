/*
 * Plays a sound from a URL while it is still downloading. One thread appends the body to a byte
 * buffer, a second decodes those bytes into a ring of stereo frames, and the device callback
 * empties the ring. A mutex and condition variable guard the bytes, whereas the ring relies on two
 * atomic counters with a single writer and a single reader. The decoder thread also watches the
 * fill level and posts state changes to the main run loop. The bytes are kept, so a restart
 * decodes again without a new download.
 */
#include "platform/media/NetworkStreamPlayer.h"

#include "platform/audio/NullAudioDevice.h"
#include "platform/audio/RtAudioDevice.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/AudioConverter.h"
#include "platform/net/Transfer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace media {

namespace {

constexpr unsigned kStereo = 2;
// The device callback signals no condition variable, so the decoder thread polls at this interval
// to notice that frames were consumed.
constexpr auto kWatchInterval = std::chrono::milliseconds(2);

} // namespace

NetworkStreamPlayer::NetworkStreamPlayer(std::string url, Observer observer,
                                         std::unique_ptr<audio::AudioDevice> device)
    : m_url(std::move(url)), m_observer(std::move(observer)), m_device(std::move(device)),
      m_ring(static_cast<std::size_t>(kRingSeconds * kConvertedSampleRate) * kStereo)
{
    audio::DeviceConfig config;
    config.sampleRate = kConvertedSampleRate;
    // The device is opened before the threads start. Without a usable device the null device takes
    // its place.
    if (!m_device || m_device->open(config, *this) != audio::kNoErr) {
        m_device = std::make_unique<audio::NullAudioDevice>();
        m_device->open(config, *this);
    }
    m_deviceOpen = m_device->isOpen();
    m_downloader = std::thread([this] { download(); });
    startDecoder();
}

NetworkStreamPlayer::~NetworkStreamPlayer()
{
    // Clearing the flag first makes notifications already posted do nothing. The device is closed
    // before the threads are joined, so no callback runs while the members go away, and the
    // download is cancelled so that its join need not wait for the whole file.
    m_alive->store(false);
    pause();
    if (m_deviceOpen) m_device->close();
    m_cancelDownload.store(true);
    stopDecoder();
    if (m_downloader.joinable()) m_downloader.join();
}

std::unique_ptr<audio::AudioDevice> NetworkStreamPlayer::defaultDevice()
{
    return std::make_unique<audio::RtAudioDevice>();
}

StreamPlayerFactory NetworkStreamPlayer::factory()
{
    return [](const std::string& url, StreamPlayer::Observer observer) -> std::unique_ptr<StreamPlayer> {
        return std::make_unique<NetworkStreamPlayer>(url, std::move(observer), defaultDevice());
    };
}

void NetworkStreamPlayer::play()
{
    // The flag is set before the device starts, so the first period already carries sound.
    m_playing.store(true);
    if (m_deviceOpen && !m_device->isRunning()) m_device->start();
}

void NetworkStreamPlayer::pause()
{
    // Frames left in the ring stay there, and play() goes on from them.
    m_playing.store(false);
    if (m_deviceOpen && m_device->isRunning()) m_device->stop();
}

void NetworkStreamPlayer::seekToZero()
{
    // With the device stopped nothing reads the ring, and with the decoder stopped nothing writes it.
    const bool running = m_deviceOpen && m_device->isRunning();
    if (running) m_device->stop();
    stopDecoder();
    m_written.store(0);
    m_read.store(0);
    m_framesPlayed.store(0);
    // Only the read position goes back; the downloaded bytes stay and the download thread carries
    // on undisturbed.
    m_readPos = 0;
    m_decodeDone.store(false);
    m_ended.store(false);
    startDecoder();
    if (running) m_device->start();
}

double NetworkStreamPlayer::currentTime() const
{
    // Counts only real frames given to the device, so the time stands still while the ring is
    // empty.
    return static_cast<double>(m_framesPlayed.load()) / kConvertedSampleRate;
}

void NetworkStreamPlayer::devicePeriod(const AudioTimeStamp&, const std::int16_t*, std::int16_t* output,
                                       unsigned frames) noexcept
{
    std::size_t done = 0;
    if (m_playing.load(std::memory_order_relaxed)) {
        const std::uint64_t read = m_read.load(std::memory_order_relaxed);
        // The acquire pairs with the release in pushFrames, so the samples counted here are
        // already in the ring. The counters run on without wrapping at the ring's size: their
        // difference is the fill level, and the remainder gives the slot.
        const std::uint64_t available = m_written.load(std::memory_order_acquire) - read;
        const std::size_t capacity = m_ring.size() / kStereo;
        done = static_cast<std::size_t>(std::min<std::uint64_t>(available, frames));
        std::size_t at = static_cast<std::size_t>(read % capacity);
        for (std::size_t i = 0; i < done;) {
            // At most two copies are needed. With a capacity of 1,000 frames and read at 2,990, a
            // request for 30 takes 10 from slot 990 and then 20 from slot 0.
            const std::size_t run = std::min(done - i, capacity - at);
            std::memcpy(output + i * kStereo, m_ring.data() + at * kStereo,
                        run * kStereo * sizeof(std::int16_t));
            i += run;
            at = 0;
        }
        // Published only after the copy, since it allows the decoder to overwrite these slots.
        m_read.store(read + done, std::memory_order_release);
        m_framesPlayed.fetch_add(done, std::memory_order_relaxed);
    }
    std::fill(output + done * kStereo, output + std::size_t{frames} * kStereo, std::int16_t{0});
}

void NetworkStreamPlayer::download()
{
    net::TransferRequest request;
    request.url = m_url;
    request.timeoutSeconds = 30.0;
    net::TransferHooks hooks;
    hooks.onResponse = [](const net::TransferResponse& response) { return response.isSuccess(); };
    hooks.onBody = [this](const char* data, std::size_t size) {
        std::lock_guard lock(m_mutex);
        // The body is held whole in memory, so its size is capped.
        if (m_bytes.size() + size > kMaxStreamBytes) return false;
        m_bytes.insert(m_bytes.end(), data, data + size);
        m_changed.notify_all();
        return true;
    };
    const net::TransferResult result = net::performTransfer(request, hooks, &m_cancelDownload);
    const bool ok = result.outcome == net::TransferOutcome::Completed && result.response.isSuccess();
    {
        // Set under the mutex, so that readBytes cannot miss the wake-up between testing its
        // condition and going to sleep.
        std::lock_guard lock(m_mutex);
        m_downloadDone = true;
        m_downloadFailed = !ok;
    }
    m_changed.notify_all();
}

std::size_t NetworkStreamPlayer::bytesDownloaded() const
{
    // The lock is needed because download() may be growing the vector.
    std::lock_guard lock(m_mutex);
    return m_bytes.size();
}

// The converter's byte source, run on the decoder thread. It blocks until there are bytes, the
// download is over or a stop is asked for. Bytes that arrived before a failed download are still
// delivered, and only then does it return -1.
int NetworkStreamPlayer::readBytes(std::uint8_t* buffer, int size)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock,
                   [&] { return m_readPos < m_bytes.size() || m_downloadDone || m_stopDecoder.load(); });
    if (m_stopDecoder.load()) return -1;
    if (m_readPos < m_bytes.size()) {
        const std::size_t n = std::min(static_cast<std::size_t>(size), m_bytes.size() - m_readPos);
        std::memcpy(buffer, m_bytes.data() + m_readPos, n);
        m_readPos += n;
        return static_cast<int>(n);
    }
    return m_downloadFailed ? -1 : 0;
}

void NetworkStreamPlayer::startDecoder()
{
    m_decoder = std::thread([this] { decode(); });
}

void NetworkStreamPlayer::stopDecoder()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so that a waiting decoder cannot miss it. It is cleared only after
        // the join, which lets startDecoder be called again.
        m_stopDecoder.store(true);
    }
    m_changed.notify_all();
    if (m_decoder.joinable()) m_decoder.join();
    m_stopDecoder.store(false);
}

void NetworkStreamPlayer::decode()
{
    AudioConverter converter;
    const bool opened = converter.openStream(
        [this](std::uint8_t* buffer, int size) { return readBytes(buffer, size); }, kStereo);
    if (!opened) {
        // A stop makes readBytes return -1, which can look like a failed open, so it is not
        // recorded as an error.
        if (!m_stopDecoder.load()) m_error.store(true);
    } else {
        m_duration.store(converter.sourceInfo().durationSeconds);
        std::vector<std::int16_t> block;
        for (;;) {
            const AudioConverter::Status status = converter.readBlock(block);
            // Tested before the status, because a stop can also surface as a read error.
            if (m_stopDecoder.load()) return;
            if (status == AudioConverter::Status::Block) {
                if (!pushFrames(block.data(), block.size() / kStereo)) return;
                continue;
            }
            // A failure part-way plays what was decoded, then ends.
            if (status == AudioConverter::Status::Error) m_error.store(true);
            break;
        }
        // The container's announced length gives way to the length really decoded.
        m_duration.store(static_cast<double>(converter.framesConverted()) / kConvertedSampleRate);
        m_decodeDone.store(true);
    }
    // The thread stays after decoding, because the ring still has to drain and watch() is what
    // detects the end of playback.
    while (!m_stopDecoder.load()) {
        watch();
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, kWatchInterval, [this] { return m_stopDecoder.load(); });
    }
}

bool NetworkStreamPlayer::pushFrames(const std::int16_t* samples, std::size_t frames)
{
    const std::size_t capacity = m_ring.size() / kStereo;
    while (frames > 0) {
        if (m_stopDecoder.load()) return false;
        const std::uint64_t written = m_written.load(std::memory_order_relaxed);
        // The acquire pairs with the device's release of m_read, so freed slots have been copied
        // out before they are written again.
        const std::size_t room =
            capacity - static_cast<std::size_t>(written - m_read.load(std::memory_order_acquire));
        if (room == 0) {
            watch();
            std::unique_lock lock(m_mutex);
            m_changed.wait_for(lock, kWatchInterval, [this] { return m_stopDecoder.load(); });
            continue;
        }
        const std::size_t at = static_cast<std::size_t>(written % capacity);
        // With 1,024 frames to store, room for 500 and 200 slots before the ring's end, this
        // copies 200, then 300 from slot 0, and then waits for room with 524 left.
        const std::size_t run = std::min({frames, room, capacity - at});
        std::memcpy(m_ring.data() + at * kStereo, samples, run * kStereo * sizeof(std::int16_t));
        m_written.store(written + run, std::memory_order_release);
        samples += run * kStereo;
        frames -= run;
    }
    watch();
    return true;
}

std::size_t NetworkStreamPlayer::ringFrames() const
{
    return static_cast<std::size_t>(m_written.load(std::memory_order_acquire) -
                                    m_read.load(std::memory_order_acquire));
}

// Derives the buffering states from the ring's level and posts only those that changed. Between
// empty and the preroll mark the likely state keeps its value, so it does not flicker: once lost
// at level 0, it returns when the mark is reached or decoding is done.
void NetworkStreamPlayer::watch()
{
    const bool done = m_decodeDone.load();
    const std::size_t level = ringFrames();
    const bool nothing = m_written.load() == 0 && m_framesPlayed.load() == 0;
    bool likely = m_likelyToKeepUp.load();
    if (nothing && (m_error.load() || done))
        likely = false;
    else if (done || level >= static_cast<std::size_t>(kPrerollSeconds * kConvertedSampleRate))
        likely = true;
    else if (level == 0)
        likely = false;
    // An empty ring after everything was decoded and played is the end, not a shortage.
    const bool empty = level == 0 && (!done || nothing);
    if (m_bufferEmpty.exchange(empty) != empty) notify(&Observer::bufferEmptyChanged);
    if (m_likelyToKeepUp.exchange(likely) != likely) notify(&Observer::likelyToKeepUpChanged);
    // The exchange lets the end be reported once, until seekToZero clears the flag.
    if (done && level == 0 && !nothing && !m_ended.exchange(true)) notify(&Observer::didPlayToEnd);
}

void NetworkStreamPlayer::notify(std::function<void()> Observer::*which)
{
    foundation::RunLoop::main().post([this, alive = m_alive, which] {
        // The shared flag is captured by itself, so it can be read after the player is gone. The
        // test protects the following lines only if the player is destroyed on the main run loop's
        // thread.
        if (!alive->load()) return;
        // A copy: the call may destroy this player.
        const std::function<void()> call = m_observer.*which;
        if (call) call();
    });
}

} // namespace media
