/*
 * Runs SQL through SQLite and turns its result codes into flags, log lines and messages.
 * Connection::open() sets up a handle, query() lends out a compiled statement kept by SQL text,
 * and the Query that borrows it binds, steps and reads columns, then hands it back in its
 * destructor through an in-use flag. A failed bind or step latches in the Query, so a chain of
 * calls can be checked once at the end. A Query points into its Connection and has to be destroyed
 * first.
 */
#include "platform/data/Sqlite.h"

#include "platform/data/Collation.h"
#include "platform/foundation/Log.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace data {

namespace {
void logSqlError(sqlite3* db, const char* what)
{
    foundation::logMessage("data: %s: %s", what, db != nullptr ? sqlite3_errmsg(db) : "no connection");
}

bool isDamageCode(int code)
{
    // Extended codes keep the primary code in the low byte: 267 (SQLITE_CORRUPT_VTAB) & 0xff is
    // 11, SQLITE_CORRUPT. Comparing the whole value would miss such variants.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}
} // namespace

Statement::~Statement()
{
    if (m_stmt != nullptr) sqlite3_finalize(m_stmt);
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    // Without this check a self-move would finalize the statement and leave the object empty.
    if (this != &other) {
        if (m_stmt != nullptr) sqlite3_finalize(m_stmt);
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
    }
    return *this;
}

Query::Query(Connection& connection, sqlite3_stmt* stmt, Statement owned, bool* inUseFlag)
    : m_connection(&connection), m_stmt(stmt), m_owned(std::move(owned)), m_inUse(inUseFlag)
{
    // A statement that did not prepare starts out failed, so binds do nothing and step() and
    // execute() return false.
    if (m_stmt == nullptr) m_failed = true;
}

Query::Query(Query&& other) noexcept
    : m_connection(other.m_connection), m_stmt(other.m_stmt), m_owned(std::move(other.m_owned)),
      m_inUse(other.m_inUse), m_failed(other.m_failed)
{
    // The moved-from query must neither reset the statement nor clear the in-use flag, or the
    // cache could lend the statement out again while this object is still stepping it.
    other.m_stmt = nullptr;
    other.m_inUse = nullptr;
}

Query::~Query()
{
    // This body runs before m_owned is destroyed, so a private statement is reset first and
    // finalized afterwards. A cached one is cleaned before its flag drops, so the next borrower
    // finds no old bindings.
    if (m_stmt != nullptr) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    if (m_inUse != nullptr) *m_inUse = false;
}

Query& Query::bind(int index, std::int64_t value)
{
    if (m_stmt != nullptr && sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK) m_failed = true;
    return *this;
}

Query& Query::bind(int index, double value)
{
    if (m_stmt != nullptr && sqlite3_bind_double(m_stmt, index, value) != SQLITE_OK) m_failed = true;
    return *this;
}

Query& Query::bind(int index, std::string_view value)
{
    // SQLITE_TRANSIENT: SQLite copies the bytes, so temporaries are fine. A view never has a null data()
    // problem here because the length is passed explicitly; an empty view binds the empty string, not NULL.
    if (m_stmt != nullptr && sqlite3_bind_text64(m_stmt, index, value.data() != nullptr ? value.data() : "",
                                                 value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        m_failed = true;
    return *this;
}

Query& Query::bind(int index, std::nullptr_t)
{
    if (m_stmt != nullptr && sqlite3_bind_null(m_stmt, index) != SQLITE_OK) m_failed = true;
    return *this;
}

Query& Query::bind(int index, std::optional<std::int64_t> value)
{
    return value ? bind(index, *value) : bind(index, nullptr);
}

bool Query::step()
{
    // Stop at the first false: on another step SQLite would run a finished statement again from
    // the start.
    if (m_stmt == nullptr || m_failed) return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) {
        m_failed = true;
        logSqlError(m_connection->handle(), sqlite3_sql(m_stmt));
    }
    return false;
}

bool Query::execute()
{
    while (step()) {}
    return !m_failed;
}

bool Query::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

std::int64_t Query::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Query::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

std::string Query::text(int column) const
{
    // Text is fetched before its size because the fetch may convert the value to UTF-8 and change
    // the byte count. NULL comes back as an empty string, so where the difference matters ask
    // isNull() first, before this conversion.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (bytes == nullptr) return {};
    return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)));
}

