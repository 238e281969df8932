// The account side of SoundCloudWebManager: profile, connected services, uploads and the fields screens read.
#include "Common/Services/SoundCloud/SoundCloudWebManager.h"

#include "platform/foundation/Log.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>

namespace {

using nlohmann::json;

json parseBody(const net::HttpResult& result)
{
    return json::parse(result.body, nullptr, /*allow_exceptions=*/false);
}

std::optional<std::string> stringField(const json& object, const char* key)
{
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The integer value of an id given as a number or as decimal text; 0 otherwise.
std::int64_t integerValue(const json& value)
{
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        return d >= -9.2e18 && d <= 9.2e18 ? static_cast<std::int64_t>(d) : 0;
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        std::int64_t v = 0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        return v;
    }
    return 0;
}

} // namespace

void SoundCloudWebManager::requestUserProfile()
{
    m_apiNetworking.GETWithEndpoint(
        "me", std::nullopt, tracked([this](const net::HttpResult& result) {
            if (!result.transportOk) {
                foundation::logMessage("ERROR %s", net::describeFailure(result).c_str());
                return;
            }
            std::optional<std::string> name = stringField(parseBody(result), "username");
            if (!name) return;
            {
                std::lock_guard lock(m_mutex);
                m_userDisplayName = std::move(name);
            }
            postOnMain(kDVSoundCloudUserNameChanged);
        }));
}

void SoundCloudWebManager::requestUserConnections()
{
    {
        std::lock_guard lock(m_mutex);
        m_facebookID = 0;
        m_twitterID = 0;
    }
    m_apiNetworking.GETWithEndpoint(
        "me/connections", std::nullopt, tracked([this](const net::HttpResult& result) {
            if (!result.transportOk) {
                foundation::logMessage("ERROR %s", net::describeFailure(result).c_str());
                return;
            }
            const json connections = parseBody(result);
            std::int64_t facebook = 0;
            std::int64_t twitter = 0;
            if (connections.is_array()) {
                for (const json& connection : connections) {
                    const std::optional<std::string> service = stringField(connection, "service");
                    if (!service || !connection.contains("id")) continue;
                    if (*service == kServiceFacebook)
                        facebook = integerValue(connection["id"]);
                    else if (*service == kServiceTwitter)
                        twitter = integerValue(connection["id"]);
                }
            }
            {
                std::lock_guard lock(m_mutex);
                m_facebookID = facebook;
                m_twitterID = twitter;
            }
            postOnMain(kDVSoundCloudUserConnectionsChanged);
        }));
}

void SoundCloudWebManager::connectToService(const std::string& service)
{
    {
        std::lock_guard lock(m_mutex);
        m_connectServiceURL.reset();
    }
    const foundation::Dictionary params{{"redirect_uri", kCallbackURL}, {"service", service}};
    m_apiNetworking.POSTNoJSONWithEndpoint(
        "me/connections", params, tracked([this](const net::HttpResult& result) {
            if (!result.transportOk) {
                foundation::logMessage("ERROR %s", net::describeFailure(result).c_str());
                return;
            }
            foundation::logMessage(" ** connectToService statusCode %ld", result.status);
            std::optional<std::string> authorize = stringField(parseBody(result), "authorize_url");
            if (!authorize) return;
            foundation::logMessage(" ** AuthorizeURL: %s", authorize->c_str());
            std::fflush(stdout);
            {
                std::lock_guard lock(m_mutex);
                m_connectServiceURL = std::move(authorize);
            }
            postOnMain(kDVSoundCloudNeedsConnectToServiceView);
        }));
}

std::optional<std::string> SoundCloudWebManager::getServiceConnectURL() const
{
    std::lock_guard lock(m_mutex);
    return m_connectServiceURL;
}

bool SoundCloudWebManager::startUploadWithParameter(const foundation::Dictionary& params)
{
    // The token goes with the Authorization header the REST client adds, not as a form field.
    return m_apiNetworking.uploadFileWithEndpoint("tracks", params);
}

void SoundCloudWebManager::cancelUpload()
{
    m_apiNetworking.cancelUpload();
}

float SoundCloudWebManager::getUploadProgress() const
{
    return m_apiNetworking.getUploadProgress();
}

void SoundCloudWebManager::uploadTaskComplete(bool /*success*/)
{
    postOnMain(kDVSoundCloudUploadComplete);
}

foundation::Dictionary SoundCloudWebManager::trackUploadParameters(const std::string& title,
                                                                   const std::string& audioPath,
                                                                   const std::string& artworkPath,
                                                                   bool isPublic, double bpm,
                                                                   const std::vector<std::int64_t>& sharedTo)
{
    char bpmText[64];
    const auto r = std::to_chars(bpmText, bpmText + sizeof bpmText, bpm, std::chars_format::fixed, 1);
    foundation::Dictionary params{{"track[title]", title},
                                  {APINetworking::kAssetDataKey, audioPath},
                                  {APINetworking::kArtworkDataKey, artworkPath},
                                  {"track[sharing]", isPublic ? "public" : "private"},
                                  {"track[track_type]", "loop"},
                                  {"track[bpm]", std::string(bpmText, r.ptr)},
                                  {"track[downloadable]", "true"}};
    if (!sharedTo.empty()) {
        foundation::Array ids;
        for (std::int64_t id : sharedTo) ids.emplace_back(std::to_string(id));
        params.set(APINetworking::kSharedToKey, std::move(ids));
    }
    return params;
}

std::optional<std::string> SoundCloudWebManager::getUserDisplayName() const
{
    std::lock_guard lock(m_mutex);
    return m_userDisplayName;
}

std::int64_t SoundCloudWebManager::getTwitterID() const
{
    std::lock_guard lock(m_mutex);
    return m_twitterID;
}

std::int64_t SoundCloudWebManager::getFacebookID() const
{
    std::lock_guard lock(m_mutex);
    return m_facebookID;
}
