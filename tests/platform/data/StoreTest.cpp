// The object store on a temporary file: object URIs, contexts and their isolation, save blocks from
// several threads, schema steps and bound values.
#include "platform/data/Store.h"
#include "platform/data/Context.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// These tests drive data::Store, its contexts and its save blocks through one small entity that
// maps a table with a name and a link to another row of the same table. A test normally starts
// from a store file whose earlier copy has been deleted, writes through a save block or a private
// context, and reads back through another context or a reopened store. The lookup helpers run SQL
// on the context they are given, so the choice of context decides which unsaved changes a check
// can see. The fixture marks the test thread as the main thread first, because the run loop tests
// depend on that.
class Item : public data::Object
{
public:
    // Has to equal the entity name registered in itemModel; it is also the middle part of the URIs
    // that the tests build by hand.
    static constexpr std::string_view kEntityName = "Item";
    Item(data::Context& context, const data::ObjectId& id) : data::Object(context, id) {}

    std::string name() const { return textValue(nameColumn()).value_or(""); }
    void setName(std::string_view v) { setTextValue(nameColumn(), v); }
    // The cast is unchecked. It holds because the link is resolved under kEntityName, and the
    // factory registered for that name creates an Item.
    Item* owner() const { return static_cast<Item*>(toOneValue(ownerColumn(), kEntityName)); }
    void setOwner(Item* o) { setToOneValue(ownerColumn(), o); }

private:
    static const data::Column& nameColumn()
    {
        // A function-local static is built once, on first use, even when threads race to it. That
        // matters here because save blocks on two threads call setName at the same time.
        static const data::Column c("item", "name");
        return c;
    }
    static const data::Column& ownerColumn()
    {
        static const data::Column c("item", "owner");
        return c;
    }
};

// Schema steps are told apart by their position in migrations, so a new step goes at the end. The
// flag yields a one-step or a two-step model for the same file, which the schema test uses to play
// an older and a newer program.
data::Model itemModel(bool withSecondStep = false)
{
    data::Model m;
    // The adjacent literals join into a single step holding two statements. AUTOINCREMENT keeps
    // SQLite from handing out the id of a deleted row again, which the URI test depends on.
    m.migrations = {"CREATE TABLE item (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT,"
                    " owner INTEGER REFERENCES item (id) ON DELETE SET NULL);"
                    "CREATE INDEX item_name ON item (name);"};
    // SQLite accepts a NOT NULL column on an existing table only with a non-null default; rows
    // that are already there then read as 7.
    if (withSecondStep)
        m.migrations.push_back("ALTER TABLE item ADD COLUMN size INTEGER NOT NULL DEFAULT 7;");
    m.entities = {{"Item", "item", [](data::Context& c, const data::ObjectId& id) {
                       return std::unique_ptr<data::Object>(new Item(c, id));
                   }}};
    return m;
}

// DRUMVALE_ROOT must be set before the tests run, since the path is built straight from its value.
// Each test passes its own name, so no two tests share a file.
std::filesystem::path tempStorePath(const std::string& name)
{
    return std::filesystem::path(std::getenv("DRUMVALE_ROOT")) / "stores" / (name + ".sqlite");
}

// Uses EXPECT because the ASSERT macros return without a value and so fit only void functions. On
// failure the caller receives a null store.
std::shared_ptr<data::Store> openFresh(const std::string& name, bool withSecondStep = false)
{
    const auto path = tempStorePath(name);
    std::error_code ec;
    // The write-ahead log and its index go together with the main file, so nothing left by an
    // earlier run sits beside the new database. The error_code overload reports a failure through
    // ec instead of throwing.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix, ec);
    std::string error;
    auto store = data::Store::open(path, itemModel(withSecondStep), &error);
    EXPECT_TRUE(store) << error;
    return store;
}

// Gives the row with the lowest id if several share the name, and null if none does. The name is
// bound as a parameter, so quotes and percent signs in it are plain data.
Item* findByName(data::Context& context, std::string_view name)
{
    return context.fetchFirst<Item>("SELECT id FROM item WHERE name = ?1 ORDER BY id LIMIT 1", name);
}

