/*
 * Shows a debug overlay at the foot of a host view: a status line refreshed by a timer, and a
 * memory breakdown with level meters that unfolds when the limiter lamp is clicked.
 * `toggleOverlay` creates or drops the one shared instance. Loading the view starts the meters and
 * the timer, which calls `runLoop` on each tick; `viewDidUnload` stops them again. Memory figures
 * are read from /proc/meminfo on a click, not on the tick, and the last good breakdown is kept
 * between clicks.
 */
#include "Common/Main/DebugView.h"

#include "Common/Additional/UIDevice+Memory.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/RemoteIO.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/foundation/Log.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

ui::Ref<DebugView>& overlaySlot()
{
    // This static holds an owning reference, so the overlay lives until it is toggled off, whoever
    // else lets go of it.
    static ui::Ref<DebugView> overlay;
    return overlay;
}

// Prints the text and the system's error text, as a failed system call reports itself.
void logSystemError(const char* what, int error)
{
    foundation::logMessage("%s: %s", what, std::strerror(error));
}

// Reads to the end of the stream instead of asking for a size, because files under /proc report a
// size of zero. Only a failed open gives nullopt; an empty file gives an empty string.
std::optional<std::string> readFile(const char* path)
{
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The kB figure of one /proc/meminfo field.
std::optional<std::uint64_t> meminfoField(std::string_view text, std::string_view name)
{
    std::size_t at = 0;
    while (at < text.size()) {
        // A last line without a newline ends at the text's size; `at` then passes the end and the
        // loop stops.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // The colon must follow the name directly, or "Active" would also match the line
        // "Active(anon):". The length is tested first so that the index stays inside the line.
        if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ':') continue;
        std::size_t p = name.size() + 1;
        while (p < line.size() && line[p] == ' ') ++p;
        std::uint64_t kb = 0;
        // `from_chars` does not skip blanks, hence the loop before it. For "MemFree:  1024 kB" p
        // goes from 8 to 10, 1024 is read and parsing stops at the space before "kB".
        const auto [ptr, ec] = std::from_chars(line.data() + p, line.data() + line.size(), kb);
        if (ec != std::errc() || ptr == line.data() + p) return std::nullopt;
        return kb;
    }
    return std::nullopt;
}

// `fmt` must take a double and then an int. The percentage is cut, not rounded: 33.9 prints as 33,
// so the printed shares may add up to less than 100.
std::string format(const char* fmt, double mb, double percent)
{
    char text[96];
    std::snprintf(text, sizeof text, fmt, mb, static_cast<int>(percent));
    return text;
}

ui::Ref<ui::Label> makeLabel(ui::Rect frame)
{
    auto label = ui::make<ui::Label>(frame);
    label->setFont(ui::Font::named("Menlo", 10));
    label->setTextColor(ui::Color::from255(120, 230, 120));
    return label;
}

} // namespace

DebugView::DebugView() : ui::ViewController(kLayoutName)
{
    registerLayout();
}

DebugView::~DebugView()
{
    viewDidUnload();
}

void DebugView::registerLayout()
{
    // The static's initialiser runs once per process, however many overlays are made. The names
    // listed here must match the outlets that `build` fills.
    static const bool registered = [] {
        ui::layouts().add<DebugView>(kLayoutName, &DebugView::build,
                                     {"m_cpuLabel", "m_Limiter", "m_lblWired", "m_lblActive", "m_lblInactive",
                                      "m_lblFree", "m_lblTotal"});
        return true;
    }();
    (void)registered;
    LevelMeterView::registerLayout();
}

