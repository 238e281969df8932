// The window host on SDL's offscreen video driver (no display): start-up with the profile's window, one
// presented frame, an idle loop presenting nothing and a change putting up only its pixels, a mouse click
// reaching a button, typed text and the clipboard, the life cycle from window events, and an orderly quit
// from a close request.
#include "platform/ui/SdlHost.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UiConstants.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <thread>

using namespace ui;

namespace {

class SdlHostTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // A plain window surface, as under Xvfb: the GL drivers the offscreen driver would otherwise load
        // for it (and unload at exit) keep allocations the leak checker cannot name.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    }
    void TearDown() override { Application::shared().reset(); }

    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static void mouse(Uint32 type, Point windowPx)
    {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = int(windowPx.x);
            e.motion.y = int(windowPx.y);
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = int(windowPx.x);
            e.button.y = int(windowPx.y);
        }
        push(e);
    }
    static void windowEvent(Uint8 what)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        push(e);
    }
};

} // namespace

TEST_F(SdlHostTest, StartsShowsAFrameTakesAClickAndQuitsInOrder)
{
    SdlHostOptions options;
    options.zoom = 0.5;
    SdlHost host(DeviceProfile::named("iphone6"), options);
    std::string error;
    ASSERT_TRUE(host.open(&error)) << error;
    EXPECT_DOUBLE_EQ(host.zoom(), 0.5);

    auto root = make<ViewController>();
    host.setRoot(root);
    root->view().setBackgroundColor(Color::white());
    auto button = make<Button>(Rect{100, 200, 120, 60});
    int clicks = 0;
    button->addTarget([&](Control&, const Event*) { ++clicks; }, kTouchUpInside);
    root->view().addSubview(button);

    EXPECT_TRUE(host.present());
    EXPECT_EQ(host.presentedFrames(), 1);
    EXPECT_FALSE(host.present()) << "nothing changed, nothing drawn";

    // The window is half the point size: the button's centre (160, 230) is at (80, 115) in window pixels.
    mouse(SDL_MOUSEBUTTONDOWN, {80, 115});
    mouse(SDL_MOUSEMOTION, {82, 116});
    mouse(SDL_MOUSEBUTTONUP, {82, 116});
    host.pumpOnce();
    EXPECT_EQ(clicks, 1);

    std::vector<std::string> states;
    Application& app = Application::shared();
    app.launch();
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    host.pumpOnce();
    EXPECT_EQ(app.state(), ApplicationState::Active);
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    host.pumpOnce();
    EXPECT_EQ(app.state(), ApplicationState::Background);
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    host.pumpOnce();
    EXPECT_EQ(app.state(), ApplicationState::Active);

    // A close request ends run(); the program then terminates the application.
    foundation::RunLoop::main().performAfterDelay(
        0.05, [] { windowEvent(SDL_WINDOWEVENT_CLOSE); }, foundation::TimerMode::Common);
    host.run();
    EXPECT_TRUE(host.quitRequested());
    app.terminate(1.0);
    EXPECT_TRUE(app.isTerminated());
}

TEST_F(SdlHostTest, TypedTextAndTheClipboardReachTheFocusedField)
{
    SdlHost host(DeviceProfile::named("ipad"), {.title = "test", .zoom = 0.5});
    std::string error;
    ASSERT_TRUE(host.open(&error)) << error;
    auto root = make<ViewController>();
    host.setRoot(root);
    auto field = make<TextField>(Rect{100, 100, 300, 40});
    root->view().addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    host.pumpOnce();

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "Kit 1");
    push(text);
    host.pumpOnce();
    EXPECT_EQ(field->text(), "Kit 1");

    Clipboard::general().setString("Groove");
    EXPECT_EQ(Clipboard::general().string().value_or(""), "Groove");

    // Keys the field does not take go to the application's shortcuts.
    std::vector<std::string> commands;
    host.setKeyCommandHandler([&](const KeyCommand& k) { return commands.push_back(k.name), true; });
    field->resignFirstResponder();
    host.pumpOnce();
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_SPACE;
    push(key);
    host.pumpOnce();
    EXPECT_EQ(commands, (std::vector<std::string>{"Space"}));
}

