/*
 * Runs queued fetches one after another. enqueue posts startLoop to the main thread, startLoop
 * hands the front entry to the worker queue, and the result returns through onFinished to
 * endTransfer, which pops the entry and calls startLoop again. The front entry therefore stays
 * queued while its transfer lasts. The lock is recursive and held during delegate messages, so a
 * delegate may add or cancel downloads from inside one; onFinished and endTransfer compare
 * generations after such a call before they touch the queue again.
 */
#include "Common/Services/SoundPacks/CacheHelper.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Transfer.h"

#include <cstdio>

namespace {
constexpr double kTimeoutSeconds = 40.0;
constexpr const char* kPartSuffix = ".download";
} // namespace

// Carries a result from the worker to the main thread together with the generation it was started
// under, which is how onFinished recognises a transfer cancelled in the meantime.
struct CacheHelper::Finished
{
    std::uint64_t generation = 0;
    net::TransferResult result;
};

CacheHelper::CacheHelper(foundation::UserDefaults& defaults) : m_defaults(defaults) {}

CacheHelper::~CacheHelper()
{
    cancel();
    // cancel only raises the flag, so this wait is what ends the worker's use of the object. A
    // result already posted to the main thread finds m_alive expired and does nothing.
    m_transferQueue.waitUntilIdle();
}

void CacheHelper::addDownload(const std::string& address, const std::string& destinationPath,
                              bool highPriority)
{
    enqueue(Entry{address, destinationPath, nullptr, false}, highPriority);
}

void CacheHelper::addDownload(const std::string& address, CacheHelperDelegate* delegate, bool highPriority)
{
    enqueue(Entry{address, {}, delegate, false}, highPriority);
}

void CacheHelper::enqueue(Entry entry, bool highPriority)
{
    std::lock_guard lock(m_lock);
    // Index 0 belongs to the transfer in progress, so an urgent entry goes to index 1: with A
    // running and B waiting, adding C gives A, C, B. Several urgent entries in a row end up newest
    // first.
    if (highPriority && !m_queue.empty())
        m_queue.insert(m_queue.begin() + 1, std::move(entry));
    else
        m_queue.push_back(std::move(entry));
    if (m_bIsRunning) return;
    // Set before the loop is posted, so adds that arrive before the main thread gets there do not
    // post a second one.
    m_bIsRunning = true;
    std::weak_ptr<char> alive = m_alive;
    foundation::dispatch::mainQueue().async([this, alive] {
        if (alive.lock()) startLoop();
    });
}

void CacheHelper::cancel()
{
    std::lock_guard lock(m_lock);
    // The new generation makes onFinished drop a result that is already on its way; the flag
    // merely asks the worker to stop early.
    ++m_generation;
    if (m_cancelCurrent) m_cancelCurrent->store(true);
    m_cancelCurrent.reset();
    m_queue.clear();
    m_bIsRunning = false;
}

bool CacheHelper::isRunning() const
{
    std::lock_guard lock(m_lock);
    return m_bIsRunning;
}

std::size_t CacheHelper::pendingCount() const
{
    std::lock_guard lock(m_lock);
    return m_queue.size();
}

std::string CacheHelper::storedETag(const std::string& address) const
{
    const auto tags = m_defaults.dictionaryForKey(kLastETagKey);
    if (!tags) return {};
    const std::string* tag = tags->getString(address);
    return tag != nullptr ? *tag : std::string();
}

void CacheHelper::storeETag(const std::string& address, const std::string* etag)
{
    foundation::Dictionary tags =
        m_defaults.dictionaryForKey(kLastETagKey).value_or(foundation::Dictionary{});
    // A missing or empty tag removes the address, so startLoop finds nothing to send as
    // If-None-Match next time.
    if (etag != nullptr && !etag->empty())
        tags.set(address, *etag);
    else
        tags.erase(address);
    m_defaults.setDictionary(kLastETagKey, std::move(tags));
}

