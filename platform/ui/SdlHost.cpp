#include "platform/ui/SdlHost.h"
#include "platform/ui/SdlHostImpl.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiConstants.h"
#include "platform/ui/WindowCompositor.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <cairo.h>
#include <csignal>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {

namespace {

// How late a timer may run for the sake of fewer wake-ups: half the engine ticks' period, so two ticks of
// that period always share one, whatever their phases.
constexpr double kTimerLeeway = 0.005;
// Repeating timers of whole hundredths of a second (the engine's ticks, the screens' meters and polls)
// fall due on the same hundredths, so an idle window wakes once per hundredth however many there are.
constexpr double kTimerGrid = 0.01;
// Input, a presented frame or the engine's activity keep the screens' polls running this long after them;
// then the loop rests, and an idle window wakes only for what is due on its own (timers of their own time).
constexpr double kRestAfter = 1.0;
// While the display sends nothing and the screen saver is held off, SDL still looks at it this often: it
// tells the display to keep the screen saver away when it last did so 30 s ago or more.
constexpr double kQuietPumpInterval = 10.0;
// A timed wait longer than this (a timer far ahead) wakes once and waits again.
constexpr double kLongestTimedWait = 3600.0;

// SIGINT and SIGTERM: SDL's handler only notes a quit request for its next look at the display, which a loop
// asleep on the display's connection takes when something else wakes it (the signal may land on any
// thread). Ours hands the signal to SDL's, then wakes the loop, which looks.
int g_signalWakeFd = -1;
volatile std::sig_atomic_t g_quitSignalled = 0;
struct sigaction g_sdlOnInt
{
}, g_sdlOnTerm{};

extern "C" void onQuitSignal(int signal, siginfo_t* info, void* context)
{
    const struct sigaction& sdl = signal == SIGINT ? g_sdlOnInt : g_sdlOnTerm;
    if (sdl.sa_flags & SA_SIGINFO) {
        sdl.sa_sigaction(signal, info, context);
    } else if (sdl.sa_handler != SIG_DFL && sdl.sa_handler != SIG_IGN) {
        sdl.sa_handler(signal);
    } else if (sdl.sa_handler == SIG_DFL) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_quitSignalled = 1;
    if (g_signalWakeFd >= 0) eventfd_write(g_signalWakeFd, 1);
}

} // namespace

// Waits in SDL for input, a wake-up from another thread (a user event) or the next timer or frame.
class SdlHost::Waiter : public foundation::RunLoopWaiter
{
public:
    explicit Waiter(SdlHost& host) : m_host(host) {}
    void wait(std::optional<double> timeout) override
    {
        // Timers run up to kTimerLeeway late, so that those due close together (the engine's ticks, each
        // every 10 ms at its own phase) share one wake-up; input and frames are not delayed.
        if (timeout && *timeout > 0) *timeout += kTimerLeeway;
        // A frame falling due less than one grid step before a timer waits for that timer's wake-up: while
        // the engine ticks (every hundredth), frames are drawn on its wake-ups, one per display refresh at
        // most, rather than each frame waking the loop once more between two ticks.
        if (const auto frame = m_host.timeToNextFrame();
            frame && (!timeout || *timeout - *frame > kTimerGrid))
            timeout = timeout ? std::min(*timeout, *frame) : *frame;
        ++m_host.m_waits;
        Impl& impl = *m_host.m_impl;
        if (impl.displayFd < 0) {
            // A second at most: SDL's own wait may miss what it does not queue itself.
            SDL_WaitEventTimeout(nullptr, int(std::ceil(std::clamp(timeout.value_or(1.0), 0.0, 1.0) * 1000)));
            return;
        }
        // The display's connection and the wake-up's eventfd end the wait on their own, so with nothing due
        // it lasts until they do: an idle window does not wake. Only a screen saver held off needs SDL to
        // look at the display now and then.
        double seconds = timeout ? std::max(0.0, *timeout) : -1.0; // -1: until woken
        if (!SDL_IsScreenSaverEnabled() && (seconds < 0 || seconds > kQuietPumpInterval))
            seconds = kQuietPumpInterval;
        const int ms = seconds < 0 ? -1 : int(std::ceil(std::min(seconds, kLongestTimedWait) * 1000));
        // Input already read (into SDL's queue or the display's) is not waited for.
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || QLength(impl.display) > 0) return;
        epoll_event ready[2]{};
        const int n = epoll_wait(impl.waitFd, ready, 2, ms);
        impl.displayMayHaveInput = n < 0;
        for (int i = 0; i < n; ++i) {
            if (ready[i].data.fd == impl.displayFd) {
                impl.displayMayHaveInput = true;
            } else if (ready[i].events & EPOLLIN) {
                eventfd_t drained = 0;
                eventfd_read(impl.wakeFd, &drained);
            }
        }
    }
    void wake() override
    {
        Impl& impl = *m_host.m_impl;
        if (impl.displayFd >= 0) {
            eventfd_write(impl.wakeFd, 1);
            return;
        }
        SDL_Event e{};
        e.type = impl.wakeEvent;
        SDL_PushEvent(&e);
    }
    // The display's wait is woken through an eventfd: one write, no lock. SDL's own queue locks.
    bool wakesWithoutLocking() const override { return m_host.m_impl->displayFd >= 0; }