// COUNT(*) yields one row even for an empty table, so -1 can only mean that the query failed, and
// it never equals a real count.
std::int64_t countItems(data::Context& context)
{
    data::Query q = context.query("SELECT COUNT(*) FROM item");
    return q.step() ? q.int64(0) : -1;
}

class StoreTest : public testing::Test
{
protected:
    void SetUp() override { foundation::markMainThread(); }
};

TEST_F(StoreTest, UriRoundTripsAndNamesNothingOnceDeletedOrFromAnotherStore)
{
    auto store = openFresh("uri");
    auto other = openFresh("uri-other");
    ASSERT_TRUE(store && other);
    EXPECT_NE(store->uuid(), other->uuid());

    std::string uri;
    data::ObjectId id;
    // Only the id and the URI leave the block. The Item belongs to the block's context, so later
    // checks look the row up again through the main context.
    ASSERT_TRUE(store->saveWithBlockAndWait([&](data::Context& c) {
        auto* item = c.insertNewObject<Item>();
        item->setName("kick");
        id = item->objectID();
        uri = item->uriRepresentation();
    }));
    // The row is the first in a new table, so its id is 1 and the URI ends in /Item/p1.
    EXPECT_EQ(uri, "x-coredata://" + store->uuid() + "/Item/p" + std::to_string(id.row));

    auto main = store->mainContext();
    const auto parsed = store->managedObjectIDForURIRepresentation(uri);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, id);
    auto* found = main->existingObjectWithID<Item>(*parsed);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name(), "kick");
    EXPECT_EQ(found, main->existingObjectWithID<Item>(*parsed)) << "one object per row per context";

    // The same row number in another store file is another row: its URI must not resolve here.
    ASSERT_TRUE(
        other->saveWithBlockAndWait([](data::Context& c) { c.insertNewObject<Item>()->setName("x"); }));
    // Both files hold a row with this number, and the URI is well formed. Only the uuid differs,
    // so the refusal has to come from comparing it with the store's own.
    const std::string foreign = "x-coredata://" + other->uuid() + "/Item/p" + std::to_string(id.row);
    EXPECT_FALSE(store->managedObjectIDForURIRepresentation(foreign));

    // Besides the empty text, these spoil the scheme, the entity, the p prefix or the row number.
    // Trailing characters, a minus sign and row 0 all count as malformed.
    for (const std::string& bad :
         {std::string(), std::string("x-coredata://"), "x-coredata://" + store->uuid() + "/Nope/p1",
          "x-coredata://" + store->uuid() + "/Item/1", "x-coredata://" + store->uuid() + "/Item/p",
          "x-coredata://" + store->uuid() + "/Item/p1x", "x-coredata://" + store->uuid() + "/Item/p-1",
          "x-coredata://" + store->uuid() + "/Item/p0", "http://" + store->uuid() + "/Item/p1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(store->managedObjectIDForURIRepresentation(bad));
    }

    ASSERT_TRUE(
        store->saveWithBlockAndWait([&](data::Context& c) { c.deleteObject(c.existingObjectWithID(id)); }));
    EXPECT_EQ(main->existingObjectWithID(id), nullptr);

    // Row ids are never reused, so the old URI cannot come to name a newer row.
    data::ObjectId next;
    ASSERT_TRUE(
        store->saveWithBlockAndWait([&](data::Context& c) { next = c.insertNewObject<Item>()->objectID(); }));
    // The table is empty after the delete, so a plain INTEGER PRIMARY KEY would give out 1 again;
    // with AUTOINCREMENT the new row gets 2.
    EXPECT_GT(next.row, id.row);
    // The old URI still parses, because parsing does not ask whether the row exists. The lookup in
    // the context is what finds nothing.
    EXPECT_EQ(main->existingObjectWithID(*store->managedObjectIDForURIRepresentation(uri)), nullptr);
}

