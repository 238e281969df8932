#pragma once
// The random walk's parts (tests/Common/Main/ProgramRandomWalkTest.cpp): the seeded choice of actions from
// the running window's view tree, the record of the last actions that a failure prints (also from the
// sanitizers' death callback, an abort or an action that never ends), the screens and panels a walk
// reached, the wait for background work, and the comparison of two project documents. Main thread, but
// for the record's readers.
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "tests/Common/Main/Program.h"
#include "tests/support/BoundedWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define DV_WALK_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DV_WALK_SANITIZED 1
#endif
#ifdef DV_WALK_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace dvtest::randomwalk {

// How many actions a failure report shows.
inline constexpr std::size_t kShownActions = 40;
// A single action taking longer than this on the wall clock is a stop.
inline constexpr std::chrono::seconds kActionLimit{90};

// A small generator with the same sequence everywhere (the standard distributions are not portable).
class Rng
{
public:
    explicit Rng(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [0, 1).
    double unit() { return double(next() >> 11) * 0x1.0p-53; }
    double between(double low, double high) { return low + (high - low) * unit(); }
    std::size_t below(std::size_t n) { return n == 0 ? 0 : std::size_t(next() % n); }

private:
    std::uint64_t m_state;
};

// What the finger meets at a window point, for the log: the type and label of the view hit.
inline std::string describe(const ui::View* v)
{
    if (v == nullptr) return "nothing";
    std::string out = ui::className(*v);
    for (const ui::View* up = v; up != nullptr; up = up->superview())
        if (!up->accessibilityLabel.empty()) {
            out += " \"" + up->accessibilityLabel + "\"";
            break;
        }
    return out;
}

// A view the walk may aim at, with the part of it the window shows and its weight.
struct Target
{
    ui::View* view;
    ui::Rect visible;
    double weight;
};

// The walk's own record of what it did: the last actions, the seed and where it is, readable from the
// sanitizers' death callback, a signal handler and the stop watch.
class WalkRecord
{
public:
    void start(std::string title, std::string replay)
    {
        std::lock_guard lock(m_mutex);
        m_title = std::move(title);
        m_replay = std::move(replay);
        m_recent.clear();
        m_done = 0;
        m_actionStarted = std::chrono::steady_clock::now();
        m_active = true;
    }
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_active = false;
    }
    void add(int index, std::string what)
    {
        std::lock_guard lock(m_mutex);
        m_recent.push_back("#" + std::to_string(index) + " " + std::move(what));
        if (m_recent.size() > kShownActions) m_recent.pop_front();
        m_done = index;
        m_actionStarted = std::chrono::steady_clock::now();
    }
    // The report, without waiting for a lock a dying thread may hold.
    std::string report(const char* why)
    {
        std::unique_lock lock(m_mutex, std::try_to_lock);
        std::ostringstream out;
        out << "\n=== random walk failed (" << why << "): " << m_title << ", at action #" << m_done << "\n";
        out << "    " << m_replay << "\n    last " << m_recent.size() << " actions:\n";
        for (const std::string& line : m_recent) out << "    " << line << "\n";
        return out.str();
    }
    bool active()
    {
        std::lock_guard lock(m_mutex);
        return m_active;
    }
    std::chrono::steady_clock::duration sinceLastAction()
    {
        std::lock_guard lock(m_mutex);
        return std::chrono::steady_clock::now() - m_actionStarted;
    }

private:
    std::mutex m_mutex;
    std::string m_title, m_replay;
    std::deque<std::string> m_recent;
    int m_done = 0;
    std::chrono::steady_clock::time_point m_actionStarted;
    bool m_active = false;
};

inline WalkRecord& record()
{
    static WalkRecord r;
    return r;
}