private:
    SdlHost& m_host;
};

SdlHost::SdlHost(const DeviceProfile& profile, SdlHostOptions options)
    : m_profile(profile), m_options(std::move(options)), m_impl(std::make_unique<Impl>())
{
    DeviceProfile::setCurrent(profile);
    m_pressure = m_options.pressure || profile.forceTouch;
    m_window = make<Window>(profile.bounds(), profile.scale);
    foundation::RunLoop::main().setTimerGrid(kTimerGrid);
    foundation::RunLoop::main().setRestAfter(kRestAfter);
}

SdlHost::~SdlHost()
{
    auto& loop = foundation::RunLoop::main();
    loop.setTimerGrid(0);
    loop.setRestAfter(0);
    loop.setBeforeWaitingHook(nullptr);
    loop.setWaiter(std::make_shared<foundation::ConditionWaiter>());
    Clipboard::general().connect(nullptr, nullptr);
    Application::shared().setIdleTimerHook(nullptr);
    if (m_impl->signalsWake) {
        sigaction(SIGINT, &g_sdlOnInt, nullptr);
        sigaction(SIGTERM, &g_sdlOnTerm, nullptr);
        g_signalWakeFd = -1;
    }
    m_window->setRootViewController(nullptr);
    m_window.reset();
    if (m_impl->compositeView) SDL_FreeSurface(m_impl->compositeView);
    if (m_impl->composite) cairo_surface_destroy(m_impl->composite);
    if (m_impl->window) SDL_DestroyWindow(m_impl->window);
    if (m_impl->waitFd >= 0) close(m_impl->waitFd);
    if (m_impl->wakeFd >= 0) close(m_impl->wakeFd);
    if (m_impl->videoInited) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool SdlHost::isOpen() const
{
    return m_impl->composite != nullptr;
}

bool SdlHost::drawsIntoWindowSurface(void* surface)
{
    Impl& impl = *m_impl;
    auto* target = static_cast<SDL_Surface*>(surface);
    if (impl.compositeView) return false; // our own buffer, chosen when the window opened
    if (impl.wrapped == target && impl.wrappedPixels == target->pixels) return true;
    if (impl.composite) cairo_surface_destroy(impl.composite);
    impl.composite = nullptr;
    impl.wrapped = nullptr;
    if (target->format->format != SDL_PIXELFORMAT_RGB888 || SDL_MUSTLOCK(target) ||
        target->pitch != cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, target->w))
        return false;
    cairo_surface_t* c = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(target->pixels), CAIRO_FORMAT_RGB24, target->w, target->h, target->pitch);
    if (cairo_surface_status(c) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(c);
        return false;
    }
    impl.composite = c;
    impl.wrapped = target;
    impl.wrappedPixels = target->pixels;
    return true;
}

