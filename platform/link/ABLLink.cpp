#include "platform/link/ABLLink.h"

#include "platform/foundation/RunLoop.h"
#include "platform/link/HostTime.h"

#include <ableton/Link.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

struct ABLLink
{
    ABLLink(double bpm, double q) : link(bpm), quantum(q), mainTempo(bpm) {}

    ableton::Link link;
    const double quantum;
    std::atomic<bool> enabled{false};
    std::atomic<bool> active{false};
    std::atomic<bool> connected{false};
    double mainTempo; // main thread

    // Callbacks and their contexts are read on the main run loop only.
    ABLLinkSessionTempoCallback tempoCallback = nullptr;
    void* tempoContext = nullptr;
    ABLLinkIsEnabledCallback enabledCallback = nullptr;
    void* enabledContext = nullptr;
    ABLLinkIsConnectedCallback connectedCallback = nullptr;
    void* connectedContext = nullptr;

    // Tasks posted to the main loop hold this token; it is cleared when the session is deleted so a
    // late task does nothing.
    std::shared_ptr<std::atomic<ABLLink*>> alive = std::make_shared<std::atomic<ABLLink*>>(this);

    void syncEnabled() { link.enable(enabled.load() && active.load()); }
};

namespace {

std::chrono::microseconds toLinkTime(std::uint64_t hostTime)
{
    return std::chrono::microseconds(static_cast<std::int64_t>(hostTime / 1000u));
}

template <typename F> void postToMain(ABLLink* link, F task)
{
    std::shared_ptr<std::atomic<ABLLink*>> token = link->alive;
    foundation::RunLoop::main().post([token, task]() {
        if (ABLLink* l = token->load()) task(*l);
    });
}

} // namespace

ABLLinkRef ABLLinkNew(double initialBpm, double quantum)
{
    auto* l = new ABLLink(initialBpm, quantum);
    // Link reports on its own network thread; each report is handed to the main run loop.
    l->link.setTempoCallback([l](double bpm) {
        postToMain(l, [bpm](ABLLink& self) {
            self.mainTempo = bpm;
            if (self.tempoCallback != nullptr) self.tempoCallback(bpm, self.tempoContext);
        });
    });
    l->link.setNumPeersCallback([l](std::size_t peers) {
        const bool isConnected = peers > 0;
        postToMain(l, [isConnected](ABLLink& self) {
            const bool now = isConnected && self.link.isEnabled();
            if (self.connected.exchange(now) != now && self.connectedCallback != nullptr)
                self.connectedCallback(now, self.connectedContext);
        });
    });
    return l;
}

void ABLLinkDelete(ABLLinkRef link)
{
    if (link == nullptr) return;
    link->alive->store(nullptr);
    link->link.setTempoCallback([](double) {});
    link->link.setNumPeersCallback([](std::size_t) {});
    link->link.enable(false);
    delete link;
}

void ABLLinkSetActive(ABLLinkRef link, bool active)
{
    if (link == nullptr) return;
    link->active = active;
    link->syncEnabled();
}

void ABLLinkSetEnabled(ABLLinkRef link, bool enabled)
{
    if (link == nullptr) return;
    const bool changed = link->enabled.exchange(enabled) != enabled;
    link->syncEnabled();
    // Switching off leaves the session at once: the connection indicator hears of it like any other
    // change of the connection state.
    const bool wasConnected = !enabled && link->connected.exchange(false);
    if (changed && link->enabledCallback != nullptr) link->enabledCallback(enabled, link->enabledContext);
    if (wasConnected && link->connectedCallback != nullptr)
        link->connectedCallback(false, link->connectedContext);
}

std::size_t ABLLinkNumPeers(ABLLinkRef link)
{
    return link == nullptr ? 0 : link->link.numPeers();
}

bool ABLLinkIsEnabled(ABLLinkRef link)
{
    return link != nullptr && link->enabled.load();
}

bool ABLLinkIsConnected(ABLLinkRef link)
{
    return link != nullptr && link->enabled.load() && link->connected.load();
}

double ABLLinkGetSessionTempo(ABLLinkRef link)
{
    if (link == nullptr) return 0.0;
    return link->link.captureAppSessionState().tempo();
}

void ABLLinkSetSessionTempoCallback(ABLLinkRef link, ABLLinkSessionTempoCallback callback, void* context)
{
    if (link == nullptr) return;
    link->tempoCallback = callback;
    link->tempoContext = context;
}

void ABLLinkSetIsEnabledCallback(ABLLinkRef link, ABLLinkIsEnabledCallback callback, void* context)
{
    if (link == nullptr) return;
    link->enabledCallback = callback;
    link->enabledContext = context;
}

void ABLLinkSetIsConnectedCallback(ABLLinkRef link, ABLLinkIsConnectedCallback callback, void* context)
{
    if (link == nullptr) return;
    link->connectedCallback = callback;
    link->connectedContext = context;
}

void ABLLinkProposeTempo(ABLLinkRef link, double bpm, std::uint64_t hostTime)
{
    if (link == nullptr) return;
    auto state = link->link.captureAudioSessionState();
    state.setTempo(bpm, toLinkTime(hostTime));
    link->link.commitAudioSessionState(state);
}

double ABLLinkResetBeatTime(ABLLinkRef link, double beat, std::uint64_t hostTime)
{
    if (link == nullptr) return beat;
    auto state = link->link.captureAudioSessionState();
    const auto t = toLinkTime(hostTime);
    if (link->connected.load())
        state.requestBeatAtTime(beat, t, link->quantum);
    else
        state.forceBeatAtTime(beat, t, link->quantum);
    link->link.commitAudioSessionState(state);
    return state.beatAtTime(t, link->quantum);
}

double ABLLinkBeatTimeAtHostTime(ABLLinkRef link, std::uint64_t hostTime)
{
    if (link == nullptr) return 0.0;
    return link->link.captureAudioSessionState().beatAtTime(toLinkTime(hostTime), link->quantum);
}