void DebugView::build(ui::LayoutContext& ctx, DebugView& owner)
{
    auto root = ui::make<ui::View>(ui::Rect{0, 0, kWidth, kDetailsHeight});
    root->setBackgroundColor(ui::Color{0, 0, 0, 0.8});
    ctx.outlet("m_cpuLabel", owner.m_cpuLabel, makeLabel({2, 0, 276, kLineHeight}))
        .setFont(ui::Font::named("Menlo", 8));
    root->addSubview(owner.m_cpuLabel);
    auto& lamp =
        ctx.outlet("m_Limiter", owner.m_Limiter, ui::make<ui::Button>(ui::Rect{278, 0, 40, kLineHeight}));
    lamp.accessibilityLabel = "Limiter";
    lamp.addTarget(ui::action(&owner, &DebugView::clickLimiter), ui::kTouchUpInside);
    root->addSubview(owner.m_Limiter);
    const struct
    {
        const char* outlet;
        ui::Ref<ui::Label>* slot;
    } rows[] = {{"m_lblWired", &owner.m_lblWired},
                {"m_lblActive", &owner.m_lblActive},
                {"m_lblInactive", &owner.m_lblInactive},
                {"m_lblFree", &owner.m_lblFree},
                {"m_lblTotal", &owner.m_lblTotal}};
    // Rows start just below the status line and step by one line height, so the fifth sits at 5 *
    // kLineHeight + 4.
    double y = kLineHeight + 4;
    for (const auto& row : rows) {
        ctx.outlet(row.outlet, *row.slot, makeLabel({4, y, 244, kLineHeight}));
        root->addSubview(*row.slot);
        y += kLineHeight;
    }
    owner.setView(root);
}

void DebugView::viewDidLoad()
{
    // Clipping is what hides the rows and meters while the frame is only one line high; they are
    // never removed.
    view().setClipsToBounds(true);
    view().setAutoresizingMask(ui::kFlexibleTopMargin);
    m_Limiter->setImage(ui::Image::named("limiterOff.jpg"), ui::kStateNormal);
    m_Limiter->setImage(ui::Image::named("limiterOn.jpg"), ui::kStateHighlighted);
    // One meter per group, beside the breakdown.
    for (int g = 0; g < 4; ++g) {
        auto meter = ui::make<LevelMeterView>();
        addChild(meter);
        view().addSubview(meter->viewRef());
        // Left edges fall at 256, 272, 288 and 304. The last meter ends at 316, and the first
        // clears the row labels, which end at 248.
        meter->setFrame({256.0 + 16.0 * g, kLineHeight + 4, 12, 120});
        meter->view().setBackgroundColor(ui::Color::from255(40, 40, 44));
        meter->setPeakIndicatorEnabled(true);
        meter->setClipIndicatorEnabled(true);
        meter->startWithGroup(g);
        m_meters[static_cast<std::size_t>(g)] = meter;
    }
    // A strong capture would let the timer keep the view alive. This cannot move to the
    // constructor, where no shared owner exists yet and the weak pointer would stay empty.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_timer = foundation::RunLoop::main().scheduleTimer(
        kTick, true,
        [this, weak] {
            if (weak.lock()) runLoop();
        },
        foundation::TimerMode::Default, foundation::TimerPace::WhileActive);
}

void DebugView::viewDidUnload()
{
    if (m_timer != foundation::kInvalidTimerId) foundation::RunLoop::main().invalidateTimer(m_timer);
    // Resetting the id lets this run again from the destructor after `toggleOverlay` without
    // cancelling a timer twice.
    m_timer = foundation::kInvalidTimerId;
    for (auto& m : m_meters)
        if (m) m->viewDidUnload();
}

DebugView* DebugView::shownOverlay()
{
    return overlaySlot().get();
}

DebugView* DebugView::toggleOverlay(ui::View& host)
{
    ui::Ref<DebugView>& slot = overlaySlot();
    if (slot) {
        // Timer and meters are stopped explicitly, since dropping the slot destroys the view only
        // if nobody else holds it.
        slot->viewDidUnload();
        slot->view().removeFromSuperview();
        slot.reset();
        return nullptr;
    }
    slot = ui::make<DebugView>();
    host.addSubview(slot->viewRef());
    // Must come after `addSubview`: the position is worked out from the superview's height. The
    // `runLoop` call then fills the line at once instead of leaving it blank until the first tick.
    slot->closeDetails();
    slot->runLoop();
    return slot.get();
}

