#pragma once
// Whether the machine can reach the internet, and how, as the kernel sees it: a default route (IPv4 in
// /proc/net/route, IPv6 in /proc/net/ipv6_route) on an interface that is not down, and that interface's
// kind from /sys/class/net. A wireless interface, or a wired one, counts as the unmetered local connection
// (ReachableViaWiFi); a mobile-broadband or point-to-point link (wwan, ppp, raw IP) as the metered one
// (ReachableViaWWAN). Reads a few small files; any thread.
#include <string>

namespace net {

enum class NetworkStatus { NotReachable, ReachableViaWiFi, ReachableViaWWAN };

// Where the kernel's files are; tests point these at a folder of their own.
struct NetworkProbePaths
{
    std::string procNet = "/proc/net";
    std::string sysClassNet = "/sys/class/net";
};

NetworkStatus readNetworkStatus(const NetworkProbePaths& paths = {});

} // namespace net
