/*
 * Keeps the installed flags, the sizes on disk and the download queue of the packs in one property
 * list file. They all live in m_state, which the constructor loads. Setting a flag, or adding to,
 * removing from or completing part of the queue, writes the whole file at once, while a new size
 * waits in memory for the next save. A queue entry holds an id, a bundle id when it was queued as
 * part of one, and later a done mark. Questions about one bundle are answered by filtering the
 * queue through predicateForBundle.
 */
#include "Common/Services/SoundPacks/DVStoreKitState.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/PropertyList.h"

#include <algorithm>

namespace {
constexpr const char* kFileName = "storekitstate.plist";
// These names are the stored format; after a change to one, values saved under the old name would
// no longer be found.
constexpr const char* kQueueKey = "DVDownloadQueue";
constexpr const char* kSizeKey = "DVSizeOnDisk";
constexpr const char* kIdKey = "id";
constexpr const char* kBundleKey = "bundle";
constexpr const char* kDoneKey = "done";

// The result points into the entry. It is null when the entry is no dictionary or its id is no
// string, so the callers pass over a damaged entry.
const std::string* entryID(const foundation::Value& entry)
{
    const foundation::Dictionary* d = entry.getDictionary();
    return d != nullptr ? d->getString(kIdKey) : nullptr;
}

bool entryDone(const foundation::Value& entry)
{
    const foundation::Dictionary* d = entry.getDictionary();
    return d != nullptr && d->get(kDoneKey).boolOr(false);
}
} // namespace

DVStoreKitState::DVStoreKitState(std::string libraryPath)
    : m_path(foundation::appendingPathComponent(libraryPath, kFileName))
{
    loadFromDisk();
}

// Clears first, so any failure leaves an empty state. A missing file is normal on a first run and
// is not logged; an existing one that cannot be read is.
void DVStoreKitState::loadFromDisk()
{
    m_state.clear();
    foundation::Data bytes;
    if (!foundation::readFileBytes(m_path, bytes)) {
        if (foundation::fileExists(m_path))
            foundation::logMessage("Failure reading store kit state %s", m_path.c_str());
        return;
    }
    foundation::Value root;
    std::string error;
    if (!foundation::readPropertyList(bytes, root, &error) || root.getDictionary() == nullptr) {
        foundation::logMessage("Failure deserializing store kit state %s", error.c_str());
        return;
    }
    m_state = *root.getDictionary();
}

// A failure is only logged: the change stays in memory and goes out with the next save that works.
void DVStoreKitState::saveToDisk()
{
    foundation::Data bytes;
    std::string error;
    if (!foundation::writePropertyList(foundation::Value(m_state), foundation::PlistFormat::Binary, bytes,
                                       &error)) {
        foundation::logMessage("failure serializing store kit state %s", error.c_str());
        return;
    }
    if (!foundation::writeFileAtomically(m_path, bytes.data(), bytes.size())) {
        foundation::logMessage("failure writing store kit state");
    }
    // Linux backup tools exclude whole folders (CACHEDIR.TAG), not single files: the state file is small
    // and is kept in backups.
}

// Flags sit at the top level beside the queue and the sizes; the suffix keeps an id apart from
// those keys, so "drums" gives "drums.installed".
std::string DVStoreKitState::getKeyForInstalledItemWithID(const std::string& productID)
{
    return productID + ".installed";
}

bool DVStoreKitState::boolForKey(const std::string& key) const
{
    return m_state.get(key).boolOr(false);
}

void DVStoreKitState::setKey(const std::string& key, bool value)
{
    m_state.set(key, value);
    saveToDisk();
}

bool DVStoreKitState::hasInstalledProductWithID(const std::string& productID) const
{
    return boolForKey(getKeyForInstalledItemWithID(productID));
}

void DVStoreKitState::setIsInstalled(bool installed, const std::string& productID)
{
    setKey(getKeyForInstalledItemWithID(productID), installed);
}

// Creates the dictionary when it is missing or of another type, so the caller can write at once.
// The reference points into m_state and must not be kept across a reload.
foundation::Dictionary& DVStoreKitState::sizeOnDiskDictionary()
{
    foundation::Value& v = m_state[kSizeKey];
    if (v.getDictionary() == nullptr) v = foundation::Dictionary{};
    return *v.getDictionary();
}

// Zero removes the entry, which reads back as 0 all the same.
void DVStoreKitState::setSizeOnDisk(std::uint64_t bytes, const std::string& productID)
{
    if (bytes == 0)
        sizeOnDiskDictionary().erase(productID);
    else
        sizeOnDiskDictionary().set(productID, foundation::Value(static_cast<unsigned long long>(bytes)));
}

std::uint64_t DVStoreKitState::getSizeOnDiskOfProductID(const std::string& productID) const
{
    const foundation::Dictionary* sizes = m_state.getDictionary(kSizeKey);
    if (sizes == nullptr) return 0;
    // A negative stored number reads as 0, since the cast alone would turn -1 into a huge size.
    return static_cast<std::uint64_t>(std::max<std::int64_t>(0, sizes->get(productID).integerOr(0)));
}

foundation::Array& DVStoreKitState::downloadQueue()
{
    foundation::Value& v = m_state[kQueueKey];
    if (v.getArray() == nullptr) v = foundation::Array{};
    return *v.getArray();
}

