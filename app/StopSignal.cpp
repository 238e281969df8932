/*
 * Turns SIGINT or SIGTERM into a flag that requested() reads, and puts the previous handlers back
 * on destruction. The flag and the saved handlers are global, so only one StopSignal may live at a
 * time.
 */
#include "app/StopSignal.h"

#include <csignal>

namespace app {

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;
struct sigaction g_previousInt;
struct sigaction g_previousTerm;

extern "C" void onStopSignal(int signal)
{
    g_stopRequested = 1;
    // Only async-signal-safe calls here: the next signal gets the default action, ending the program.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    // Resets only the signal that arrived: after a SIGINT, a first SIGTERM still just sets the
    // flag.
    sigaction(signal, &fallback, nullptr);
}

} // namespace

StopSignal::StopSignal()
{
    // Cleared before the handlers go in, so a signal arriving right after is not lost.
    g_stopRequested = 0;
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &g_previousInt);
    sigaction(SIGTERM, &action, &g_previousTerm);
}

StopSignal::~StopSignal()
{
    sigaction(SIGINT, &g_previousInt, nullptr);
    sigaction(SIGTERM, &g_previousTerm, nullptr);
}

bool StopSignal::requested() const
{
    return g_stopRequested != 0;
}

} // namespace app
