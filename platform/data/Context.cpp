/*
 * Reads and writes single columns of database rows through typed handles, and gathers the writes
 * of one context into a transaction. A getter runs its column's select at once; a setter passes
 * through beginWrite, which opens the transaction if needed, and then runs the update. The first
 * failure sets a flag that refuses further writes until save or rollback clears it, so a
 * half-applied set of changes is not committed. Work handed to a context runs under its execution
 * mutex, and private contexts queue theirs for a single drain at a time.
 */
#include "platform/data/Context.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <utility>

namespace data {

Column::Column(std::string_view table, std::string_view column)
{
    // Table and column names are fixed identifiers of the model, never outside input.
    m_select.append("SELECT ").append(column).append(" FROM ").append(table).append(" WHERE id = ?1");
    // The row is ?1 in both statements and the new value is ?2; readColumn and writeColumn bind by
    // these numbers.
    m_update.append("UPDATE ").append(table).append(" SET ").append(column).append(" = ?2 WHERE id = ?1");
}

// ---- Object

const std::string& Object::entityName() const
{
    return m_context->store().model().entities[static_cast<std::size_t>(m_id.entity)].name;
}

std::string Object::uriRepresentation() const
{
    return m_context->store().uriRepresentation(m_id);
}

namespace {

// The column's value in the row, taken from the query by `read`; none when it is NULL or the row is gone.
template <typename Read> auto readColumn(Context& context, std::int64_t row, const Column& column, Read read)
{
    Query q = context.query(column.selectSql());
    q.bind(1, row);
    using Value = decltype(read(q));
    // Both returns spell out the same optional type, because the function's return type is deduced
    // and has to agree.
    if (!q.step() || q.isNull(0)) return std::optional<Value>();
    return std::optional<Value>(read(q));
}

// Sets the column in the row (NULL for none) within the context's write; a failed write marks the save
// failed.
template <typename T>
void writeColumn(Context& context, std::int64_t row, const Column& column, std::optional<T> value)
{
    // Once the context has failed, the change is dropped here without a word to the setter's
    // caller; save() is where the failure shows.
    if (!context.beginWrite()) return;
    Query q = context.query(column.updateSql());
    q.bind(1, row);
    if (value)
        q.bind(2, *value);
    else
        q.bind(2, nullptr);
    if (!q.execute()) context.markFailed();
}

} // namespace

std::optional<std::string> Object::textValue(const Column& column) const
{
    return readColumn(*m_context, m_id.row, column, [](Query& q) { return q.text(0); });
}

void Object::setTextValue(const Column& column, std::optional<std::string_view> value)
{
    if (!m_deleted) writeColumn(*m_context, m_id.row, column, value);
}

std::optional<std::int64_t> Object::integerValue(const Column& column) const
{
    return readColumn(*m_context, m_id.row, column, [](Query& q) { return q.int64(0); });
}

void Object::setIntegerValue(const Column& column, std::optional<std::int64_t> value)
{
    if (!m_deleted) writeColumn(*m_context, m_id.row, column, value);
}

std::optional<double> Object::realValue(const Column& column) const
{
    return readColumn(*m_context, m_id.row, column, [](Query& q) { return q.real(0); });
}

void Object::setRealValue(const Column& column, std::optional<double> value)
{
    if (!m_deleted) writeColumn(*m_context, m_id.row, column, value);
}

Object* Object::toOneValue(const Column& column, std::string_view targetEntity) const
{
    const auto row = integerValue(column);
    if (!row) return nullptr;
    // The linked row is not checked for existence, so a link to a row since removed still gives an
    // object, whose getters then answer none.
    return m_context->objectForRow(m_context->store().entityIndex(targetEntity), *row);
}

void Object::setToOneValue(const Column& column, const Object* target)
{
    // Only the row number is stored, which is why toOneValue must be told the target's entity.
    setIntegerValue(column,
                    target != nullptr ? std::optional<std::int64_t>(target->objectID().row) : std::nullopt);
}

// ---- Context

Context::Context(Store& store, Concurrency concurrency, std::unique_ptr<Connection> connection,
                 std::shared_ptr<Store> keepAlive)
    : m_store(&store), m_concurrency(concurrency), m_connection(std::move(connection)),
      m_keepAlive(std::move(keepAlive))
{}

Context::~Context()
{
    // The objects go first, while the connection and store they reach through the context still
    // exist.
    m_objects.clear();
    if (m_concurrency == Concurrency::Private)
        m_store->releaseConnection(std::move(m_connection));
    else if (m_connection && m_connection->inTransaction())
        m_connection->exec("ROLLBACK");
}

void Context::performAndWait(const std::function<void()>& fn)
{
    if (m_concurrency == Concurrency::Main && !foundation::isMainThread()) {
        foundation::dispatch::mainQueue().sync([&] { fn(); });
        return;
    }
    // The mutex is recursive, so fn may call performAndWait again on the same thread; drain takes
    // the same mutex, which keeps queued blocks from overlapping with fn.
    std::lock_guard lock(m_execMutex);
    fn();
}

void Context::perform(std::function<void()> fn)
{
    if (m_concurrency == Concurrency::Main) {
        auto keep = m_store->shared_from_this();
        foundation::dispatch::mainQueue().async([keep, fn = std::move(fn)] { fn(); });
        return;
    }
    {
        std::lock_guard lock(m_queueMutex);
        m_pending.push_back(std::move(fn));
        // Only the call that finds no drain active schedules one. If A, B and C arrive before it
        // runs, A schedules it and B and C just join the queue.
        if (m_draining) return;
        m_draining = true;
    }
    auto self = shared_from_this();
    foundation::dispatch::globalQueue().async([self] { self->drain(); });
}

void Context::drain()
{
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(m_queueMutex);
            // The empty check and the clearing of m_draining share one lock with the push in
            // perform, so a new block is either seen here or starts a new drain; none is left
            // stranded.
            if (m_pending.empty()) {
                m_draining = false;
                return;
            }
            fn = std::move(m_pending.front());
            m_pending.pop_front();
        }
        // The queue lock is already released, so the block itself may call perform.
        std::lock_guard exec(m_execMutex);
        fn();
    }
}

