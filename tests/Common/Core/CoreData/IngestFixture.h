#pragma once
// Shared set-up of the start-up and ingest tests: content roots in the sandbox (bundle, user content root,
// first-generation container), a fixture tree of factory, user, first-generation and pack content, a
// table-backed sound-pack catalogue, a fresh store per test, notification recording, and readers that
// describe what the database holds.

#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDGenre.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/CoreData/ExpansionCatalogLookup.h"
#include "Common/Core/CoreData/FileParser.h"
#include "Common/Utils/DVWakeLock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ingest {

namespace fs = std::filesystem;

inline const ConstStrings& strings()
{
    return ConstStrings::sharedString();
}
inline CoreDataManager& manager()
{
    return CoreDataManager::sharedInstance();
}

inline void touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) std::fclose(f);
}

// Turns the main loop until pred holds (checked at least every millisecond: work finishing on other
// threads does not wake the loop); false after 30 s.
inline bool runMainLoopUntil(const std::function<bool()>& pred)
{
    for (int i = 0; i < 30000; ++i)
        if (foundation::RunLoop::main().runUntil(pred, 0.001)) return true;
    return false;
}

// The catalogue as the sound-pack services answer it, from a fixed table.
class TableCatalog : public ExpansionCatalogLookup
{
public:
    explicit TableCatalog(std::vector<ExpansionCatalogEntry> entries) : m_entries(std::move(entries)) {}

    std::optional<ExpansionCatalogEntry> findItemWithTitle(std::string_view folderTitle) const override
    {
        std::string title(folderTitle);
        if (const auto cut = title.rfind(" Library"); cut != std::string::npos) title.erase(cut);
        while (!title.empty() && title.back() == ' ') title.pop_back();
        for (const auto& e : m_entries)
            if (e.productTitle == title) return e;
        return std::nullopt;
    }
    std::optional<ExpansionCatalogEntry> findItemWithProductID(std::string_view productID) const override
    {
        for (const auto& e : m_entries)
            if (e.productID == productID) return e;
        return std::nullopt;
    }
    std::optional<std::string> getRootFolderForExpansion(const ExpansionCatalogEntry& entry) const override
    {
        const fs::path root = strings().userContentPath();
        std::error_code ec;
        if (fs::is_directory(root / entry.productTitle, ec)) return entry.productTitle;
        if (fs::is_directory(root / (entry.productTitle + " Library"), ec))
            return entry.productTitle + " Library";
        return std::nullopt;
    }

private:
    std::vector<ExpansionCatalogEntry> m_entries;
};

// Records the notifications of the database's passes, with isReady at the time of delivery.
class Recorder
{
public:
    Recorder()
    {
        auto& centre = foundation::NotificationCenter::defaultCenter();
        for (const char* name : {CoreDataManager::kInitStarted, CoreDataManager::kInitComplete,
                                 CoreDataManager::kReloadSoundBrowser}) {
            m_tokens.push_back(centre.addObserver(name, [this](const foundation::Notification& n) {
                std::lock_guard lock(m_mutex);
                names.push_back(n.name);
                readyAtComplete = manager().isReady();
            }));
        }
        m_tokens.push_back(
            centre.addObserver(CoreDataManager::kInitProgress, [this](const foundation::Notification& n) {
                std::lock_guard lock(m_mutex);
                progress.push_back(n.userInfo.getDouble("progress").value_or(-1.0));
                progressOnMainThread = progressOnMainThread && foundation::isMainThread();
            }));
        m_tokens.push_back(centre.addObserver(CoreDataManager::kLegacyBrowserDataUpdated,
                                              [this](const foundation::Notification&) { ++legacyUpdates; }));
    }
    ~Recorder()
    {
        for (auto token : m_tokens) foundation::NotificationCenter::defaultCenter().removeObserver(token);
    }
    std::size_t count(std::string_view name) const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
    }
    // Runs the main loop until the pass's completion notice arrives.
    bool waitForComplete(std::size_t completions = 1)
    {
        return runMainLoopUntil([&] { return count(CoreDataManager::kInitComplete) >= completions; });
    }

    std::vector<std::string> names;
    std::vector<double> progress;
    bool readyAtComplete = false;
    bool progressOnMainThread = true;
    std::atomic<int> legacyUpdates{0};

private:
    mutable std::mutex m_mutex;
    std::vector<foundation::ObserverToken> m_tokens;
};

class IngestTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The fixture tree of every test: two factory libraries, the user library, the first generation's user
    // library, a pack the catalogue knows ("Deep House", in "Deep House Library") and one it does not.
    static void buildFixtureTree();
    // Full rebuild on this test's store, waited for on the main loop.
    void rebuild(Recorder& recorder, std::size_t completions = 1);

    // Every row of the asset type as "product id:rel_path" -> "genre path" or "node path".
    template <typename Asset> static std::map<std::string, std::string> rows();
    // The libraries as product id -> "name|rel_path|source|user|rank|system|installed".
    static std::map<std::string, std::string> libraries();
    // Product ids in the folder tags of the folder at the node path ("" when there is no such folder).
    static std::string folderTags(const std::string& nodePath);
    static std::string genrePath(CDGenre* genre);
    static std::string nodePath(CDUserPathNode* node);
    static CDUserPathNode* folderAt(const std::string& nodePath);

    static fs::path userRoot() { return strings().userContentPath(); }
    static fs::path bundleRoot() { return strings().factoryContentPath(); }
    static fs::path legacyRoot() { return *strings().appGroupUserContentPath(); }

    fs::path storeURL;
};

} // namespace ingest
