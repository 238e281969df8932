/*
 * Converts a song into a cached WAV file in three stages. importFileBySongData checks the request
 * and opens the reader and the file, pump carries blocks from one to the other and on to the
 * delegate on a serial queue, and finalise closes the file and reports the end on the main thread.
 * The stages hand the reader and the file along in m_conversion. Stopping goes through one atomic
 * flag that the pump reads before each block.
 */
#include "Common/Core/iTunesImporter/DViTunesImporter.h"

#include "Common/Core/iTunesImporter/DViTunesSongData.h"

#include "Common/AudioIO/CWaveFile.h"
#include "Common/Consts/ConstStrings.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PathUtils.h"
#include "platform/media/AudioConverter.h"
#include "platform/media/MusicLibrary.h"

#include <cmath>
#include <filesystem>
#include <vector>

// What one import holds while it runs, kept together so that a single reset releases the reader
// and closes the file.
struct DViTunesImporter::Conversion
{
    media::AudioConverter converter;
    CWaveFile wave;
    std::string path;
    std::uint64_t expectedFrames = 0; // the song's length at 44.1 kHz
};

DViTunesImporter::DViTunesImporter(std::string cacheFolder)
    : m_cacheFolder(cacheFolder.empty() ? ConstStrings::sharedString().iTunesCachePath()
                                        : std::move(cacheFolder))
{
    // The audio layer's reset after a lost device: a running import is aborted.
    m_observer = foundation::NotificationCenter::defaultCenter().addObserver(
        audio::kMediaServicesResetNotification,
        [this](const foundation::Notification&) { mediaServicesWereReset(); }, this);
}

DViTunesImporter::~DViTunesImporter()
{
    // The observer goes first because its callback captures this object. The flag is raised before
    // the queue is released, so the wait lasts no longer than the block in progress.
    foundation::NotificationCenter::defaultCenter().removeObserver(m_observer);
    m_aborted.store(true, std::memory_order_release);
    m_queue.reset(); // waits for the pump; its finalisation finds this object gone and does nothing
}

DViTunesImporter::SongSource DViTunesImporter::songSourceOf(const media::MusicItem& item)
{
    // An empty path becomes an absent one, which importFileBySongData reports as a song that is
    // not local.
    return SongSource{std::to_string(item.persistentId), item.duration,
                      item.path.empty() ? std::nullopt : std::optional(item.path)};
}

DViTunesImporter::SongSource DViTunesImporter::songSourceOf(const DViTunesSongData& row)
{
    return SongSource{std::to_string(row.mediaItem().persistentId), row.duration(), row.itemUrl()};
}

std::string DViTunesImporter::wavPathForSongId(const std::string& songId) const
{
    return foundation::appendingPathComponent(m_cacheFolder, songId + ".wav");
}

void DViTunesImporter::mediaServicesWereReset()
{
    foundation::logMessage("--->LOG Session did restart");
    // The pump's own queue finalises: the reader and the file stay with the thread that is using them.
    abort();
}

