/*
 * Puts the secret stores through one shared round trip of write, read, replace and remove. The
 * memory store is tested directly, then the fallback that makeSecretStore picks when no session
 * bus can be found, then the keyring store, which runs only when its environment variable is set.
 * The tests also check whether each store says it outlasts the process.
 */
#include "platform/security/SecretStore.h"

#include "platform/foundation/Log.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// The round trip every store must give.
void checkRoundTrip(security::SecretStore& store, const std::string& account)
{
    // A persistent store may still hold this account from an earlier run, so it is cleared first
    // and the result is ignored.
    store.remove(account);
    EXPECT_FALSE(store.read(account));
    EXPECT_TRUE(store.write(account, "first secret"));
    EXPECT_EQ(store.read(account), "first secret");
    EXPECT_TRUE(store.write(account, "second \xC3\xA9 secret"));
    EXPECT_EQ(store.read(account), "second \xC3\xA9 secret") << "a write replaces";
    // A longer name that begins with the account must not match it.
    EXPECT_FALSE(store.read(account + "-other"));
    EXPECT_TRUE(store.remove(account));
    EXPECT_FALSE(store.read(account));
    EXPECT_TRUE(store.remove(account)) << "removing nothing is fine";
}

} // namespace

TEST(SecretStore, MemoryStoreRoundTrip)
{
    security::MemorySecretStore store;
    checkRoundTrip(store, "SoundCloudAccessToken");
    EXPECT_FALSE(store.persistent());
}

TEST(SecretStore, WithoutASessionBusSecretsStayInMemoryAndOneLineSaysSo)
{
    dvtest::EnvGuard bus("DBUS_SESSION_BUS_ADDRESS");
    dvtest::EnvGuard runtime("XDG_RUNTIME_DIR");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Both variables must go, since a bus can also be found through its socket in the runtime
    // folder.
    unsetenv("XDG_RUNTIME_DIR");
    std::unique_ptr<security::SecretStore> store;
    // Only the store's creation is captured, so the single line expected below comes from choosing
    // the fallback, not from using it.
    const auto lines = dvtest::capturedLog([&] { store = security::makeSecretStore("Drumvale test"); });
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->persistent());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("for this session only"), std::string::npos) << lines[0];
    checkRoundTrip(*store, "account");
}

// Runs under a private session bus with a keyring daemon of its own (tests/platform/security/with-keyring.sh,
// registered by CTest when dbus-run-session and gnome-keyring-daemon are installed).
TEST(SecretStore, KeyringStoreRoundTrip)
{
    if (std::getenv("DV_KEYRING_TEST") == nullptr)
        GTEST_SKIP() << "needs the private keyring of with-keyring.sh";
    std::string whyNot;
    std::unique_ptr<security::KeyringSecretStore> store =
        security::KeyringSecretStore::open("Drumvale test", &whyNot);
    ASSERT_TRUE(store) << whyNot;
    EXPECT_TRUE(store->persistent());
    checkRoundTrip(*store, "SoundCloudAccessToken");

    // Another service's item of the same account is another secret.
    std::unique_ptr<security::KeyringSecretStore> other =
        security::KeyringSecretStore::open("Other", &whyNot);
    ASSERT_TRUE(other) << whyNot;
    EXPECT_TRUE(store->write("account", "mine"));
    // If the service were not part of the key, this write would replace "mine" and the next read
    // would fail.
    EXPECT_TRUE(other->write("account", "theirs"));
    EXPECT_EQ(store->read("account"), "mine");
    EXPECT_TRUE(store->remove("account"));
    EXPECT_EQ(other->read("account"), "theirs");
    EXPECT_TRUE(other->remove("account"));
}
