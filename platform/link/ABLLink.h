#pragma once

#include <cstddef>
#include <cstdint>

// A small function interface over the tempo-sync session, in the form the engine calls it: one session
// object, tempo proposals, and the beat timeline at a host time. Host times are HostTime ticks
// (nanoseconds of the monotonic clock, see platform/link/HostTime.h).
//
// Thread rules: ABLLinkNew, ABLLinkDelete, ABLLinkSetActive and the callback setters run on the main
// thread. ABLLinkProposeTempo, ABLLinkResetBeatTime and ABLLinkBeatTimeAtHostTime are real-time safe
// (no lock, no allocation) and run on the render thread. The callbacks are delivered on the main run
// loop, never on the network thread that notices the change.
//
// The network session (and its threads) starts the first time the user's setting is switched on; until
// then no thread runs for it and the render side keeps the timeline itself, which the session then starts
// from.

struct ABLLink;
using ABLLinkRef = ABLLink*;

using ABLLinkSessionTempoCallback = void (*)(double sessionTempo, void* context);
using ABLLinkIsEnabledCallback = void (*)(bool isEnabled, void* context);
using ABLLinkIsConnectedCallback = void (*)(bool isConnected, void* context);

// Creates an inactive session at the tempo with the given quantum (beats per phase cycle). main thread
ABLLinkRef ABLLinkNew(double initialBpm, double quantum);
void ABLLinkDelete(ABLLinkRef link);

// The application's wish to take part (e.g. false while in the background). main thread
void ABLLinkSetActive(ABLLinkRef link, bool active);
// The user's setting: sync with peers on the network. Off by default. main thread
void ABLLinkSetEnabled(ABLLinkRef link, bool enabled);
// True while the user setting is on. any thread
bool ABLLinkIsEnabled(ABLLinkRef link);
// True while enabled, active and at least one peer shares the session. any thread
bool ABLLinkIsConnected(ABLLinkRef link);
// How many other programs share the session (0 while disabled or inactive). main thread
std::size_t ABLLinkNumPeers(ABLLinkRef link);
// The session tempo as the main thread sees it. main thread
double ABLLinkGetSessionTempo(ABLLinkRef link);

// Callbacks run on the main run loop. A null callback removes it. main thread
void ABLLinkSetSessionTempoCallback(ABLLinkRef link, ABLLinkSessionTempoCallback callback, void* context);
void ABLLinkSetIsEnabledCallback(ABLLinkRef link, ABLLinkIsEnabledCallback callback, void* context);
void ABLLinkSetIsConnectedCallback(ABLLinkRef link, ABLLinkIsConnectedCallback callback, void* context);

// Render thread. Proposes a new session tempo from the given host time on.
void ABLLinkProposeTempo(ABLLinkRef link, double bpm, std::uint64_t hostTime);
// Render thread. Maps the beat onto the host time (quantised to the session's phase while peers are
// connected) and returns the beat the timeline now shows at that host time.
double ABLLinkResetBeatTime(ABLLinkRef link, double beat, std::uint64_t hostTime);
// Render thread. The beat of the timeline at the host time.
double ABLLinkBeatTimeAtHostTime(ABLLinkRef link, std::uint64_t hostTime);
