/*
 * Keeps settings in memory in two layers, stored values over registered defaults, and mirrors the
 * stored layer to a property list file. Typed getters copy a value out through objectForKey and
 * then convert or check its type. Typed setters go through setObject to setLocked, which validates
 * the value, updates the map and saves the whole map. One mutex guards both maps and m_dirty,
 * which marks changes that the file does not have yet.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"

#include <sys/stat.h>

namespace foundation {

namespace {
constexpr unsigned kFileMode = 0600; // the settings file: its owner only
} // namespace

UserDefaults& UserDefaults::standard()
{
    // Allocated once and never deleted, so code that runs during program exit can still use the
    // store.
    static UserDefaults* instance = new UserDefaults(
        appendingPathComponent(preferencesPath(), std::string(kBundleIdentifier) + ".plist"));
    return *instance;
}

UserDefaults::UserDefaults(std::string filePath) : m_path(std::move(filePath))
{
    // The result is not needed here: after an unreadable file the maps are simply still empty.
    reload();
}

bool UserDefaults::reload()
{
    // The mutex is not recursive. Public methods take it, while the methods ending in Locked
    // expect it to be held already and must not lock again.
    std::lock_guard lock(m_mutex);
    removeStaleTemporaryFiles(m_path);
    // A file an older version wrote readable by all is closed to others before anything is read from it.
    struct stat st
    {};
    // The mask 077 picks the group and other bits: mode 0644 leaves 044, so the file is set to
    // 0600, while 0600 leaves 0 and is not touched.
    if (::stat(m_path.c_str(), &st) == 0 && (st.st_mode & 077) != 0) ::chmod(m_path.c_str(), kFileMode);
    // A missing file is a valid empty store. Registered defaults survive, but changes not yet
    // saved are dropped, as they are after a successful read.
    if (!fileExists(m_path)) {
        m_values.clear();
        m_dirty = false;
        return true;
    }
    Value root;
    std::string error;
    if (!readPropertyListFile(m_path, root, &error) || root.getDictionary() == nullptr) {
        // Keep the file as it is (it may be repaired or copied away); the next change replaces it.
        logMessage("Cannot read settings file %s: %s", m_path.c_str(),
                   error.empty() ? "root is not a dictionary" : error.c_str());
        return false;
    }
    m_values = std::move(*root.getDictionary());
    m_dirty = false;
    return true;
}

void UserDefaults::registerDefaults(const Dictionary& defaults)
{
    std::lock_guard lock(m_mutex);
    // Merges into earlier registrations: a repeated key takes the new value, other keys stay.
    for (const auto& [key, value] : defaults) m_registered.set(key, value);
}

// Returns a copy made under the lock, so the caller never holds a pointer into a map that another
// thread may change.
Value UserDefaults::objectForKey(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    if (const Value* v = m_values.find(key)) return *v;
    if (const Value* v = m_registered.find(key)) return *v;
    return {};
}

bool UserDefaults::contains(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.contains(key) || m_registered.contains(key);
}

Dictionary UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard lock(m_mutex);
    return m_values;
}

bool UserDefaults::boolForKey(std::string_view key, bool fallback) const
{
    // The fallback also answers for a stored value that is not a number; the registered default is
    // not tried then, because the stored value has already hidden it.
    return objectForKey(key).boolOr(fallback);
}

std::int64_t UserDefaults::integerForKey(std::string_view key, std::int64_t fallback) const
{
    return objectForKey(key).integerOr(fallback);
}

double UserDefaults::doubleForKey(std::string_view key, double fallback) const
{
    return objectForKey(key).doubleOr(fallback);
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const
{
    // The local copy owns the string that s points to, so it has to live until the return has
    // copied it.
    Value v = objectForKey(key);
    if (const std::string* s = v.getString()) return *s;
    return std::nullopt;
}

std::optional<Data> UserDefaults::dataForKey(std::string_view key) const
{
    Value v = objectForKey(key);
    if (const Data* d = v.getData()) return *d;
    return std::nullopt;
}

std::optional<Array> UserDefaults::arrayForKey(std::string_view key) const
{
    Value v = objectForKey(key);
    if (const Array* a = v.getArray()) return *a;
    return std::nullopt;
}

std::optional<Dictionary> UserDefaults::dictionaryForKey(std::string_view key) const
{
    Value v = objectForKey(key);
    if (const Dictionary* d = v.getDictionary()) return *d;
    return std::nullopt;
}

void UserDefaults::setLocked(std::string_view key, Value v)
{
    if (v.isNull()) {
        // Removing a key that is not stored changes nothing, so no write follows. Removing a
        // stored one lets its registered default show again.
        if (!m_values.erase(key)) return;
    } else {
        // A value the file cannot hold would make this and every later save fail: refuse it here.
        Data encoded;
        std::string error;
        // Trial run on a dictionary holding just this pair; the encoded bytes are thrown away. It
        // works on a copy of v, and on refusal the map has not been touched.
        if (!writePropertyList(Value(Dictionary{{std::string(key), v}}), PlistFormat::Binary, encoded,
                               &error)) {
            logMessage("Settings value for %.*s is not stored: %s", static_cast<int>(key.size()), key.data(),
                       error.c_str());
            return;
        }
        const Value* old = m_values.find(key);
        // Setting an equal value skips the disk write, unless an earlier save failed: then it
        // serves as another attempt.
        if (old != nullptr && *old == v && !m_dirty) return;
        m_values.set(std::string(key), std::move(v));
    }
    // Set before saving, so that a failed write leaves the flag up for synchronize() to try again.
    m_dirty = true;
    persistLocked();
}

// Writes all of m_values, not just the last change, so one success also saves changes left over
// from failed writes. Each failure returns before the flag is cleared.
bool UserDefaults::persistLocked()
{
    if (!m_dirty) return true;
    const std::string folder = deletingLastPathComponent(m_path);
    if (!folder.empty() && !createDirectories(folder)) {
        logMessage("Cannot create settings folder %s", folder.c_str());
        return false;
    }
    std::string error;
    // Settings may hold what other local users must not read (a service's client secret without a
    // keyring): only the owner may read the file.
    if (!writePropertyListFile(m_path, Value(m_values), PlistFormat::Binary, &error, kFileMode)) {
        logMessage("Cannot write settings file %s: %s", m_path.c_str(), error.c_str());
        return false;
    }
    m_dirty = false;
    return true;
}

void UserDefaults::setBool(std::string_view key, bool v)
{
    setObject(key, Value(v));
}

void UserDefaults::setInteger(std::string_view key, std::int64_t v)
{
    setObject(key, Value(v));
}

void UserDefaults::setDouble(std::string_view key, double v)
{
    setObject(key, Value(v));
}

void UserDefaults::setString(std::string_view key, std::string v)
{
    setObject(key, Value(std::move(v)));
}

void UserDefaults::setData(std::string_view key, Data v)
{
    setObject(key, Value(std::move(v)));
}

void UserDefaults::setArray(std::string_view key, Array v)
{
    setObject(key, Value(std::move(v)));
}

void UserDefaults::setDictionary(std::string_view key, Dictionary v)
{
    setObject(key, Value(std::move(v)));
}

void UserDefaults::setObject(std::string_view key, Value v)
{
    std::lock_guard lock(m_mutex);
    setLocked(key, std::move(v));
}

void UserDefaults::removeObjectForKey(std::string_view key)
{
    // A null value takes the erase branch in setLocked.
    setObject(key, Value());
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(m_mutex);
    return persistLocked();
}

} // namespace foundation
