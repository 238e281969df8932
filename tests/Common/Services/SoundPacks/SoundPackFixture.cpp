/*
 * Runs sound-pack code against a local HTTP server, a new database and emptied folders, with the
 * test body on the main thread. Server handlers work on server threads, so the catalogue and
 * archive data they share with the test sit behind one mutex, while plain counters are atomic.
 * Completion is awaited by turning the main run loop, since blocking that thread would stop the
 * callbacks being waited for. A test fills the server first, then creates the manager, starts it
 * and reads the recorded notifications. Teardown drains queued work before the manager goes, and
 * shuts the database down after it.
 */
#include "SoundPackFixture.h"

#include "Common/Core/CoreData/FileParser.h"
#include "Common/Utils/DVWakeLock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Md5.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/zip/ZipWriter.h"
#include "tests/support/GlobalQueueWait.h"

#include <cstdlib>

namespace soundpacks {

namespace {

// Largest slice written per provider call. A held archive stalls only if it is longer than this,
// because the stall begins at the second slice.
constexpr std::size_t kPiece = 64 * 1024;

class MainThreadEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        foundation::markMainThread();
        ConstStrings::sharedString();
    }
};
// Initialising this at namespace scope registers the environment before the tests run. GoogleTest
// takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new MainThreadEnvironment);

CoreDataManager& database()
{
    return CoreDataManager::sharedInstance();
}

} // namespace

bool runMainLoopUntil(const std::function<bool()>& pred)
{
    // The limit counts turns, not clock time: 30000 turns of at most 1 ms waiting give about 30 s,
    // plus whatever time the callbacks themselves take.
    for (int i = 0; i < 30000; ++i)
        if (foundation::RunLoop::main().runUntil(pred, 0.001)) return true;
    return false;
}

std::string incompressibleBytes(std::size_t size)
{
    std::string noise(size, '\0');
    // A fixed seed makes the noise identical on each run, so sizes and checksums built on it are
    // repeatable. The seed must not be zero, as the xorshift steps below would then yield only
    // zeros.
    std::uint32_t x = 2463534242u;
    for (char& c : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return noise;
}

std::string makeZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    static int counter = 0;
    const std::string path = foundation::tmpPath() + "/made-" + std::to_string(++counter) + ".zip";
    zip::ZipWriter writer;
    EXPECT_TRUE(writer.create(path));
    for (const auto& [name, contents] : entries) {
        if (!name.empty() && name.back() == '/')
            writer.addDirectory(name);
        else
            writer.addText(name, contents);
    }
    // Closing has to come before the read, because a zip's central directory is written at its
    // end.
    EXPECT_TRUE(writer.close());
    std::string bytes;
    foundation::readFileText(path, bytes);
    std::remove(path.c_str());
    return bytes;
}

