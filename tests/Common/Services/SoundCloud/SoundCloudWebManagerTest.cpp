/*
 * Runs SoundCloudWebManager against a loopback HTTP server and follows it through login, token
 * storage, profile, connections, uploads and log-out. A test puts settings and secrets in place,
 * calls make(), sets the replies it wants and then calls the manager. The requests reach answer()
 * on the server's side, and results come back as notifications once the test steps the main loop.
 * One mutex guards what both sides touch. Tests then compare the recorded requests, the posted
 * names, the secret store and the settings.
 */
#include "Common/Services/SoundCloud/SoundCloudWebManager.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/OAuthPkce.h"
#include "platform/security/SecretStore.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RawHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/stat.h>
#include <thread>

namespace {

using Request = dvtest::RawHttpServer::Request;
using Response = dvtest::RawHttpServer::Response;

constexpr char kClientID[] = "0123456789abcdef0123456789abcdef";
constexpr char kClientSecret[] = "fedcba9876543210fedcba9876543210";
// Distinctive enough to be searched for: the fixture's destructor looks for this text in every log
// line, and one test looks for it in the request addresses.
constexpr char kToken[] = "tok-1-abc";

// DRUMVALE_ROOT must be set in the environment, because a path can't be built from the null
// pointer that getenv returns otherwise.
std::string sandboxFile(const std::string& name)
{
    return (std::filesystem::path(std::getenv("DRUMVALE_ROOT")) / name).string();
}

// The query pairs of a URL, decoded.
std::map<std::string, std::string> queryOf(const std::string& url)
{
    std::map<std::string, std::string> pairs;
    // Text without a question mark is read whole, as npos + 1 wraps to 0. Form bodies have the
    // same syntax, so callers put a "?" in front and use this for them too.
    const std::string query = url.substr(url.find('?') + 1);
    std::size_t start = 0;
    // The comparison includes the end so that the last pair is handled. For "a=1&b=2", 7
    // characters long, pairs start at 0 and 4, then start becomes 8 and the loop ends.
    while (start <= query.size()) {
        const std::size_t amp = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, amp - start);
        const std::size_t eq = pair.find('=');
        // A piece without "=" becomes both key and value, again through npos + 1. A value that
        // can't be decoded reads as "?", and a repeated key keeps its last value.
        pairs[pair.substr(0, eq)] = foundation::percentDecode(pair.substr(eq + 1)).value_or("?");
        start = amp + 1;
    }
    return pairs;
}

// A manager against a loopback server that plays the service, with its own settings, secrets and
// notification centre; the test steps the main loop to receive notifications.
class SoundCloudFixture : public ::testing::Test
{
protected:
    // The counter gives each fixture its own settings file, defaults-1.plist, defaults-2.plist and
    // so on, so tests in one process don't see each other's settings.
    SoundCloudFixture()
        : server([this](const Request& r) { return answer(r); }),
          defaults(sandboxFile("defaults-" + std::to_string(++s_counter) + ".plist"))
    {
        foundation::RunLoop::main();
        // The ID and the secret go in as settings, before any manager exists, because a manager
        // takes them over when it is created.
        defaults.setString(SoundCloudWebManager::kClientIDDefaultsKey, kClientID);
        defaults.setString(SoundCloudWebManager::kClientSecretDefaultsKey, kClientSecret);
        // Collects the names in the order of delivery, and fails the test if a notification
        // arrives on any other thread than the main one.
        center.addObserver("", [this](const foundation::Notification& n) {
            EXPECT_TRUE(foundation::isMainThread()) << n.name;
            std::lock_guard lock(mutex);
            posted.push_back(n.name);
        });
    }
    ~SoundCloudFixture() override
    {
        // The manager goes first, so the loop below can deliver its last notifications while the
        // centre, the mutex and the list are still alive.
        manager.reset();
        foundation::RunLoop::main().runUntil([] { return false; }, 0.05); // drain what was posted
        // Covers everything logged during the test, teardown included: neither the token nor the
        // client secret may show up in the log.
        for (const std::string& line : log.lines()) {
            EXPECT_EQ(line.find(kToken), std::string::npos) << line;
            EXPECT_EQ(line.find(kClientSecret), std::string::npos) << line;
        }
    }

