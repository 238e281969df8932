/*
 * Runs the OAuth code login and holds the resulting token. getLoginUrl stores a random state and
 * verifier, handleAuthorizationCallback checks the state that the redirect brings back, and
 * requestAccessToken trades the code and verifier for a token. The token goes into the request
 * header, m_accessToken and the secret store, after which the profile is requested on the main
 * queue. m_mutex guards the token, the pending login values and the count of open replies, and the
 * destructor waits for that count to reach zero.
 */
#include "Common/Services/SoundCloud/SoundCloudWebManager.h"

#include "Common/Services/SoundCloud/SoundCloudAnswers.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/OAuthPkce.h"
#include "platform/security/SecretStore.h"

#include <arpa/inet.h>
#include <cctype>
#include <cstdio>
#include <map>

namespace {

using foundation::Dictionary;

// The key-value pairs of a redirect: after "?" (every "#" removed) or else after "#"; nullopt when a pair is
// not exactly one key and one value.
std::optional<std::map<std::string, std::string>> redirectPairs(std::string_view url)
{
    std::string text(url);
    std::string_view tail;
    if (text.find('?') != std::string::npos) {
        // Dropping each "#" joins a fragment to the query: "?code=a#&state=b" reads as code=a and
        // state=b.
        std::erase(text, '#');
        tail = std::string_view(text).substr(text.rfind('?') + 1);
    } else {
        const std::size_t hash = text.rfind('#');
        tail = hash == std::string::npos ? std::string_view(text) : std::string_view(text).substr(hash + 1);
    }
    std::map<std::string, std::string> pairs;
    while (true) {
        const std::size_t amp = tail.find('&');
        const std::string_view pair = tail.substr(0, amp);
        const std::size_t eq = pair.find('=');
        // One bad pair rejects the whole redirect: "a=b=c" fails, and so does the empty pair after
        // a trailing "&". An equals sign inside a value has to arrive as %3D.
        if (eq == std::string_view::npos || pair.find('=', eq + 1) != std::string_view::npos)
            return std::nullopt;
        const auto value = foundation::percentDecode(pair.substr(eq + 1));
        if (!value) return std::nullopt;
        // The key is taken undecoded, and a repeated key keeps its last value.
        pairs[std::string(pair.substr(0, eq))] = *value;
        // Must come before the next line: npos + 1 wraps to 0, so nothing would be removed and the
        // loop would not end.
        if (amp == std::string_view::npos) break;
        tail.remove_prefix(amp + 1);
    }
    return pairs;
}

} // namespace

SoundCloudWebManager& SoundCloudWebManager::sharedSC()
{
    // Declared before the manager so that it is destroyed after it; the manager holds a reference,
    // and its destructor waits for replies that may still write a token.
    static std::unique_ptr<security::SecretStore> secrets = security::makeSecretStore("Drumvale");
    static SoundCloudWebManager instance(Configuration{}, *secrets, foundation::UserDefaults::standard(),
                                         foundation::NotificationCenter::defaultCenter());
    return instance;
}

SoundCloudWebManager::SoundCloudWebManager(Configuration configuration, security::SecretStore& secrets,
                                           foundation::UserDefaults& defaults,
                                           foundation::NotificationCenter& center)
    : m_configuration(std::move(configuration)), m_secrets(secrets), m_defaults(defaults), m_center(center)
{
    m_apiNetworking.setBaseURLWithString(m_configuration.apiURL);
    m_apiNetworking.setDelegate(this);
    // A token kept in the plain settings file by an older version, and a client secret put there by
    // hand, move into the secret store. The client secret moves only into a store that outlives the
    // process (a keyring): without one it stays in the settings, which only their owner may read.
    if (std::optional<std::string> old = m_defaults.stringForKey(kAccessTokenAccount)) {
        if (!old->empty()) m_secrets.write(kAccessTokenAccount, *old);
        m_defaults.removeObjectForKey(kAccessTokenAccount);
    }
    if (std::optional<std::string> secret = m_defaults.stringForKey(kClientSecretDefaultsKey)) {
        // The setting is dropped when empty or once the store reports a successful write. After a
        // failed write it stays, and clientSecret() can fall back to it.
        if (secret->empty() || (m_secrets.persistent() && m_secrets.write(kClientSecretAccount, *secret)))
            m_defaults.removeObjectForKey(kClientSecretDefaultsKey);
    }
    std::optional<std::string> token = m_secrets.read(kAccessTokenAccount);
    // isLoggedIn() tests only whether a token is present, so an empty one must become none.
    if (token && token->empty()) token.reset();
    setAccessToken(std::move(token));
}

// Reply handlers capture this, so destruction blocks until each tracked one has run. A tracked
// completion must therefore be called once, on failure too, and the manager must not be destroyed
// inside such a handler, whose count drops only after it returns.
SoundCloudWebManager::~SoundCloudWebManager()
{
    m_apiNetworking.setDelegate(nullptr);
    m_apiNetworking.cancelUpload();
    std::unique_lock lock(m_mutex);
    m_repliesDone.wait(lock, [this] { return m_repliesInFlight == 0; });
}

