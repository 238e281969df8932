/*
 * Opens and upgrades a SQLite store file, then hands out contexts that work on it. open() switches
 * one connection to WAL mode, runs the schema steps and settles the store identity in one write
 * transaction, then gives that connection to the main context. Private contexts draw theirs from
 * the idle list guarded by m_poolMutex, or a new one is opened. The save functions run a caller's
 * block between beginWrite() and save() on such a context, and the asynchronous ones post the
 * result to the main queue.
 */
#include "platform/data/Store.h"

#include "platform/data/Context.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Uuid.h"

#include <charconv>
#include <system_error>
#include <utility>

namespace data {

namespace {
constexpr std::string_view kUriScheme = "x-coredata://";

std::string setError(std::string* error, std::string message)
{
    if (error != nullptr) *error = message;
    foundation::logMessage("data: %s", message.c_str());
    return message;
}
} // namespace

Store::Store(std::filesystem::path path, Model model) : m_path(std::move(path)), m_model(std::move(model))
{
    // The three lists run parallel to the entities, so ObjectId::entity indexes all of them.
    // DEFAULT VALUES names no column, so a NOT NULL column added to an entity table needs a
    // default or the insert fails.
    for (const EntityDescription& e : m_model.entities) {
        m_existsSql.push_back("SELECT 1 FROM " + e.table + " WHERE id = ?1");
        m_insertSql.push_back("INSERT INTO " + e.table + " DEFAULT VALUES");
        m_deleteSql.push_back("DELETE FROM " + e.table + " WHERE id = ?1");
    }
}

Store::~Store()
{
    // The main context goes first and without the lock: releaseConnection() takes m_poolMutex, so
    // a context returning its connection while this thread held it would deadlock.
    m_main.reset();
    std::lock_guard lock(m_poolMutex);
    m_idle.clear();
}

std::filesystem::path Store::defaultStorePath(std::string_view name)
{
    return std::filesystem::path(foundation::libraryPath()) / "Application Support" /
           (std::string(name) + ".sqlite");
}

std::shared_ptr<Store> Store::open(const std::filesystem::path& file, Model model, std::string* error,
                                   bool* damaged)
{
    if (damaged != nullptr) *damaged = false;
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);

    std::string message;
    auto connection = Connection::open(file, true, kBusyTimeoutMs, &message, damaged);
    if (!connection) {
        setError(error, "cannot open store " + file.string() + ": " + message);
        return nullptr;
    }
    // Each failure below keeps SQLite's own word on the cause, and whether it found the file damaged.
    const auto because = [&](const std::string& why) {
        if (damaged != nullptr) *damaged = connection->lastErrorIsDamage();
        setError(error, why + ": " + connection->lastErrorWithCause());
    };

    std::string journal;
    {
        Query q = connection->query("PRAGMA journal_mode = WAL");
        if (q.step()) journal = q.text(0);
    }
    if (journal != "wal") {
        because("store " + file.string() + " cannot use WAL mode");
        return nullptr;
    }

    std::shared_ptr<Store> store(new Store(file, std::move(model)));

    // The write lock is taken before the version is read. Two programs opening a new file could
    // otherwise both see version 0 and both run the first step; now the second waits, then reads
    // what the first committed.
    if (!connection->exec("BEGIN IMMEDIATE")) {
        because("store " + file.string() + " is locked");
        return nullptr;
    }
    auto fail = [&](const std::string& why) {
        // The cause is read before ROLLBACK, which would replace the connection's last error.
        because(why);
        connection->exec("ROLLBACK");
        return nullptr;
    };

    int version = 0;
    {
        Query q = connection->query("PRAGMA user_version");
        if (q.step()) version = static_cast<int>(q.int64(0));
    }
    const int target = store->m_model.version();
    if (version > target) {
        connection->exec("ROLLBACK");
        setError(error, "store " + file.string() + " has schema version " + std::to_string(version) +
                            ", newer than this program's " + std::to_string(target));
        return nullptr;
    }

    if (!connection->exec("CREATE TABLE IF NOT EXISTS dv_store_metadata ("
                          "key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)"))
        return fail("cannot create the store metadata");

    // With version 1 and target 3 this runs migrations[1] and migrations[2], reported on failure
    // as steps 2 and 3. A step must not contain its own COMMIT, which would end the outer
    // transaction and leave fail() nothing to undo.
    for (int step = version; step < target; ++step) {
        if (!connection->exec(store->m_model.migrations[static_cast<std::size_t>(step)]))
            return fail("schema step " + std::to_string(step + 1) + " failed");
    }
    // The version is our own integer, never outside input.
    if (version != target && !connection->exec("PRAGMA user_version = " + std::to_string(target)))
        return fail("cannot record the schema version");

    {
        Query q = connection->query("SELECT value FROM dv_store_metadata WHERE key = 'uuid'");
        if (q.step()) store->m_uuid = q.text(0);
    }
    // The identity is made when none is stored and read back on later opens, so URIs stay valid
    // across runs.
    if (store->m_uuid.empty()) {
        store->m_uuid = foundation::makeUuidString();
        Query q =
            connection->query("INSERT OR REPLACE INTO dv_store_metadata (key, value) VALUES ('uuid', ?1)");
        q.bind(1, store->m_uuid);
        if (!q.execute()) return fail("cannot write the store identity");
    }
    if (!connection->exec("COMMIT")) return fail("cannot commit the schema");

    // The last argument is null where private contexts pass shared_from_this(): the store owns
    // m_main, so a shared pointer kept there would form a cycle and the store would never be
    // freed.
    store->m_main =
        std::make_unique<Context>(*store, Context::Concurrency::Main, std::move(connection), nullptr);
    return store;
}