const foundation::Array* DVStoreKitState::downloadQueue() const
{
    return m_state.getArray(kQueueKey);
}

// For a pack queued alone the bundle key is left out, not stored empty; predicateForBundle and
// markDownloadComplete test for its absence.
foundation::Dictionary DVStoreKitState::createQueueEntry(const std::string& productID,
                                                         const std::optional<std::string>& bundleID)
{
    foundation::Dictionary entry{{kIdKey, productID}};
    if (bundleID) entry.set(kBundleKey, *bundleID);
    return entry;
}

bool DVStoreKitState::queueContainsProduct(const std::string& productID) const
{
    const foundation::Array* queue = downloadQueue();
    if (queue == nullptr) return false;
    return std::any_of(queue->begin(), queue->end(), [&](const foundation::Value& e) {
        const std::string* id = entryID(e);
        return id != nullptr && *id == productID;
    });
}

// No bundle id means packs queued on their own, not every entry; no completed value accepts both
// done and waiting entries.
bool DVStoreKitState::predicateForBundle(const foundation::Value& entry,
                                         const std::optional<std::string>& bundleID,
                                         std::optional<bool> completed)
{
    const foundation::Dictionary* d = entry.getDictionary();
    if (d == nullptr) return false;
    const foundation::Value* bundle = d->find(kBundleKey);
    const bool bundleMatches =
        bundleID ? (bundle != nullptr && bundle->getString() != nullptr && *bundle->getString() == *bundleID)
                 : bundle == nullptr;
    if (!bundleMatches) return false;
    if (completed) return entryDone(entry) == *completed;
    return true;
}

std::vector<std::string>
DVStoreKitState::convertEntriesToProductIDs(const std::optional<std::string>& bundleID,
                                            std::optional<bool> completed) const
{
    std::vector<std::string> ids;
    const foundation::Array* queue = downloadQueue();
    if (queue == nullptr) return ids;
    for (const foundation::Value& e : *queue)
        if (predicateForBundle(e, bundleID, completed))
            if (const std::string* id = entryID(e)) ids.push_back(*id);
    return ids;
}

// Adds a product at most once across all bundles; a second request returns false and saves
// nothing, even when the first is done but still listed.
bool DVStoreKitState::addToDownloadQueue(const std::string& productID,
                                         const std::optional<std::string>& bundleID)
{
    if (queueContainsProduct(productID)) return false;
    downloadQueue().push_back(createQueueEntry(productID, bundleID));
    saveToDisk();
    return true;
}

void DVStoreKitState::removeFromDownloadQueue(const std::string& productID)
{
    foundation::Array& queue = downloadQueue();
    std::erase_if(queue, [&](const foundation::Value& e) {
        const std::string* id = entryID(e);
        return id != nullptr && *id == productID;
    });
    saveToDisk();
}

// Marks first, then drops the entry if it has no bundle. Bundle entries stay so that progress can
// be counted: with three packs queued and one done, the completed count is 1, two are waiting and
// the size is 3.
void DVStoreKitState::markDownloadComplete(const std::string& productID)
{
    foundation::Array& queue = downloadQueue();
    for (foundation::Value& e : queue) {
        const std::string* id = entryID(e);
        if (id != nullptr && *id == productID) e.getDictionary()->set(kDoneKey, true);
    }
    std::erase_if(queue, [&](const foundation::Value& e) {
        const std::string* id = entryID(e);
        return id != nullptr && *id == productID && !e.getDictionary()->contains(kBundleKey);
    });
    saveToDisk();
}

void DVStoreKitState::removeCompletedFromDownloadQueueForBundle(const std::optional<std::string>& bundleID)
{
    std::erase_if(downloadQueue(),
                  [&](const foundation::Value& e) { return predicateForBundle(e, bundleID, true); });
    saveToDisk();
}

std::vector<std::string>
DVStoreKitState::getDownloadQueueForBundle(const std::optional<std::string>& bundleID) const
{
    return convertEntriesToProductIDs(bundleID, false);
}

int DVStoreKitState::getCompletedCountForBundle(const std::optional<std::string>& bundleID) const
{
    return static_cast<int>(convertEntriesToProductIDs(bundleID, true).size());
}

// Also true when nothing was queued for the bundle.
bool DVStoreKitState::isQueueCompleteForBundle(const std::optional<std::string>& bundleID) const
{
    return getDownloadQueueForBundle(bundleID).empty();
}

int DVStoreKitState::getDownloadQueueSizeForBundle(const std::optional<std::string>& bundleID) const
{
    return static_cast<int>(convertEntriesToProductIDs(bundleID, std::nullopt).size());
}

// Counts done entries too, and entries without an id, which getDownloadQueue leaves out, so the
// two can differ.
int DVStoreKitState::getDownloadQueueSize() const
{
    const foundation::Array* queue = downloadQueue();
    return queue == nullptr ? 0 : static_cast<int>(queue->size());
}

std::vector<std::string> DVStoreKitState::getDownloadQueue() const
{
    std::vector<std::string> ids;
    if (const foundation::Array* queue = downloadQueue())
        for (const foundation::Value& e : *queue)
            if (const std::string* id = entryID(e)) ids.push_back(*id);
    return ids;
}
