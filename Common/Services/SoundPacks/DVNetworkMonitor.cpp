#include "Common/Services/SoundPacks/DVNetworkMonitor.h"

#include "platform/foundation/NotificationCenter.h"

DVNetworkMonitor::DVNetworkMonitor(StatusSource source, double pollSeconds)
    : m_source(source ? std::move(source) : [] { return net::readNetworkStatus(); }),
      m_pollSeconds(pollSeconds), m_status(m_source())
{}

DVNetworkMonitor::~DVNetworkMonitor()
{
    stopNotifier();
}

void DVNetworkMonitor::startNotifier()
{
    if (m_timer != foundation::kInvalidTimerId) return;
    // Paced by activity: a resting window shows nothing that could change with the network, and the first
    // activity after a rest reads the status at once, so an idle program is not woken every few seconds.
    m_timer = foundation::RunLoop::main().scheduleTimer(
        m_pollSeconds, true, [this] { poll(); }, foundation::TimerMode::Common,
        foundation::TimerPace::WhileActive);
}

void DVNetworkMonitor::stopNotifier()
{
    if (m_timer == foundation::kInvalidTimerId) return;
    foundation::RunLoop::main().invalidateTimer(m_timer);
    m_timer = foundation::kInvalidTimerId;
}

void DVNetworkMonitor::poll()
{
    const net::NetworkStatus now = m_source();
    if (now == m_status) return;
    m_status = now;
    foundation::NotificationCenter::defaultCenter().post(kDVNetworkMonitorChangedNotification, this);
}