APINetworking::Completion SoundCloudWebManager::tracked(std::function<void(const net::HttpResult&)> handler)
{
    {
        std::lock_guard lock(m_mutex);
        // Counted when the wrapper is made, before the request starts, so the destructor also
        // waits for replies still on their way.
        ++m_repliesInFlight;
    }
    return [this, handler = std::move(handler)](const net::HttpResult& result) {
        // Runs without the lock, because handlers call methods such as setAccessToken that lock
        // m_mutex themselves.
        handler(result);
        std::lock_guard lock(m_mutex);
        // Notified while the lock is held: the waiting destructor cannot go on and destroy the
        // condition variable until this thread has let go of the mutex.
        if (--m_repliesInFlight == 0) m_repliesDone.notify_all();
    };
}

void SoundCloudWebManager::postOnMain(const char* name)
{
    m_center.postOnMainThread(foundation::Notification{name, nullptr, {}, {}});
}

std::string SoundCloudWebManager::clientID() const
{
    return m_defaults.stringForKey(kClientIDDefaultsKey).value_or("");
}

bool SoundCloudWebManager::isAllowedAPIURL(std::string_view url)
{
    // A backslash or a user part reads differently from one URL parser to another: refused outright.
    const std::optional<foundation::UrlParts> parts = foundation::parseUrl(url);
    if (!parts || !parts->scheme || !parts->host || parts->host->empty() || parts->user ||
        url.find('\\') != std::string_view::npos)
        return false;
    std::string scheme = *parts->scheme;
    std::string host = *parts->host;
    // Scheme and host ignore case in a URL, so "HTTPS" has to compare equal to "https".
    for (std::string* text : {&scheme, &host})
        for (char& c : *text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme == "https") return true;
    if (scheme != "http") return false;
    // An address in the loopback ranges, written as one (four decimal numbers; an IPv6 literal).
    in_addr v4{};
    in6_addr v6{};
    // ntohl puts the first of the four numbers in the top byte, so each address starting with 127
    // passes and 128 fails. A host name that merely begins with 127 does not parse as an address
    // and is refused.
    return host == "localhost" ||
           (::inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127) ||
           (::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6));
}

// Called before a request so that a changed setting takes effect without a restart.
void SoundCloudWebManager::aimAtServer()
{
    std::string url = m_defaults.stringForKey(kAPIURLDefaultsKey).value_or("");
    if (!url.empty() && !isAllowedAPIURL(url)) {
        // The client secret and the tokens travel to this address: never in clear over a network. Said once
        // for each refused value (it is read at every request).
        std::lock_guard lock(m_mutex);
        if (m_refusedAPIURL != url)
            foundation::logMessage(
                "The %s setting is not used: only an https:// address, or an http:// one on "
                "this machine (localhost, 127.0.0.1, [::1]), is taken; the default address is",
                kAPIURLDefaultsKey);
        // Just the last refused value is remembered: refusing one address, then another, then the
        // first again logs three times.
        m_refusedAPIURL = url;
        // The empty value selects the configured address below.
        url.clear();
    }
    m_apiNetworking.setBaseURLWithString(url.empty() ? m_configuration.apiURL : std::move(url));
}

// The colon must follow directly, since a longer scheme could begin with the same letters. The
// strict size test keeps the index in range.
bool SoundCloudWebManager::isCallbackUrl(std::string_view url)
{
    const std::string_view scheme(kCallbackScheme);
    return url.size() > scheme.size() && url.substr(0, scheme.size()) == scheme && url[scheme.size()] == ':';
}

std::optional<std::string> SoundCloudWebManager::getLoginUrl()
{
    const std::string id = clientID();
    if (id.empty()) {
        foundation::logMessage("SoundCloud login is not configured (no %s setting)", kClientIDDefaultsKey);
        return std::nullopt;
    }
    // Each call makes a new pair and replaces the pending one, so a redirect from an earlier login
    // page is refused.
    std::optional<std::string> state = net::randomUrlSafeToken();
    std::optional<std::string> verifier = net::randomUrlSafeToken();
    if (!state || !verifier) {
        foundation::logMessage("SoundCloud login: no random source");
        return std::nullopt;
    }
    // The URL carries just this hash; the verifier is held back until the token request, which
    // ties the code to this login.
    const std::string challenge = net::pkceChallengeS256(*verifier);
    {
        std::lock_guard lock(m_mutex);
        m_pendingState = std::move(state);
        m_pendingVerifier = std::move(verifier);
        // Built under the lock and from m_pendingState, because state was moved from above.
        const Dictionary params{
            {"client_id", id},         {"code_challenge", challenge},  {"code_challenge_method", "S256"},
            {"display", "popup"},      {"redirect_uri", kCallbackURL}, {"response_type", "code"},
            {"scope", "non-expiring"}, {"state", *m_pendingState}};
        return APINetworking::getURLStringWithEndpoint(m_configuration.connectPageURL, params);
    }
}

