#pragma once
// The content database's object store on one SQLite file: the model (entities and the schema steps that
// build it), object ids with a URI form tied to this store file, a main-thread context and fresh private
// contexts, and the save blocks that run work in a private context and commit it in one transaction.
//
// The file runs in WAL mode, so readers never wait for the writer. Each context owns one connection for
// its life (taken from a small pool), so a connection is never used by two threads at once and a context
// sees only what others have saved, never their unsaved changes.

#include "platform/data/Sqlite.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace data {

class Context;
class Object;
class Store;

// Names one row of one entity in one open store. Rows cross threads only in this form (or as its URI).
struct ObjectId
{
    int entity = -1;
    std::int64_t row = 0;
    const Store* store = nullptr;

    bool valid() const { return entity >= 0 && row > 0 && store != nullptr; }
    friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

// One entity: its public name (used in URIs), its table, and how to make its typed object.
struct EntityDescription
{
    std::string name;
    std::string table;
    std::function<std::unique_ptr<Object>(Context&, const ObjectId&)> make;
};

// The schema: migrations[i] brings a store of version i to version i + 1 (the first builds the tables from
// nothing). Every table named by an entity must have an INTEGER PRIMARY KEY AUTOINCREMENT id, so a row id
// is never reused and the URI of a deleted row can never name a later row.
struct Model
{
    std::vector<std::string> migrations;
    std::vector<EntityDescription> entities;

    int version() const { return static_cast<int>(migrations.size()); }
};

class Store : public std::enable_shared_from_this<Store>
{
public:
    // A writer waits this long for another context's transaction before giving up.
    static constexpr int kBusyTimeoutMs = 10000;

    // Opens the store file, creating it (and its folder) when missing, switches it to WAL mode and
    // migrates its schema to the model's version. nullptr and a message in *error when the file cannot be
    // opened, holds a newer schema than the model, or a migration step fails (the file is left as it was).
    // damaged (when given) tells whether SQLite said the file is corrupt or not a database; a full disk, an
    // I/O or permission failure or a lock is not damage. any thread
    static std::shared_ptr<Store> open(const std::filesystem::path& file, Model model,
                                       std::string* error = nullptr, bool* damaged = nullptr);
    // The default location of a store named `name`: Library/Application Support/<name>.sqlite. any thread
    static std::filesystem::path defaultStorePath(std::string_view name);

    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Random identity written when the file was created; a rebuilt file gets a new one.
    const std::string& uuid() const { return m_uuid; }
    const Model& model() const { return m_model; }
    // Index of the entity with this name, or -1.
    int entityIndex(std::string_view name) const;

    // "x-coredata://<store uuid>/<Entity>/p<row>". any thread
    std::string uriRepresentation(const ObjectId& id) const;
    // The id named by a URI of this store; nothing for malformed text, another store's URI (another
    // device, a rebuilt file) or an unknown entity. Whether the row still exists is the context's question.
    // any thread
    std::optional<ObjectId> managedObjectIDForURIRepresentation(std::string_view uri) const;

    // The main-thread context. Holding the pointer keeps the store open. any thread may ask; only the main
    // thread uses it (other threads go through performAndWait/perform).
    std::shared_ptr<Context> mainContext();
    // A fresh private context with a connection of its own. any thread
    std::shared_ptr<Context> newPrivateContext();

    // Runs block in a fresh private context on the calling thread and commits its changes in one
    // transaction; true when the commit succeeded (a failed write rolls everything back). The transaction
    // holds the write lock from the block's start, so save blocks run one at a time and each reads what
    // the previous ones saved; never wait for another save block from inside one. any thread
    bool saveWithBlockAndWait(const std::function<void(Context&)>& block);
    // The same on a background queue; completion (optional) gets the result on the main run loop.
    // any thread
    void saveWithBlock(std::function<void(Context&)> block, std::function<void(bool)> completion = nullptr);
    // The same, the completion also getting why a failed save failed (the database's or the block's
    // reason; empty when none is known). any thread
    void saveWithBlockReporting(std::function<void(Context&)> block,
                                std::function<void(bool saved, const std::string& error)> completion);

    // Connection pool used by contexts. any thread
    std::unique_ptr<Connection> acquireConnection();
    void releaseConnection(std::unique_ptr<Connection> connection);

    // Per-entity SQL built once from the model.
    const std::string& existsSql(int entity) const { return m_existsSql[static_cast<std::size_t>(entity)]; }
    const std::string& insertSql(int entity) const { return m_insertSql[static_cast<std::size_t>(entity)]; }
    const std::string& deleteSql(int entity) const { return m_deleteSql[static_cast<std::size_t>(entity)]; }

private:
    Store(std::filesystem::path path, Model model);

    static constexpr std::size_t kMaxIdleConnections = 8;

    std::filesystem::path m_path;
    Model m_model;
    std::string m_uuid;
    std::vector<std::string> m_existsSql;
    std::vector<std::string> m_insertSql;
    std::vector<std::string> m_deleteSql;

    std::mutex m_poolMutex;
    std::vector<std::unique_ptr<Connection>> m_idle;

    std::unique_ptr<Context> m_main;
};

} // namespace data
