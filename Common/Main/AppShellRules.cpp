/*
 * Each function works out its answer from its arguments alone and keeps nothing between calls. The
 * engine rule reads the connection and session flags of RoutingState, while the orientation rules
 * read only hostConnected.
 */
#include "Common/Main/AppShellRules.h"

#include "platform/foundation/TextUtils.h"
#include "platform/foundation/Url.h"

namespace {

// Counts the quotes and separators too, and a list of exactly this length is still shown.
constexpr std::size_t kShortListLength = 30;

} // namespace

bool engineShouldStop(const RoutingState& routing, bool playing, bool recording)
{
    // Recording outweighs the rest: it gives true even with a host connected and the song playing.
    return (!routing.connected && !routing.activeMember && !playing) || recording;
}

bool isSoundCloudCallbackURL(std::string_view url, std::string_view callbackUrl)
{
    const auto parts = foundation::parseUrl(url);
    const auto callback = foundation::parseUrl(callbackUrl);
    // A URL that fails to parse or has no scheme never matches, so two URLs without schemes are
    // not taken as equal.
    return parts && callback && parts->scheme && callback->scheme && *parts->scheme == *callback->scheme;
}

bool isMigrateURL(std::string_view url)
{
    const auto parts = foundation::parseUrl(url);
    if (!parts) return false;
    return !parts->query || parts->query->find("migrate") != std::string::npos;
}

std::string projectRecoveryMessage(const std::vector<std::string>& names)
{
    if (names.empty()) return {};
    std::string list = "'" + names[0] + "'";
    // Two names give 'A' and 'B'; three give 'A', 'B', and 'C'.
    for (std::size_t i = 1; i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        if (last && names.size() >= 3)
            list += ", and '" + names[i] + "'";
        else if (last && names.size() == 2)
            list += " and '" + names[i] + "'";
        else
            list += ", '" + names[i] + "'";
    }
    const bool one = names.size() == 1;
    // Counted in characters as the user sees them.
    const std::size_t length = foundation::utf8::codePointCount(list);
    // Beat and Song make a list of 17 characters, which is shown. Two names of 11 characters make
    // 31, so the message leaves the names out.
    if (length <= kShortListLength)
        return one ? "Your broken Project, due to renaming, has been recovered. You can now open " + list +
                         " again."
                   : "Your broken Projects, due to renaming, have been recovered. You can now open " + list +
                         " again.";
    return one ? "Your broken Project, due to renaming, has been recovered."
               : "Your broken Projects, due to renaming, have been recovered.";
}

unsigned padOrientations(bool haveRoutingController, const RoutingState& routing,
                         bool statusBarLandscapeRight)
{
    if (!haveRoutingController) return 24;
    // 24 is 8 and 16 together; a connected host narrows it to the one matching the status bar's
    // side.
    if (routing.hostConnected) return statusBarLandscapeRight ? 8 : 16;
    return 24;
}

unsigned phoneOrientations(bool haveRoutingController, const RoutingState& routing, bool presenting)
{
    // A connected host or a presented screen leaves only 2 of the bits in 18.
    if (haveRoutingController && routing.hostConnected) return 2;
    if (presenting) return 2;
    return 18;
}