TEST_F(SdlHostTest, AnIdleWindowPresentsNothingAndAChangePutsUpOnlyItsPixels)
{
    SdlHost host(DeviceProfile::named("iphone6"), {.title = "test", .zoom = 0.5});
    std::string error;
    ASSERT_TRUE(host.open(&error)) << error;
    auto root = make<ViewController>();
    host.setRoot(root);
    auto dot = make<View>(Rect{100, 100, 20, 20});
    root->view().addSubview(dot);

    // The first frame puts up the whole window (375 x 667 points at half size).
    ASSERT_TRUE(host.present());
    const PixelRect whole{0, 0, 188, 334};
    EXPECT_EQ(host.lastPresentedRects(), std::vector<PixelRect>{whole});

    // Timers firing in the loop while nothing changes: no frame.
    auto& loop = foundation::RunLoop::main();
    int fired = 0;
    const foundation::TimerId timer = loop.scheduleTimer(
        0.005, true,
        [&] {
            if (++fired == 20) host.quit();
        },
        foundation::TimerMode::Common);
    host.run();
    loop.invalidateTimer(timer);
    EXPECT_EQ(fired, 20);
    EXPECT_EQ(host.presentedFrames(), 1) << "an idle window presented";

    // One small view changes: only the window pixels over it go up.
    dot->setBackgroundColor(Color::from255(200, 30, 30));
    ASSERT_TRUE(host.present());
    ASSERT_EQ(host.lastPresentedRects().size(), 1u);
    const PixelRect r = host.lastPresentedRects()[0];
    EXPECT_LE(r.x, 50);
    EXPECT_LE(r.y, 50);
    EXPECT_GE(r.x + r.w, 60);
    EXPECT_GE(r.y + r.h, 60);
    EXPECT_LT(r.w * r.h, 20 * 20) << "more than the changed view went up";

    // The window lost its pixels: they all go up again without a repaint.
    const int before = host.presentedFrames();
    windowEvent(SDL_WINDOWEVENT_EXPOSED);
    host.pumpOnce();
    if (host.presentedFrames() == before) {
        EXPECT_TRUE(host.present());
    }
    EXPECT_EQ(host.presentedFrames(), before + 1);
    EXPECT_EQ(host.lastPresentedRects(), std::vector<PixelRect>{whole});
    EXPECT_TRUE(host.window().lastFrameRects().empty()) << "an exposed window was repainted";
    EXPECT_FALSE(host.present()) << "exposed twice";
}

TEST_F(SdlHostTest, TimersDueCloseTogetherShareOneWakeUp)
{
    SdlHost host(DeviceProfile::named("iphone4s"), {.title = "test", .zoom = 0.5});
    std::string error;
    ASSERT_TRUE(host.open(&error)) << error;
    host.setRoot(make<ViewController>());
    host.present();

    // Two ticks of 10 ms, 4 ms apart: without sharing, two wake-ups a period. (A slow or loaded machine only
    // wakes less often, and a repeating timer that falls behind skips the periods it missed, so the second
    // timer is only asked to keep running, not to match the first tick for tick.)
    auto& loop = foundation::RunLoop::main();
    int first = 0, second = 0;
    constexpr int kPeriods = 30;
    const foundation::TimerId a = loop.scheduleTimer(
        0.01, true,
        [&] {
            if (++first == kPeriods) host.quit();
        },
        foundation::TimerMode::Common);
    foundation::TimerId b = 0;
    loop.performAfterDelay(
        0.004,
        [&] {
            b = loop.scheduleTimer(
                0.01, true, [&] { ++second; }, foundation::TimerMode::Common);
        },
        foundation::TimerMode::Common);
    const int before = host.waits();
    host.run();
    loop.invalidateTimer(a);
    loop.invalidateTimer(b);
    EXPECT_GE(second, kPeriods / 2);
    EXPECT_LT(host.waits() - before, kPeriods * 3 / 2) << "ticks 4 ms apart woke the loop separately";
}