ContentServer::ContentServer()
{
    auto& routes = m_server.server();
    routes.Get(kCatalogPath, [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        // A configured failure is answered before the ETag is looked at, so even a client with a
        // current copy sees the error.
        if (m_catalogStatus != 200) {
            res.status = m_catalogStatus;
            res.set_content("<html>server trouble</html>", "text/html");
            return;
        }
        res.set_header("ETag", m_catalogETag);
        // A matching ETag returns before the body counter goes up, so catalogBodiesServed() counts
        // full downloads and not revalidations.
        if (req.get_header_value("If-None-Match") == m_catalogETag) {
            res.status = 304;
            return;
        }
        ++m_catalogBodies;
        res.set_content(m_catalog, "application/xml");
    });
    routes.Get(R"(/assets/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        ++m_assetRequests;
        // With one ETag for different assets, a client that identified content by ETag alone would
        // confuse them.
        res.set_header("ETag", "\"same-for-every-asset\"");
        res.set_content("asset " + req.matches[1].str(), "application/octet-stream");
    });
    routes.Get(R"(/packs/(.+)\.zip)", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string id = req.matches[1].str();
        // Sharing ownership keeps these bytes alive for the whole transfer, even if setArchive()
        // replaces the map entry meanwhile.
        std::shared_ptr<const std::string> bytes;
        bool held = false;
        {
            std::lock_guard lock(m_mutex);
            // Counted before the lookup, so requests that end in 404 are included.
            ++m_archiveRequests[id];
            auto it = m_archives.find(id);
            if (it != m_archives.end()) bytes = it->second;
            // Sampled once per request: holding an archive later does not stall a transfer already
            // under way.
            held = m_held.count(id) != 0;
        }
        if (!bytes) {
            res.status = 404;
            return;
        }
        // The provider is called again with a growing offset until the full size is sent. An
        // archive of 150000 bytes goes out as 65536, 65536 and 18928 bytes.
        res.set_content_provider(bytes->size(), "application/zip",
                                 [this, bytes, held](size_t offset, size_t length, httplib::DataSink& sink) {
                                     if (held && offset > 0) {
                                         std::unique_lock lock(m_mutex);
                                         // The result of the wait is ignored, so a test that
                                         // forgets to release gets a slow transfer and not a hang:
                                         // each later piece goes out after 20 s at most.
                                         m_released.wait_for(lock, std::chrono::seconds(20),
                                                             [&] { return m_releasedAll; });
                                     }
                                     sink.write(bytes->data() + offset, std::min(length, kPiece));
                                     return true;
                                 });
    });
    // A body without Content-Length that never ends: it stops only when the client hangs up.
    routes.Get(R"(/endless/(.+))", [this](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
            static const std::string piece = incompressibleBytes(kPiece);
            // Added before the write, so the piece that fails when the client hangs up is counted
            // too.
            m_endlessBytes += piece.size();
            return sink.write(piece.data(), piece.size());
        });
    });
    m_server.start();
}

ContentServer::~ContentServer()
{
    // Must precede the stop: a handler stalled on a held archive would otherwise still be waiting
    // while the server shuts down.
    releaseArchives();
    m_server.stop();
}

void ContentServer::setCatalog(const foundation::Array& catalog)
{
    foundation::Data bytes;
    EXPECT_TRUE(
        foundation::writePropertyList(foundation::Value(catalog), foundation::PlistFormat::Xml, bytes));
    std::lock_guard lock(m_mutex);
    m_catalog.assign(bytes.begin(), bytes.end());
    // Derived from the content, so setting an identical catalogue again keeps the ETag and clients
    // still get 304.
    m_catalogETag = "\"" + foundation::md5Hex(m_catalog) + "\"";
}

void ContentServer::setCatalogStatus(int status)
{
    std::lock_guard lock(m_mutex);
    m_catalogStatus = status;
}

void ContentServer::setArchive(const std::string& productID, std::string bytes)
{
    std::lock_guard lock(m_mutex);
    m_archives[productID] = std::make_shared<const std::string>(std::move(bytes));
}

void ContentServer::holdArchive(const std::string& productID)
{
    std::lock_guard lock(m_mutex);
    m_held.insert(productID);
    // One flag serves all archives, so it is reset here; left true from an earlier release, it
    // would let the new hold pass straight through.
    m_releasedAll = false;
}

void ContentServer::releaseArchives()
{
    {
        std::lock_guard lock(m_mutex);
        m_releasedAll = true;
        m_held.clear();
    }
    m_released.notify_all();
}

int ContentServer::archiveRequests(const std::string& productID) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_archiveRequests.find(productID);
    return it == m_archiveRequests.end() ? 0 : it->second;
}