bool DViTunesImporter::importFileBySongData(const SongSource& song)
{
    const auto fail = [this](const std::string& error) {
        m_conversion.reset();
        if (m_delegate) m_delegate->importerDidFailImportWithError(this, error);
        return false;
    };
    if (m_conversion) return fail(kErrorInit); // one song per importer at a time
    // Exactly 14,400 seconds passes. The negated comparison also refuses a NaN duration, which a
    // plain "greater than" test would let through.
    if (!(song.duration <= kMaxDurationSeconds)) return fail(kErrorTooLong);
    // Clears a stop request left from an earlier import, which would otherwise end this one before
    // its first block.
    m_aborted.store(false, std::memory_order_release);
    if (!song.assetPath || song.assetPath->empty()) return fail(kErrorNotLocal);
    m_songId = song.persistentId;
    const std::string wavPath = wavPathForSongId(m_songId);
    std::error_code ec;
    // An earlier conversion of the same song goes before the new one is tried, so a failed start
    // does not leave it behind as if it were current. The error is ignored, as there is often no
    // such file.
    std::filesystem::remove(wavPath, ec);

    auto conversion = std::make_unique<Conversion>();
    std::string why;
    // Opened before the folder and the WAV file are created, so an unreadable song leaves no empty
    // file in the cache.
    if (!conversion->converter.open(*song.assetPath, 0, &why)) {
        foundation::logMessage("[ITunes import]: %s", why.c_str());
        return fail(kErrorInit);
    }
    std::filesystem::create_directories(m_cacheFolder, ec);
    if (!conversion->wave.OpenSaveFile(wavPath, static_cast<unsigned>(conversion->converter.outputChannels()),
                                       false))
        return fail(kErrorInit);
    conversion->path = wavPath;
    // The cast drops the fraction: 10.00001 seconds x 44,100 is 441,000.441, giving 441,000
    // frames.
    conversion->expectedFrames = static_cast<std::uint64_t>(song.duration * media::kConvertedSampleRate);
    m_conversion = std::move(conversion);

    // Told before the pump is queued, so the delegate knows the length and rate before the first
    // block reaches it on the other thread.
    if (m_delegate)
        m_delegate->importerWillLoadAudio(
            this, static_cast<std::int64_t>(song.duration * media::kConvertedSampleRate),
            static_cast<float>(media::kConvertedSampleRate));
    // The queue is created by the first import that gets this far and reused by later ones.
    // m_conversion is already set, as the pump dereferences it at once.
    if (!m_queue) m_queue = std::make_unique<foundation::dispatch::SerialQueue>("DViTunesImporter");
    m_queue->async([this] { pump(); });
    return true;
}

void DViTunesImporter::pump()
{
    Conversion& c = *m_conversion;
    std::vector<std::int16_t> block;
    const int channels = c.converter.outputChannels();
    Outcome outcome = Outcome::Finished;
    std::string error;
    while (true) {
        if (m_aborted.load(std::memory_order_acquire)) {
            outcome = Outcome::Aborted;
            break;
        }
        const media::AudioConverter::Status status = c.converter.readBlock(block);
        if (status == media::AudioConverter::Status::End) {
            // The library's length is what the user was shown: a file that stops well short of it was cut
            // off.
            if (c.converter.endsShortOf(c.expectedFrames)) {
                outcome = Outcome::Failed;
                error = "the song ends before its length";
            }
            break;
        }
        if (status == media::AudioConverter::Status::Error) {
            outcome = Outcome::Failed;
            error = c.converter.error();
            break;
        }
        // A block counts single samples across channels: 4,096 values in stereo are 2,048 frames
        // for the file, while the delegate is told 8,192 bytes.
        const auto frames = static_cast<MixSamplePos>(block.size() / static_cast<std::size_t>(channels));
        if (!c.wave.PushSamples(block.data(), frames)) {
            outcome = Outcome::Failed;
            error = "cannot write the converted song";
            break;
        }
        // The file comes first, so the delegate is never handed a block that could not be written.
        if (m_delegate)
            m_delegate->importerDidLoadSampleBuffer(
                this, static_cast<std::int64_t>(block.size() * sizeof(std::int16_t)), channels, block.data());
    }
    // Copied here while the destructor would still be waiting for this queue. It is tested on the
    // main thread, where the object is also destroyed, so the object cannot vanish between the
    // test and the call.
    std::weak_ptr<int> alive = m_alive;
    foundation::dispatch::mainQueue().async([this, alive, outcome, error] {
        if (alive.lock()) finalise(outcome, error);
    });
}

void DViTunesImporter::finalise(Outcome outcome, const std::string& error)
{
    // Emptying m_conversion before any delegate call lets importFileBySongData accept another song
    // by the time the delegate hears of the end.
    std::unique_ptr<Conversion> done = std::move(m_conversion);
    const std::string path = done ? done->path : std::string();
    done.reset(); // closes the file: its header now holds the frames written
    if (outcome == Outcome::Failed) {
        // A song cut short must not pass for a complete one.
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove(path, ec);
        foundation::logMessage("[ITunes import]: %s", error.c_str());
        if (m_delegate) m_delegate->importerDidFailImportWithError(this, error);
    } else if (outcome == Outcome::Aborted || m_aborted.load(std::memory_order_acquire)) {
        // Also reached when the pump had finished but abort() came before this ran; the delegate
        // then hears of an abort, not of a finished song.
        if (m_delegate) m_delegate->importerDidAbort(this);
    } else if (m_delegate) {
        m_delegate->importerDidFinishImportSong(this, m_songId);
    }
}
