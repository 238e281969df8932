#include "platform/link/ABLLink.h"

#include "platform/foundation/RunLoop.h"
#include "platform/link/HostTime.h"

#include <ableton/Link.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

using LinkState = ableton::Link::SessionState;

struct ABLLink
{
    ABLLink(double bpm, double q);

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

    // The network session starts threads that wake several times a second whether or not it is enabled,
    // so it is made only the first time the user's setting is on, and then kept. Until then the render side
    // keeps the timeline itself, the way an unconnected session does. `network` is the main thread's;
    // `session` hands it to the render side once it carries the local timeline.
    std::unique_ptr<ableton::Link> network;
    std::atomic<ableton::Link*> session{nullptr};
    std::uint64_t seededAt = 0; // the copy's count the network session was given; written before `session`

    // Render side, until it takes the network session.
    LinkState local;
    bool rtTookSession = false;
    std::uint64_t localCount = 0;

    // A copy of the local timeline for the main thread (its tempo, and a beat at a time), under a count
    // that is odd while the render side writes it.
    std::atomic<std::uint64_t> copyCount{0};
    std::atomic<double> copyTempo;
    std::atomic<double> copyBeat{0.0};
    std::atomic<std::int64_t> copyTime;

    void syncEnabled();
    void startNetwork();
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

// An unconnected session's timeline as the network session starts it: beat 0 now, at the tempo.
LinkState initialState(double bpm)
{
    const auto now = ableton::link::platform::Clock{}.micros();
    const auto timeline = ableton::link::clampTempo(
        ableton::link::Timeline{ableton::link::Tempo(bpm), ableton::link::Beats{0.}, now});
    return LinkState({timeline, ableton::link::ApiStartStopState{false, std::chrono::microseconds{0}}},
                     false);
}

// Render side: the local timeline changed; `beat` is its beat at `time`.
void publishLocal(ABLLink& l, double beat, std::chrono::microseconds time) noexcept
{
    const std::uint64_t n = l.copyCount.load(std::memory_order_relaxed);
    l.copyCount.store(n + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    l.copyTempo.store(l.local.tempo(), std::memory_order_relaxed);
    l.copyBeat.store(beat, std::memory_order_relaxed);
    l.copyTime.store(time.count(), std::memory_order_relaxed);
    l.copyCount.store(n + 2, std::memory_order_release);
    l.localCount = n + 2;
}

struct LocalCopy
{
    std::uint64_t count;
    double tempo;
    double beat;
    std::chrono::microseconds time;
};

// Main thread: a consistent copy of the local timeline (the render side writes it in a few stores).
LocalCopy readLocal(const ABLLink& l) noexcept
{
    for (;;) {
        const std::uint64_t n = l.copyCount.load(std::memory_order_acquire);
        const LocalCopy c{n, l.copyTempo.load(std::memory_order_relaxed),
                          l.copyBeat.load(std::memory_order_relaxed),
                          std::chrono::microseconds(l.copyTime.load(std::memory_order_relaxed))};
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((n & 1u) == 0 && l.copyCount.load(std::memory_order_relaxed) == n) return c;
    }
}

// The state `s` takes the tempo and the beat at a time of the local timeline.
void adoptLocal(LinkState& s, double tempo, double beat, std::chrono::microseconds time, double quantum)
{
    s.setTempo(tempo, time);
    s.forceBeatAtTime(beat, time, quantum);
}

// Render side: the network session once the main thread made it, else null. The first time it is seen,
// a change the local timeline took after the main thread copied it goes to the session as well.
ableton::Link* rtSession(ABLLink& l) noexcept
{
    ableton::Link* s = l.session.load(std::memory_order_acquire);
    if (s != nullptr && !l.rtTookSession) {
        l.rtTookSession = true;
        if (l.localCount != l.seededAt) {
            LinkState state = s->captureAudioSessionState();
            adoptLocal(state, l.copyTempo.load(std::memory_order_relaxed),
                       l.copyBeat.load(std::memory_order_relaxed),
                       std::chrono::microseconds(l.copyTime.load(std::memory_order_relaxed)), l.quantum);
            s->commitAudioSessionState(state);
        }
    }
    return s;
}

} // namespace

ABLLink::ABLLink(double bpm, double q) : quantum(q), mainTempo(bpm), local(initialState(bpm))
{
    publishLocal(*this, 0.0, local.timeAtBeat(0.0, quantum));
}

void ABLLink::startNetwork()
{
    const LocalCopy c = readLocal(*this);
    auto link = std::make_unique<ableton::Link>(c.tempo);
    // Link reports on its own network thread; each report is handed to the main run loop.
    link->setTempoCallback([this](double bpm) {
        postToMain(this, [bpm](ABLLink& self) {
            self.mainTempo = bpm;
            if (self.tempoCallback != nullptr) self.tempoCallback(bpm, self.tempoContext);
        });
    });
    link->setNumPeersCallback([this](std::size_t peers) {
        const bool isConnected = peers > 0;
        postToMain(this, [isConnected](ABLLink& self) {
            const bool now = isConnected && self.network != nullptr && self.network->isEnabled();
            if (self.connected.exchange(now) != now && self.connectedCallback != nullptr)
                self.connectedCallback(now, self.connectedContext);
        });
    });
    LinkState state = link->captureAppSessionState();
    adoptLocal(state, c.tempo, c.beat, c.time, quantum);
    link->commitAppSessionState(state);
    seededAt = c.count;
    session.store(link.get(), std::memory_order_release);
    network = std::move(link);
}

void ABLLink::syncEnabled()
{
    if (enabled.load() && network == nullptr) startNetwork();
    if (network != nullptr) network->enable(enabled.load() && active.load());
}

ABLLinkRef ABLLinkNew(double initialBpm, double quantum)
{
    return new ABLLink(initialBpm, quantum);
}

void ABLLinkDelete(ABLLinkRef link)
{
    if (link == nullptr) return;
    link->alive->store(nullptr);
    if (link->network != nullptr) {
        link->network->setTempoCallback([](double) {});
        link->network->setNumPeersCallback([](std::size_t) {});
        link->network->enable(false);
    }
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
    return link == nullptr || link->network == nullptr ? 0 : link->network->numPeers();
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
    if (link->network != nullptr) return link->network->captureAppSessionState().tempo();
    return readLocal(*link).tempo;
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
    const auto t = toLinkTime(hostTime);
    if (ableton::Link* s = rtSession(*link)) {
        auto state = s->captureAudioSessionState();
        state.setTempo(bpm, t);
        s->commitAudioSessionState(state);
        return;
    }
    link->local.setTempo(bpm, t);
    publishLocal(*link, link->local.beatAtTime(t, link->quantum), t);
}

double ABLLinkResetBeatTime(ABLLinkRef link, double beat, std::uint64_t hostTime)
{
    if (link == nullptr) return beat;
    const auto t = toLinkTime(hostTime);
    if (ableton::Link* s = rtSession(*link)) {
        auto state = s->captureAudioSessionState();
        if (link->connected.load())
            state.requestBeatAtTime(beat, t, link->quantum);
        else
            state.forceBeatAtTime(beat, t, link->quantum);
        s->commitAudioSessionState(state);
        return state.beatAtTime(t, link->quantum);
    }
    link->local.forceBeatAtTime(beat, t, link->quantum);
    const double now = link->local.beatAtTime(t, link->quantum);
    publishLocal(*link, now, t);
    return now;
}

double ABLLinkBeatTimeAtHostTime(ABLLinkRef link, std::uint64_t hostTime)
{
    if (link == nullptr) return 0.0;
    if (ableton::Link* s = rtSession(*link))
        return s->captureAudioSessionState().beatAtTime(toLinkTime(hostTime), link->quantum);
    return link->local.beatAtTime(toLinkTime(hostTime), link->quantum);
}
