#pragma once
// A context is a working session on the store: its objects, its connection and its unsaved changes.
// Changes are written through to the context's connection inside a write transaction that opens with the
// first change and ends at save() (commit) or rollback(); other contexts see them only after the save.
// A context that holds unsaved changes holds the store's write lock, so save or roll back promptly and never
// wait for another context's save while holding changes.
//
// Objects are typed handles on rows, owned by their context (one object per row per context) and valid for
// the context's life. Attribute getters read the row each time, so a saved change by another context is
// seen at the next read.

#include "platform/data/Sqlite.h"
#include "platform/data/Store.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace data {

// One sort key of a fetch ("sort_rank" descending, "cdexpansion.user_created" ascending).
struct SortDescriptor
{
    std::string key;
    bool ascending = true;
    friend bool operator==(const SortDescriptor&, const SortDescriptor&) = default;
};

// The two fixed statements that read and write one column of one table by row id.
class Column
{
public:
    Column(std::string_view table, std::string_view column);
    const std::string& selectSql() const { return m_select; }
    const std::string& updateSql() const { return m_update; }

private:
    std::string m_select;
    std::string m_update;
};

class Context;

// Base of the typed entity classes.
class Object
{
public:
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const ObjectId& objectID() const { return m_id; }
    Context& managedObjectContext() const { return *m_context; }
    const std::string& entityName() const;
    // The URI form of the id, tied to this store file.
    std::string uriRepresentation() const;
    // Deleted in this context (saved or not).
    bool isDeleted() const { return m_deleted; }

protected:
    Object(Context& context, const ObjectId& id) : m_context(&context), m_id(id) {}

    // Column access on this object's row; nothing for NULL or a row that no longer exists.
    std::optional<std::string> textValue(const Column& column) const;
    void setTextValue(const Column& column, std::optional<std::string_view> value);
    std::optional<std::int64_t> integerValue(const Column& column) const;
    void setIntegerValue(const Column& column, std::optional<std::int64_t> value);
    std::optional<double> realValue(const Column& column) const;
    void setRealValue(const Column& column, std::optional<double> value);
    // A to-one link stored as the target's row id.
    Object* toOneValue(const Column& column, std::string_view targetEntity) const;
    void setToOneValue(const Column& column, const Object* target);

private:
    friend class Context;
    Context* m_context;
    ObjectId m_id;
    bool m_deleted = false;
};

class Context : public std::enable_shared_from_this<Context>
{
public:
    enum class Concurrency { Main, Private };

    Context(Store& store, Concurrency concurrency, std::unique_ptr<Connection> connection,
            std::shared_ptr<Store> keepAlive);
    // Rolls back unsaved changes and hands the connection back to the store.
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    Store& store() const { return *m_store; }
    Concurrency concurrency() const { return m_concurrency; }

    // Runs fn with the context to itself: private contexts run it on the calling thread (serialised with
    // perform blocks; nesting is fine); the main context runs it on the main thread, waiting for it when
    // called from another thread. any thread
    void performAndWait(const std::function<void()>& fn);
    // Runs fn later: private contexts on a background queue, one block at a time in submission order; the
    // main context on the main run loop. The context stays alive until the block has run. any thread
    void perform(std::function<void()> fn);

    // Commits the changes; true when there was nothing to commit or the commit succeeded. After a failed
    // write the changes are rolled back and save answers false.
    bool save();
    // Drops every unsaved change.
    void rollback();
    bool hasChanges() const;

    // The object for an id, or nullptr when the id is of another store or its row no longer exists.
    Object* existingObjectWithID(const ObjectId& id);
    template <typename T> T* existingObjectWithID(const ObjectId& id)
    {
        return dynamic_cast<T*>(existingObjectWithID(id));
    }
    // The registered object for a row known to exist (fetch results).
    Object* objectForRow(int entity, std::int64_t row);

    // Inserts a row with the table's defaults; nullptr when the write failed.
    Object* insertNewObject(std::string_view entityName);
    template <typename T> T* insertNewObject() { return static_cast<T*>(insertNewObject(T::kEntityName)); }
    void deleteObject(Object* object);

    // A fixed statement on this context's connection (values through Query::bind).
    Query query(std::string_view sql) { return m_connection->query(sql); }
    // Statements that change rows call this first; false when the write lock could not be taken.
    bool beginWrite();
    // Records a failed write so that save() rolls back and reports it; the reason is the connection's last
    // error unless one is given (the first reason recorded stays).
    void markFailed(std::string reason = {});
    // Why the last save() failed: the first recorded reason (empty when none is known, or after a save
    // that succeeded).
    const std::string& saveError() const { return m_saveError; }

    // Fetches whose SQL selects the row id of T's entity in column 0.
    template <typename T, typename... Args> T* fetchFirst(std::string_view sql, const Args&... args)
    {
        const int entity = m_store->entityIndex(T::kEntityName);
        Query q = query(sql);
        q.bindAll(args...);
        if (!q.step()) return nullptr;
        return static_cast<T*>(objectForRow(entity, q.int64(0)));
    }
    template <typename T, typename... Args>
    std::vector<T*> fetchAll(std::string_view sql, const Args&... args)
    {
        const int entity = m_store->entityIndex(T::kEntityName);
        std::vector<std::int64_t> rows;
        {
            Query q = query(sql);
            q.bindAll(args...);
            while (q.step()) rows.push_back(q.int64(0));
        }
        std::vector<T*> out;
        out.reserve(rows.size());
        for (std::int64_t row : rows) out.push_back(static_cast<T*>(objectForRow(entity, row)));
        return out;
    }

private:
    void drain();

    struct Key
    {
        int entity;
        std::int64_t row;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash
    {
        std::size_t operator()(const Key& k) const noexcept
        {
            return std::hash<std::int64_t>()(k.row) ^ (static_cast<std::size_t>(k.entity) << 56);
        }
    };

    Store* m_store;
    Concurrency m_concurrency;
    std::unique_ptr<Connection> m_connection;
    std::shared_ptr<Store> m_keepAlive; // private contexts keep their store open
    std::unordered_map<Key, std::unique_ptr<Object>, KeyHash> m_objects;
    std::vector<Object*> m_deletedSinceSave;
    bool m_failed = false;
    std::string m_failure, m_saveError;

    std::recursive_mutex m_execMutex;
    std::mutex m_queueMutex;
    std::deque<std::function<void()>> m_pending;
    bool m_draining = false;
};

} // namespace data
