/*
 * Classifies the machine's connection by reading kernel text files, without sending anything.
 * defaultRoutes collects the interfaces that carry an active default route, IPv4 first and then
 * IPv6, and readNetworkStatus looks them up under sysClassNet. The first unmetered interface
 * decides the answer at once; a metered one is remembered while the search goes on. Missing files
 * yield empty text or no routes rather than an error.
 */
#include "platform/net/NetworkStatus.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace net {

namespace {

constexpr unsigned kRouteUp = 0x1;
constexpr int kArpPpp = 512;
constexpr int kArpRawIp = 519;
constexpr int kArpNone = 65534;

struct Route
{
    std::string iface;
    unsigned long metric = 0;
};

bool exists(const std::string& path)
{
    struct stat st
    {};
    return ::stat(path.c_str(), &st) == 0;
}

// Text that does not start with a digit of the base, or a value that overflows, gives 0, because
// from_chars then leaves value untouched; "0003" in base 16 gives 3.
unsigned long parseNumber(const std::string& text, int base)
{
    unsigned long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value, base);
    return value;
}

std::string firstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::vector<Route> defaultRoutes(const NetworkProbePaths& paths)
{
    std::vector<Route> routes;
    {
        std::ifstream in(paths.procNet + "/route");
        std::string line;
        std::getline(in, line); // column titles
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string iface, destination, gateway, flags, refCount, use, metric, mask;
            if (!(fields >> iface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask))
                continue;
            const unsigned flagBits = static_cast<unsigned>(parseNumber(flags, 16));
            // An all-zero destination and mask match every address, which makes this a default
            // route; flags 0003 has the up bit set, 0002 does not.
            if (destination == "00000000" && mask == "00000000" && (flagBits & kRouteUp) != 0 &&
                iface != "lo")
                routes.push_back({iface, parseNumber(metric, 10)});
        }
    }
    {
        std::ifstream in(paths.procNet + "/ipv6_route");
        std::string line;
        // Unlike the IPv4 table, this one has no title line and writes its metric in hexadecimal,
        // so 00000400 is 1024.
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string destination, prefix, source, sourcePrefix, nextHop, metric, refCount, use, flags,
                iface;
            if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >>
                  refCount >> use >> flags >> iface))
                continue;
            const unsigned flagBits = static_cast<unsigned>(parseNumber(flags, 16));
            if (destination == std::string(32, '0') && prefix == "00" && (flagBits & kRouteUp) != 0 &&
                iface != "lo")
                routes.push_back({iface, parseNumber(metric, 16)});
        }
    }
    return routes;
}

} // namespace

NetworkStatus readNetworkStatus(const NetworkProbePaths& paths)
{
    NetworkStatus best = NetworkStatus::NotReachable;
    for (const Route& route : defaultRoutes(paths)) {
        if (route.iface.find('/') != std::string::npos || route.iface.empty()) continue;
        const std::string folder = paths.sysClassNet + "/" + route.iface;
        // Other states pass, including "unknown" and the empty text of a missing file.
        if (firstLine(folder + "/operstate") == "down") continue;
        if (exists(folder + "/wireless") || exists(folder + "/phy80211"))
            return NetworkStatus::ReachableViaWiFi;
        const auto type = static_cast<int>(parseNumber(firstLine(folder + "/type"), 10));
        const std::string_view name(route.iface);
        // rfind with position 0 can match just at the start, so wwan0 counts and mywwan0 does not.
        const bool metered = name.rfind("wwan", 0) == 0 || name.rfind("ppp", 0) == 0 ||
                             name.rfind("rmnet", 0) == 0 || type == kArpPpp || type == kArpRawIp ||
                             (type == kArpNone && name.rfind("wwan", 0) == 0);
        if (!metered) return NetworkStatus::ReachableViaWiFi;
        // Not returned yet: with routes on wwan0 and then on a working wired eth0, the result is
        // ReachableViaWiFi.
        best = NetworkStatus::ReachableViaWWAN;
    }
    return best;
}

} // namespace net
