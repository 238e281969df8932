#pragma once
// Connects the program to the user's SoundCloud account: the OAuth 2 authorisation-code login through
// the system browser and the program's redirect address (with a state check and PKCE), the access token
// in the secret store, the account's name and connected services, and track uploads with progress. One
// shared instance lives for the whole process; screens listen to its notifications.
#include "Common/Networking/APINetworking.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {
class NotificationCenter;
class UserDefaults;
} // namespace foundation
namespace security {
class SecretStore;
}

// Notifications, posted on the main thread with no object and no user info.
inline constexpr char kDVSoundCloudLoginChanged[] = "DVSoundCloudLoginChanged";
inline constexpr char kDVSoundCloudLoginCanceled[] = "DVSoundCloudLoginCanceled";
inline constexpr char kDVSoundCloudUserNameChanged[] = "DVSoundCloudUserNameChanged";
inline constexpr char kDVSoundCloudUserConnectionsChanged[] = "DVSoundCloudUserConnectionsChanged";
inline constexpr char kDVSoundCloudNeedsConnectToServiceView[] = "DVSoundCloudNeedsConnectToServiceView";
inline constexpr char kDVSoundCloudUploadComplete[] = "DVSoundCloudUploadComplete";

class SoundCloudWebManager : public APINetworkingDelegate
{
public:
    // The redirect address the login returns to; the desktop entry claims its scheme.
    static constexpr const char* kCallbackURL = "drumvale2-soundcloud://callback";
    static constexpr const char* kCallbackScheme = "drumvale2-soundcloud";
    // The secret-store account (and the old user-defaults key) of the access token.
    static constexpr const char* kAccessTokenAccount = "SoundCloudAccessToken";
    // Settings that hold the credentials SoundCloud issued for this program. They are not part of the
    // source; without a client id there is no login. The secret is never logged, and a secret found in the
    // settings moves into the desktop keyring (under kClientSecretAccount) at start-up (the start-up makes
    // the shared instance), as the token does. Without a keyring it stays in the settings, whose file only
    // its owner may read, so that it outlives the run.
    static constexpr const char* kClientIDDefaultsKey = "DVSoundCloudClientID";
    static constexpr const char* kClientSecretDefaultsKey = "DVSoundCloudClientSecret";
    static constexpr const char* kClientSecretAccount = "SoundCloudClientSecret";
    // A setting that names another address for the API (scheme, host, optional port and path prefix), read
    // at every request as the client id is; without it, the configuration's. Tests point it at a server of
    // their own on this machine. Only an address isAllowedAPIURL takes is used (a refusal is logged).
    static constexpr const char* kAPIURLDefaultsKey = "DVSoundCloudAPIURL";
    // Service names as SoundCloud spells them.
    static constexpr const char* kServiceTwitter = "twitter";
    static constexpr const char* kServiceFacebook = "facebook_profile";

    struct Configuration
    {
        std::string apiURL = "https://api.soundcloud.com";
        std::string connectPageURL = "https://soundcloud.com/connect";
    };

    // The one instance: standard defaults, the desktop keyring (or memory), the default centre. main thread
    static SoundCloudWebManager& sharedSC();

    // The instance sharedSC makes, with its dependencies given (tests make their own). Reads the stored
    // token, moving one left in the defaults into the secret store.
    SoundCloudWebManager(Configuration configuration, security::SecretStore& secrets,
                         foundation::UserDefaults& defaults, foundation::NotificationCenter& center);
    ~SoundCloudWebManager() override;
    SoundCloudWebManager(const SoundCloudWebManager&) = delete;
    SoundCloudWebManager& operator=(const SoundCloudWebManager&) = delete;

    // The authorisation page for a new login; each call starts a new login (a fresh state and PKCE
    // verifier) and forgets the previous one. nullopt when no client id is configured. main thread
    std::optional<std::string> getLoginUrl();
    // A client id is configured: without one no login can start.
    bool isLoginConfigured() const { return !clientID().empty(); }
    std::string callbackUrl() const { return kCallbackURL; }
    // True when url has the redirect scheme, compared exactly (case-sensitive).
    static bool isCallbackUrl(std::string_view url);
    // An API address the client secret and tokens may be sent to: https://, or http:// to this machine
    // (localhost, 127.x.x.x, [::1]); never one with a user part. Any thread.
    static bool isAllowedAPIURL(std::string_view url);

    bool isLoggedIn() const;
    // Forgets the token, name and connections, removes the stored token, posts the login change. main thread
    void logOut();
    // The redirect after the login page. A code is exchanged for a token only when the redirect carries the
    // state of the login this instance started; "access_denied" posts the cancel; anything else does
    // nothing. main thread
    void handleAuthorizationCallback(std::string_view url);
    // Exchanges an authorisation code for the token (refresh has no effect). any thread
    void requestAccessToken(const std::string& code, bool refresh = false);

    void requestUserProfile();                         // any thread
    void requestUserConnections();                     // any thread
    void connectToService(const std::string& service); // any thread
    std::optional<std::string> getServiceConnectURL() const;

    // Uploads a track (the upload screen's fields, see trackUploadParameters); false while one runs.
    bool startUploadWithParameter(const foundation::Dictionary& params);
    void cancelUpload();
    float getUploadProgress() const;
    // How the last upload ended (see APINetworking::lastUploadResult).
    net::HttpResult getUploadResult() const { return m_apiNetworking.lastUploadResult(); }

    // The fields of a track upload in the form SoundCloud takes them; numbers in the C locale.
    static foundation::Dictionary trackUploadParameters(const std::string& title,
                                                        const std::string& audioPath,
                                                        const std::string& artworkPath, bool isPublic,
                                                        double bpm,
                                                        const std::vector<std::int64_t>& sharedTo);

    std::optional<std::string> getUserDisplayName() const;
    bool isTwitterConnected() const { return getTwitterID() > 0; }
    bool isFacebookConnected() const { return getFacebookID() > 0; }
    std::int64_t getTwitterID() const;
    std::int64_t getFacebookID() const;

    // The REST client's report: posts kDVSoundCloudUploadComplete on the main thread. upload thread
    void uploadTaskComplete(bool success) override;

private:
    void setAccessToken(std::optional<std::string> token); // also sets the Authorization header
    void storeAccessToken(const std::optional<std::string>& token);
    void postOnMain(const char* name);
    std::string clientID() const;
    // Points the REST client at the API address of the moment (kAPIURLDefaultsKey). Any thread.
    void aimAtServer();
    // The client secret: from the secret store, or from the settings when the store refused it. Any thread.
    std::string clientSecret();
    // Wraps a reply handler so the destructor can wait for every reply still on its way.
    APINetworking::Completion tracked(std::function<void(const net::HttpResult&)> handler);

    Configuration m_configuration;
    security::SecretStore& m_secrets;
    foundation::UserDefaults& m_defaults;
    foundation::NotificationCenter& m_center;
    APINetworking m_apiNetworking;

    mutable std::mutex m_mutex; // fields below: written on reply queues, read on the main thread
    std::optional<std::string> m_accessToken;
    std::optional<std::string> m_userDisplayName;
    std::int64_t m_facebookID = 0;
    std::int64_t m_twitterID = 0;
    std::optional<std::string> m_connectServiceURL;
    std::string m_refusedAPIURL; // the last API address setting refused, logged once
    // The login under way: its state and PKCE verifier (main thread only).
    std::optional<std::string> m_pendingState;
    std::optional<std::string> m_pendingVerifier;

    std::condition_variable m_repliesDone;
    int m_repliesInFlight = 0;                               // guarded by m_mutex
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // main-queue tasks check it before running
};