    SoundCloudWebManager& make()
    {
        SoundCloudWebManager::Configuration config;
        config.apiURL = server.url("/api");
        config.connectPageURL = "https://connect.example/connect";
        // The new manager is built before the assignment destroys the old one, so for a moment two
        // can share the same stores. A test that needs a clean handover resets manager first. The
        // reference returned is good until the next make().
        manager = std::make_unique<SoundCloudWebManager>(config, secrets, defaults, center);
        return *manager;
    }

    // Plays the service. Requests are looked up by method and target, such as "GET /api/me", and
    // one without a prepared reply gets a 404.
    Response answer(const Request& r)
    {
        std::unique_lock lock(mutex);
        if (r.target == "/api/tracks" && holdUploads) {
            // Tells the test that an upload is now in flight, so that it can cancel it at that
            // point.
            uploadArrived = true;
            // The wait gives up the mutex, so the test can still lock it to clear the flag. After
            // 20 seconds it answers anyway, so a failed test doesn't hang.
            holdCv.wait_for(lock, std::chrono::seconds(20), [this] { return !holdUploads; });
        }
        const auto it = replies.find(r.method + " " + r.target);
        return it == replies.end() ? Response{404, "{}"} : it->second;
    }
    void reply(const std::string& key, Response response)
    {
        std::lock_guard lock(mutex);
        // A reply stays until it is replaced, so it serves repeated requests too.
        replies[key] = std::move(response);
    }
    // Matches the target alone, so for /api/me/connections the result mixes the GET requests with
    // the POST ones.
    std::vector<Request> requestsTo(const std::string& target) const
    {
        std::vector<Request> found;
        for (const Request& r : server.requests())
            if (r.target == target) found.push_back(r);
        return found;
    }
    // Steps the main loop until `name` has been posted `count` times (or 10 s pass).
    bool waitPosted(const std::string& name, std::size_t count = 1)
    {
        return foundation::RunLoop::main().runUntil(
            [&] {
                std::lock_guard lock(mutex);
                return static_cast<std::size_t>(std::count(posted.begin(), posted.end(), name)) >= count;
            },
            10.0);
    }
    std::vector<std::string> notifications()
    {
        std::lock_guard lock(mutex);
        return posted;
    }
    // Logs in through the redirect with the login's own state.
    void logIn()
    {
        reply("POST /api/oauth2/token",
              {200, std::string(R"({"access_token":")") + kToken + R"(","scope":"*"})"});
        reply("GET /api/me", {200, R"({"username":"dj vale","id":5})"});
        // The state is taken from a fresh login URL, because the manager accepts a redirect only
        // with the state of its own login.
        const auto login = queryOf(*manager->getLoginUrl());
        manager->handleAuthorizationCallback("drumvale2-soundcloud://callback?code=c0de&state=" +
                                             login.at("state"));
        // The user name comes from the profile request, which needs the token, so this
        // notification means that both exchanges are done.
        ASSERT_TRUE(waitPosted(kDVSoundCloudUserNameChanged));
    }

    // Shared by all fixtures of the process, which is what keeps their settings files apart.
    inline static int s_counter = 0;
    dvtest::LogCapture log; // first in, last out: it hears the manager's teardown
    // Guards replies, holdUploads, uploadArrived and posted.
    std::mutex mutex;
    std::map<std::string, Response> replies;
    std::condition_variable holdCv;
    bool holdUploads = false; // upload answers wait while set
    bool uploadArrived = false;
    std::vector<std::string> posted;
    // Declared after the mutex, the replies and the condition variable its handler uses. Members
    // are destroyed in reverse order, so the server goes before them.
    dvtest::RawHttpServer server;
    foundation::UserDefaults defaults;
    // The secret store as a desktop keyring would be (one that outlives the process), or, with keeps
    // false, as the program's memory store without a keyring.
    struct Keyring : security::MemorySecretStore
    {
        // Must be set before make() to have an effect on where the client secret ends up, as that
        // is decided at creation.
        bool keeps = true;
        bool persistent() const override { return keeps; }
    } secrets;
    foundation::NotificationCenter center;
    // Declared last because the manager is given the secrets, the settings and the centre, which
    // have to outlive it.
    std::unique_ptr<SoundCloudWebManager> manager;
};

} // namespace