inline void printRecord(const char* why)
{
    if (!record().active()) return;
    const std::string text = record().report(why);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// While a walk runs: a sanitizer report, an abort or an action that never ends prints the record first.
class FailureReporter
{
public:
    FailureReporter()
    {
#ifdef DV_WALK_SANITIZED
        __sanitizer_set_death_callback([] { printRecord("sanitizer report above"); });
#endif
        struct sigaction action
        {};
        action.sa_handler = [](int signal) {
            printRecord("abort");
            std::signal(signal, SIG_DFL);
            std::raise(signal);
        };
        sigemptyset(&action.sa_mask);
        sigaction(SIGABRT, &action, &m_oldAbort);
        m_watch = std::thread([this] { watch(); });
    }
    ~FailureReporter()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_watch.join();
        sigaction(SIGABRT, &m_oldAbort, nullptr);
#ifdef DV_WALK_SANITIZED
        __sanitizer_set_death_callback(nullptr);
#endif
    }
    FailureReporter(const FailureReporter&) = delete;
    FailureReporter& operator=(const FailureReporter&) = delete;

private:
    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_stopping; })) {
            if (record().active() && record().sinceLastAction() > kActionLimit) {
                printRecord("an action never ended");
                std::_Exit(EXIT_FAILURE);
            }
        }
    }

    struct sigaction m_oldAbort
    {};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_watch; // last: starts once the members it reads exist
};

inline std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The numbers a second save may print otherwise than the first although the walk changed nothing. The
// writer prints a float with six significant digits (XmlArchive::formatFloat), which the float read back
// prints the same, so a number the writer takes as it was read must come back exactly. These it computes
// instead from a value that reading rounded to those digits, and may print one digit apart in the sixth
// place: the volumes of a group and a pad (the gain, written as a fader position through a logarithm and
// read back through its inverse), a zone's tune (its pitch less 60: near 60 a float keeps fewer digits
// than six of the difference) and the effects' parameters beside their mix, x and y (computed from these,
// which are what reading takes).
inline bool writtenFromARoundedValue(std::string_view element, std::string_view attribute)
{
    struct Lossy
    {
        std::string_view element, attribute; // an empty element: any
    };
    static constexpr Lossy kLossy[] = {
        {"", "volume"},         {"zone", "tune"},          {"delay", "time"},      {"delay", "outmix"},
        {"delay", "feedamt"},   {"chorus", "outmix"},      {"chorus", "modrate"},  {"chorus", "modamt"},
        {"flanger", "amount"},  {"flanger", "freqcenter"}, {"flanger", "outmix"},  {"lofi", "outmix"},
        {"lofi", "samrate"},    {"lofi", "bircrush"},      {"lowpass", "cutoff"},  {"lowpass", "res"},
        {"bandpass", "cutoff"}, {"bandpass", "res"},       {"highpass", "cutoff"}, {"highpass", "res"},
    };
    return std::any_of(std::begin(kLossy), std::end(kLossy), [&](const Lossy& l) {
        return l.attribute == attribute && (l.element.empty() || l.element == element);
    });
}

