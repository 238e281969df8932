/*
 * Stores layout builders by name, runs them on controllers or cells, and checks the result.
 * Registration fills the controller, cell and default-name maps that every later lookup reads, so
 * a layout must be registered before it is asked for. A check builds the layout for the current
 * device, takes the outlet manifest from the build's context, then walks the finished view tree
 * for anything that does not fit.
 */
#include "platform/ui/Layouts.h"

#include "platform/ui/Image.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <sstream>

namespace ui {

// An outlet counts as missing both when the build never recorded it and when it recorded a null
// view.
std::vector<std::string> LayoutReport::missing() const
{
    std::vector<std::string> out;
    for (const auto& outlet : requiredOutlets) {
        auto it = manifest.find(outlet);
        if (it == manifest.end() || !it->second) out.push_back(outlet);
    }
    return out;
}

void LayoutRegistry::addEntry(std::type_index type, const std::string& name, std::vector<std::string> outlets,
                              Factory factory, ControllerBuild build)
{
    // Registering a name again replaces its entry, while the class's default name below stays the
    // first one given. Variants added in the order "", "6", "Pro" therefore leave the plain name
    // as default.
    m_controllers.insert_or_assign(
        name, ControllerEntry{type, std::move(outlets), std::move(factory), std::move(build)});
    m_defaults.emplace(type, name); // the first name registered for a class is its default
}

std::vector<std::string> LayoutRegistry::names() const
{
    std::vector<std::string> out;
    for (const auto& [name, e] : m_controllers) out.push_back(name);
    for (const auto& [name, e] : m_cells) out.push_back(name);
    // Each map is sorted by itself, but joining the two lists is not, hence the sort.
    std::sort(out.begin(), out.end());
    return out;
}

LayoutContext LayoutRegistry::buildController(const std::string& name, ViewController& controller)
{
    std::string resolved = name;
    if (resolved.empty()) {
        // The lookup uses the object's exact runtime class, so a subclass does not inherit its
        // base's default. With no default, nothing is built and the returned context has an empty
        // manifest.
        auto it = m_defaults.find(typeid(controller));
        if (it == m_defaults.end()) return LayoutContext(name, controller.view(), DeviceProfile::current());
        resolved = it->second;
    }
    auto it = m_controllers.find(resolved);
    if (it == m_controllers.end()) throw LayoutError("no layout named \"" + resolved + "\"");
    LayoutContext ctx(resolved, controller.view(), DeviceProfile::current());
    it->second.build(ctx, controller);
    return ctx;
}

Ref<ViewController> LayoutRegistry::instantiate(const std::string& name)
{
    auto it = m_controllers.find(name);
    if (it == m_controllers.end()) throw LayoutError("no layout named \"" + name + "\"");
    // Only the factory runs here, and it receives the full name, variant suffix included; this
    // method does not call the entry's build function.
    return it->second.factory(name);
}

Ref<View> LayoutRegistry::loadCell(const std::string& name)
{
    auto it = m_cells.find(name);
    if (it == m_cells.end()) throw LayoutError("no layout named \"" + name + "\"");
    // The context needs a root, but a cell builder returns its own view. The scratch root dies on
    // return, so the cell must not depend on it.
    View scratch;
    LayoutContext ctx(name, scratch, DeviceProfile::current());
    return it->second.build(ctx);
}

namespace {

std::string describe(const View& view, const Rect& frame)
{
    std::ostringstream out;
    out << (view.accessibilityLabel.empty() ? className(view) : view.accessibilityLabel) << " ("
        << frame.origin.x << ", " << frame.origin.y << ", " << frame.size.width << " x " << frame.size.height
        << ")";
    return out.str();
}

// Visible subviews of `view` (in `top`'s coordinates) that reach outside `top`'s bounds.
void collectOutside(const View& view, const View& top, std::vector<std::string>& out)
{
    constexpr double kSlack = 0.5;
    const Rect bounds = top.bounds();
    for (const Ref<View>& sub : view.subviews()) {
        if (sub->isHidden() || sub->alpha() < 0.01) continue;
        // Frames are relative to the parent, so each is converted to the top view's coordinates
        // before comparing. With a top view 320 wide, a right edge at 320.5 passes and one at
        // 320.6 is reported.
        const Rect r = sub->superview()->convert(sub->frame(), &top);
        if (r.minX() < bounds.minX() - kSlack || r.minY() < bounds.minY() - kSlack ||
            r.maxX() > bounds.maxX() + kSlack || r.maxY() > bounds.maxY() + kSlack)
            out.push_back(describe(*sub, r));
        // A scroll view's content lies beyond its bounds by design.
        if (!dynamic_cast<const ScrollView*>(sub.get())) collectOutside(*sub, top, out);
    }
}

void checkPlacement(const View& top, LayoutReport& report)
{
    const Size screen = Screen::main().bounds;
    const Size size = top.frame().size;
    if (size.width > screen.width + 0.5 || size.height > screen.height + 0.5)
        report.outside.push_back("top-level view " + describe(top, top.frame()) + " on a " +
                                 std::to_string(int(screen.width)) + " x " +
                                 std::to_string(int(screen.height)) + " screen");
    collectOutside(top, top, report.outside);
    // Fixed before the loop because the loop appends to the same list; later findings are compared
    // only with the entries found so far.
    const std::size_t pastTheScreen = report.outside.size();
    for (std::string& cut : findCutControls(top)) {
        // A control already reported past the screen's edge is reported once.
        const auto begin = report.outside.begin();
        // A finding is known when it starts with an earlier entry plus a colon: "Play (300, 10, 40
        // x 20)" matches "Play (300, 10, 40 x 20): partly outside...". This relies on both
        // descriptions writing the name and frame alike. The iterator is taken anew each pass
        // because appending may move the list.
        const bool known =
            std::any_of(begin, begin + static_cast<std::ptrdiff_t>(pastTheScreen),
                        [&](const std::string& seen) { return cut.rfind(seen + ":", 0) == 0; });
        if (!known) report.outside.push_back(std::move(cut));
    }
}

} // namespace

LayoutReport LayoutRegistry::check(const std::string& name)
{
    LayoutReport report{name, {}, {}, {}, {}};
    // The record of missing images is shared, so it is emptied before the build and read straight
    // after; otherwise names from earlier builds would appear in this report. The images are
    // filled in last because the assignment from checkBuild replaces the whole report.
    Image::clearMissingNames();
    report = checkBuild(name);
    report.missingImages = Image::missingNames();
    return report;
}

LayoutReport LayoutRegistry::checkBuild(const std::string& name)
{
    LayoutReport report{name, {}, {}, {}, {}};
    // Cells are looked up first, so a name registered as both is checked as a cell.
    if (auto cell = m_cells.find(name); cell != m_cells.end()) {
        View scratch;
        LayoutContext ctx(name, scratch, DeviceProfile::current());
        const Ref<View> view = cell->second.build(ctx);
        report.requiredOutlets = cell->second.outlets;
        report.manifest = ctx.manifest();
        // A builder that returns null is entered as a required outlet that is not set, which makes
        // missing() list it and ok() fail.
        if (!view)
            report.manifest["<top-level view>"] = false, report.requiredOutlets.push_back("<top-level view>");
        else
            checkPlacement(*view, report);
        return report;
    }
    auto it = m_controllers.find(name);
    if (it == m_controllers.end()) throw LayoutError("no layout named \"" + name + "\"");
    const Ref<ViewController> vc = it->second.factory(name);
    // The root view is made here (not through view()) so the build's manifest can be read.
    vc->setView(make<View>(Rect{{0, 0}, Screen::main().bounds}));
    LayoutContext ctx = buildController(name, *vc);
    report.requiredOutlets = it->second.outlets;
    report.manifest = ctx.manifest();
    // A layout whose top-level view is not the screen (a dialog box) sets it on its owner.
    vc->view().layoutIfNeeded();
    // Placement is judged only after the layout pass above, since layout may still move or resize
    // the views.
    checkPlacement(vc->view(), report);
    return report;
}

LayoutRegistry& layouts()
{
    // Created on the first call, so code that registers layouts during static initialisation finds
    // it ready.
    static LayoutRegistry registry;
    return registry;
}

} // namespace ui