void CacheHelper::startLoop()
{
    std::lock_guard lock(m_lock);
    for (;;) {
        if (m_queue.empty()) {
            m_bIsRunning = false;
            return;
        }
        const Entry& entry = m_queue.front();
        const auto url = net::requestUrlFromText(entry.address);
        if (!url) {
            foundation::logMessage("Cache FAILED Loading: not an http address: %s", entry.address.c_str());
            // Copied first because entry refers into the queue and is gone after pop_front.
            CacheHelperDelegate* delegate = entry.delegate;
            m_queue.pop_front();
            if (delegate != nullptr) delegate->cacheHelperFailedLoadingData(*this);
            continue;
        }
        net::TransferRequest request;
        request.url = *url;
        request.timeoutSeconds = kTimeoutSeconds;
        request.connectTimeoutSeconds = kTimeoutSeconds;
        std::string knownTag;
        // Only delegate entries are fetched conditionally; one the delegate asked to refetch
        // leaves the tag out.
        if (entry.delegate != nullptr && !entry.unconditional) knownTag = storedETag(entry.address);
        if (!knownTag.empty()) request.ifNoneMatch = knownTag;
        if (!entry.destinationPath.empty()) {
            // The body goes to a sibling file, so a broken transfer leaves the existing
            // destination untouched; onFinished renames it into place.
            request.destinationPath = entry.destinationPath + kPartSuffix;
            request.maxBodyBytes = kMaxAssetBytes;
        }

        auto cancelFlag = std::make_shared<std::atomic<bool>>(false);
        m_cancelCurrent = cancelFlag;
        const std::uint64_t generation = m_generation;
        std::weak_ptr<char> alive = m_alive;
        // The worker gets copies of what it needs and never reads the queue, which may change
        // while it runs.
        m_transferQueue.async([this, alive, request, knownTag, cancelFlag, generation] {
            net::TransferHooks hooks;
            // A server that ignores If-None-Match still names its ETag: stop before the body.
            hooks.onResponse = [&knownTag](const net::TransferResponse& r) {
                return knownTag.empty() || !r.isSuccess() || r.etag().value_or("") != knownTag;
            };
            auto finished = std::make_shared<Finished>();
            finished->generation = generation;
            finished->result = net::performTransfer(request, hooks, cancelFlag.get());
            // An error status such as 404 still arrives as Completed, so the status is tested too
            // before the partial file is kept.
            if (finished->result.outcome != net::TransferOutcome::Completed ||
                !finished->result.response.isSuccess())
                if (!request.destinationPath.empty()) std::remove(request.destinationPath.c_str());
            foundation::dispatch::mainQueue().async([this, alive, finished] {
                if (alive.lock()) onFinished(finished);
            });
        });
        return;
    }
}

void CacheHelper::onFinished(const std::shared_ptr<Finished>& f)
{
    std::lock_guard lock(m_lock);
    if (f->generation != m_generation || m_queue.empty()) return;
    m_cancelCurrent.reset();
    Entry& entry = m_queue.front();
    const net::TransferResult& r = f->result;
    switch (r.outcome) {
    case net::TransferOutcome::NotModified:
        foundation::logMessage("Product list has not changed since last check");
        if (entry.delegate != nullptr && entry.delegate->cacheHelperFinishedCatalogUnchanged(*this)) {
            // The delegate may have cancelled, which destroys the element entry refers to, so the
            // front is looked up afresh. It is not popped: startLoop fetches the same entry again,
            // this time without a tag.
            if (f->generation != m_generation || m_queue.empty()) return;
            m_queue.front().unconditional = true;
            startLoop();
            return;
        }
        foundation::logMessage("-- skipping product list update");
        endTransfer(false);
        return;
    case net::TransferOutcome::Failed:
    case net::TransferOutcome::Cancelled:
        foundation::logMessage("Cache FAILED Loading: %s", r.error.c_str());
        endTransfer(true);
        return;
    case net::TransferOutcome::Completed:
        break;
    }
    if (!r.response.isSuccess()) {
        if (r.response.status == 404)
            foundation::logMessage("HTTP error 404 -> no file available at URL: %s", entry.address.c_str());
        else
            foundation::logMessage("HTTP error %ld at URL: %s", r.response.status, entry.address.c_str());
        endTransfer(true);
        return;
    }
    if (entry.delegate != nullptr) {
        const auto etag = r.response.etag();
        // Stored before the delegate sees the data, so a delegate that cannot use it can call
        // forgetETag from the message and get an unconditional fetch next time.
        storeETag(entry.address, etag ? &*etag : nullptr);
        CacheHelperDelegate* delegate = entry.delegate;
        const std::uint64_t generation = m_generation;
        delegate->cacheHelperFinishedWithCatalogData(*this, r.body);
        if (generation != m_generation) return; // the delegate cancelled
    } else {
        const std::string part = entry.destinationPath + kPartSuffix;
        if (std::rename(part.c_str(), entry.destinationPath.c_str()) != 0) {
            foundation::logMessage("Cache could not store %s", entry.destinationPath.c_str());
            std::remove(part.c_str());
        }
    }
    endTransfer(false);
}

void CacheHelper::endTransfer(bool failed)
{
    if (m_queue.empty()) return;
    CacheHelperDelegate* delegate = m_queue.front().delegate;
    const std::uint64_t generation = m_generation;
    // The finished entry is still at the front during the message: an urgent download added by the
    // delegate lands right behind it and runs next, and m_bIsRunning, still true, keeps enqueue
    // from posting another loop.
    if (failed && delegate != nullptr) delegate->cacheHelperFailedLoadingData(*this);
    // After a cancel the front may be an entry added since, and popping it would lose that
    // download.
    if (generation != m_generation) return;
    if (!m_queue.empty()) m_queue.pop_front();
    startLoop();
}