bool SdlHost::open(std::string* error)
{
    const auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + SDL_GetError();
        return false;
    };
    // Touch screens are read as touches, the mouse as the mouse: no emulation either way.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Without a display SDL either fails or falls back on a driver that shows nothing; a window nobody can
    // see is refused, unless that driver was asked for by name (as the tests do).
    const auto noDisplay = [&] {
        if (error) {
            const char* x11 = std::getenv("DISPLAY");
            const char* wayland = std::getenv("WAYLAND_DISPLAY");
            *error =
                (x11 && *x11) || (wayland && *wayland)
                    ? "no display to show it on: the display named by DISPLAY or WAYLAND_DISPLAY did not open"
                    : "no display to show it on: neither DISPLAY nor WAYLAND_DISPLAY is set";
        }
        return false;
    };
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return asked == nullptr ? noDisplay() : fail("SDL video");
    m_impl->videoInited = true;
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    if ((driver == "offscreen" || driver == "dummy") &&
        (asked == nullptr || std::string_view(asked).find(driver) == std::string_view::npos))
        return noDisplay();
    m_impl->wakeEvent = SDL_RegisterEvents(1);

    const Size pts = m_profile.screen;
    m_zoom = m_options.zoom;
    if (m_zoom <= 0) {
        m_zoom = 1;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
            m_zoom = std::min({1.0, usable.w / pts.width, usable.h / pts.height});
    }
    const int w = std::max(1, int(std::lround(pts.width * m_zoom)));
    const int h = std::max(1, int(std::lround(pts.height * m_zoom)));
    m_impl->window = SDL_CreateWindow(m_options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      w, h, SDL_WINDOW_SHOWN);
    if (!m_impl->window) return fail("window");
    // The window's own surface, not a renderer: SDL puts up just the rectangles named (X11's shared memory
    // images) where a renderer would copy and scale the whole window on the GL driver at every frame. The
    // X11 window surface would otherwise be such a texture too; other drivers keep SDL's choice.
    if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11")
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    SDL_Surface* surface = SDL_GetWindowSurface(m_impl->window);
    if (!surface) return fail("window surface");
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (SDL_GetWindowWMInfo(m_impl->window, &wm) && wm.subsystem == SDL_SYSWM_X11) {
        m_impl->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        m_impl->waitFd = epoll_create1(EPOLL_CLOEXEC);
        const int display = ConnectionNumber(wm.info.x11.display);
        const auto watch = [&](int fd) {
            epoll_event e{};
            e.events = EPOLLIN;
            e.data.fd = fd;
            return epoll_ctl(m_impl->waitFd, EPOLL_CTL_ADD, fd, &e) == 0;
        };
        // Without either, SDL's own wait serves.
        if (m_impl->wakeFd >= 0 && m_impl->waitFd >= 0 && watch(display) && watch(m_impl->wakeFd)) {
            m_impl->display = wm.info.x11.display;
            m_impl->displayFd = display;
            if (g_signalWakeFd < 0) {
                struct sigaction ours
                {};
                ours.sa_sigaction = onQuitSignal;
                ours.sa_flags = SA_SIGINFO | SA_RESTART;
                sigemptyset(&ours.sa_mask);
                g_signalWakeFd = m_impl->wakeFd;
                sigaction(SIGINT, &ours, &g_sdlOnInt);
                sigaction(SIGTERM, &ours, &g_sdlOnTerm);
                m_impl->signalsWake = true;
            }
        }
    }
    if (!drawsIntoWindowSurface(surface)) {
        m_impl->composite = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        if (cairo_surface_status(m_impl->composite) != CAIRO_STATUS_SUCCESS) return fail("window pixels");
        m_impl->compositeView = SDL_CreateRGBSurfaceWithFormatFrom(
            cairo_image_surface_get_data(m_impl->composite), w, h, 32,
            cairo_image_surface_get_stride(m_impl->composite), SDL_PIXELFORMAT_RGB888);
        if (!m_impl->compositeView) return fail("window pixels");
        SDL_SetSurfaceBlendMode(m_impl->compositeView, SDL_BLENDMODE_NONE);
    }

    Screen::setMain({pts, m_profile.scale});
    m_window->makeKeyAndVisible();
    m_window->dirtyRegion().addAll();
    SDL_StopTextInput();

    Clipboard::general().connect(
        []() -> std::optional<std::string> {
            if (!SDL_HasClipboardText()) return std::nullopt;
            char* text = SDL_GetClipboardText();
            std::optional<std::string> out;
            if (text) out = std::string(text);
            SDL_free(text);
            return out;
        },
        [](const std::string& text) { SDL_SetClipboardText(text.c_str()); });
    Application::shared().setIdleTimerHook([](bool disabled) {
        if (disabled)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    });

    auto& loop = foundation::RunLoop::main();
    loop.setWaiter(std::make_shared<Waiter>(*this));
    loop.setBeforeWaitingHook([this] { pumpOnce(); });
    return true;
}

void SdlHost::setRoot(const Ref<ViewController>& controller)
{
    if (controller) controller->view().setFrame(m_window->bounds());
    m_window->setRootViewController(controller);
}