bool SoundCloudWebManager::isLoggedIn() const
{
    std::lock_guard lock(m_mutex);
    return m_accessToken.has_value();
}

// Changes the header and memory but not the secret store, which is storeAccessToken's part. The
// header is built first, while token still holds its text.
void SoundCloudWebManager::setAccessToken(std::optional<std::string> token)
{
    if (token)
        m_apiNetworking.setCustomHeaders(
            std::map<std::string, std::string>{{"Authorization", "OAuth " + *token}});
    else
        m_apiNetworking.setCustomHeaders(std::nullopt);
    std::lock_guard lock(m_mutex);
    m_accessToken = std::move(token);
}

void SoundCloudWebManager::storeAccessToken(const std::optional<std::string>& token)
{
    if (token)
        m_secrets.write(kAccessTokenAccount, *token);
    else
        m_secrets.remove(kAccessTokenAccount);
}

void SoundCloudWebManager::logOut()
{
    // Called outside the block below because it locks m_mutex itself, and the mutex is not
    // recursive.
    setAccessToken(std::nullopt);
    {
        std::lock_guard lock(m_mutex);
        m_userDisplayName.reset();
        m_facebookID = 0;
        m_twitterID = 0;
    }
    storeAccessToken(std::nullopt);
    // Posted last, so listeners find the token and the profile data already gone.
    postOnMain(kDVSoundCloudLoginChanged);
}

void SoundCloudWebManager::handleAuthorizationCallback(std::string_view url)
{
    const auto pairs = redirectPairs(url);
    // A redirect with neither key is ignored and leaves the pending login open.
    if (!pairs || (!pairs->contains("code") && !pairs->contains("error"))) return;
    // The redirect must answer the login this instance started: otherwise any page could open the
    // redirect address with a code of its own account and log the user in to it.
    {
        std::lock_guard lock(m_mutex);
        const auto state = pairs->find("state");
        // Tested before the error and the code, so an unrelated redirect cannot end the login
        // either; the pending values stay for the right one.
        if (!m_pendingState || state == pairs->end() ||
            !net::constantTimeEquals(state->second, *m_pendingState)) {
            foundation::logMessage(
                "SoundCloud login: a redirect that does not answer this login was refused");
            return;
        }
    }
    // An error wins over a code when both are present.
    if (const auto error = pairs->find("error"); error != pairs->end()) {
        {
            std::lock_guard lock(m_mutex); // the login is over either way
            m_pendingState.reset();
            m_pendingVerifier.reset();
        }
        // Only a refusal by the user is announced; another error ends the login without a
        // notification.
        if (error->second == "access_denied") postOnMain(kDVSoundCloudLoginCanceled);
        return;
    }
    if (const auto code = pairs->find("code"); code != pairs->end()) requestAccessToken(code->second);
}

// The store comes first; the setting serves where the secret could not be moved. Neither gives an
// empty string.
std::string SoundCloudWebManager::clientSecret()
{
    if (std::optional<std::string> secret = m_secrets.read(kClientSecretAccount)) return *secret;
    return m_defaults.stringForKey(kClientSecretDefaultsKey).value_or("");
}

void SoundCloudWebManager::requestAccessToken(const std::string& code, bool /*refresh*/)
{
    std::optional<std::string> verifier;
    {
        std::lock_guard lock(m_mutex);
        // Taking the verifier and clearing the state uses the login up: a second redirect with the
        // same state finds nothing pending and is refused.
        verifier = std::exchange(m_pendingVerifier, std::nullopt); // one code per login
        m_pendingState.reset();
    }
    Dictionary params{{"client_id", clientID()},
                      {"client_secret", clientSecret()},
                      {"code", code},
                      {"grant_type", "authorization_code"},
                      {"redirect_uri", kCallbackURL}};
    if (verifier) params.set("code_verifier", *verifier);
    aimAtServer();
    m_apiNetworking.POSTNoJSONWithEndpoint(
        "oauth2/token", params, tracked([this](const net::HttpResult& result) {
            std::optional<std::string> token;
            if (!result.transportOk) {
                foundation::logMessage("ERROR %s", net::describeFailure(result).c_str());
            } else {
                // The HTTP status is not looked at: an error answer counts as a failure because it
                // carries no access_token.
                token = soundcloudanswers::accessToken(result.body);
            }
            const bool loggedIn = token.has_value();
            // Also runs after a failure, when the missing token clears an earlier one from the
            // header, memory and store.
            setAccessToken(token);
            storeAccessToken(token);
            if (loggedIn) {
                postOnMain(kDVSoundCloudLoginChanged);
                // The reply count drops when this handler returns, so the destructor does not wait
                // for the queued task. The weak pointer lets the task notice that the manager is
                // gone.
                std::weak_ptr<int> alive = m_alive;
                foundation::dispatch::mainQueue().async([this, alive] {
                    if (alive.lock()) requestUserProfile();
                });
            }
        }));
}