// Two project documents say the same: equal text and equal numbers, but for the numbers written from a
// rounded value (writtenFromARoundedValue), which may differ in their sixth digit, and note lengths as
// reading makes them.
inline testing::AssertionResult sameProject(const std::string& aPath, const std::string& bPath)
{
    const std::string a = fileBytes(aPath), b = fileBytes(bPath);
    if (a.empty() || b.empty()) return testing::AssertionFailure() << "an empty document";
    static const std::regex number(R"(-?[0-9]+(\.[0-9]+)?(e[-+]?[0-9]+)?)");
    std::sregex_token_iterator ai(a.begin(), a.end(), number, {-1, 0}),
        bi(b.begin(), b.end(), number, {-1, 0});
    const std::sregex_token_iterator end;
    std::string text;    // the text before the number compared
    std::string element; // the element the number is in
    for (int part = 0; ai != end && bi != end; ++ai, ++bi, ++part) {
        const std::string x = *ai, y = *bi;
        // Texts and numbers alternate, a text first.
        const bool numbers = part % 2 == 1;
        if (!numbers) {
            text = x;
            if (const auto open = text.rfind('<'); open != std::string::npos)
                element = text.substr(open + 1, text.find_first_of(" \t\n/>", open + 1) - open - 1);
        }
        if (x == y) continue;
        if (numbers && text.ends_with("=\"")) {
            const auto from = text.find_last_of(" \t\n", text.size() - 2);
            const std::string attribute =
                text.substr(from == std::string::npos ? 0 : from + 1, text.size() - 2 - (from + 1));
            double u = std::strtod(x.c_str(), nullptr), v = std::strtod(y.c_str(), nullptr);
            // A note still held when the copy was saved has no length yet; reading gives it the shortest.
            if (attribute == "duration") u = std::max(u, 60.0), v = std::max(v, 60.0);
            if (u == v) continue;
            if (writtenFromARoundedValue(element, attribute) &&
                std::abs(u - v) <= 1e-5 * std::max({1.0, std::abs(u), std::abs(v)}))
                continue;
        }
        const auto line = [](const std::string& text, const std::sregex_token_iterator& at) {
            const auto from = text.rfind('\n', std::size_t(at->first - text.begin()));
            const auto to = text.find('\n', std::size_t(at->first - text.begin()));
            return text.substr(from == std::string::npos ? 0 : from + 1,
                               to == std::string::npos ? std::string::npos : to - from - 1);
        };
        return testing::AssertionFailure() << "first difference:\n  " << line(a, ai) << "\n  " << line(b, bi);
    }
    if (ai != end || bi != end) return testing::AssertionFailure() << "one document is longer";
    return testing::AssertionSuccess();
}

// The screens and panels a walk reached: each view controller whose view the window showed after an
// action (not hidden, some of it inside what its ancestors show) and each dialog on top of the dialog
// stack, by class. A walk held behind one modal panel reaches little beyond where it started.
class Places
{
public:
    void note(ui::Window& window)
    {
        noteShown(window, window.bounds());
        if (DVDialogManager* dialogs = DVDialogManager::shared())
            if (const ui::View* top = dialogs->currentView(); top != nullptr && top->window() == &window)
                m_reached.insert("dialog " + ui::className(*top));
    }
    const std::set<std::string>& reached() const { return m_reached; }
    std::string list() const
    {
        std::string out;
        for (const std::string& place : m_reached) out += (out.empty() ? "" : ", ") + place;
        return out;
    }

private:
    void noteShown(const ui::View& v, ui::Rect clip)
    {
        if (v.isHidden() || v.alpha() < 0.01) return;
        const ui::Rect visible = v.convert(v.bounds(), nullptr).standardized().intersection(clip);
        const bool seen = visible.width() >= 1 && visible.height() >= 1;
        if (seen && v.viewController() != nullptr) m_reached.insert(ui::className(*v.viewController()));
        if (v.clipsToBounds() && !seen) return;
        const ui::Rect inner = v.clipsToBounds() ? visible : clip;
        for (const auto& sub : v.subviews()) noteShown(*sub, inner);
    }

    std::set<std::string> m_reached;
};

