// The account side of SoundCloudWebManager: profile, connected services, uploads and the fields screens read.
#include "Common/Services/SoundCloud/SoundCloudWebManager.h"

#include "Common/Services/SoundCloud/SoundCloudAnswers.h"
#include "platform/foundation/Log.h"

#include <charconv>
#include <cstdio>

void SoundCloudWebManager::requestUserProfile()
{
    // The API address is taken afresh before the request is made, because the setting behind it
    // may have changed since the last call.
    aimAtServer();
    // The handler runs later on a reply queue and uses this object directly. Wrapping it in
    // tracked makes that permissible, since the destructor waits for replies still on their way.
    m_apiNetworking.GETWithEndpoint(
        "me", std::nullopt, tracked([this](const net::HttpResult& result) {
            // Only the transport is judged here. The HTTP status is not looked at, so the body of
            // an error reply also reaches the parser, and a body without a name leaves the old
            // name in place and posts nothing.
            if (!result.transportOk) {
                foundation::logMessage("ERROR %s", net::describeFailure(result).c_str());
                return;
            }
            std::optional<std::string> name = soundcloudanswers::userName(result.body);
            if (!name) return;
            {
                // The name is stored before the notification is queued, so a listener that calls
                // getUserDisplayName finds the new one. The lock ends with this block and is not
                // held during the post.
                std::lock_guard lock(m_mutex);
                m_userDisplayName = std::move(name);
            }
            postOnMain(kDVSoundCloudUserNameChanged);
        }));
}

void SoundCloudWebManager::requestUserConnections()
{
    {
        // Both ids drop to 0 before the request, so the account counts as unconnected until the
        // reply arrives. If the transport fails they stay 0 and no notification is posted.
        std::lock_guard lock(m_mutex);
        m_facebookID = 0;
        m_twitterID = 0;
    }
    aimAtServer();
    m_apiNetworking.GETWithEndpoint(
        "me/connections", std::nullopt, tracked([this](const net::HttpResult& result) {
            if (!result.transportOk) {
                foundation::logMessage("ERROR %s", net::describeFailure(result).c_str());
                return;
            }
            const soundcloudanswers::Connections ids =
                soundcloudanswers::connections(result.body, kServiceFacebook, kServiceTwitter);
            {
                // Both ids change under one lock, then the screens are told once for the pair.
                std::lock_guard lock(m_mutex);
                m_facebookID = ids.facebook;
                m_twitterID = ids.twitter;
            }
            postOnMain(kDVSoundCloudUserConnectionsChanged);
        }));
}

void SoundCloudWebManager::connectToService(const std::string& service)
{
    {
        // The address from an earlier request is dropped first. While the new one is pending, or
        // after it fails, getServiceConnectURL returns nullopt rather than a page for another
        // service.
        std::lock_guard lock(m_mutex);
        m_connectServiceURL.reset();
    }
    const foundation::Dictionary params{{"redirect_uri", kCallbackURL}, {"service", service}};
    aimAtServer();
    m_apiNetworking.POSTNoJSONWithEndpoint(
        "me/connections", params, tracked([this](const net::HttpResult& result) {
            if (!result.transportOk) {
                foundation::logMessage("ERROR %s", net::describeFailure(result).c_str());
                return;
            }
            foundation::logMessage(" ** connectToService statusCode %ld", result.status);
            std::optional<std::string> authorize = soundcloudanswers::authorizeUrl(result.body);
            // Without an address in the reply there is no page to show, so the view is not asked
            // for.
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
    aimAtServer();
    // The result only says whether the upload was started. Its end comes later through
    // uploadTaskComplete.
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
    // The success flag is not passed on, as the notification carries no data; a listener learns
    // the outcome from getUploadResult.
    postOnMain(kDVSoundCloudUploadComplete);
}

foundation::Dictionary SoundCloudWebManager::trackUploadParameters(const std::string& title,
                                                                   const std::string& audioPath,
                                                                   const std::string& artworkPath,
                                                                   bool isPublic, double bpm,
                                                                   const std::vector<std::int64_t>& sharedTo)
{
    char bpmText[64];
    // to_chars ignores the locale, so the decimal sign is a point even where the user's language
    // writes a comma. One decimal is kept with rounding: 120 gives "120.0" and 127.96 gives
    // "128.0". It writes no terminating zero, which is why the text below is built up to r.ptr.
    const auto r = std::to_chars(bpmText, bpmText + sizeof bpmText, bpm, std::chars_format::fixed, 1);
    foundation::Dictionary params{{"track[title]", title},
                                  {APINetworking::kAssetDataKey, audioPath},
                                  {APINetworking::kArtworkDataKey, artworkPath},
                                  {"track[sharing]", isPublic ? "public" : "private"},
                                  {"track[track_type]", "loop"},
                                  {"track[bpm]", std::string(bpmText, r.ptr)},
                                  {"track[downloadable]", "true"}};
    // With nothing to share to, the key is left out altogether instead of being sent as an empty
    // list. Ids travel as text: 12 and 34 become "12" and "34".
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
    // The reply handlers write this field on another thread, hence the lock even for one number. 0
    // means not connected.
    std::lock_guard lock(m_mutex);
    return m_twitterID;
}

std::int64_t SoundCloudWebManager::getFacebookID() const
{
    std::lock_guard lock(m_mutex);
    return m_facebookID;
}
