// Start-up of the content database: the rebuild decision, a rebuild's notifications, progress and readiness
// while the main loop keeps turning, later starts without a rebuild, and shut-down during a rebuild.
#include "IngestFixture.h"
#include "tests/support/BoundedWait.h"
#include "tests/support/GlobalQueueWait.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/resource.h>
#include <thread>

using namespace ingest;

namespace {

void writeFile(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

fs::path withSuffix(const fs::path& url, const char* suffix)
{
    fs::path out = url;
    out += suffix;
    return out;
}

// Holds the ingest thread at its first "DVLegacyBrowserDataUpdated" until released.
class IngestGate
{
public:
    IngestGate()
    {
        m_token = foundation::NotificationCenter::defaultCenter().addObserver(
            CoreDataManager::kLegacyBrowserDataUpdated, [this](const foundation::Notification&) {
                std::unique_lock lock(m_mutex);
                if (m_passed) return;
                m_reached = true;
                m_changed.notify_all();
                m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_open; });
                m_passed = true;
            });
    }
    ~IngestGate()
    {
        open();
        foundation::NotificationCenter::defaultCenter().removeObserver(m_token);
    }
    bool waitUntilReached()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_reached; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reached = false;
    bool m_open = false;
    bool m_passed = false;
    foundation::ObserverToken m_token;
};

} // namespace

TEST_F(IngestTest, RebuildDecisionTable)
{
    struct Case
    {
        const char* what;
        bool reset;
        std::optional<bool> succeeded;
        bool store, marker, companions;
        bool rebuild;
    };
    const Case cases[] = {
        {"first launch", false, std::nullopt, false, false, false, true},
        {"reset requested", true, true, true, true, true, true},
        {"earlier rebuild did not succeed", false, false, true, true, true, true},
        {"clean shut-down: no -wal, no -shm", false, true, true, true, false, false},
        {"all present", false, true, true, true, true, false},
        {"store file gone", false, true, false, true, true, true},
        {"rebuild interrupted: no marker", false, true, true, false, true, true},
    };
    auto& defaults = foundation::UserDefaults::standard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path url = storeURL.parent_path() / "decision" / "store.sqlite";
        fs::remove_all(url.parent_path());
        const std::vector<fs::path> files{url, CoreDataManager::rebuildMarkerPath(url),
                                          withSuffix(url, "-wal"), withSuffix(url, "-shm")};
        if (c.store) writeFile(files[0]);
        if (c.marker) writeFile(files[1]);
        if (c.companions) writeFile(files[2]), writeFile(files[3]);
        defaults.setBool(CoreDataManager::kShouldResetBrowserDatabase, c.reset);
        if (c.succeeded)
            defaults.setBool(CoreDataManager::kDatabaseSucceeded, *c.succeeded);
        else
            defaults.removeObjectForKey(CoreDataManager::kDatabaseSucceeded);

        EXPECT_EQ(CoreDataManager::decideRebuildForStoreURL(url), c.rebuild);
        const bool present[] = {c.store, c.marker, c.companions, c.companions};
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(fs::exists(files[i]), present[i] && !c.reset)
                << files[i] << ": a reset deletes them all";
    }
    defaults.removeObjectForKey(CoreDataManager::kShouldResetBrowserDatabase);
}

