#pragma once
// The desktop window host on SDL2: one window of the device profile's screen (points x a zoom), one Cairo
// surface at the profile's scale whose repainted rectangles are scaled into the window's own pixels and
// put up alone, mouse and touch screens as touches with pressure, keyboard and clipboard, and the
// application's life cycle from window focus, minimising and closing. It runs the main run loop: the loop
// sleeps in SDL until input or the next timer (timers due within a few milliseconds of each other share one
// wake-up); input, a due frame (layout, drawing, presentation, at most every 1/60 s and only when something
// changed or moves) run before each wait, so an idle window draws and presents nothing. Main thread only;
// one host at a time.
//
// Mouse: the left button is one finger. Ctrl+click pins a second finger where it lands (Ctrl+click on it
// lifts it); Alt+drag adds a finger mirrored about the window's centre (pinch). The wheel sets a held force
// (0 to 1, shown in the corner), Shift presses at full force; force is reported only with `pressure`.
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowCompositor.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

struct SdlHostOptions
{
    std::string title = "Drumvale";
    double zoom = 0;       // window pixels per point; 0 picks 1, or less when the display is smaller
    bool pressure = false; // touches carry force (the profile's force touch also turns it on)
};

// A key the text fields do not take, for the application's shortcuts (Space = play).
struct KeyCommand
{
    std::string name; // SDL's key name: "Space", "Return", "A", "F1"
    bool ctrl = false, shift = false, alt = false;
};

class SdlHost
{
public:
    SdlHost(const DeviceProfile& profile, SdlHostOptions options = {});
    ~SdlHost();
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    // Opens SDL's video, the window and its renderer; false with the reason otherwise.
    bool open(std::string* error = nullptr);
    bool isOpen() const;

    Window& window() { return *m_window; }
    const DeviceProfile& profile() const { return m_profile; }
    double zoom() const { return m_zoom; }
    bool pressureEnabled() const { return m_pressure; }
    // The root controller's view fills the window.
    void setRoot(const Ref<ViewController>& controller);
    void setKeyCommandHandler(std::function<bool(const KeyCommand&)> handler)
    {
        m_keyHandler = std::move(handler);
    }

    // Runs the main loop until the window closes, SIGTERM/SIGINT arrive or quit() is called.
    void run();
    void quit();
    bool quitRequested() const { return m_quit; }
    // Brings the window to the front (another start of the program handed over to this one).
    void raise();

    // One turn without waiting: input, then a frame when one is due; true when pixels went to the screen.
    bool pumpOnce();
    // Frames the window now when anything is dirty and presents it; true when pixels changed.
    bool present();
    // Frames presented since opening.
    int presentedFrames() const { return m_presented; }
    // Times the loop went to sleep since opening (each ends in one wake-up).
    int waits() const { return m_waits; }
    // The window pixels the last presented frame put up.
    const std::vector<PixelRect>& lastPresentedRects() const { return m_presentedRects; }

private:
    struct Impl;
    class Waiter;
    void handleEvent(const void* event);
    void mouseButton(const void* event, bool down);
    void mouseMotion(const void* event);
    void keyDown(const void* event);
    Point toPoints(double windowX, double windowY) const;
    double heldForce(bool shift) const;
    std::optional<double> timeToNextFrame() const;
    void updateTextInput();
    // Points the composite at the window's own surface (an SDL_Surface) when its pixels have Cairo's
    // layout, so a frame is written once; false when the host composites into a buffer of its own.
    bool drawsIntoWindowSurface(void* surface);

    DeviceProfile m_profile;
    SdlHostOptions m_options;
    double m_zoom = 1;
    bool m_pressure = false;
    Ref<Window> m_window;
    std::unique_ptr<Impl> m_impl;
    std::function<bool(const KeyCommand&)> m_keyHandler;
    bool m_quit = false;
    int m_presented = 0;
    int m_waits = 0;
    std::vector<PixelRect> m_presentedRects;
    double m_lastFrame = -1;
    double m_wheelForce = 0;
    bool m_textInput = false;
    // Mouse fingers: the pointer's own, a pinned one and the mirrored one of a pinch.
    int m_pointerFinger = 0, m_pinnedFinger = 0, m_mirrorFinger = 0;
    Point m_pinnedAt;
};

} // namespace ui