TEST_F(StoreTest, ReopenedFileKeepsItsIdentityAndRows)
{
    std::string uuid;
    std::string uri;
    {
        // The store pointer lives only in this scope, so the store is closed before the files are
        // examined.
        auto store = openFresh("reopen");
        uuid = store->uuid();
        ASSERT_TRUE(store->saveWithBlockAndWait(
            [&](data::Context& c) { uri = c.insertNewObject<Item>()->uriRepresentation(); }));
    }
    // A clean close moves everything into the main file and removes the companions.
    EXPECT_TRUE(std::filesystem::exists(tempStorePath("reopen")));
    for (const char* suffix : {"-wal", "-shm"})
        EXPECT_FALSE(std::filesystem::exists(tempStorePath("reopen").string() + suffix)) << suffix;
    // Opened directly, since openFresh would delete the file whose identity is being checked.
    auto store = data::Store::open(tempStorePath("reopen"), itemModel());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->uuid(), uuid);
    auto id = store->managedObjectIDForURIRepresentation(uri);
    ASSERT_TRUE(id);
    EXPECT_NE(store->mainContext()->existingObjectWithID(*id), nullptr);
}

TEST_F(StoreTest, ChangesAreSeenByOtherContextsOnlyAfterSave)
{
    auto store = openFresh("isolation");
    auto writer = store->newPrivateContext();
    auto reader = store->newPrivateContext();

    auto* item = writer->insertNewObject<Item>();
    item->setName("snare");
    EXPECT_TRUE(writer->hasChanges());
    EXPECT_EQ(findByName(*writer, "snare"), item) << "a context sees its own changes";
    EXPECT_EQ(findByName(*reader, "snare"), nullptr);

    ASSERT_TRUE(writer->save());
    EXPECT_FALSE(writer->hasChanges());
    Item* seen = findByName(*reader, "snare");
    ASSERT_NE(seen, nullptr);

    // An attribute saved later by the writer is read fresh by the reader's existing object.
    item->setName("snare 2");
    // The reader keeps showing the last saved name while the writer's change is pending, then
    // shows the new one through the same object, without a new fetch.
    EXPECT_EQ(seen->name(), "snare");
    ASSERT_TRUE(writer->save());
    EXPECT_EQ(seen->name(), "snare 2");

    // Unsaved changes go with their context.
    {
        auto scratch = store->newPrivateContext();
        scratch->insertNewObject<Item>()->setName("lost");
    }
    EXPECT_EQ(findByName(*reader, "lost"), nullptr);

    // rollback restores deleted objects and drops the rows.
    Item* doomed = findByName(*writer, "snare 2");
    writer->deleteObject(doomed);
    EXPECT_TRUE(doomed->isDeleted());
    // The pointer must stay usable across delete and rollback: the same object loses its deleted
    // mark and reads its saved name again.
    writer->rollback();
    EXPECT_FALSE(doomed->isDeleted());
    EXPECT_EQ(doomed->name(), "snare 2");
}

TEST_F(StoreTest, ToOneLinksAreNullifiedWhenTheTargetGoes)
{
    auto store = openFresh("links");
    auto c = store->newPrivateContext();
    auto* owner = c->insertNewObject<Item>();
    auto* owned = c->insertNewObject<Item>();
    owned->setOwner(owner);
    EXPECT_EQ(owned->owner(), owner);
    c->deleteObject(owner);
    // The link already reads as null before the save, in the context that made the delete, and the
    // owned row itself remains.
    EXPECT_EQ(owned->owner(), nullptr);
    EXPECT_TRUE(c->save());
}