// Pass the constants themselves: the height is compared exactly with kLineHeight to tell the two
// forms apart. Without a superview a height of 480 is assumed.
void DebugView::placeInHost(double height)
{
    const ui::View* host = view().superview();
    const double h = host != nullptr ? host->bounds().height() : 480;
    // The one-line form's top is kLineBottomInset above the bottom; the details reach the bottom.
    const double top = height == kLineHeight ? h - kLineBottomInset : h - height;
    view().setFrame({0, top, kWidth, height});
}

void DebugView::runLoop()
{
    (void)view();
    // Stays 0 when there is no session or the selected pattern's events cannot be fetched.
    int events = 0;
    if (g_sessionMgr != nullptr) {
        std::vector<PatternEvent> pattern;
        ProjectData& project = g_sessionMgr->GetProjectData();
        const SelectedPattern selected = project.GetSelectedPattern(
            SelectedScene(g_sessionMgr->GetSelectedScene()), SelectedGroup(g_sessionMgr->GetSelectedGroup()));
        if (project.GetPatternEvents(selected, pattern)) events = static_cast<int>(pattern.size());
    }
    char text[160];
    // Padded widths keep the columns steady in the fixed-width font: a usage of 3.14159 with a
    // peak of 12.6 prints "CPU: 3.14% (13%)".
    std::snprintf(text, sizeof text, "CPU:%5.02f%% (%.0f%%)  Voice:%2i  Mem: %.2f  Events:%i  Loads:%i",
                  static_cast<double>(RemoteIO::s_fCPUUsage), static_cast<double>(RemoteIO::s_fCPUUsagePeak),
                  AudioEngine::get().getNumVoicesActive(-1),
                  static_cast<double>(static_cast<float>(UIDeviceMemory::freeMemory())), events,
                  ProjectInfo::get().getNumberOfUsedEntriesInSampleData());
    m_cpuLabel->setText(text);
    // `m_limiter`, when set, replaces the engine as the source of both gain reductions.
    const std::array<std::int32_t, 2> g =
        m_limiter ? m_limiter()
                  : std::array<std::int32_t, 2>{AudioEngine::get().getLimiterGainReduction(0),
                                                AudioEngine::get().getLimiterGainReduction(1)};
    // Either channel lights the lamp, but a value equal to the threshold does not. The highlighted
    // state carries the "on" image.
    m_Limiter->setHighlighted(g[0] > kLimiterThreshold || g[1] > kLimiterThreshold);
}

void DebugView::clickLimiter()
{
    if (m_delegate != nullptr) m_delegate->debugViewOpensDetails(*this);
    updateMemoryInfo();
    // If the read just failed, this still holds the previous figures, and the rows show those.
    const Breakdown& b = m_breakdown;
    m_lblWired->setText(format("Wired: \t\t\t%.2f MB \t (%i %%)", b.wired, b.wiredPercent));
    m_lblActive->setText(format("Active: \t\t\t%.2f MB \t (%i %%)", b.active, b.activePercent));
    m_lblInactive->setText(format("Inactive: \t%.2f MB \t (%i %%)", b.inactive, b.inactivePercent));
    m_lblFree->setText(format("Free: \t\t\t\t%.2f MB \t (%i %%)", b.free, b.freePercent));
    char user[64];
    std::snprintf(user, sizeof user, "User Memory: %.2f MB", m_dUserMemory);
    m_lblTotal->setText(user);
    placeInHost(kDetailsHeight);
}

void DebugView::closeDetails()
{
    placeInHost(kLineHeight);
}

