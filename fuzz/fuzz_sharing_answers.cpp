// Feeds arbitrary bytes to the readers of the sharing service's JSON answers (token, profile, connection
// request and connected services): any body gives an answer or none, never a crash or an exception.
#include "Common/Services/SoundCloud/SoundCloudAnswers.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    (void)soundcloudanswers::accessToken(body);
    (void)soundcloudanswers::userName(body);
    (void)soundcloudanswers::authorizeUrl(body);
    (void)soundcloudanswers::connections(body, "facebook_profile", "twitter");
    return 0;
}
