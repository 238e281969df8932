#pragma once
// Thin RAII layer over SQLite: a connection with a cache of prepared statements, and a statement guard
// that binds values, steps and resets. Values only ever reach SQL through bind(); SQL text is fixed.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace data {

// Owns one prepared statement.
class Statement
{
public:
    Statement() = default;
    explicit Statement(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    ~Statement();
    Statement(Statement&& other) noexcept : m_stmt(other.m_stmt) { other.m_stmt = nullptr; }
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

class Connection;

// A statement in use: binds by 1-based index, steps, reads columns; resets and clears its bindings when it
// goes out of scope so a half-read query never keeps a read snapshot open.
class Query
{
public:
    Query(Connection& connection, sqlite3_stmt* stmt, Statement owned, bool* inUseFlag);
    ~Query();
    Query(Query&& other) noexcept;
    Query& operator=(Query&&) = delete;
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    bool valid() const { return m_stmt != nullptr; }

    Query& bind(int index, std::int64_t value);
    Query& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Query& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
    Query& bind(int index, double value);
    Query& bind(int index, std::string_view value);
    Query& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Query& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Query& bind(int index, std::nullptr_t);
    Query& bind(int index, std::optional<std::int64_t> value);

    // Binds every argument in order, from index 1.
    template <typename... Args> Query& bindAll(const Args&... args)
    {
        int index = 1;
        (bind(index++, args), ...);
        return *this;
    }

    // True while a row is available; false when done or on error (see failed()).
    bool step();
    // Runs a statement that returns no rows; true on success.
    bool execute();
    bool failed() const { return m_failed; }

    bool isNull(int column) const;
    std::int64_t int64(int column) const;
    double real(int column) const;
    std::string text(int column) const;

private:
    Connection* m_connection;
    sqlite3_stmt* m_stmt;
    Statement m_owned; // a private statement when the cached one was already in use (nested queries)
    bool* m_inUse;
    bool m_failed = false;
};

// One SQLite connection. Never used by two threads at the same time.
class Connection
{
public:
    // Opens (creating when asked) the database file; nullptr and a message in *error on failure.
    // damaged (when given) tells whether SQLite found the file corrupt or not a database at all.
    static std::unique_ptr<Connection> open(const std::filesystem::path& file, bool create, int busyTimeoutMs,
                                            std::string* error, bool* damaged = nullptr);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The cached prepared statement for this SQL text (prepared on first use). The text must be fixed:
    // values go through Query::bind.
    Query query(std::string_view sql);
    // Runs fixed SQL that may hold several statements and binds nothing (schema, pragmas, transactions).
    bool exec(std::string_view sql);

    bool inTransaction() const;
    std::int64_t lastInsertRowid() const;
    int changes() const;
    std::string lastError() const;
    // lastError() with the system's cause where there was one: "disk I/O error (No space left on device)".
    std::string lastErrorWithCause() const;
    // Whether the last failure said the file is damaged (corrupt, or not a database), unlike an I/O,
    // full-disk, permission or locking failure, which says nothing about what the file holds.
    bool lastErrorIsDamage() const;
    sqlite3* handle() const { return m_db; }

private:
    explicit Connection(sqlite3* db) : m_db(db) {}

    struct Cached
    {
        Statement stmt;
        bool inUse = false;
    };
    struct SqlHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
    };
    sqlite3* m_db;
    std::unordered_map<std::string, std::unique_ptr<Cached>, SqlHash, std::equal_to<>> m_cache;
};

} // namespace data
