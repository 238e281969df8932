#include "Common/AudioEngine/GeneralClasses/AudioCommandSender.h"

#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"

AudioCommandSender::Result AudioCommandSender::PushOrDefer(const AudioCommand& command)
{
    if (!engine::cmd::hasValidRange(command)) {
        ++m_rejected;
        return Result::Rejected;
    }
    if (!m_deferred.empty()) FlushDeferred();
    if (m_deferred.empty() && m_ring.PushItem(command)) return Result::Sent;
    // A mixdown's commands all wait, however many: its planner runs only as far ahead of the render as
    // its windows reach, so the queue holds at most what the song plans there.
    if (!(m_bKeepAll || engine::cmd::isMustDeliver(command.kind)) ||
        (!m_bKeepAll && m_deferred.size() >= static_cast<std::size_t>(engine::kMaxDeferredCommands))) {
        ++m_dropped;
        return Result::Dropped;
    }
    m_deferred.push_back(command);
    return Result::Deferred;
}

int AudioCommandSender::FlushDeferred() noexcept
{
    int sent = 0;
    while (!m_deferred.empty() && m_ring.PushItem(m_deferred.front())) {
        m_deferred.pop_front();
        ++sent;
    }
    return sent;
}
