#pragma once
// Converts one song of the music library into a 44,100 Hz 16-bit WAV file in the song cache, named after
// the song's persistent id, handing every converted block to its delegate (which draws the waveform as it
// grows). Start and end run on the main thread, the conversion on the importer's own serial queue.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace foundation::dispatch {
class SerialQueue;
}
namespace media {
struct MusicItem;
}

class DViTunesImporter;
class DViTunesSongData;

class DViTunesImporterDelegate
{
public:
    virtual ~DViTunesImporterDelegate() = default;
    // The WAV file is complete. main thread
    virtual void importerDidFinishImportSong(DViTunesImporter* importer, const std::string& songId) = 0;
    // The import was aborted. main thread
    virtual void importerDidAbort(DViTunesImporter* importer) = 0;
    // The import did not start, or reading failed part-way (the partial file is then removed). main thread
    virtual void importerDidFailImportWithError(DViTunesImporter* /*importer*/, const std::string& /*error*/)
    {}
    // The import starts: the song's duration x 44,100 (truncated) and the rate 44,100. main thread
    virtual void importerWillLoadAudio(DViTunesImporter* /*importer*/, std::int64_t /*frames*/,
                                       float /*frequency*/)
    {}
    // One block of converted audio; data (interleaved 16-bit) is valid during the call only. import queue
    virtual void importerDidLoadSampleBuffer(DViTunesImporter* /*importer*/, std::int64_t /*bytes*/,
                                             int /*channels*/, const std::int16_t* /*data*/)
    {}
};

class DViTunesImporter
{
public:
    // What the importer needs of a music-library song row.
    struct SongSource
    {
        std::string persistentId;             // decimal text; names the cache files
        double duration = 0.0;                // seconds
        std::optional<std::string> assetPath; // absent for a song that is not stored on this machine
    };

    // The source of a song of the music folder's index.
    static SongSource songSourceOf(const media::MusicItem& item);
    // The source of a song row of the media-library browser (no path when its file is gone).
    static SongSource songSourceOf(const DViTunesSongData& row);

    static constexpr double kMaxDurationSeconds = 14400.0;
    static constexpr const char* kErrorTooLong =
        "The duration of the audio is longer than 4 hours. Import aborting.";
    static constexpr const char* kErrorNotLocal =
        "Importing tracks stored on iCloud is not supported, download the track to the device first.";
    static constexpr const char* kErrorInit = "Failed to initialize import";

    // cacheFolder: where converted songs go (the song cache by default). main thread
    explicit DViTunesImporter(std::string cacheFolder = {});
    // Aborts a running import and waits for its queue: block messages may arrive until it returns, no end
    // message follows. main thread
    ~DViTunesImporter();
    DViTunesImporter(const DViTunesImporter&) = delete;
    DViTunesImporter& operator=(const DViTunesImporter&) = delete;

    void setDelegate(DViTunesImporterDelegate* delegate) { m_delegate = delegate; }
    DViTunesImporterDelegate* delegate() const { return m_delegate; }

    // Starts converting; true when it started. Failures are told to the delegate. main thread
    bool importFileBySongData(const SongSource& song);
    // Asks the running import to stop; it ends with importerDidAbort. any thread
    void abort() { m_aborted.store(true, std::memory_order_release); }
    // The media services restarted: logged, and the running import stops on its own queue. any thread
    void mediaServicesWereReset();

    // The WAV file of a song id in the cache folder.
    std::string wavPathForSongId(const std::string& songId) const;
    const std::string& songId() const { return m_songId; }

private:
    enum class Outcome { Finished, Aborted, Failed };
    void pump();                                              // import queue
    void finalise(Outcome outcome, const std::string& error); // main thread

    struct Conversion;
    std::string m_cacheFolder;
    DViTunesImporterDelegate* m_delegate = nullptr;
    std::string m_songId;
    std::atomic<bool> m_aborted{false};
    std::unique_ptr<Conversion> m_conversion; // the running import's converter and file
    std::unique_ptr<foundation::dispatch::SerialQueue> m_queue;
    std::uint64_t m_observer = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
