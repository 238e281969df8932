#pragma once
// A serial HTTP fetcher for the sound-pack catalogue and its assets: one transfer at a time, each result
// either written to a file or handed to a delegate. A delegate destination is fetched conditionally with
// the ETag its address answered last time (kept per address in the defaults under "LastETag"), so an
// unchanged catalogue is not downloaded again. Only a 2xx answer counts as success; a file destination
// is always written when it succeeds, replacing the file atomically.
//
// Downloads may be queued from any thread; transfers start, and every delegate message arrives, on the
// main thread. The transfer itself runs on a worker thread and streams file destinations to disk.
#include "platform/foundation/Dispatch.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace foundation {
class UserDefaults;
}

class CacheHelper;

// What a delegate destination hears. Main thread.
class CacheHelperDelegate
{
public:
    virtual ~CacheHelperDelegate() = default;
    virtual void cacheHelperFinishedWithCatalogData(CacheHelper& helper, const std::string& data)
    {
        (void)helper;
        (void)data;
    }
    // The document has not changed since the last answer: true fetches it all the same, false skips it.
    virtual bool cacheHelperFinishedCatalogUnchanged(CacheHelper& helper)
    {
        (void)helper;
        return false;
    }
    virtual void cacheHelperFailedLoadingData(CacheHelper& helper) { (void)helper; }
};

class CacheHelper
{
public:
    // The defaults key holding a dictionary of address -> ETag.
    static constexpr const char* kLastETagKey = "LastETag";
    // The most an asset written to a file (an icon, a details page) may hold; a longer answer fails and
    // leaves nothing behind.
    static constexpr std::uint64_t kMaxAssetBytes = 8u << 20;

    explicit CacheHelper(foundation::UserDefaults& defaults);
    // Stops the transfer in progress and waits for its thread. Main thread.
    ~CacheHelper();
    CacheHelper(const CacheHelper&) = delete;
    CacheHelper& operator=(const CacheHelper&) = delete;

    // High priority goes right behind the transfer in progress. Any thread.
    void addDownload(const std::string& address, const std::string& destinationPath, bool highPriority);
    void addDownload(const std::string& address, CacheHelperDelegate* delegate, bool highPriority);
    // Stops the transfer in progress and empties the queue. Any thread.
    void cancel();

    // Forgets the ETag of the address, so its next fetch is unconditional. Any thread.
    void forgetETag(const std::string& address) { storeETag(address, nullptr); }

    bool isRunning() const;
    std::size_t pendingCount() const;

private:
    struct Entry
    {
        std::string address;
        std::string destinationPath;
        CacheHelperDelegate* delegate = nullptr;
        bool unconditional = false; // fetch even when unchanged (the delegate asked for it)
    };
    struct Finished;

    void enqueue(Entry entry, bool highPriority);
    void startLoop();                                    // main thread
    void onFinished(const std::shared_ptr<Finished>& f); // main thread
    void endTransfer(bool failed);                       // main thread, lock held
    std::string storedETag(const std::string& address) const;
    void storeETag(const std::string& address, const std::string* etag);

    foundation::UserDefaults& m_defaults;
    mutable std::recursive_mutex m_lock; // guards the queue; held during delegate messages
    std::deque<Entry> m_queue;           // front: the transfer in progress
    bool m_bIsRunning = false;
    std::uint64_t m_generation = 0; // bumped by cancel: late results of a cancelled transfer are dropped
    std::shared_ptr<std::atomic<bool>> m_cancelCurrent;
    std::shared_ptr<char> m_alive = std::make_shared<char>();
    foundation::dispatch::SerialQueue m_transferQueue{"CacheHelper"}; // last: destroyed (joined) first
};