std::unique_ptr<Connection> Connection::open(const std::filesystem::path& file, bool create,
                                             int busyTimeoutMs, std::string* error, bool* damaged)
{
    if (damaged != nullptr) *damaged = false;
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_FULLMUTEX;
    const int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        if (error != nullptr) *error = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        if (damaged != nullptr) *damaged = isDamageCode(rc);
        // A failed open can still allocate a handle, which must be closed once its message is
        // copied; a null one is ignored.
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyTimeoutMs);
    std::unique_ptr<Connection> connection(new Connection(db));
    // Collations belong to a connection and not to the file, so SQL naming this one would fail to
    // prepare on a connection without the registration.
    sqlite3_create_collation_v2(
        db, kFoldedCollation, SQLITE_UTF8, nullptr,
        [](void*, int lenA, const void* a, int lenB, const void* b) {
            return foldedCompare(
                std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(lenA)),
                std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lenB)));
        },
        nullptr);
    // Foreign keys carry the nullify/cascade rules of the schema; NORMAL sync is durable enough in WAL mode
    // (a crash loses at most the last commits, never the file).
    if (!connection->exec("PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL;")) {
        if (error != nullptr) *error = connection->lastErrorWithCause();
        if (damaged != nullptr) *damaged = connection->lastErrorIsDamage();
        return nullptr;
    }
    return connection;
}

Connection::~Connection()
{
    m_cache.clear(); // finalize every statement before closing
    sqlite3_close_v2(m_db);
}

Query Connection::query(std::string_view sql)
{
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                               &stmt, nullptr) != SQLITE_OK) {
            logSqlError(m_db, "prepare");
            return Query(*this, nullptr, Statement(), nullptr);
        }
        auto cached = std::make_unique<Cached>();
        cached->stmt = Statement(stmt);
        it = m_cache.emplace(std::string(sql), std::move(cached)).first;
    }
    Cached& cached = *it->second;
    // The flag stays set until the Query is destroyed. The same SQL asked for meanwhile, such as
    // inside a loop over its rows, gets a second statement below, since sharing one would disturb
    // the outer loop's position and bindings.
    if (!cached.inUse) {
        cached.inUse = true;
        return Query(*this, cached.stmt.get(), Statement(), &cached.inUse);
    }
    // The cached statement is being stepped by an outer query: use a private one for this nested use.
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        logSqlError(m_db, "prepare");
        return Query(*this, nullptr, Statement(), nullptr);
    }
    return Query(*this, stmt, Statement(stmt), nullptr);
}

bool Connection::exec(std::string_view sql)
{
    // sqlite3_exec() needs a terminated string, which a view does not promise.
    const std::string text(sql);
    char* message = nullptr;
    if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        foundation::logMessage("data: %s", message != nullptr ? message : "exec failed");
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool Connection::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

std::int64_t Connection::lastInsertRowid() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Connection::changes() const
{
    return sqlite3_changes(m_db);
}

std::string Connection::lastError() const
{
    return sqlite3_errmsg(m_db);
}

std::string Connection::lastErrorWithCause() const
{
    std::string text = sqlite3_errmsg(m_db);
    const int code = sqlite3_extended_errcode(m_db) & 0xff;
    const int system = sqlite3_system_errno(m_db);
    // The errno is added for codes that can stem from a system call; a constraint failure, for
    // example, keeps SQLite's text alone.
    if (system != 0 && (code == SQLITE_IOERR || code == SQLITE_FULL || code == SQLITE_CANTOPEN))
        text += std::string(" (") + std::strerror(system) + ")";
    return text;
}

bool Connection::lastErrorIsDamage() const
{
    return isDamageCode(sqlite3_extended_errcode(m_db));
}

} // namespace data