foundation::Dictionary packEntry(const std::string& productIdOrAddress, const std::string& title,
                                 const std::string& md5, std::uint64_t sizeInKB,
                                 const std::string& assetPrefix)
{
    // The stem is the title up to its first space: "Grand Piano" gives "Grand" and so
    // "Grand_small.png". Without a space, find() returns npos and the whole title is used. Titles
    // sharing a first word share asset names.
    const std::string stem = title.empty() ? std::string("untitled") : title.substr(0, title.find(' '));
    return foundation::Dictionary{
        {"ProductID", productIdOrAddress},
        {"Titel", "  " + title + "\n"},
        {"SubTitel", "Sounds"},
        {"InfoText", "A pack"},
        {"ContentSizeInKB", static_cast<unsigned long long>(sizeInKB)},
        {"DLMD5Sum", md5},
        {"SmallIconUrl", assetPrefix + stem + "_small.png"},
        {"LargeIconUrl", assetPrefix + stem + "_large.png"},
        {"DetailsUrl", assetPrefix + stem + "_details.html"},
        {"PrehearUrls", foundation::Array{assetPrefix + stem + "_demo.m4a"}},
    };
}

foundation::Dictionary bundleEntry(const std::string& productID, const std::string& title,
                                   const std::vector<std::string>& members)
{
    foundation::Array ids;
    for (const auto& m : members) ids.emplace_back(m);
    return foundation::Dictionary{{"ProductID", productID}, {"Titel", title}, {"BundleMembers", ids}};
}

foundation::Array catalogOf(const std::optional<std::string>& base,
                            const std::vector<foundation::Dictionary>& latest,
                            const std::vector<foundation::Dictionary>& full)
{
    auto list = [](const std::vector<foundation::Dictionary>& entries) {
        foundation::Array products;
        for (const auto& e : entries) products.emplace_back(e);
        return foundation::Dictionary{{"ProductList", products}};
    };
    foundation::Array catalog;
    // A missing base is left out, not stored as an empty string, so the latest list is then at
    // index 0 instead of 1.
    if (base) catalog.emplace_back(*base);
    catalog.emplace_back(list(latest));
    catalog.emplace_back(list(full));
    return catalog;
}

Recorder::Recorder()
{
    auto& centre = foundation::NotificationCenter::defaultCenter();
    for (const char* name :
         {kDVExpansionLoadingStarted, kDVExpansionLoadingProgressUpdated,
          kDVExpansionLoadingFinishedSuccessfuly, kDVExpansionLoadingFinishedWithError,
          kDVExpansionInstallationStateChanged, kDVExpansionsListUpdated, kDVNewContentChanged}) {
        m_tokens.push_back(centre.addObserver(name, [this](const foundation::Notification& n) {
            Posted p;
            p.name = n.name;
            if (const std::string* id = n.userInfo.getString("ProductID")) p.productID = *id;
            p.userInfo = n.userInfo;
            // The state is read during delivery because the item may have moved on by the time a
            // test looks. The cast relies on any non-null sender of these notifications being a
            // store item.
            if (n.sender != nullptr)
                p.stateAtDelivery = static_cast<const DVExpansionStoreItem*>(n.sender)->loadingState();
            std::lock_guard lock(m_mutex);
            m_posted.push_back(std::move(p));
        }));
    }
}