TEST_F(SoundCloudFixture, LoginUrlCarriesTheClientStateAndPkceChallenge)
{
    defaults.removeObjectForKey(SoundCloudWebManager::kClientIDDefaultsKey);
    EXPECT_FALSE(make().getLoginUrl()) << "no client id configured: no login";
    // The setting is put back and a new manager made, so the rest of the test starts from a
    // configured client.
    defaults.setString(SoundCloudWebManager::kClientIDDefaultsKey, kClientID);

    const std::string url = *make().getLoginUrl();
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix. It also pins client_id in front of code_challenge.
    EXPECT_EQ(
        url.rfind(
            "https://connect.example/connect?client_id=0123456789abcdef0123456789abcdef&code_challenge=", 0),
        0u)
        << url;
    const auto q = queryOf(url);
    // The client ID, the challenge and the six parameters checked below make eight, so an extra
    // one would fail here.
    EXPECT_EQ(q.size(), 8u);
    EXPECT_EQ(q.at("code_challenge_method"), "S256");
    EXPECT_EQ(q.at("display"), "popup");
    EXPECT_EQ(q.at("redirect_uri"), "drumvale2-soundcloud://callback");
    EXPECT_EQ(q.at("response_type"), "code");
    EXPECT_EQ(q.at("scope"), "non-expiring");
    EXPECT_EQ(q.at("state").size(), 43u);
    // queryOf decodes the values, so the percent encoding of the redirect address has to be
    // checked on the raw URL.
    EXPECT_NE(url.find("&redirect_uri=drumvale2-soundcloud%3A%2F%2Fcallback&"), std::string::npos);
    EXPECT_NE(queryOf(*manager->getLoginUrl()).at("state"), q.at("state")) << "each login has its own state";
}

