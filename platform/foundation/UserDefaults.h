#pragma once
// Typed key-value settings kept in a property list (Library/Preferences/<bundle id>.plist for the
// standard instance). Every change is written at once, atomically, so a crash never leaves a torn
// file: the previous good file stays until the new one is complete. A file that cannot be read is
// left on disk untouched and the store starts empty (it is replaced only by the next change).
// All methods are thread-safe (any thread).
#include "platform/foundation/Value.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class UserDefaults
{
public:
    // The process-wide store in the sandbox's Library/Preferences, loaded on first use.
    static UserDefaults& standard();

    // A store backed by the given file; loads it when present.
    explicit UserDefaults(std::string filePath);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::string& filePath() const { return m_path; }

    // Fallback values answered for keys that have not been set; never written to the file.
    void registerDefaults(const Dictionary& defaults);

    // Reads: the stored value, else the registered default, else the fallback. Numbers convert
    // among bool, integer and double; a string or other type gives the fallback.
    bool boolForKey(std::string_view key, bool fallback = false) const;
    std::int64_t integerForKey(std::string_view key, std::int64_t fallback = 0) const;
    double doubleForKey(std::string_view key, double fallback = 0.0) const;
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::optional<Data> dataForKey(std::string_view key) const;
    std::optional<Array> arrayForKey(std::string_view key) const;
    std::optional<Dictionary> dictionaryForKey(std::string_view key) const;
    // Null when absent.
    Value objectForKey(std::string_view key) const;
    // True when the key is stored or registered.
    bool contains(std::string_view key) const;
    // Stored values only (not the registered defaults).
    Dictionary dictionaryRepresentation() const;

    // Writes: stores and persists at once. Setting a null Value removes the key. A value the file cannot
    // hold (a null inside, text or a key that is not UTF-8 or holds a NUL, a date outside the file's range)
    // is refused and logged; the key keeps its previous value.
    void setBool(std::string_view key, bool v);
    void setInteger(std::string_view key, std::int64_t v);
    void setDouble(std::string_view key, double v);
    void setString(std::string_view key, std::string v);
    void setData(std::string_view key, Data v);
    void setArray(std::string_view key, Array v);
    void setDictionary(std::string_view key, Dictionary v);
    void setObject(std::string_view key, Value v);
    void removeObjectForKey(std::string_view key);

    // Writes the store when a previous write failed; true when the file is up to date.
    bool synchronize();
    // Replaces the in-memory values with the file's contents. False (values kept) when the file
    // exists but cannot be read as a dictionary; a missing file gives an empty store.
    bool reload();

private:
    bool persistLocked();
    void setLocked(std::string_view key, Value v);

    mutable std::mutex m_mutex;
    std::string m_path;
    Dictionary m_values;
    Dictionary m_registered;
    bool m_dirty = false;
};

} // namespace foundation
