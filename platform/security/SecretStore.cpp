/*
 * Keeps secrets by account name, either in a mutex-guarded map or as desktop keyring items reached
 * through libsecret. makeSecretStore asks KeyringSecretStore::open to probe the session bus and
 * the keyring, and falls back to the memory store when either does not answer. The choice is made
 * once per call: a keyring that fails later makes single operations fail, without switching
 * stores. The keyring methods share one schema, which with the service and account attributes
 * identifies an item.
 */
#include "platform/security/SecretStore.h"

#include "platform/foundation/Log.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace security {

namespace {

const SecretSchema* schema()
{
    // Static because libsecret gets a pointer to it on each call. The entry with a null name ends
    // the attribute list. With SECRET_SCHEMA_NONE the schema name is matched too, so renaming it
    // would hide the items already stored.
    static const SecretSchema kSchema = {"org.drumvale.Secret",
                                         SECRET_SCHEMA_NONE,
                                         {
                                             {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                             {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                             {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         },
                                         0,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr};
    return &kSchema;
}

// True when a session bus can be reached at all; without one libsecret would only fail slowly.
bool sessionBusAddressKnown()
{
    // An address in the environment is enough here; nothing connects to it yet.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && address[0] != '\0') return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // With an error code, exists reports a failed check as false instead of throwing. A runtime
    // folder of /run/user/1000 is probed as /run/user/1000/bus.
    std::error_code ec;
    return runtime != nullptr && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

// Takes ownership of error: the message is copied before the free, and the caller must not use the
// pointer afterwards. Null gives "unknown error".
std::string takeError(GError* error)
{
    std::string text = error != nullptr && error->message != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    return text;
}

} // namespace

std::optional<std::string> MemorySecretStore::read(const std::string& account)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_secrets.find(account);
    if (it == m_secrets.end()) return std::nullopt;
    return it->second;
}

bool MemorySecretStore::write(const std::string& account, const std::string& secret)
{
    std::lock_guard lock(m_mutex);
    // Inserts a new account or overwrites the secret it had.
    m_secrets[account] = secret;
    return true;
}

bool MemorySecretStore::remove(const std::string& account)
{
    std::lock_guard lock(m_mutex);
    // Erasing an absent account does nothing, which still counts as success.
    m_secrets.erase(account);
    return true;
}

std::unique_ptr<KeyringSecretStore> KeyringSecretStore::open(std::string service, std::string* whyNot)
{
    if (!sessionBusAddressKnown()) {
        if (whyNot) *whyNot = "no session bus";
        return nullptr;
    }
    GError* error = nullptr;
    SecretService* secretService = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (secretService == nullptr) {
        const std::string reason = takeError(error);
        if (whyNot) *whyNot = reason;
        return nullptr;
    }
    // Only the answer mattered; the password calls take no service object, so this reference is
    // dropped.
    g_object_unref(secretService);
    // A lookup proves the keyring answers (an absent item is fine).
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "service", service.c_str(),
                                               "account", "", nullptr);
    if (found != nullptr) secret_password_free(found);
    // The error alone decides, since a null result also means that no such item exists.
    if (error != nullptr) {
        const std::string reason = takeError(error);
        if (whyNot) *whyNot = reason;
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<KeyringSecretStore>(new KeyringSecretStore(std::move(service)));
}

std::optional<std::string> KeyringSecretStore::read(const std::string& account)
{
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "service", m_service.c_str(),
                                               "account", account.c_str(), nullptr);
    // A failure and an absent item both give nullopt, but only the failure is logged.
    if (error != nullptr) {
        foundation::logMessage("Keyring read failed: %s", takeError(error).c_str());
        return std::nullopt;
    }
    if (found == nullptr) return std::nullopt;
    std::string secret(found);
    // Strings from a lookup belong to the caller and are released with libsecret's own function,
    // after the copy is made.
    secret_password_free(found);
    return secret;
}

bool KeyringSecretStore::write(const std::string& account, const std::string& secret)
{
    GError* error = nullptr;
    // The label is for people browsing the keyring; lookups go by the attributes, and storing
    // again under the same ones replaces the item.
    const std::string label = "Drumvale " + account;
    const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                   secret.c_str(), nullptr, &error, "service",
                                                   m_service.c_str(), "account", account.c_str(), nullptr);
    if (!ok) {
        foundation::logMessage("Keyring write failed: %s", takeError(error).c_str());
        return false;
    }
    return true;
}

bool KeyringSecretStore::remove(const std::string& account)
{
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "service", m_service.c_str(), "account",
                               account.c_str(), nullptr);
    // The call's boolean result is ignored because it is also false when nothing matched; only an
    // error means failure.
    if (error != nullptr) {
        foundation::logMessage("Keyring removal failed: %s", takeError(error).c_str());
        return false;
    }
    return true;
}

std::unique_ptr<SecretStore> makeSecretStore(const std::string& service)
{
    std::string whyNot;
    if (auto keyring = KeyringSecretStore::open(service, &whyNot)) return keyring;
    foundation::logMessage("No desktop keyring (%s): logins are kept for this session only", whyNot.c_str());
    return std::make_unique<MemorySecretStore>();
}

} // namespace security