// Lets the work handed to the global queue (mixdowns, zips, loads) end before the walk chooses again, so a
// seed meets the same screens each time. A mixdown renders what the main loop plans: when the work does
// not end at once, the main loop's clock runs on meanwhile, as the program's own clock would.
inline bool finishBackgroundWork(dvtest::Program& p)
{
    auto idle = std::make_shared<std::atomic<bool>>(false);
    std::thread([idle] {
        foundation::dispatch::globalQueue().waitUntilIdle();
        idle->store(true, std::memory_order_release);
    }).detach();
    const auto started = std::chrono::steady_clock::now();
    const auto clockRunsFrom = started + std::chrono::milliseconds(20);
    while (!idle->load(std::memory_order_acquire)) {
        const auto now = std::chrono::steady_clock::now();
        if (now - started > dvtest::kGiveUpAfter) return false;
        if (now < clockRunsFrom) {
            if (foundation::RunLoop::main().runOnce() == 0) std::this_thread::yield();
            continue;
        }
        p.host.advance(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    p.host.runUntilIdle();
    return true;
}

class RandomWalk
{
public:
    RandomWalk(dvtest::Program& p, std::uint64_t seed) : m_p(p), m_rng(seed) {}

    // One action of the walk, chosen by the generator from what the window shows now; `note` hears what it
    // is before it happens.
    void step(const std::function<void(std::string)>& note)
    {
        m_note = &note;
        const double kind = m_rng.unit();
        if (kind < 0.42)
            tap(aimed(), "tap");
        else if (kind < 0.50)
            tap(anywhere(), "tap anywhere");
        else if (kind < 0.56)
            doubleTap(aimed());
        else if (kind < 0.63)
            longPress(aimed());
        else if (kind < 0.82)
            drag();
        else
            key();
        m_note = nullptr;
    }

    // Lets the main loop run as the time between two actions of a person: posted tasks, timers, frames.
    void pause()
    {
        const double seconds = m_rng.unit() < 0.03 ? m_rng.between(1.0, 3.0) : m_rng.between(0.02, 0.12);
        m_p.host.advance(seconds);
        m_p.host.runUntilIdle();
    }

private:
    ui::Window& window() { return m_p.host.window(); }

    // A point on a view the walk aims at (weighted by kind), else anywhere; never on an excluded path.
    std::optional<ui::Point> aimed()
    {
        window().layoutIfNeeded();
        std::vector<Target> targets;
        collect(window(), window().bounds(), targets);
        double total = 0;
        for (const Target& t : targets) total += t.weight;
        for (int attempt = 0; attempt < 8 && total > 0; ++attempt) {
            double k = m_rng.between(0, total);
            const Target* chosen = &targets.back();
            for (const Target& t : targets) {
                k -= t.weight;
                if (k <= 0) {
                    chosen = &t;
                    break;
                }
            }
            const ui::Rect& r = chosen->visible;
            const ui::Point p{m_rng.between(r.minX(), r.maxX()), m_rng.between(r.minY(), r.maxY())};
            ui::View* hit = window().hitTest(p, nullptr);
            if (hit != nullptr && hit->isDescendantOf(*chosen->view)) return p;
        }
        return anywhere();
    }

    std::optional<ui::Point> anywhere()
    {
        const ui::Rect b = window().bounds();
        return ui::Point{m_rng.between(b.minX(), b.maxX()), m_rng.between(b.minY(), b.maxY())};
    }

    // The visible, touchable views under `v`, front to back, with the part of each the window shows.
    void collect(ui::View& v, ui::Rect clip, std::vector<Target>& out)
    {
        if (v.isHidden() || v.alpha() < 0.01 || !v.isUserInteractionEnabled()) return;
        const ui::Rect frame = v.convert(v.bounds(), nullptr).standardized();
        const ui::Rect visible = frame.intersection(clip);
        if (visible.width() >= 1 && visible.height() >= 1) {
            double weight = 0;
            if (auto* control = dynamic_cast<ui::Control*>(&v))
                weight = control->isEnabled() ? 6 : 0;
            else if (dynamic_cast<ui::TableViewCell*>(&v) != nullptr)
                weight = 4;
            else if (dynamic_cast<ui::ScrollView*>(&v) != nullptr)
                weight = 1;
            else
                for (const auto& g : v.gestureRecognizers())
                    if (g->isEnabled()) weight = 4;
            if (weight > 0) out.push_back({&v, visible, weight});
        }
        const ui::Rect inner = v.clipsToBounds() ? visible : clip;
        for (const auto& sub : v.subviews()) collect(*sub, inner, out);
    }

    std::string at(const char* what, ui::Point p)
    {
        char line[96];
        std::snprintf(line, sizeof line, "%s %.0f,%.0f on ", what, p.x, p.y);
        return line + describe(window().hitTest(p, nullptr));
    }

    void tap(std::optional<ui::Point> p, const char* what)
    {
        if (!p) return (*m_note)("no untouched point");
        (*m_note)(at(what, *p));
        const int finger = m_p.host.touchDown(*p);
        m_p.host.advance(m_rng.between(0.03, 0.12));
        m_p.host.up(finger);
        m_p.host.runUntilIdle();
    }

    void doubleTap(std::optional<ui::Point> p)
    {
        if (!p) return (*m_note)("no untouched point");
        (*m_note)(at("double tap", *p));
        for (int i = 0; i < 2; ++i) {
            const int finger = m_p.host.touchDown(*p);
            m_p.host.advance(0.04);
            m_p.host.up(finger);
            m_p.host.advance(0.04);
        }
        m_p.host.runUntilIdle();
    }

    void longPress(std::optional<ui::Point> p)
    {
        if (!p) return (*m_note)("no untouched point");
        const double hold = m_rng.between(0.3, 1.2);
        char held[32];
        std::snprintf(held, sizeof held, " held %.1f s", hold);
        (*m_note)(at("long press", *p) + held);
        const int finger = m_p.host.touchDown(*p);
        m_p.host.advance(hold);
        m_p.host.up(finger);
        m_p.host.runUntilIdle();
    }

    // From an aimed point to another one or to a point near it, in steps of the clock.
    void drag()
    {
        const std::optional<ui::Point> from = aimed();
        if (!from) return (*m_note)("no untouched point");
        std::optional<ui::Point> to;
        if (m_rng.unit() < 0.5) {
            to = aimed();
        } else {
            const ui::Rect b = window().bounds();
            const ui::Point near{std::clamp(from->x + m_rng.between(-200, 200), b.minX(), b.maxX() - 1),
                                 std::clamp(from->y + m_rng.between(-200, 200), b.minY(), b.maxY() - 1)};
            to = near;
        }
        if (!to) return (*m_note)("no untouched end point");
        char line[64];
        std::snprintf(line, sizeof line, " to %.0f,%.0f", to->x, to->y);
        (*m_note)(at("drag", *from) + line);
        const int steps = 3 + int(m_rng.below(10));
        const int finger = m_p.host.touchDown(*from);
        for (int s = 1; s <= steps; ++s) {
            m_p.host.advance(0.02);
            const double t = double(s) / steps;
            m_p.host.move(finger, {from->x + (to->x - from->x) * t, from->y + (to->y - from->y) * t});
        }
        m_p.host.up(finger);
        m_p.host.runUntilIdle();
    }

    // A key as the window hands it over: to the text field being edited, else to the program.
    void key()
    {
        static const std::array<const char*, 8> kNamed{"Space",  "Space",  "Space",  "Space",
                                                       "Escape", "Escape", "Return", "Return"};
        const std::size_t pick = m_rng.below(kNamed.size() + 26 + 2);
        const std::string name = pick < kNamed.size() ? std::string(kNamed[pick])
                                 : pick < kNamed.size() + 26
                                     ? std::string(1, char('A' + (pick - kNamed.size())))
                                     : std::string("Backspace");
        (*m_note)("key " + name);
        bool taken = false;
        if (name == "Escape")
            taken = ui::sendKey(ui::Key::Escape);
        else if (name == "Return")
            taken = ui::sendKey(ui::Key::Return);
        else if (name == "Backspace")
            taken = ui::sendKey(ui::Key::Backspace);
        else if (name == "Space")
            taken = ui::sendText(" ");
        else
            taken = ui::sendText(std::string(1, char(name[0] - 'A' + 'a')));
        if (!taken) m_p.key(name.c_str());
        m_p.host.runUntilIdle();
    }

    dvtest::Program& m_p;
    Rng m_rng;
    const std::function<void(std::string)>* m_note = nullptr;
};

} // namespace dvtest::randomwalk
