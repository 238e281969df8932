#include "platform/ui/SdlHost.h"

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

// The held force's bar in the bottom-left corner of a window `height` pixels high.
PixelRect forceBarRect(int height, double force)
{
    return {8, height - 14, std::max(1, int(std::lround(force * 120))), 6};
}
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
// What the bar can cover at full force, with a margin, in window pixels.
constexpr PixelRect kForceBarArea{0, -16, 136, 16};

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
    Display* display = nullptr;
    // False only after a wait in which the display's connection stayed quiet: the next turn takes what
    // is already in SDL's queue without reading the connection (SDL reads it several times per look).
    bool displayMayHaveInput = true;
    bool signalsWake = false; // SIGINT and SIGTERM wake the loop (onQuitSignal)
    double lastPump = 0.0;
    int nextFinger = 1;
    std::map<SDL_FingerID, int> touchFingers;
};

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

Point SdlHost::toPoints(double windowX, double windowY) const
{
    return {windowX / m_zoom, windowY / m_zoom};
}

double SdlHost::heldForce(bool shift) const
{
    if (!m_pressure) return 0;
    return (shift ? 1.0 : m_wheelForce) * kMaximumPossibleForce;
}

void SdlHost::updateTextInput()
{
    const bool wants = dynamic_cast<TextInput*>(Responder::firstResponder()) != nullptr;
    if (wants == m_textInput) return;
    m_textInput = wants;
    if (wants)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void SdlHost::handleEvent(const void* event)
{
    const SDL_Event& e = *static_cast<const SDL_Event*>(event);
    const double now = foundation::RunLoop::main().now();
    Application& app = Application::shared();
    switch (e.type) {
    case SDL_QUIT:
        quit();
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            app.becomeActive();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            app.resignActive();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            app.enterBackground();
            break;
        case SDL_WINDOWEVENT_RESTORED:
            app.becomeActive();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // The composited pixels are still ours: they only go up again.
            m_impl->exposed = true;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            quit();
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID) mouseButton(event, e.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) mouseMotion(event);
        break;
    case SDL_MOUSEWHEEL:
        if (m_pressure) {
            m_wheelForce = std::clamp(m_wheelForce + 0.05 * e.wheel.y, 0.0, 1.0);
            // The bar's pixels are composited again under its new length.
            m_window->dirtyRegion().add({kForceBarArea.x / m_zoom,
                                         m_profile.screen.height + kForceBarArea.y / m_zoom,
                                         kForceBarArea.w / m_zoom, kForceBarArea.h / m_zoom});
            if (m_pointerFinger)
                m_window->sendTouch(
                    m_pointerFinger, TouchPhase::Moved,
                    [&] {
                        int x = 0, y = 0;
                        SDL_GetMouseState(&x, &y);
                        return toPoints(x, y);
                    }(),
                    heldForce(SDL_GetModState() & KMOD_SHIFT), now);
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const Point p{e.tfinger.x * m_profile.screen.width, e.tfinger.y * m_profile.screen.height};
        const double force = m_pressure ? e.tfinger.pressure * kMaximumPossibleForce : 0;
        auto it = m_impl->touchFingers.find(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN) {
            const int id = 1000 + m_impl->nextFinger++;
            m_impl->touchFingers[e.tfinger.fingerId] = id;
            m_window->sendTouch(id, TouchPhase::Began, p, force, now);
        } else if (it != m_impl->touchFingers.end()) {
            const bool up = e.type == SDL_FINGERUP;
            m_window->sendTouch(it->second, up ? TouchPhase::Ended : TouchPhase::Moved, p, force, now);
            if (up) m_impl->touchFingers.erase(it);
        }
        break;
    }
    case SDL_TEXTINPUT:
        sendText(e.text.text);
        break;
    case SDL_KEYDOWN:
        keyDown(event);
        break;
    default:
        if (e.type == m_impl->wakeEvent) break; // only wakes the wait
        break;
    }
    if (Touch* t = m_pointerFinger ? m_window->touchForFinger(m_pointerFinger) : nullptr)
        t->setMaximumPossibleForce(m_pressure ? kMaximumPossibleForce : 0);
}

