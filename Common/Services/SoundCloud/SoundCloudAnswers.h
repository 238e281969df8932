#pragma once
// What the sharing service's JSON answers carry, read apart from the requests so that any body (damaged,
// hostile, of another shape) gives an empty answer and never more. Any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace soundcloudanswers {

// The "access_token" of the token answer; nothing when missing, empty or not a string.
std::optional<std::string> accessToken(std::string_view body);
// The "username" of the profile answer.
std::optional<std::string> userName(std::string_view body);
// The "authorize_url" of the answer to a connection request.
std::optional<std::string> authorizeUrl(std::string_view body);

// The ids of the connected services in the connections answer (an array of objects with "service" and
// "id", the id a number or decimal text); 0 for a service not connected.
struct Connections
{
    std::int64_t facebook = 0;
    std::int64_t twitter = 0;
};
Connections connections(std::string_view body, std::string_view facebookService,
                        std::string_view twitterService);

} // namespace soundcloudanswers
