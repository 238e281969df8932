#pragma once
// Where secrets such as login tokens are kept: the desktop's secret store (the Secret Service over the
// session bus, through libsecret) when a session bus and a keyring answer, otherwise memory for this run
// only. Secrets are never written to a plain file or a log. All methods are thread-safe (any thread, but
// the keyring calls wait for the bus: not on the render thread).
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace security {

class SecretStore
{
public:
    virtual ~SecretStore() = default;
    // The secret stored for account, or nullopt when there is none (or the store cannot be read).
    virtual std::optional<std::string> read(const std::string& account) = 0;
    // Stores or replaces; false when the store refused.
    virtual bool write(const std::string& account, const std::string& secret) = 0;
    // Removes; true also when there was nothing to remove.
    virtual bool remove(const std::string& account) = 0;
    // True when secrets outlive the process.
    virtual bool persistent() const = 0;
};

// Secrets in memory, gone at exit.
class MemorySecretStore : public SecretStore
{
public:
    std::optional<std::string> read(const std::string& account) override;
    bool write(const std::string& account, const std::string& secret) override;
    bool remove(const std::string& account) override;
    bool persistent() const override { return false; }

private:
    std::mutex m_mutex;
    std::map<std::string, std::string> m_secrets;
};

// Secrets in the desktop keyring, as items with the attributes "service" = service and "account".
class KeyringSecretStore : public SecretStore
{
public:
    // nullptr (with the reason in whyNot) when no session bus or no Secret Service answers.
    static std::unique_ptr<KeyringSecretStore> open(std::string service, std::string* whyNot = nullptr);

    std::optional<std::string> read(const std::string& account) override;
    bool write(const std::string& account, const std::string& secret) override;
    bool remove(const std::string& account) override;
    bool persistent() const override { return true; }

private:
    explicit KeyringSecretStore(std::string service) : m_service(std::move(service)) {}
    std::string m_service;
};

// The keyring when it answers, else memory with one log line saying that secrets last for this run only.
std::unique_ptr<SecretStore> makeSecretStore(const std::string& service);

} // namespace security
