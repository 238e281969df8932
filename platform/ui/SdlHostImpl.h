#pragma once
// What the window host keeps of SDL, X11 and Cairo, shared by its files (the loop and frames, the input).
// Private to the host.
#include "platform/ui/SdlHost.h"
#include "platform/ui/WindowCompositor.h"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>

// Xlib's display, declared as Xlib does: its header's macros must not reach the files that include this one.
struct _XDisplay;

namespace ui {

// The held force's bar in the bottom-left corner of a window `height` pixels high.
inline PixelRect forceBarRect(int height, double force)
{
    return {8, height - 14, std::max(1, int(std::lround(force * 120))), 6};
}
// What the bar can cover at full force, with a margin, in window pixels.
constexpr PixelRect kForceBarArea{0, -16, 136, 16};

struct SdlHost::Impl
{
    bool videoInited = false;
    SDL_Window* window = nullptr;
    // The window's pixels (window size, points x zoom) as Cairo draws them: the repainted rectangles of the
    // view tree's surface are scaled into it and only those go up to the display. Where the window's own
    // surface has Cairo's layout (X11 at 24 bits, its shared memory image) these are that surface's
    // pixels, written once a frame; otherwise a buffer of our own, copied into it (`compositeView`).
    cairo_surface_t* composite = nullptr;
    SDL_Surface* compositeView = nullptr; // the buffer as SDL sees it, when there is one
    SDL_Surface* wrapped = nullptr;       // the window surface `composite` draws into, when it does
    void* wrappedPixels = nullptr;
    bool exposed = false; // the window lost its pixels: all of them go up again
    Uint32 wakeEvent = 0;
    // On X11 the loop sleeps on the display's connection and `wakeFd` alone: SDL's own wait reads the
    // connection twice more before each sleep. Both are watched by `waitFd` (epoll), set up once: a wait
    // that ends on its time-out, as the idle loop's do a hundred times a second, then costs the kernel no
    // visit to either file.
    int displayFd = -1;
    int wakeFd = -1;
    int waitFd = -1;
    _XDisplay* display = nullptr;
    // False only after a wait in which the display's connection stayed quiet: the next turn takes what
    // is already in SDL's queue without reading the connection (SDL reads it several times per look).
    bool displayMayHaveInput = true;
    bool signalsWake = false; // SIGINT and SIGTERM wake the loop (onQuitSignal)
    double lastPump = 0.0;
    int nextFinger = 1;
    std::map<SDL_FingerID, int> touchFingers;
};

} // namespace ui