void SdlHost::mouseButton(const void* event, bool down)
{
    const SDL_MouseButtonEvent& b = static_cast<const SDL_Event*>(event)->button;
    if (b.button != SDL_BUTTON_LEFT) return;
    const double now = foundation::RunLoop::main().now();
    const Point p = toPoints(b.x, b.y);
    const SDL_Keymod mods = SDL_GetModState();
    const double force = heldForce(mods & KMOD_SHIFT);
    if (down && (mods & KMOD_CTRL)) {
        // Pins a second finger, or lifts the pinned one when clicked near it.
        if (m_pinnedFinger && std::hypot(p.x - m_pinnedAt.x, p.y - m_pinnedAt.y) < 20) {
            m_window->sendTouch(m_pinnedFinger, TouchPhase::Ended, m_pinnedAt, 0, now);
            m_pinnedFinger = 0;
        } else if (!m_pinnedFinger) {
            m_pinnedFinger = m_impl->nextFinger++;
            m_pinnedAt = p;
            m_window->sendTouch(m_pinnedFinger, TouchPhase::Began, p, force, now);
        }
        return;
    }
    if (down) {
        if (m_pointerFinger) return;
        m_pointerFinger = m_impl->nextFinger++;
        m_window->sendTouch(m_pointerFinger, TouchPhase::Began, p, force, now);
        if (mods & KMOD_ALT) {
            const Point c = m_window->bounds().center();
            m_mirrorFinger = m_impl->nextFinger++;
            m_window->sendTouch(m_mirrorFinger, TouchPhase::Began, {2 * c.x - p.x, 2 * c.y - p.y}, force,
                                now);
        }
    } else if (m_pointerFinger) {
        m_window->sendTouch(m_pointerFinger, TouchPhase::Ended, p, 0, now);
        m_pointerFinger = 0;
        if (m_mirrorFinger) {
            const Point c = m_window->bounds().center();
            m_window->sendTouch(m_mirrorFinger, TouchPhase::Ended, {2 * c.x - p.x, 2 * c.y - p.y}, 0, now);
            m_mirrorFinger = 0;
        }
    }
}

void SdlHost::mouseMotion(const void* event)
{
    const SDL_MouseMotionEvent& m = static_cast<const SDL_Event*>(event)->motion;
    if (!m_pointerFinger) return;
    const double now = foundation::RunLoop::main().now();
    const Point p = toPoints(m.x, m.y);
    const double force = heldForce(SDL_GetModState() & KMOD_SHIFT);
    m_window->sendTouch(m_pointerFinger, TouchPhase::Moved, p, force, now);
    if (m_mirrorFinger) {
        const Point c = m_window->bounds().center();
        m_window->sendTouch(m_mirrorFinger, TouchPhase::Moved, {2 * c.x - p.x, 2 * c.y - p.y}, force, now);
    }
}

void SdlHost::keyDown(const void* event)
{
    const SDL_KeyboardEvent& k = static_cast<const SDL_Event*>(event)->key;
    const bool ctrl = k.keysym.mod & KMOD_CTRL;
    std::optional<Key> key;
    switch (k.keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        key = Key::Return;
        break;
    case SDLK_BACKSPACE:
        key = Key::Backspace;
        break;
    case SDLK_DELETE:
        key = Key::Delete;
        break;
    case SDLK_LEFT:
        key = Key::Left;
        break;
    case SDLK_RIGHT:
        key = Key::Right;
        break;
    case SDLK_HOME:
        key = Key::Home;
        break;
    case SDLK_END:
        key = Key::End;
        break;
    case SDLK_ESCAPE:
        key = Key::Escape;
        break;
    case SDLK_a:
        if (ctrl) key = Key::SelectAll;
        break;
    case SDLK_c:
        if (ctrl) key = Key::Copy;
        break;
    case SDLK_x:
        if (ctrl) key = Key::Cut;
        break;
    case SDLK_v:
        if (ctrl) key = Key::Paste;
        break;
    default:
        break;
    }
    if (m_textInput && key && sendKey(*key)) return;
    if (m_textInput && !ctrl && !(k.keysym.mod & KMOD_ALT) && k.keysym.sym >= 32 && k.keysym.sym < 127)
        return; // typed text arrives as a text event
    if (m_keyHandler)
        m_keyHandler({SDL_GetKeyName(k.keysym.sym), ctrl, bool(k.keysym.mod & KMOD_SHIFT),
                      bool(k.keysym.mod & KMOD_ALT)});
}

} // namespace ui
