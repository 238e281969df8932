/*
 * Pulls single values out of JSON bodies without throwing on malformed text. Each reader parses
 * the body itself and goes through type-checked helpers, so a wrong shape ends as nullopt or 0.
 */
#include "Common/Services/SoundCloud/SoundCloudAnswers.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace soundcloudanswers {

namespace {

using nlohmann::json;

json parse(std::string_view body)
{
    // Broken text gives a discarded value, which is neither object nor array, so the callers' type
    // checks cover it too.
    return json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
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
        // Casting a double outside the 64-bit range is undefined; the bounds sit just inside it,
        // and NaN fails both comparisons.
        return d >= -9.2e18 && d <= 9.2e18 ? static_cast<std::int64_t>(d) : 0;
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        std::int64_t v = 0;
        // Reads leading digits, so "12ab" gives 12; text without digits, or too large a number,
        // leaves v at 0.
        std::from_chars(text.data(), text.data() + text.size(), v);
        return v;
    }
    return 0;
}

} // namespace

std::optional<std::string> accessToken(std::string_view body)
{
    std::optional<std::string> token = stringField(parse(body), "access_token");
    if (token && token->empty()) return std::nullopt;
    return token;
}

std::optional<std::string> userName(std::string_view body)
{
    return stringField(parse(body), "username");
}

std::optional<std::string> authorizeUrl(std::string_view body)
{
    return stringField(parse(body), "authorize_url");
}

Connections connections(std::string_view body, std::string_view facebookService,
                        std::string_view twitterService)
{
    Connections out;
    const json list = parse(body);
    if (!list.is_array()) return out;
    for (const json& connection : list) {
        const std::optional<std::string> service = stringField(connection, "service");
        // A service was found, so connection is an object; indexing a const object needs the key
        // to exist.
        if (!service || !connection.contains("id")) continue;
        if (*service == facebookService)
            out.facebook = integerValue(connection["id"]);
        else if (*service == twitterService)
            out.twitter = integerValue(connection["id"]);
    }
    return out;
}

} // namespace soundcloudanswers
