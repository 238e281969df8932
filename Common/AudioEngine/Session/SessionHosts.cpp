#include "Common/AudioEngine/Session/SessionHosts.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "platform/foundation/Dispatch.h"

#include <atomic>

namespace {

std::atomic<bool> g_monitorOn{false};

// The browser's loaders run on a background queue, while the song, the sequencer and the live setup
// belong to the main thread: the load runs there, and the loader's queue waits for it. The loader's row
// and its context are not touched by their own thread meanwhile.
template <typename F> bool onMainThread(F&& load)
{
    bool result = false;
    foundation::dispatch::mainQueue().sync([&] { result = load(); });
    return result;
}

} // namespace

void SessionDocumentHost::SetSwing(float swing)
{
    m_session.GetRunTimeData().m_fSwing = swing;
    m_session.GetSequencer()->setSwing(swing);
}

bool SessionBrowserHost::LoadKit(CDKit* kit, data::Context& context, GroupInfo& target)
{
    return onMainThread([&] { return m_session.LoadKitIntoGroup(kit, &context, target.getGroupIndex()); });
}

bool SessionBrowserHost::LoadInstrument(CDInstrument* instrument, data::Context& context, GroupInfo& target)
{
    return onMainThread(
        [&] { return m_session.LoadInstrumentIntoGroup(instrument, &context, target.getGroupIndex()); });
}

bool SessionBrowserHost::LoadSample(CDSample* sample, data::Context&, GroupInfo& target)
{
    return onMainThread([&] { return m_session.LoadSampleIntoGroup(sample, target.getGroupIndex()); });
}

void SessionBrowserHost::SetCurrentGroupChanged(int level)
{
    m_session.SetCurrentGroupChanged(static_cast<GroupDirtyLevel>(level));
}

int SessionRemoteIOHost::getMicState()
{
    return ProjectInfo::get().getInputState();
}

void SessionRemoteIOHost::setMicState(int state)
{
    ProjectInfo::get().setInputState(state);
}

void SessionRemoteIOHost::setMicrophoneAvailable(bool available)
{
    ProjectInfo::get().setMicrophoneAvailable(available);
}

void SessionRemoteIOHost::setSessionRestartNeeded(bool needed)
{
    ProjectInfo::get().setSessionRestartNeeded(needed);
}

void SessionRemoteIOHost::reapplyEffectSlots()
{
    // Applying an effect again marks nothing edited: the user changed nothing.
    SessionMgr* session = g_sessionMgr;
    const bool edited = session != nullptr && session->IsCurrentProjectEdited();
    const std::int32_t savedPos = session != nullptr ? session->m_iSavedUndoPos : 0;
    for (int slot = 0; slot < ProjectInfo::kEffectCount; ++slot)
        if (EffectInfo* effect = ProjectInfo::get().getEffect(slot))
            effect->setCurrentFX(effect->getCurrentFX());
    if (session != nullptr && !edited) {
        session->m_iSavedUndoPos = savedPos;
        session->SetCurrentProjectEdited(false);
    }
}

bool SessionRemoteIOHost::isMonitorOn()
{
    return g_monitorOn.load();
}

void SessionRemoteIOHost::setIsMonitorOn(bool on)
{
    g_monitorOn.store(on);
}