TEST_F(SoundCloudFixture, RedirectsStartExactlyOneTokenRequestOnlyForThisLogin)
{
    // The servers made for the cases below all answer through the fixture, so these two replies
    // serve each of them.
    reply("POST /api/oauth2/token", {200, R"({"access_token":"tok-1-abc"})"});
    reply("GET /api/me", {200, R"({"username":"dj vale"})"});
    struct Case
    {
        std::string redirect; // {S} stands for the login's state
        std::size_t tokenRequests;
        std::string notification; // expected one, or "" for none
    };
    // The code and the state are found in the query, in the fragment, or split between the two. A
    // piece without "=" or with two of them spoils the whole redirect. With the right state,
    // access_denied is reported as a cancelled login and another error posts nothing, while a
    // wrong or absent state makes the redirect have no effect.
    for (const Case& c : std::vector<Case>{
             {"drumvale2-soundcloud://callback?code=c0de&state={S}", 1, kDVSoundCloudLoginChanged},
             {"drumvale2-soundcloud://callback#code=c0de&state={S}", 1, kDVSoundCloudLoginChanged},
             {"drumvale2-soundcloud://callback?code=c0de#&state={S}", 1, kDVSoundCloudLoginChanged},
             {"drumvale2-soundcloud://callback?code=c0de&state={S}&stray", 0, ""},
             {"drumvale2-soundcloud://callback?code=c0de&state={S}&a=b=c", 0, ""},
             {"drumvale2-soundcloud://callback?error=access_denied&state={S}", 0, kDVSoundCloudLoginCanceled},
             {"drumvale2-soundcloud://callback?error=server_error&state={S}", 0, ""},
             {"drumvale2-soundcloud://callback?code=c0de&state=forged", 0, ""},
             {"drumvale2-soundcloud://callback?code=c0de", 0, ""},
             {"drumvale2-soundcloud://callback?error=access_denied", 0, ""},
             {"drumvale2-soundcloud://callback?service=twitter", 0, ""}, // back from connecting a service
         }) {
        SCOPED_TRACE(c.redirect);
        // Each case has its own server, store and centre, so its requests and notifications are
        // counted from zero.
        dvtest::RawHttpServer local([this](const Request& r) { return answer(r); });
        SoundCloudWebManager::Configuration config;
        config.apiURL = local.url("/api");
        security::MemorySecretStore store;
        foundation::NotificationCenter localCenter;
        std::vector<std::string> seen;
        localCenter.addObserver("", [&](const foundation::Notification& n) { seen.push_back(n.name); });
        {
            SoundCloudWebManager sc(config, store, defaults, localCenter);
            // Asking for the login URL is what starts a login; the state in it is the one the
            // redirect must bring back.
            const std::string state = queryOf(*sc.getLoginUrl()).at("state");
            std::string redirect = c.redirect;
            if (const auto at = redirect.find("{S}"); at != std::string::npos) redirect.replace(at, 3, state);
            sc.handleAuthorizationCallback(redirect);
            sc.handleAuthorizationCallback(redirect); // a second use of the same redirect is refused
            if (!c.notification.empty()) {
                ASSERT_TRUE(foundation::RunLoop::main().runUntil(
                    [&] { return std::find(seen.begin(), seen.end(), c.notification) != seen.end(); }, 10.0));
            }
            // A row that expects a token request has had its login notification by now, and a row
            // without one must not be logged in.
            EXPECT_EQ(sc.isLoggedIn(), c.tokenRequests == 1);
        }
        // The manager is gone, but something it posted may still be queued. Running the loop for a
        // moment lets it arrive before seen is checked for being empty.
        foundation::RunLoop::main().runUntil([] { return false; }, 0.05);
        std::size_t tokenRequests = 0;
        // The comparison adds 1 for each token request and 0 for the others, so the second use of
        // a redirect would show up as 2.
        for (const Request& r : local.requests()) tokenRequests += r.target == "/api/oauth2/token";
        EXPECT_EQ(tokenRequests, c.tokenRequests);
        if (c.notification.empty()) {
            EXPECT_TRUE(seen.empty());
        }
    }
}

TEST_F(SoundCloudFixture, TokenExchangeSendsVerifierAndStoresTheTokenOnlyInTheSecretStore)
{
    SoundCloudWebManager& sc = make();
    logIn();
    const auto tokenRequests = requestsTo("/api/oauth2/token");
    ASSERT_EQ(tokenRequests.size(), 1u);
    const Request& exchange = tokenRequests[0];
    EXPECT_EQ(exchange.header("content-type"), "application/x-www-form-urlencoded");
    const auto form = queryOf("?" + exchange.body);
    // The verifier differs from login to login, so it is read from the body and put back into the
    // expected text. Comparing the whole body then rules out additional fields and pins their
    // order.
    const std::string verifier = form.at("code_verifier");
    EXPECT_EQ(exchange.body,
              "client_id=0123456789abcdef0123456789abcdef&client_secret=" + std::string(kClientSecret) +
                  "&code=c0de&code_verifier=" + verifier +
                  "&grant_type=authorization_code&redirect_uri=drumvale2-soundcloud%3A%2F%2Fcallback");

    EXPECT_TRUE(sc.isLoggedIn());
    EXPECT_EQ(secrets.read(SoundCloudWebManager::kAccessTokenAccount), kToken);
    // The account name in the secret store doubles as a settings key, so this proves that no copy
    // of the token went into the settings.
    EXPECT_FALSE(defaults.contains(SoundCloudWebManager::kAccessTokenAccount));
    EXPECT_EQ(sc.getUserDisplayName(), "dj vale");
    // The token travels in the Authorization header, never in the address.
    const auto profile = requestsTo("/api/me");
    ASSERT_EQ(profile.size(), 1u);
    EXPECT_EQ(profile[0].header("authorization"), std::string("OAuth ") + kToken);
    // Looks at every request the server received, not just the profile one.
    for (const Request& r : server.requests())
        EXPECT_EQ(r.target.find(kToken), std::string::npos) << r.target;
    // Exactly these two, in this order: the login is announced before the user name is known.
    EXPECT_EQ(notifications(),
              (std::vector<std::string>{kDVSoundCloudLoginChanged, kDVSoundCloudUserNameChanged}));
}

