#pragma once
// The developer overlay: a one-line readout of the engine's load, voices, free memory, the current
// pattern's events and the sample pool entries in use, refreshed every 0.1 s; a limiter lamp lit while the
// output limiter reduces gain; the level meters of the four groups; and, opened from the lamp, a memory
// breakdown. A developer toggles it with a key in the window (toggleOverlay); no screen opens it.
// Main thread only.
#include "Common/Main/LevelMeterView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class DebugView;

class DebugViewDelegate
{
public:
    virtual ~DebugViewDelegate() = default;
    virtual void debugViewOpensDetails(DebugView& view) { (void)view; }
};

class DebugView : public ui::ViewController
{
public:
    static constexpr const char* kLayoutName = "DebugView";
    static constexpr double kTick = 0.1;
    // Above this gain reduction (of 2^31) the limiter counts as working.
    static constexpr std::int32_t kLimiterThreshold = 214748;
    static constexpr double kWidth = 320;
    static constexpr double kLineHeight = 20;
    static constexpr double kDetailsHeight = 168;
    // The one-line form's top sits this far above the bottom of its host (430 of a 480-point screen).
    static constexpr double kLineBottomInset = 50;

    // The memory breakdown: MB of 10^6 bytes and whole percentages of the four counts' sum.
    struct Breakdown
    {
        double wired = 0, active = 0, inactive = 0, free = 0, total = 0;
        double wiredPercent = 0, activePercent = 0, inactivePercent = 0, freePercent = 0;
    };
    // The breakdown of a /proc/meminfo text: wired is the memory the kernel may not evict (Unevictable),
    // active and inactive the pages of those lists, free MemFree. Nothing when a figure is missing.
    static std::optional<Breakdown> breakdownFromMeminfo(std::string_view meminfo, long pageSize);

    DebugView();
    ~DebugView() override;

    // Adds the overlay over `host` in its one-line form, or takes it away when it is shown; returns the
    // overlay shown, null when it went.
    static DebugView* toggleOverlay(ui::View& host);
    static DebugView* shownOverlay();

    DebugViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(DebugViewDelegate* delegate) { m_delegate = delegate; } // not owned
    // The gain reduction of both sides; the engine's by default.
    void setLimiterReader(std::function<std::array<std::int32_t, 2>()> reader)
    {
        m_limiter = std::move(reader);
    }

    void runLoop();
    void clickLimiter();
    void closeDetails();
    void updateMemoryInfo();
    // Prints the processor figures to the log and returns what it printed.
    std::string updateProcessorInfo();

    void viewDidLoad() override;
    void viewDidUnload();

    ui::Label* cpuLabel() const { return m_cpuLabel.get(); }
    ui::Button* limiter() const { return m_Limiter.get(); }
    ui::Label* lblWired() const { return m_lblWired.get(); }
    ui::Label* lblActive() const { return m_lblActive.get(); }
    ui::Label* lblInactive() const { return m_lblInactive.get(); }
    ui::Label* lblFree() const { return m_lblFree.get(); }
    ui::Label* lblTotal() const { return m_lblTotal.get(); }
    LevelMeterView& meter(int group) const { return *m_meters[static_cast<std::size_t>(group & 3)]; }
    double userMemory() const { return m_dUserMemory; }
    const Breakdown& breakdown() const { return m_breakdown; }

    static void registerLayout();

private:
    static void build(ui::LayoutContext& ctx, DebugView& owner);
    void placeInHost(double height);

    DebugViewDelegate* m_delegate = nullptr;
    foundation::TimerId m_timer = foundation::kInvalidTimerId;
    std::function<std::array<std::int32_t, 2>()> m_limiter;
    ui::Ref<ui::Label> m_cpuLabel;
    ui::Ref<ui::Button> m_Limiter;
    ui::Ref<ui::Label> m_lblWired, m_lblActive, m_lblInactive, m_lblFree, m_lblTotal;
    std::array<ui::Ref<LevelMeterView>, 4> m_meters;
    Breakdown m_breakdown;
    double m_dUserMemory = 0;
};