bool Context::beginWrite()
{
    if (m_failed) return false;
    if (m_connection->inTransaction()) return true;
    // IMMEDIATE takes the write lock now (waiting up to the busy timeout), so a transaction never has to
    // upgrade from reading to writing half-way, which is where concurrent writers would deadlock.
    if (!m_connection->exec("BEGIN IMMEDIATE")) {
        foundation::logMessage("data: cannot start a write: %s", m_connection->lastError().c_str());
        markFailed();
        return false;
    }
    return true;
}

void Context::markFailed(std::string reason)
{
    // A later reason replaces nothing already recorded, but it does fill in for a failure that was
    // noted without any text.
    if (!m_failed || m_failure.empty())
        m_failure = reason.empty() ? m_connection->lastError() : std::move(reason);
    m_failed = true;
}

bool Context::save()
{
    m_saveError.clear();
    if (m_failed) {
        // Copied because rollback() clears m_failure.
        const std::string failure = m_failure;
        rollback();
        m_saveError = failure;
        return false;
    }
    if (!m_connection->inTransaction()) return true;
    if (!m_connection->exec("COMMIT")) {
        foundation::logMessage("data: save failed: %s", m_connection->lastError().c_str());
        // Taken before the rollback, which runs another statement on the same connection and could
        // change its last error.
        const std::string failure = m_connection->lastError();
        rollback();
        m_saveError = failure;
        return false;
    }
    // The deletions are now permanent, so a later rollback must not mark these objects as live
    // again.
    m_deletedSinceSave.clear();
    return true;
}

void Context::rollback()
{
    if (m_connection->inTransaction()) m_connection->exec("ROLLBACK");
    // The deleted rows are back, so their objects become usable again. Objects of rows inserted
    // since the last save stay registered, though their rows are gone.
    for (Object* object : m_deletedSinceSave) object->m_deleted = false;
    m_deletedSinceSave.clear();
    m_failed = false;
    m_failure.clear();
}

bool Context::hasChanges() const
{
    // Transactions here begin only through beginWrite, so an open one stands for unsaved changes,
    // even if a setter wrote the value already there.
    return m_connection->inTransaction();
}

Object* Context::existingObjectWithID(const ObjectId& id)
{
    if (!id.valid() || id.store != m_store) return nullptr;
    // A negative entity turns into a huge unsigned number in the cast, so this one test rejects
    // both ends.
    if (static_cast<std::size_t>(id.entity) >= m_store->model().entities.size()) return nullptr;
    {
        Query q = query(m_store->existsSql(id.entity));
        q.bind(1, id.row);
        if (!q.step()) return nullptr;
    }
    return objectForRow(id.entity, id.row);
}

Object* Context::objectForRow(int entity, std::int64_t row)
{
    // No query is made, and the entity's upper bound is the caller's to ensure. The lookup before
    // make() is what gives each row a single object per context.
    if (entity < 0 || row <= 0) return nullptr;
    const Key key{entity, row};
    auto it = m_objects.find(key);
    if (it != m_objects.end()) return it->second.get();
    const ObjectId id{entity, row, m_store};
    auto object = m_store->model().entities[static_cast<std::size_t>(entity)].make(*this, id);
    Object* raw = object.get();
    m_objects.emplace(key, std::move(object));
    return raw;
}

Object* Context::insertNewObject(std::string_view entityName)
{
    const int entity = m_store->entityIndex(entityName);
    if (entity < 0 || !beginWrite()) return nullptr;
    Query q = query(m_store->insertSql(entity));
    if (!q.execute()) {
        m_failed = true;
        return nullptr;
    }
    // The row id belongs to the connection's latest insert, so it must be read before anything
    // else is inserted.
    return objectForRow(entity, m_connection->lastInsertRowid());
}

void Context::deleteObject(Object* object)
{
    if (object == nullptr || object->m_context != this || object->m_deleted || !beginWrite()) return;
    Query q = query(m_store->deleteSql(object->m_id.entity));
    q.bind(1, object->m_id.row);
    if (!q.execute()) {
        m_failed = true;
        return;
    }
    // The object is only flagged, not destroyed: pointers to it stay valid, and rollback can clear
    // the flag through m_deletedSinceSave.
    object->m_deleted = true;
    m_deletedSinceSave.push_back(object);
}

} // namespace data