Recorder::~Recorder()
{
    for (auto token : m_tokens) foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

std::vector<Posted> Recorder::all() const
{
    std::lock_guard lock(m_mutex);
    return m_posted;
}

std::vector<Posted> Recorder::named(const std::string& name, const std::string& productID) const
{
    std::vector<Posted> out;
    // all() takes the lock and returns a copy. Locking here as well would deadlock, as the mutex
    // is not recursive.
    for (const Posted& p : all())
        if (p.name == name && (productID.empty() || p.productID == productID)) out.push_back(p);
    return out;
}

void SoundPackTest::SetUp()
{
    static int counter = 0;
    ++counter;
    const SoundPackFolders f = folders();
    for (const std::string& folder :
         {f.appStoreCache, f.downloadFolder, f.transferFolder, f.stagingFolder, f.userContentPath}) {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    fs::remove(fs::path(f.libraryPath) / "storekitstate.plist");
    defaults = std::make_unique<foundation::UserDefaults>(foundation::tmpPath() + "/defaults-" +
                                                          std::to_string(counter) + ".plist");
    storeURL = fs::path(foundation::tmpPath()) / ("content-" + std::to_string(counter) + ".sqlite");
    FileParser::releaseInstance();
    // These flags live in the process-wide defaults, not the per-test file, so they would carry
    // over from the previous test unless cleared before the database starts.
    for (const char* key :
         {CoreDataManager::kShouldResetBrowserDatabase, CoreDataManager::kDatabaseSucceeded})
        foundation::UserDefaults::standard().removeObjectForKey(key);
    database().startUp(storeURL);
    ASSERT_TRUE(runMainLoopUntil([] { return database().isReady(); }));
    registrar = std::make_unique<CoreDataExpansionRegistrar>(database());
}

void SoundPackTest::TearDown()
{
    // An uninstall tells the registrar on the global queue, and the database's save answers on the main
    // queue: both have run before the manager, the registrar and the database go.
    for (int pass = 0; pass < 2; ++pass) {
        if (!dvtest::finishGlobalWork()) ADD_FAILURE() << "work on the global queue never finished";
        foundation::RunLoop::main().runFor(0.0);
    }
    destroyManager();
    database().shutDown();
    foundation::RunLoop::main().runFor(0.0);
    EXPECT_EQ(DVWakeLock::count(), 0);
}

ExpansionManager& SoundPackTest::createManager(std::function<std::uint64_t()> freeDiskSpace)
{
    ExpansionManager::Services services;
    services.folders = folders();
    services.defaults = defaults.get();
    services.catalogAddress = server.catalogAddress();
    services.registrar = registrar.get();
    // Captures the shared pointer by value, so the callback stays valid independently of the
    // fixture, and loads the status afresh on each call.
    services.networkStatus = [network = network] { return static_cast<net::NetworkStatus>(network->load()); };
    services.networkPollSeconds = 3600.0; // tests poll by hand
    // Without a caller's function, the manager sees 1 TiB free (2 to the power 40 bytes).
    services.freeDiskSpace = freeDiskSpace ? std::move(freeDiskSpace) : [] { return std::uint64_t{1} << 40; };
    manager = std::make_unique<ExpansionManager>(std::move(services));
    // The empty deleter makes this a non-owning pointer; the unique_ptr remains the owner.
    // destroyManager() therefore clears the lookup before it resets the manager, or the database
    // would keep a dangling pointer.
    database().setExpansionCatalogLookup(
        std::shared_ptr<const ExpansionCatalogLookup>(manager.get(), [](const ExpansionCatalogLookup*) {}));
    return *manager;
}

void SoundPackTest::destroyManager()
{
    if (!manager) return;
    database().setExpansionCatalogLookup(nullptr);
    manager.reset();
    foundation::RunLoop::main().runFor(0.0);
}

void SoundPackTest::startAndWaitForCatalog()
{
    manager->start();
    // A failed assertion here returns only from this helper, so the calling test carries on unless
    // it checks for fatal failures.
    ASSERT_TRUE(runMainLoopUntil([&] {
        return !manager->storeKit().cacheHelper().isRunning() && manager->storeKit().productSource() != 0;
    }));
}

void SoundPackTest::setNetwork(net::NetworkStatus status)
{
    // Stored before the poll, which reads it through the manager's callback. With no manager yet,
    // the value simply waits for the next one.
    network->store(static_cast<int>(status));
    if (manager) manager->networkMonitor().poll();
}

std::size_t SoundPackTest::entriesIn(const fs::path& folder)
{
    std::size_t n = 0;
    std::error_code ec;
    // Counts folders as well as files at every depth. A missing folder sets the error code and
    // gives 0; an error midway ends the count early.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
}

} // namespace soundpacks