void SdlHost::run()
{
    auto& loop = foundation::RunLoop::main();
    while (!m_quit) {
        loop.runOnce();
        if (m_quit) break;
        const std::optional<double> next = loop.timeUntilNextEvent();
        if (next && *next <= 0) continue;
        Waiter(*this).wait(next);
    }
}

void SdlHost::raise()
{
    if (m_impl && m_impl->window != nullptr) SDL_RaiseWindow(m_impl->window);
}

void SdlHost::quit()
{
    m_quit = true;
    foundation::RunLoop::main().stop();
}

std::optional<double> SdlHost::timeToNextFrame() const
{
    if (!m_window->needsFrame() && !m_impl->exposed && !Animator::shared().isActive()) return std::nullopt;
    const double since = foundation::RunLoop::main().now() - m_lastFrame;
    return std::max(0.0, kFrameInterval - since);
}

bool SdlHost::pumpOnce()
{
    SDL_Event e;
    bool handled = false;
    Impl& impl = *m_impl;
    const double now = foundation::RunLoop::main().now();
    const bool signalled = g_quitSignalled != 0;
    if (signalled) g_quitSignalled = 0;
    if (impl.displayFd < 0 || std::exchange(impl.displayMayHaveInput, true) || signalled ||
        now - impl.lastPump >= kQuietPumpInterval) {
        impl.lastPump = now;
        while (SDL_PollEvent(&e)) {
            handleEvent(&e);
            handled = true;
        }
    } else {
        // Only what was queued without the display (pushed events): nothing new came on its connection.
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            handleEvent(&e);
            handled = true;
        }
    }
    updateTextInput();
    const auto due = timeToNextFrame();
    const bool presented = due && *due <= 0 && present();
    // What the user did, or what changed on screen, may be followed by more: the screens keep looking.
    if (handled || presented) foundation::RunLoop::main().markActive();
    // Talking to the display (presenting, the clipboard) may have read input off its connection, which the
    // wait on the connection would not see: it goes to SDL's queue now.
    if (m_impl->displayFd >= 0 && (handled || presented)) SDL_PumpEvents();
    return presented;
}

bool SdlHost::present()
{
    if (!isOpen()) return false;
    const double now = foundation::RunLoop::main().now();
    m_lastFrame = now;
    Animator::shared().tick(now);
    SDL_Surface* target = SDL_GetWindowSurface(m_impl->window);
    if (!target) return false;
    if (!m_impl->compositeView && (m_impl->wrapped != target || m_impl->wrappedPixels != target->pixels)) {
        // SDL made the window's surface again (after a size change): its pixels start blank, so the whole
        // tree is composited into it.
        if (!drawsIntoWindowSurface(target)) return false;
        m_window->dirtyRegion().addAll();
        m_impl->exposed = true;
    }
    const bool framed = m_window->frame();
    const bool exposed = std::exchange(m_impl->exposed, false);
    if (!framed && !exposed) return false;

    cairo_surface_t* dst = m_impl->composite;
    const int w = cairo_image_surface_get_width(dst), h = cairo_image_surface_get_height(dst);
    std::vector<PixelRect> rects;
    if (framed)
        rects = compositeRects(m_window->renderer().surface(), m_profile.scale, dst, m_zoom,
                               m_window->lastFrameRects());
    if (m_pressure && m_wheelForce > 0) {
        // The held force as a bar in the bottom-left corner, over what it covers.
        const PixelRect bar = forceBarRect(h, m_wheelForce);
        cairo_t* cr = cairo_create(dst);
        cairo_rectangle(cr, bar.x, bar.y, bar.w, bar.h);
        cairo_set_source_rgb(cr, 1.0, 140 / 255.0, 0);
        cairo_fill(cr);
        cairo_destroy(cr);
        rects.push_back(bar);
    }
    if (exposed) rects.assign(1, PixelRect{0, 0, w, h});
    cairo_surface_flush(dst);
    std::vector<SDL_Rect> up;
    up.reserve(rects.size());
    for (const PixelRect& r : rects) {
        SDL_Rect from{r.x, r.y, r.w, r.h}, to = from;
        if (m_impl->compositeView) SDL_BlitSurface(m_impl->compositeView, &from, target, &to);
        up.push_back(from);
    }
    SDL_UpdateWindowSurfaceRects(m_impl->window, up.data(), int(up.size()));
    m_presentedRects = std::move(rects);
    ++m_presented;
    return true;
}

} // namespace ui
