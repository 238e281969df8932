#pragma once
// Shared set-up of the sound-pack tests: a loopback content server serving a catalogue, assets and pack
// archives the test builds; a fresh content database per test; clean pack folders; a network status the
// test sets; and a recorder of the manager's notifications.
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Services/SoundPacks/CoreDataExpansionRegistrar.h"
#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace soundpacks {

namespace fs = std::filesystem;

// Turns the main loop until pred holds; false after 30 s.
bool runMainLoopUntil(const std::function<bool()>& pred);

// Noise bytes: they do not compress, so an archive holding them arrives in several pieces.
std::string incompressibleBytes(std::size_t size);

// Writes the bytes of a zip holding the given entries (name -> contents; a name ending in "/" is a folder).
std::string makeZip(const std::vector<std::pair<std::string, std::string>>& entries);

// The content server: the catalogue at its fixed path (with an ETag, honouring If-None-Match), assets
// under /assets/ (all with the same ETag), archives under /packs/. An archive can be held back after its
// first piece until released.
class ContentServer
{
public:
    ContentServer();
    ~ContentServer();

    std::string url(const std::string& path) const { return m_server.url(path); }
    std::string catalogAddress() const { return url(kCatalogPath); }
    std::string baseAddress() const { return url("/assets/"); }
    std::string packAddress(const std::string& productID) const
    {
        return url("/packs/" + productID + ".zip");
    }

    void setCatalog(const foundation::Array& catalog);
    void setCatalogStatus(int status);
    void setArchive(const std::string& productID, std::string bytes);
    void holdArchive(const std::string& productID); // the next requests stall after their first piece
    void releaseArchives();

    int catalogBodiesServed() const { return m_catalogBodies.load(); }
    int archiveRequests(const std::string& productID) const;
    int assetRequests() const { return m_assetRequests.load(); }
    // Under /endless/: a body of noise without a length that never ends; the bytes sent so far.
    std::string endlessAddress(const std::string& name) const { return url("/endless/" + name); }
    std::uint64_t endlessBytesServed() const { return m_endlessBytes.load(); }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::string m_catalog;
    std::string m_catalogETag;
    int m_catalogStatus = 200;
    std::map<std::string, std::shared_ptr<const std::string>> m_archives;
    std::set<std::string> m_held;
    std::map<std::string, int> m_archiveRequests;
    std::atomic<int> m_catalogBodies{0};
    std::atomic<int> m_assetRequests{0};
    std::atomic<std::uint64_t> m_endlessBytes{0};
    bool m_releasedAll = false;
    dvtest::LoopbackHttpServer m_server;
};

// One pack entry of a catalogue list.
foundation::Dictionary packEntry(const std::string& productIdOrAddress, const std::string& title,
                                 const std::string& md5, std::uint64_t sizeInKB,
                                 const std::string& assetPrefix = "");
foundation::Dictionary bundleEntry(const std::string& productID, const std::string& title,
                                   const std::vector<std::string>& members);
// [base?, {"ProductList": latest}, {"ProductList": full}]
foundation::Array catalogOf(const std::optional<std::string>& base,
                            const std::vector<foundation::Dictionary>& latest,
                            const std::vector<foundation::Dictionary>& full);

// A notification the manager posted, as delivered on the main thread.
struct Posted
{
    std::string name;
    std::string productID;
    foundation::Dictionary userInfo;
    int stateAtDelivery = 0;
};

class Recorder
{
public:
    Recorder();
    ~Recorder();
    std::vector<Posted> all() const;
    std::vector<Posted> named(const std::string& name, const std::string& productID = {}) const;
    std::size_t count(const std::string& name, const std::string& productID = {}) const
    {
        return named(name, productID).size();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Posted> m_posted;
    std::vector<foundation::ObserverToken> m_tokens;
};

class SoundPackTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A manager on the test's folders, defaults, server and network status; registered as the content
    // database's catalogue.
    ExpansionManager& createManager(std::function<std::uint64_t()> freeDiskSpace = nullptr);
    void destroyManager();
    // Starts the manager and waits until the catalogue and its assets have arrived.
    void startAndWaitForCatalog();
    void setNetwork(net::NetworkStatus status);
    static SoundPackFolders folders() { return SoundPackFolders::standard(); }
    static std::size_t entriesIn(const fs::path& folder);

    ContentServer server;
    std::unique_ptr<foundation::UserDefaults> defaults;
    std::unique_ptr<CoreDataExpansionRegistrar> registrar;
    std::unique_ptr<ExpansionManager> manager;
    std::shared_ptr<std::atomic<int>> network = std::make_shared<std::atomic<int>>(1);
    fs::path storeURL;
};

} // namespace soundpacks