TEST_F(StoreTest, ConcurrentSaveBlocksFromTwoThreadsLoseNothing)
{
    auto store = openFresh("concurrent");
    constexpr int kPerThread = 150;
    std::atomic<int> failures{0};
    auto work = [&](int thread) {
        for (int i = 0; i < kPerThread; ++i) {
            // Each pass is a save of its own, so the two threads compete for the file 300 times in
            // total.
            const bool ok = store->saveWithBlockAndWait([&](data::Context& c) {
                auto* item = c.insertNewObject<Item>();
                item->setName("t" + std::to_string(thread) + "-" + std::to_string(i));
                // Read-modify-write inside the transaction: the owner is the previous row of this thread.
                if (i > 0)
                    item->setOwner(findByName(c, "t" + std::to_string(thread) + "-" + std::to_string(i - 1)));
            });
            // Counted here and checked after both joins, so one failed save does not end the loop.
            if (!ok) ++failures;
        }
    };
    std::thread a(work, 0);
    std::thread b(work, 1);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    auto main = store->mainContext();
    EXPECT_EQ(countItems(*main), 2 * kPerThread);
    for (int t = 0; t < 2; ++t) {
        Item* last = findByName(*main, "t" + std::to_string(t) + "-" + std::to_string(kPerThread - 1));
        ASSERT_NE(last, nullptr);
        ASSERT_NE(last->owner(), nullptr);
        // For thread 0 the last row is t0-149 and its owner must be t0-148, which shows that the
        // block saw the row saved just before it.
        EXPECT_EQ(last->owner()->name(), "t" + std::to_string(t) + "-" + std::to_string(kPerThread - 2));
    }
}

TEST_F(StoreTest, SaveBlocksReadWhatTheyChangeWithoutLosingUpdates)
{
    // Each block reads the counter and writes it back one higher; a block must not read a value that
    // another block is about to replace, or that block's increment is lost.
    auto store = openFresh("counter");
    ASSERT_TRUE(
        store->saveWithBlockAndWait([](data::Context& c) { c.insertNewObject<Item>()->setName("0"); }));
    constexpr int kPerThread = 100;
    std::atomic<int> failures{0};
    auto work = [&] {
        for (int i = 0; i < kPerThread; ++i) {
            const bool ok = store->saveWithBlockAndWait([](data::Context& c) {
                // Fetched by lowest id, because the name holds the count and changes with every
                // block.
                Item* counter = c.fetchFirst<Item>("SELECT id FROM item ORDER BY id LIMIT 1");
                counter->setName(std::to_string(std::stoi(counter->name()) + 1));
            });
            if (!ok) ++failures;
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    Item* counter = store->mainContext()->fetchFirst<Item>("SELECT id FROM item ORDER BY id LIMIT 1");
    ASSERT_NE(counter, nullptr);
    // Two threads with 100 increments each must end at 200; every lost update would leave the
    // result one lower.
    EXPECT_EQ(counter->name(), std::to_string(2 * kPerThread));
}

TEST_F(StoreTest, AsyncSaveCompletesOnTheMainRunLoopAndPerformKeepsOrder)
{
    auto store = openFresh("async");
    std::atomic<bool> done{false};
    bool result = false;
    bool onMain = false;
    store->saveWithBlock([](data::Context& c) { c.insertNewObject<Item>()->setName("hat"); },
                         [&](bool ok) {
                             result = ok;
                             onMain = foundation::isMainThread();
                             done = true;
                         });
    // The completion is delivered by the main run loop, so this thread has to run the loop; simply
    // blocking on the flag would keep the completion from ever running. The 30 seconds bound the
    // wait if it never arrives.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return done.load(); }, 30.0));
    EXPECT_TRUE(result);
    EXPECT_TRUE(onMain);
    EXPECT_NE(findByName(*store->mainContext(), "hat"), nullptr);

    auto context = store->newPrivateContext();
    std::vector<int> order;
    std::atomic<int> ran{0};
    for (int i = 0; i < 20; ++i)
        context->perform([&, i] {
            order.push_back(i);
            ++ran;
            // The empty task wakes the main loop so that it tests its condition again. It is
            // posted after the increment, so the woken loop sees the new count.
            foundation::RunLoop::main().post([] {});
        });
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return ran.load() == 20; }, 30.0));
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) expected[static_cast<std::size_t>(i)] = i;
    // The vector is read inside the context, as it was written there, so the check takes its turn
    // after the queued blocks.
    context->performAndWait([&] { EXPECT_EQ(order, expected); });
}