TEST_F(IngestTest, RebuildRunsBesideTheMainLoopWithRisingProgressThenLaterStartsAreReadyAtOnce)
{
    // Enough files for the progress to move in many steps.
    for (int i = 0; i < 300; ++i)
        touch(userRoot() / "User Library" / "My Samples" / "Bulk" / ("s" + std::to_string(i) + ".wav"));
    foundation::UserDefaults::standard().setBool(CoreDataManager::kShouldResetBrowserDatabase, true);

    Recorder recorder;
    IngestGate gate;
    manager().startUp(storeURL);
    EXPECT_FALSE(manager().isReady());
    EXPECT_EQ(recorder.count(CoreDataManager::kInitStarted), 1u);
    EXPECT_EQ(DVWakeLock::count(), 1);
    manager().startUp(storeURL); // once until shutDown
    // Becoming active with a re-index request while the rebuild runs: the rebuild covers it.
    foundation::UserDefaults::standard().setBool(CoreDataManager::kShouldResetAppGroupDatabase, true);
    manager().spawnAppGroupUpdateTask();
    EXPECT_EQ(recorder.count(CoreDataManager::kInitStarted), 1u);

    // The pass is held inside its first batch; the main loop still turns.
    ASSERT_TRUE(gate.waitUntilReached());
    bool turned = false;
    foundation::RunLoop::main().post([&] { turned = true; });
    EXPECT_TRUE(runMainLoopUntil([&] { return turned; }));
    EXPECT_FALSE(manager().isReady());
    gate.open();

    ASSERT_TRUE(recorder.waitForComplete());
    EXPECT_TRUE(recorder.readyAtComplete) << "isReady turns true before the completion notice";
    EXPECT_TRUE(recorder.progressOnMainThread);
    ASSERT_GT(recorder.progress.size(), 10u);
    // Each announced step is more than 1/261 (the last one, completing the bar, may be smaller).
    for (std::size_t i = 1; i + 1 < recorder.progress.size(); ++i)
        EXPECT_GT(recorder.progress[i], recorder.progress[i - 1] + 1.0 / 262.0) << i;
    EXPECT_GT(recorder.progress.back(), recorder.progress[recorder.progress.size() - 2]);
    EXPECT_GT(recorder.progress.front(), 0.0);
    EXPECT_EQ(recorder.progress.back(), 1.0);
    EXPECT_EQ(DVWakeLock::count(), 0);
    auto& defaults = foundation::UserDefaults::standard();
    EXPECT_TRUE(defaults.boolForKey(CoreDataManager::kDatabaseSucceeded));
    EXPECT_FALSE(defaults.boolForKey(CoreDataManager::kShouldResetBrowserDatabase));
    EXPECT_FALSE(defaults.boolForKey(CoreDataManager::kShouldResetAppGroupDatabase));
    EXPECT_TRUE(fs::exists(CoreDataManager::rebuildMarkerPath(storeURL)));
    EXPECT_EQ(rows<CDSample>().size(), 312u);

    // A clean close removes the -wal and -shm files; the next start still needs no rebuild.
    manager().shutDown();
    EXPECT_FALSE(fs::exists(withSuffix(storeURL, "-wal")));
    EXPECT_FALSE(fs::exists(withSuffix(storeURL, "-shm")));
    manager().startUp(storeURL);
    EXPECT_TRUE(manager().isReady());
    EXPECT_EQ(recorder.count(CoreDataManager::kInitStarted), 1u);

    // A re-index request at launch runs the re-index alone.
    manager().shutDown();
    defaults.setBool(CoreDataManager::kShouldResetAppGroupDatabase, true);
    manager().startUp(storeURL);
    EXPECT_FALSE(manager().isReady());
    ASSERT_TRUE(recorder.waitForComplete(2));
    EXPECT_FALSE(defaults.boolForKey(CoreDataManager::kShouldResetAppGroupDatabase));
    EXPECT_EQ(recorder.count(CoreDataManager::kInitStarted), 2u);
}

TEST_F(IngestTest, ShutDownDuringARebuildStopsItCleanlyAndTheNextStartRebuilds)
{
    Recorder recorder;
    {
        IngestGate gate;
        manager().startUp(storeURL);
        ASSERT_TRUE(gate.waitUntilReached());
        // The pass resumes only once shut-down has asked it to stop, so it must see the request.
        std::thread opener([&] {
            if (!dvtest::spinUntil([] { return manager().isStopping(); }))
                ADD_FAILURE() << "shut-down never asked the rebuild to stop";
            gate.open();
        });
        manager().shutDown();
        opener.join();
    }
    EXPECT_EQ(manager().store(), nullptr);
    EXPECT_TRUE(manager().isReady());
    EXPECT_EQ(DVWakeLock::count(), 0);
    foundation::RunLoop::main().runFor(0.0);
    EXPECT_EQ(recorder.count(CoreDataManager::kInitComplete), 0u);
    EXPECT_FALSE(foundation::UserDefaults::standard().boolForKey(CoreDataManager::kDatabaseSucceeded));
    EXPECT_FALSE(fs::exists(CoreDataManager::rebuildMarkerPath(storeURL)));

    manager().startUp(storeURL);
    EXPECT_EQ(recorder.count(CoreDataManager::kInitStarted), 2u);
    ASSERT_TRUE(recorder.waitForComplete());
    EXPECT_EQ(rows<CDKit>().size(), 8u);
}