TEST_F(SoundCloudFixture, ATokenReplyWithoutTokenLeavesTheManagerLoggedOut)
{
    // Stored before make(), since the manager looks for a token when it is created.
    secrets.write(SoundCloudWebManager::kAccessTokenAccount, "old");
    SoundCloudWebManager& sc = make();
    EXPECT_TRUE(sc.isLoggedIn()) << "the stored token is read at creation";
    // Posts the one login change that the last check expects; the refused exchange must not add
    // another.
    sc.logOut();
    reply("POST /api/oauth2/token", {401, R"({"error":"invalid_grant"})"});
    const auto login = queryOf(*sc.getLoginUrl());
    sc.handleAuthorizationCallback("drumvale2-soundcloud://callback?code=x&state=" + login.at("state"));
    // The refused exchange posts nothing to wait for, so the test polls the server instead, for up
    // to 1000 times 10 ms, or 10 seconds.
    for (int i = 0; i < 1000 && requestsTo("/api/oauth2/token").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(requestsTo("/api/oauth2/token").size(), 1u);
    foundation::dispatch::globalQueue().waitUntilIdle(); // the reply has been handled
    foundation::RunLoop::main().runOnce();               // and anything it posted delivered
    EXPECT_FALSE(sc.isLoggedIn());
    EXPECT_FALSE(secrets.read(SoundCloudWebManager::kAccessTokenAccount));
    EXPECT_EQ(notifications(), std::vector<std::string>{kDVSoundCloudLoginChanged}) << "only the log-out's";
}

TEST_F(SoundCloudFixture, ATokenLeftInTheSettingsMovesIntoTheSecretStore)
{
    // Puts a token where only the settings have it, under the same name that the secret store uses
    // as its account.
    defaults.setString(SoundCloudWebManager::kAccessTokenAccount, "from-settings");
    SoundCloudWebManager& sc = make();
    EXPECT_TRUE(sc.isLoggedIn());
    EXPECT_EQ(secrets.read(SoundCloudWebManager::kAccessTokenAccount), "from-settings");
    EXPECT_FALSE(defaults.contains(SoundCloudWebManager::kAccessTokenAccount));
    // Opens the file afresh, so this sees the disk and not what the first object holds in memory.
    // The test never calls synchronize, so the removal must already have been written.
    foundation::UserDefaults reread(defaults.filePath());
    EXPECT_FALSE(reread.contains(SoundCloudWebManager::kAccessTokenAccount)) << "gone from the file too";
}

TEST_F(SoundCloudFixture, TheClientSecretMovesOutOfTheSettingsFileIntoTheSecretStore)
{
    make();
    EXPECT_EQ(secrets.read(SoundCloudWebManager::kClientSecretAccount), kClientSecret);
    EXPECT_FALSE(defaults.contains(SoundCloudWebManager::kClientSecretDefaultsKey));
    // Searches the raw bytes, so a copy of the secret under another key would be found too.
    std::ifstream file(defaults.filePath(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(bytes.find(kClientSecret), std::string::npos) << "no other local user can read it there";
    EXPECT_TRUE(defaults.contains(SoundCloudWebManager::kClientIDDefaultsKey)) << "the id is no secret";
    // The moved secret still goes with the next login's token request.
    manager.reset();
    make();
    logIn();
    const auto tokenRequests = requestsTo("/api/oauth2/token");
    ASSERT_EQ(tokenRequests.size(), 1u);
    EXPECT_EQ(queryOf("?" + tokenRequests[0].body).at("client_secret"), kClientSecret);
}

// Without a keyring the secret would last for this run only: it stays in the settings instead, in a file
// only its owner may read, and still goes with the token request, in this run and the next.
TEST_F(SoundCloudFixture, WithoutAKeyringTheClientSecretStaysInTheOwnersSettings)
{
    // Set before make(), because the secret is moved, or left where it is, when the manager is
    // created.
    secrets.keeps = false;
    make();
    EXPECT_EQ(secrets.read(SoundCloudWebManager::kClientSecretAccount), std::nullopt);
    // Writes the settings to disk, so that the reading below and the file mode speak of the real
    // file.
    ASSERT_TRUE(defaults.synchronize());
    foundation::UserDefaults nextRun(defaults.filePath());
    EXPECT_EQ(nextRun.stringForKey(SoundCloudWebManager::kClientSecretDefaultsKey), kClientSecret);
    struct stat st
    {};
    ASSERT_EQ(::stat(defaults.filePath().c_str(), &st), 0);
    // The mask keeps the nine permission bits; 0600 leaves reading and writing to the owner and
    // nothing to the group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    logIn();
    const auto tokenRequests = requestsTo("/api/oauth2/token");
    ASSERT_EQ(tokenRequests.size(), 1u);
    EXPECT_EQ(queryOf("?" + tokenRequests[0].body).at("client_secret"), kClientSecret);
}

TEST_F(SoundCloudFixture, ConnectionsAndLogOut)
{
    SoundCloudWebManager& sc = make();
    logIn();
    // The service IDs come both as a number and as a string, and both must be read: 111 and "222".
    // The entry for "x" is a service the manager doesn't know and must not disturb the others.
    reply(
        "GET /api/me/connections",
        {200,
         R"([{"service":"facebook_profile","id":111},{"service":"twitter","id":"222"},{"service":"x","id":9}])"});
    sc.requestUserConnections();
    ASSERT_TRUE(waitPosted(kDVSoundCloudUserConnectionsChanged));
    EXPECT_EQ(sc.getFacebookID(), 111);
    EXPECT_EQ(sc.getTwitterID(), 222);
    EXPECT_TRUE(sc.isFacebookConnected());
    EXPECT_TRUE(sc.isTwitterConnected());

    // An answer replaces the known connections as a whole, so an empty list disconnects both
    // services.
    reply("GET /api/me/connections", {200, "[]"});
    sc.requestUserConnections();
    // The first answer's notification is still counted, hence 2 here and 3 further down.
    ASSERT_TRUE(waitPosted(kDVSoundCloudUserConnectionsChanged, 2));
    EXPECT_FALSE(sc.isFacebookConnected());
    EXPECT_FALSE(sc.isTwitterConnected());

    reply("POST /api/me/connections", {201, R"({"authorize_url":"https://connect.example/twitter?x=1"})"});
    // Connecting takes two stages: the service answers with an address, then the notification asks
    // for a view to open it. Tests read that address with getServiceConnectURL.
    sc.connectToService(SoundCloudWebManager::kServiceTwitter);
    ASSERT_TRUE(waitPosted(kDVSoundCloudNeedsConnectToServiceView));
    EXPECT_EQ(sc.getServiceConnectURL(), "https://connect.example/twitter?x=1");
    const auto posts = requestsTo("/api/me/connections");
    // The same target has had GET requests before, so the last entry is the one to look at.
    ASSERT_EQ(posts.back().method, "POST");
    EXPECT_EQ(posts.back().body, "redirect_uri=drumvale2-soundcloud%3A%2F%2Fcallback&service=twitter");

    // Connects a service once more, so that the log-out has a connection to forget.
    reply("GET /api/me/connections", {200, R"([{"service":"twitter","id":5}])"});
    sc.requestUserConnections();
    ASSERT_TRUE(waitPosted(kDVSoundCloudUserConnectionsChanged, 3));
    sc.logOut();
    // The login itself posted the first of the two changes.
    ASSERT_TRUE(waitPosted(kDVSoundCloudLoginChanged, 2));
    EXPECT_FALSE(sc.isLoggedIn());
    EXPECT_FALSE(sc.isTwitterConnected());
    EXPECT_FALSE(sc.isFacebookConnected());
    EXPECT_FALSE(sc.getUserDisplayName());
    EXPECT_FALSE(secrets.read(SoundCloudWebManager::kAccessTokenAccount));
}

TEST_F(SoundCloudFixture, UploadsReportCompletionOnTheMainThreadAndOnly2xxSucceeds)
{
    const std::string audio = sandboxFile("mixdown.wav");
    std::ofstream(audio, std::ios::binary) << std::string(100000, 'w');
    const std::string art = sandboxFile("SoundCloudArtwork.jpg");
    std::ofstream(art, std::ios::binary) << "jpg";
    // German uses a decimal comma, so a tempo formatted through the C locale would come out as
    // "120,5". If the locale is not installed, setlocale returns null, nothing has changed, and
    // there is nothing to put back.
    const char* locale = std::setlocale(LC_ALL, "de_DE.UTF-8");
    const foundation::Dictionary params =
        SoundCloudWebManager::trackUploadParameters("Night \"Loop\"", audio, art, false, 120.45, {12, 34});
    if (locale != nullptr) std::setlocale(LC_ALL, "C");
    // 120.45 is sent with one decimal, and with a point whatever the locale.
    EXPECT_EQ(params.get("track[bpm]").stringOr(""), "120.5");
    EXPECT_EQ(params.get("track[sharing]").stringOr(""), "private");

    SoundCloudWebManager& sc = make();
    logIn();
    struct Case
    {
        int status;
        float progress;
    };
    // A running total, because waitPosted counts from the start of the test: the fourth upload
    // waits for four completions.
    std::size_t completions = 0;
    // Every upload ends with the same notification, so the progress is what tells success from
    // failure: 1 for the 201 and 0 for the errors.
    for (const Case& c : std::vector<Case>{{201, 1.0f}, {401, 0.0f}, {422, 0.0f}, {500, 0.0f}}) {
        SCOPED_TRACE(c.status);
        reply("POST /api/tracks", {c.status, "{}"});
        ASSERT_TRUE(sc.startUploadWithParameter(params));
        ASSERT_TRUE(waitPosted(kDVSoundCloudUploadComplete, ++completions));
        EXPECT_EQ(sc.getUploadProgress(), c.progress);
    }
    // Cancelling reports the end twice: the transfer's end and the teardown.
    {
        std::lock_guard lock(mutex);
        // From here on answer() keeps the upload waiting, so it can't complete before the test
        // cancels it.
        holdUploads = true;
    }
    ASSERT_TRUE(sc.startUploadWithParameter(params));
    // Waits until the server has the upload, so that the cancel meets a transfer in progress. It
    // gives up after 2000 tries.
    for (int i = 0; i < 2000; ++i) {
        std::lock_guard lock(mutex);
        if (uploadArrived) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    sc.cancelUpload();
    // Four uploads have completed by now, so this waits for six notifications in all.
    ASSERT_TRUE(waitPosted(kDVSoundCloudUploadComplete, completions + 2));
    EXPECT_EQ(sc.getUploadProgress(), 0.0f);
    {
        std::lock_guard lock(mutex);
        // Lets the held answer go. Otherwise the server's handler would sit in its wait for up to
        // 20 seconds.
        holdUploads = false;
    }
    holdCv.notify_all();

    const auto uploads = requestsTo("/api/tracks");
    // The four completed uploads are certain, and the cancelled one may be counted as well.
    ASSERT_GE(uploads.size(), 4u);
    const Request& up = uploads[0];
    EXPECT_EQ(up.header("authorization"), std::string("OAuth ") + kToken);
    // The token goes in the header alone, so the form must not carry it as a field.
    EXPECT_EQ(up.body.find("oauth_token"), std::string::npos);
    // In a multipart body a blank line separates a part's header from its value. The two IDs of
    // shared_to travel as two lines of one part, and the quotes in the title arrive unescaped
    // because they are in a value and not in a header.
    for (const char* part :
         {"name=\"track[bpm]\"\r\n\r\n120.5\r\n", "name=\"track[shared_to]\"\r\n\r\n12\r\n34\r\n",
          "name=\"track[title]\"\r\n\r\nNight \"Loop\"\r\n", "filename=\"mixdown.wav\"",
          "filename=\"SoundCloudArtwork.jpg\"", "name=\"track[downloadable]\"\r\n\r\ntrue\r\n",
          "name=\"track[track_type]\"\r\n\r\nloop\r\n"})
        EXPECT_NE(up.body.find(part), std::string::npos) << part;
}

// The client secret and the tokens go to the API address: a setting naming one they would cross a network
// to in clear is not used (the default address is, and the log says why once); https and this machine are.
TEST(SoundCloudAPIAddress, OnlyHttpsOrThisMachineIsTaken)
{
    // Plain http passes for the loopback range, for localhost in any case and for the IPv6
    // loopback. The refused rows include names that merely begin like a loopback address, and
    // addresses with an "@", where the part before it is a user name and not the host. A "#" or a
    // backslash can make the host look like another one. Also refused are incomplete or
    // out-of-range numbers, other schemes, no scheme and no host.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"https://api.example.com", true},
        {"HTTPS://api.example.com:8443/v1", true},
        {"http://127.0.0.1:8080/api", true},
        {"http://127.4.5.6", true},
        {"http://LocalHost:9/x", true},
        {"http://[::1]:9/x", true},
        {"http://api.example.com", false},
        {"http://10.0.0.1/api", false},
        {"http://0.0.0.0:9", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://localhost.example.com/", false},
        {"http://127.0.0.1@api.example.com/", false},
        {"http://user@127.0.0.1/", false},
        {"http://api.example.com#@127.0.0.1/", false},
        {"http://api.example.com\\@127.0.0.1/", false},
        {"http://127.0.0/", false},
        {"http://127.0.0.256/", false},
        {"ftp://127.0.0.1/", false},
        {"127.0.0.1:80", false},
        {"https://", false},
    };
    for (const auto& [url, taken] : cases)
        EXPECT_EQ(SoundCloudWebManager::isAllowedAPIURL(url), taken) << url;
}

TEST_F(SoundCloudFixture, AnAPIAddressSettingIsUsedOnlyWhereNothingTravelsInClear)
{
    // The port is what follows the last colon of the server's address, so the settings below can
    // name the same server in other ways.
    const std::string port = server.url().substr(server.url().rfind(':') + 1);
    struct Case
    {
        std::string setting;
        const char* reached; // where the token request arrives
        bool refused;
    };
    // The path shows which address was used: /alt comes from the setting, /api from the
    // configuration it falls back to. No reply is prepared for either, as only the arrival of the
    // requests matters.
    const std::vector<Case> cases = {
        {"http://127.0.0.1:" + port + "/alt", "/alt/oauth2/token", false},
        {"http://localhost:" + port + "/alt", "/alt/oauth2/token", false},
        {"http://me@127.0.0.1:" + port + "/alt", "/api/oauth2/token", true},
        {"http://0.0.0.0:" + port + "/alt", "/api/oauth2/token", true},
    };
    const std::string said =
        std::string("The ") + SoundCloudWebManager::kAPIURLDefaultsKey + " setting is not used";
    // Counts over the whole log so far, so each case compares with the number it had before.
    const auto timesSaid = [&] {
        const std::vector<std::string> lines = log.lines();
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(said) != std::string::npos;
        }));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // The setting must be there before make(), and it overrides the configured address when it
        // is accepted.
        defaults.setString(SoundCloudWebManager::kAPIURLDefaultsKey, c.setting);
        SoundCloudWebManager& sc = make();
        // Two cases share each target, so requests are counted from where the previous case left
        // off.
        const std::size_t before = requestsTo(c.reached).size();
        const std::size_t saidBefore = timesSaid();
        // Two requests are made so that a message logged for each request, instead of once, would
        // be noticed below.
        sc.requestAccessToken("c0de");
        sc.requestAccessToken("c0de");
        // The requests arrive on the server's thread: nothing wakes the main loop for them.
        for (int i = 0; i < 500 && requestsTo(c.reached).size() < before + 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(requestsTo(c.reached).size(), before + 2);
        EXPECT_EQ(timesSaid(), saidBefore + (c.refused ? 1 : 0)) << "said once for a refused setting";
    }
}