TEST_F(StoreTest, MainContextPerformAndWaitFromAnotherThreadRunsOnTheMainThread)
{
    auto store = openFresh("mainwait");
    auto main = store->mainContext();
    std::atomic<bool> finished{false};
    bool ranOnMain = false;
    std::thread worker([&] {
        main->performAndWait([&] { ranOnMain = foundation::isMainThread(); });
        finished = true;
        foundation::RunLoop::main().post([] {}); // wakes the loop so it looks at the flag again
    });
    // The worker waits inside performAndWait until this thread runs its block, so the loop must
    // run before the join; joining first would leave both threads waiting for each other.
    const bool ok = foundation::RunLoop::main().runUntil([&] { return finished.load(); }, 30.0);
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(ranOnMain);
}

TEST_F(StoreTest, SchemaStepsRunOnceAndANewerFileIsRefused)
{
    {
        auto v1 = openFresh("schema");
        ASSERT_TRUE(
            v1->saveWithBlockAndWait([](data::Context& c) { c.insertNewObject<Item>()->setName("old"); }));
    }
    {
        // The file already has the first step, so only the second may run; repeating the first
        // would fail because the table exists.
        auto v2 = data::Store::open(tempStorePath("schema"), itemModel(true));
        ASSERT_TRUE(v2);
        auto main = v2->mainContext();
        data::Query q = main->query("SELECT name, size FROM item");
        ASSERT_TRUE(q.step());
        EXPECT_EQ(q.text(0), "old");
        EXPECT_EQ(q.int64(1), 7);
    }
    std::string error;
    // The file now stands at two steps while this model knows one, so opening must fail with a
    // message saying that the file is newer.
    EXPECT_FALSE(data::Store::open(tempStorePath("schema"), itemModel(false), &error));
    EXPECT_NE(error.find("newer"), std::string::npos) << error;

    data::Model broken = itemModel(true);
    broken.migrations.push_back("THIS IS NOT SQL");
    // The third step is invalid SQL. Had it been recorded as done regardless, the two-step model
    // below would be refused as too old for the file.
    EXPECT_FALSE(data::Store::open(tempStorePath("schema"), broken, &error));
    auto again = data::Store::open(tempStorePath("schema"), itemModel(true));
    ASSERT_TRUE(again) << "a failed step leaves the file as it was";
    EXPECT_EQ(findByName(*again->mainContext(), "old") != nullptr, true);
}

TEST_F(StoreTest, TextWithQuotesPercentSignsAndNonAsciiRoundTrips)
{
    auto store = openFresh("text");
    const std::array<std::string, 6> names = {"it's \"quoted\"",
                                              "100% _wild%_",
                                              "Grüße/Ünïcødé 🥁 ドラム",
                                              "'); DROP TABLE item; --",
                                              "",
                                              "tab\tnew\nline"};
    ASSERT_TRUE(store->saveWithBlockAndWait([&](data::Context& c) {
        for (const auto& n : names) c.insertNewObject<Item>()->setName(n);
    }));
    auto main = store->mainContext();
    // Also shows that the name containing DROP TABLE was stored as text, since the table and all
    // its rows are still there.
    EXPECT_EQ(countItems(*main), static_cast<std::int64_t>(names.size()));
    for (const auto& n : names) {
        SCOPED_TRACE(n);
        Item* found = findByName(*main, n);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->name(), n);
    }
    EXPECT_EQ(findByName(*main, "100%"), nullptr) << "values are compared, never matched as patterns";
}

TEST_F(StoreTest, DefaultStorePathLiesInTheLibraryFolder)
{
    // Only the file name and its folder are checked, because the leading part of the path depends
    // on the environment.
    const auto path = data::Store::defaultStorePath("Content");
    EXPECT_EQ(path.filename(), "Content.sqlite");
    EXPECT_EQ(path.parent_path().filename(), "Application Support");
}

} // namespace
