#pragma once
// Watches whether the internet can be reached, and whether over the unmetered local connection ("Wi-Fi")
// or a metered one ("cellular"), and posts "DVNetworkMonitorChangedNotification" (sender: the monitor)
// on the main thread when that changes. The status comes from the kernel's routes by default; tests
// give a source of their own. Main thread.
#include "platform/foundation/RunLoop.h"
#include "platform/net/NetworkStatus.h"

#include <functional>

inline constexpr const char* kDVNetworkMonitorChangedNotification = "DVNetworkMonitorChangedNotification";

class DVNetworkMonitor
{
public:
    using StatusSource = std::function<net::NetworkStatus()>;

    explicit DVNetworkMonitor(StatusSource source = nullptr, double pollSeconds = 2.0);
    ~DVNetworkMonitor();
    DVNetworkMonitor(const DVNetworkMonitor&) = delete;
    DVNetworkMonitor& operator=(const DVNetworkMonitor&) = delete;

    // Starts or stops polling on the main run loop (common modes, so scrolling does not pause it; paused
    // while the loop rests, read again at the first activity after it).
    void startNotifier();
    void stopNotifier();
    // Reads the status now and posts the notification when it changed.
    void poll();
    net::NetworkStatus currentReachabilityStatus() const { return m_status; }

private:
    StatusSource m_source;
    double m_pollSeconds;
    net::NetworkStatus m_status;
    foundation::TimerId m_timer = foundation::kInvalidTimerId;
};