int Store::entityIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < m_model.entities.size(); ++i)
        if (m_model.entities[i].name == name) return static_cast<int>(i);
    return -1;
}

std::string Store::uriRepresentation(const ObjectId& id) const
{
    if (!id.valid() || id.store != this) return {};
    // Entity Note and row 7 end the URI in /Note/p7. The parser below splits at the next slash, so
    // an entity name containing one would not read back.
    std::string uri(kUriScheme);
    uri += m_uuid;
    uri += '/';
    uri += m_model.entities[static_cast<std::size_t>(id.entity)].name;
    uri += "/p";
    uri += std::to_string(id.row);
    return uri;
}

std::optional<ObjectId> Store::managedObjectIDForURIRepresentation(std::string_view uri) const
{
    if (!uri.starts_with(kUriScheme)) return std::nullopt;
    uri.remove_prefix(kUriScheme.size());

    const auto slash1 = uri.find('/');
    if (slash1 == std::string_view::npos || uri.substr(0, slash1) != m_uuid) return std::nullopt;
    uri.remove_prefix(slash1 + 1);

    const auto slash2 = uri.find('/');
    if (slash2 == std::string_view::npos) return std::nullopt;
    const int entity = entityIndex(uri.substr(0, slash2));
    if (entity < 0) return std::nullopt;
    uri.remove_prefix(slash2 + 1);

    if (uri.size() < 2 || uri[0] != 'p') return std::nullopt;
    uri.remove_prefix(1);
    std::int64_t row = 0;
    const auto [end, ec] = std::from_chars(uri.data(), uri.data() + uri.size(), row);
    // The whole rest must be one positive number: p7 gives row 7, while p7x stops early, p0 and
    // p-7 fail the range check and an overflowing number sets ec.
    if (ec != std::errc() || end != uri.data() + uri.size() || row <= 0) return std::nullopt;
    return ObjectId{entity, row, this};
}

std::shared_ptr<Context> Store::mainContext()
{
    // Aliasing pointer: it keeps the store (which owns the main context) alive.
    return std::shared_ptr<Context>(shared_from_this(), m_main.get());
}

std::shared_ptr<Context> Store::newPrivateContext()
{
    auto connection = acquireConnection();
    if (!connection) return nullptr;
    return std::make_shared<Context>(*this, Context::Concurrency::Private, std::move(connection),
                                     shared_from_this());
}

bool Store::saveWithBlockAndWait(const std::function<void(Context&)>& block)
{
    if (foundation::isMainThread() && m_main->hasChanges())
        foundation::logString("data: a waiting save on the main thread while the main context holds unsaved "
                              "changes waits for the main context's own write lock");
    auto context = newPrivateContext();
    if (!context) return false;
    bool ok = false;
    context->performAndWait([&] {
        // The block's reads and writes form one transaction: another block cannot commit between what
        // this one reads and what it writes back (no lost updates, no duplicate find-or-create rows).
        context->beginWrite();
        block(*context);
        ok = context->save();
    });
    return ok;
}

void Store::saveWithBlock(std::function<void(Context&)> block, std::function<void(bool)> completion)
{
    std::function<void(bool, const std::string&)> told;
    // An empty completion must stay empty: once wrapped it would pass the check in
    // saveWithBlockReporting() and throw when called.
    if (completion)
        told = [completion = std::move(completion)](bool ok, const std::string&) { completion(ok); };
    saveWithBlockReporting(std::move(block), std::move(told));
}

void Store::saveWithBlockReporting(std::function<void(Context&)> block,
                                   std::function<void(bool saved, const std::string& error)> completion)
{
    auto context = newPrivateContext();
    if (!context) {
        if (completion)
            foundation::dispatch::mainQueue().async(
                [completion] { completion(false, "the store cannot open a connection"); });
        return;
    }
    Context* raw = context.get();
    // The lambda holds a plain pointer and the local shared pointer ends with this function, so
    // this relies on perform() to keep the context alive until the block has run.
    raw->perform([raw, block = std::move(block), completion = std::move(completion)] {
        raw->beginWrite(); // one transaction from the first read, as in saveWithBlockAndWait
        block(*raw);
        const bool ok = raw->save();
        // The error text is copied before posting, since the context may be gone when the main
        // queue runs the completion.
        if (completion)
            foundation::dispatch::mainQueue().async(
                [completion, ok, error = raw->saveError()] { completion(ok, error); });
    });
}

std::unique_ptr<Connection> Store::acquireConnection()
{
    {
        std::lock_guard lock(m_poolMutex);
        if (!m_idle.empty()) {
            auto connection = std::move(m_idle.back());
            m_idle.pop_back();
            return connection;
        }
    }
    std::string message;
    // Creation is off here: if the store file has vanished, this fails and does not bring back an
    // empty database without tables.
    auto connection = Connection::open(m_path, false, kBusyTimeoutMs, &message);
    if (!connection) foundation::logMessage("data: cannot open a connection: %s", message.c_str());
    return connection;
}

void Store::releaseConnection(std::unique_ptr<Connection> connection)
{
    if (!connection) return;
    // A leftover transaction would keep its locks while idle and pass its uncommitted writes to
    // the next context.
    if (connection->inTransaction()) connection->exec("ROLLBACK");
    std::lock_guard lock(m_poolMutex);
    // The limit counts idle connections, not those in use; with 8 already idle, a ninth is closed
    // when its pointer is destroyed.
    if (m_idle.size() < kMaxIdleConnections) m_idle.push_back(std::move(connection));
}

} // namespace data
