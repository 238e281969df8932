/*
 * Checks how net::readNetworkStatus turns kernel files into a status, without touching the
 * machine's real network. For each case a small tree is written to disk with a route table and one
 * interface folder, and the paths to it are passed to the probe. The expected answer depends on
 * three things together: an active default route, the state of its interface and the kind of that
 * interface.
 */
#include "platform/net/NetworkStatus.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"

#include <array>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// A fake /proc/net and /sys/class/net holding the given default route and interface.
net::NetworkProbePaths fakeKernel(const std::string& routes, const std::string& iface, bool wireless,
                                  const std::string& type, const std::string& operstate)
{
    const fs::path root = fs::path(foundation::tmpPath()) / "netstatus";
    // Cases share this folder, so it is emptied first; otherwise wlan0 from the wireless case
    // would still lie beside eth0 in the wired one.
    fs::remove_all(root);
    fs::create_directories(root / "proc");
    foundation::writeFileAtomically((root / "proc/route").string(), std::string(kRouteHeader) + routes);
    const fs::path dev = root / "sys" / iface;
    fs::create_directories(dev);
    // The folder's presence is the whole marker; it stays empty.
    if (wireless) fs::create_directories(dev / "wireless");
    foundation::writeFileAtomically((dev / "type").string(), type + "\n");
    foundation::writeFileAtomically((dev / "operstate").string(), operstate + "\n");
    return {(root / "proc").string(), (root / "sys").string()};
}

TEST(NetworkStatus, DefaultRouteAndInterfaceKindDecide)
{
    struct Case
    {
        const char* label;
        std::string routes;
        std::string iface;
        bool wireless;
        std::string type;
        std::string operstate;
        net::NetworkStatus want;
    };
    const std::string wlanDefault = "wlan0\t00000000\t0102A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n";
    const std::string ethDefault = "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
    const std::string wwanDefault = "wwan0\t00000000\t00000000\t0001\t0\t0\t700\t00000000\t0\t0\t0\n";
    const std::string lanOnly = "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
    // Differs from ethDefault only in its flags: 0002 lacks the lowest bit, which marks a route as
    // up, while 0003 has it.
    const std::string routeDown = "eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n";
    // A wired link also counts as ReachableViaWiFi. An operstate of "unknown" still passes as
    // usable, as the mobile row shows, whereas "down" does not.
    const auto cases = std::to_array<Case>({
        {"wireless", wlanDefault, "wlan0", true, "1", "up", net::NetworkStatus::ReachableViaWiFi},
        {"wired", ethDefault, "eth0", false, "1", "up", net::NetworkStatus::ReachableViaWiFi},
        {"mobile broadband", wwanDefault, "wwan0", false, "519", "unknown",
         net::NetworkStatus::ReachableViaWWAN},
        {"no default route", lanOnly, "eth0", false, "1", "up", net::NetworkStatus::NotReachable},
        {"route not up", routeDown, "eth0", false, "1", "up", net::NetworkStatus::NotReachable},
        {"interface down", ethDefault, "eth0", false, "1", "down", net::NetworkStatus::NotReachable},
        {"no routes at all", "", "eth0", false, "1", "up", net::NetworkStatus::NotReachable},
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(net::readNetworkStatus(fakeKernel(c.routes, c.iface, c.wireless, c.type, c.operstate)),
                  c.want);
    }
    // Unreadable files must give a plain NotReachable.
    net::NetworkProbePaths missing{"/nonexistent/proc", "/nonexistent/sys"};
    EXPECT_EQ(net::readNetworkStatus(missing), net::NetworkStatus::NotReachable);
}

} // namespace
