#pragma once
// The application delegate's decisions that depend only on what it is told: whether the engine stops when
// the application leaves the foreground, which URLs it takes, the message of the project-recovery alert and
// the interface orientations. Pure; any thread.
#include <string>
#include <string_view>
#include <vector>

// What the routing package reports.
struct RoutingState
{
    bool connected = false;     // a routing host or an Inter-App Audio host is connected
    bool activeMember = false;  // a member of an active routing session
    bool hostConnected = false; // a routing host (not Inter-App Audio) is connected
};

// The engine stops when nothing holds it (no routing connection or session, transport stopped) or when
// it records: a recording never goes on in the background.
bool engineShouldStop(const RoutingState& routing, bool playing, bool recording);

// The SoundCloud login's redirect: the URL's scheme equals the redirect's scheme, case-sensitively.
bool isSoundCloudCallbackURL(std::string_view url, std::string_view callbackUrl);
// The migration callback: a URL without a query, or whose query contains "migrate".
bool isMigrateURL(std::string_view url);

// The recovery alert's message for the projects whose names were repaired (empty: no alert).
std::string projectRecoveryMessage(const std::vector<std::string>& names);

// Interface orientations allowed (the platform's bit mask).
unsigned padOrientations(bool haveRoutingController, const RoutingState& routing,
                         bool statusBarLandscapeRight);
unsigned phoneOrientations(bool haveRoutingController, const RoutingState& routing, bool presenting);