// A content database that is there but cannot be opened (damaged, or not a database at all) is kept aside
// and a fresh one is built from the content folders, instead of the program going on without its library.
TEST_F(IngestTest, ADamagedStoreIsMovedAsideAndRebuilt)
{
    touch(userRoot() / "User Library" / "My Samples" / "Kick.wav");
    auto& defaults = foundation::UserDefaults::standard();
    defaults.setBool(CoreDataManager::kShouldResetBrowserDatabase, false);
    defaults.setBool(CoreDataManager::kDatabaseSucceeded, true);
    const std::string damaged(8192, '\x5a');
    fs::create_directories(storeURL.parent_path());
    {
        std::ofstream(storeURL, std::ios::binary) << damaged;
        std::ofstream(CoreDataManager::rebuildMarkerPath(storeURL)) << "";
    }
    ASSERT_FALSE(CoreDataManager::decideRebuildForStoreURL(storeURL)) << "the store looks complete";

    Recorder recorder;
    manager().startUp(storeURL);
    ASSERT_NE(manager().store(), nullptr) << "a fresh store is open";
    ASSERT_TRUE(recorder.waitForComplete());
    EXPECT_TRUE(manager().isReady());
    EXPECT_FALSE(rows<CDSample>().empty());
    EXPECT_TRUE(fs::exists(CoreDataManager::rebuildMarkerPath(storeURL)));
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(storeURL.parent_path()))
        if (e.path().filename().string().find(".damaged-") != std::string::npos) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream in(aside.front(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged) << "kept as it was";
}

// A store that cannot be opened because the disk is full (here the file size limit stands in, so SQLite
// cannot make its shared-memory file) is not damaged: it stays where it is, byte for byte, with the rows
// only it holds, the library says why it is unavailable, and the next start with room opens it again.
TEST_F(IngestTest, AFullDiskAtStartKeepsTheStoreAndSaysWhy)
{
    touch(userRoot() / "User Library" / "My Samples" / "Kick.wav");
    foundation::UserDefaults::standard().setBool(CoreDataManager::kShouldResetBrowserDatabase, true);
    Recorder recorder;
    manager().startUp(storeURL);
    ASSERT_TRUE(recorder.waitForComplete());
    ASSERT_TRUE(manager().store()->saveWithBlockAndWait([](data::Context& c) {
        auto* pack = c.insertNewObject<CDExpansion>();
        pack->setName("Lofi Pack");
        pack->setProduct_id("com.example.lofi"); // known only to the database
        pack->setRel_path("Lofi Pack Library");
    }));
    const auto packIds = [] {
        std::set<std::string> ids;
        for (CDExpansion* pack :
             manager().getManagedContext()->fetchAll<CDExpansion>("SELECT id FROM cdexpansion"))
            ids.insert(pack->product_id());
        return ids;
    };
    const std::set<std::string> packs = packIds();
    ASSERT_EQ(packs.count("com.example.lofi"), 1u);
    ASSERT_TRUE(dvtest::finishGlobalWork());
    manager().shutDown();
    ASSERT_FALSE(fs::exists(withSuffix(storeURL, "-shm")));
    std::ifstream before(storeURL, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(before), {}};
    ASSERT_GT(bytes.size(), 4096u);

    {
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limit{4096, saved.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        manager().startUp(storeURL);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    EXPECT_EQ(manager().store(), nullptr);
    EXPECT_TRUE(manager().isReady()) << "no rebuild was started";
    EXPECT_NE(manager().storeUnavailableReason().find("File too large"), std::string::npos)
        << manager().storeUnavailableReason();
    for (const auto& e : fs::directory_iterator(storeURL.parent_path()))
        EXPECT_EQ(e.path().filename().string().find(".damaged-"), std::string::npos) << e.path();
    std::ifstream after(storeURL, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(after), {}) == bytes) << "the store is untouched";

    manager().shutDown();
    manager().startUp(storeURL);
    ASSERT_NE(manager().store(), nullptr);
    EXPECT_EQ(manager().storeUnavailableReason(), "");
    EXPECT_EQ(packIds(), packs) << "the rows only the database held are there";
    EXPECT_EQ(recorder.count(CoreDataManager::kInitStarted), 1u) << "the store was not rebuilt";
}