std::optional<DebugView::Breakdown> DebugView::breakdownFromMeminfo(std::string_view meminfo, long pageSize)
{
    // The page size is a divisor below, so zero or a failed `sysconf` must stop here.
    if (pageSize <= 0) return std::nullopt;
    const auto wired = meminfoField(meminfo, "Unevictable");
    const auto active = meminfoField(meminfo, "Active");
    const auto inactive = meminfoField(meminfo, "Inactive");
    const auto free = meminfoField(meminfo, "MemFree");
    // The shares are parts of a common sum, so one missing field would falsify the other three.
    if (!wired || !active || !inactive || !free) return std::nullopt;
    // Counts whole pages and drops the rest: 10 kB with 4096-byte pages is 10240 / 4096, giving 2.
    const auto pages = [pageSize](std::uint64_t kb) {
        return static_cast<double>(kb * 1024 / static_cast<std::uint64_t>(pageSize));
    };
    const double w = pages(*wired), a = pages(*active), i = pages(*inactive), f = pages(*free);
    // Percentages refer to the sum of these four, not to installed memory: 100, 300, 200 and 400
    // pages give 10, 30, 20 and 40 %.
    const double t = w + a + i + f;
    const double page = static_cast<double>(pageSize);
    Breakdown b;
    if (t > 0) {
        b.wiredPercent = w / t * 100;
        b.activePercent = a / t * 100;
        b.inactivePercent = i / t * 100;
        b.freePercent = f / t * 100;
    }
    // A megabyte here is 1,000,000 bytes, so 256 pages of 4096 bytes come to 1.048576 MB.
    b.wired = w * page / 1e6;
    b.active = a * page / 1e6;
    b.inactive = i * page / 1e6;
    b.free = f * page / 1e6;
    b.total = t * page / 1e6;
    return b;
}

void DebugView::updateMemoryInfo()
{
    // `sysconf` can return -1 without touching errno. Clearing it first keeps an old error out of
    // the log, and EINVAL is reported when none was set.
    errno = 0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) logSystemError("getting page size", errno != 0 ? errno : EINVAL);
    const std::optional<std::string> meminfo = readFile("/proc/meminfo");
    const std::optional<Breakdown> b = meminfo ? breakdownFromMeminfo(*meminfo, pageSize) : std::nullopt;
    if (b)
        m_breakdown = *b;
    else
        foundation::logMessage("Failed to get VM statistics.");
    errno = 0;
    const long physicalPages = sysconf(_SC_PHYS_PAGES);
    if (physicalPages <= 0 || pageSize <= 0)
        logSystemError("getting physical memory", errno != 0 ? errno : EINVAL);
    // The memory the kernel hands to programs: what it reports as MemTotal.
    const std::optional<std::uint64_t> user = meminfo ? meminfoField(*meminfo, "MemTotal") : std::nullopt;
    if (!user) logSystemError("getting user memory", ENOENT);
    // 2,000,000 kB gives 2048 MB. Unlike the breakdown, this figure falls to 0 when the read
    // fails.
    m_dUserMemory = user ? static_cast<double>(*user) * 1024 / 1e6 : 0;
}

std::string DebugView::updateProcessorInfo()
{
    std::string out = "Processor Info\n--------------\n";
    // The largest clock the first core may run at, in kHz; else the figure the processor list gives in MHz.
    std::optional<long long> hz;
    if (const auto khz = readFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")) {
        long long v = 0;
        // The file gives kHz, so 2400000 becomes 2,400,000,000 Hz. An unreadable or non-positive
        // value leaves `hz` empty and the processor list is tried.
        if (std::sscanf(khz->c_str(), "%lld", &v) == 1 && v > 0) hz = v * 1000;
    }
    if (!hz) {
        if (const auto cpuinfo = readFile("/proc/cpuinfo")) {
            // Finds the first core listed. Some processors' lists have no such field, and then no
            // frequency is found.
            const std::size_t at = cpuinfo->find("cpu MHz");
            double mhz = 0;
            if (at != std::string::npos &&
                std::sscanf(cpuinfo->c_str() + cpuinfo->find(':', at) + 1, "%lf", &mhz) == 1 && mhz > 0)
                hz = std::llround(mhz * 1e6);
        }
    }
    char line[96];
    // Clocks above 2.1 GHz do not fit an int: the figure is printed whole.
    if (hz) {
        std::snprintf(line, sizeof line, "CPU Frequency = %lld hz\n", *hz);
        out += line;
    } else {
        // No system call left an error code for this case, so ENOENT is given as a fixed reason,
        // in the log and in the returned text.
        logSystemError("getting cpu frequency", ENOENT);
        out += std::string("getting cpu frequency: ") + std::strerror(ENOENT) + "\n";
    }
    // The machine has no bus clock to ask for.
    logSystemError("getting bus frequency", ENOENT);
    out += std::string("getting bus frequency: ") + std::strerror(ENOENT) + "\n";
    foundation::logString(out);
    return out;
}