// On a real X display (run under Xvfb by its own test entry; skipped elsewhere), a window with an empty root
// whose loop has done what its first turns had to do.
class SdlHostOnX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display";
        unsetenv("SDL_VIDEODRIVER");
    }
    // False when the display could not be opened (the failure is reported) or SDL chose another driver.
    static bool openResting(SdlHost& host)
    {
        std::string error;
        const bool opened = host.open(&error);
        EXPECT_TRUE(opened) << error;
        if (!opened || std::string_view(SDL_GetCurrentVideoDriver()) != "x11") return false;
        host.setRoot(make<ViewController>());
        host.present();
        auto& loop = foundation::RunLoop::main();
        for (int i = 0; i < 100 && loop.runOnce() > 0; ++i) {}
        return true;
    }
};

// With nothing due the loop sleeps until another thread wakes it, however long that takes, instead of looking
// again every second.
TEST_F(SdlHostOnX11, AnIdleLoopSleepsUntilWoken)
{
    SdlHost host(DeviceProfile::named("iphone6"), {.title = "test", .zoom = 0.5});
    if (!openResting(host)) GTEST_SKIP() << "not on X11";
    auto& loop = foundation::RunLoop::main();
    const int before = host.waits();
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        loop.post([&] { host.quit(); });
    });
    host.run();
    waker.join();
    EXPECT_LE(host.waits() - before, 2) << "the idle loop woke on its own";
    Application::shared().reset();
}

// While a tick of a hundredth changes what is shown (the engine's reports while a song plays), frames are
// drawn on the tick's own wake-ups, never more than one per display refresh, and still drawn.
TEST_F(SdlHostTest, FramesWhileTheEngineTicksShareItsWakeUps)
{
    SdlHost host(DeviceProfile::named("iphone6"), {.title = "test", .zoom = 0.5});
    std::string error;
    ASSERT_TRUE(host.open(&error)) << error;
    auto root = make<ViewController>();
    host.setRoot(root);
    auto light = make<View>(Rect{100, 100, 20, 20});
    root->view().addSubview(light);
    host.present();

    auto& loop = foundation::RunLoop::main();
    int ticks = 0;
    constexpr int kTicks = 60;
    const foundation::TimerId tick = loop.scheduleTimer(
        0.01, true,
        [&] {
            light->setBackgroundColor(Color::from255(ticks % 2 ? 200 : 20, 30, 30));
            if (++ticks == kTicks) host.quit();
        },
        foundation::TimerMode::Common);
    const int waitsBefore = host.waits(), framesBefore = host.presentedFrames();
    const double started = loop.now();
    host.run();
    const double seconds = loop.now() - started;
    loop.invalidateTimer(tick);
    const int frames = host.presentedFrames() - framesBefore;
    EXPECT_LE(frames, int(seconds / kFrameInterval) + 1) << "more than one frame a display refresh";
    EXPECT_GE(frames, kTicks / 4) << "the changes were not shown";
    EXPECT_LE(host.waits() - waitsBefore, kTicks + kTicks / 20) << "frames woke the loop between the ticks";
}

// A stop request (SIGTERM, as a session's end or a script sends it) ends a window whose loop sleeps on the
// display, even when the signal lands on another thread than the loop's.
TEST_F(SdlHostOnX11, AStopSignalOnAnyThreadEndsARestingLoop)
{
    SdlHost host(DeviceProfile::named("iphone6"), {.title = "test", .zoom = 0.5});
    if (!openResting(host)) GTEST_SKIP() << "not on X11";
    auto& loop = foundation::RunLoop::main();
    std::atomic<bool> ended{false};
    std::thread sender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::raise(SIGTERM); // to this thread, not the loop's
        for (int i = 0; i < 100 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!ended) loop.post([&] { host.quit(); }); // so a failure ends too
    });
    const double started = loop.now();
    host.run();
    ended = true;
    sender.join();
    EXPECT_LT(loop.now() - started, 4.0) << "the stop request waited for something else to wake the loop";
    Application::shared().reset();
}
