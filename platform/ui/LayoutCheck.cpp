#include "platform/ui/LayoutCheck.h"

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cxxabi.h>
#include <sstream>
#include <typeinfo>

namespace ui {

namespace {

std::string demangled(const std::type_info& type)
{
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}

} // namespace

std::string className(const View& view)
{
    return demangled(typeid(view));
}

std::string className(const ViewController& controller)
{
    return demangled(typeid(controller));
}

namespace {
namespace cut {

// Rounding of frames computed from fractions of a width: half a point either way is not a cut.
constexpr double kSlack = 0.5;

std::string rectText(const Rect& r)
{
    std::ostringstream out;
    out << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << " x " << r.size.height << ")";
    return out.str();
}

std::string nameOf(const View& view)
{
    std::string name = view.accessibilityLabel;
    if (name.empty())
        if (const auto* label = dynamic_cast<const Label*>(&view)) name = "\"" + label->text() + "\"";
    if (name.empty())
        if (const auto* button = dynamic_cast<const Button*>(&view))
            if (!button->currentTitle().empty()) name = "\"" + button->currentTitle() + "\"";
    if (name.empty()) name = className(view);
    return name;
}

std::string describe(const View& view, const Rect& frame, const std::string& what)
{
    return nameOf(view) + " " + rectText(frame) + ": " + what;
}

bool inside(const Rect& r, const Rect& area)
{
    return r.minX() >= area.minX() - kSlack && r.minY() >= area.minY() - kSlack &&
           r.maxX() <= area.maxX() + kSlack && r.maxY() <= area.maxY() + kSlack;
}

bool overlaps(const Rect& r, const Rect& area)
{
    return r.minX() < area.maxX() - kSlack && r.maxX() > area.minX() + kSlack &&
           r.minY() < area.maxY() - kSlack && r.maxY() > area.minY() + kSlack;
}

bool truncates(LineBreakMode mode)
{
    return mode == LineBreakMode::TruncateHead || mode == LineBreakMode::TruncateTail ||
           mode == LineBreakMode::TruncateMiddle;
}

// The text a view draws cut with an ellipsis: a one-line truncating label or a button title wider than
// the room it has.
bool textIsCut(const View& view)
{
    if (const auto* label = dynamic_cast<const Label*>(&view)) {
        if (label->text().empty() || !truncates(label->lineBreakMode())) return false;
        if (label->numberOfLines() == 1)
            return measureText(label->text(), label->textStyle()).width > label->bounds().width() + kSlack;
        // Blank lines at the end (a trick to keep a short text at the top) may fall away unseen.
        std::string shown = label->text();
        while (!shown.empty() && std::isspace(static_cast<unsigned char>(shown.back()))) shown.pop_back();
        return textWillTruncate(shown, label->textStyle(), label->bounds().size);
    }
    if (const auto* button = dynamic_cast<const Button*>(&view)) {
        const std::string title = button->currentTitle();
        if (title.empty()) return false;
        TextStyle style;
        style.font = button->titleFont();
        const Rect room = button->bounds().inset(button->titleEdgeInsets());
        return measureText(title, style).width > room.width() + kSlack;
    }
    return false;
}

// A control: a Control, or a view the screens made one of their own (a slider, a pad area) and named for
// the user to find, which takes touches.
bool isControl(const View& view)
{
    if (dynamic_cast<const Control*>(&view)) return true;
    return !view.accessibilityLabel.empty() && view.isUserInteractionEnabled() &&
           !dynamic_cast<const Label*>(&view);
}

bool judged(const View& view)
{
    if (isControl(view)) return true;
    const auto* label = dynamic_cast<const Label*>(&view);
    return label && !label->text().empty();
}

// A view that hides what lies under it: drawn fully opaque over its whole frame, inside ancestors that are
// themselves drawn fully opaque (`opacity`, the product of their alphas).
bool covers(const View& view, double opacity)
{
    const auto& background = view.backgroundColor();
    return background && background->alpha >= 0.99 && view.alpha() * opacity >= 0.99;
}

// What is drawn where the screen shows it now, in drawing order: the controls and labels to judge and the
// opaque views that may lie over them.
struct Drawn
{
    const View* view;
    // The part shown at the present scroll offsets: not clipped away, inside its scroll views' bounds.
    Rect onScreen;
    bool judged;
    bool covers;
    bool blocks; // takes every touch on the screen: what was drawn before it waits behind a modal panel
    // What shows now of the screen or panel the view belongs to: the view of the nearest view controller
    // above it (the top view where there is none), in `top`'s coordinates.
    Rect screen;
};

bool isAncestor(const View& ancestor, const View& view)
{
    for (const View* v = view.superview(); v != nullptr; v = v->superview())
        if (v == &ancestor) return true;
    return false;
}

// The subviews in the order they are drawn: by z position, then in tree order.
std::vector<const View*> drawingOrder(const View& view)
{
    std::vector<const View*> order;
    for (const Ref<View>& sub : view.subviews()) order.push_back(sub.get());
    std::stable_sort(order.begin(), order.end(), [](const View* a, const View* b) {
        return a->layer().zPosition < b->layer().zPosition;
    });
    return order;
}

// `visible`: what the ancestors of `view`'s subviews show, in `top`'s coordinates, scrolling included;
// `onScreen`: what they show at the present scroll offsets.
// `screen`: what shows now of the screen or panel `view`'s subviews belong to.
void collect(const View& view, const View& top, const Rect& visible, const Rect& onScreen, double opacity,
             const Rect& screen, std::vector<std::string>& out, std::vector<Drawn>& drawn)
{
    for (const View* sub : drawingOrder(view)) {
        if (sub->isHidden() || sub->alpha() < 0.01) continue;
        const Rect r = view.convert(sub->frame(), &top);
        if (r.size.width <= 0 || r.size.height <= 0) continue;
        if (!overlaps(r, visible)) {
            // Wholly out of sight: a parked page, a wheel's turned-away numbers, or a control the layout put
            // past the edge of a panel that shows the rest of its neighbours.
            if (isControl(*sub) && inside(r, top.bounds()) &&
                overlaps(view.convert(view.bounds(), &top), visible))
                out.push_back(describe(*sub, r, "outside the area its panel shows, " + rectText(visible)));
            continue;
        }
        const bool judge = judged(*sub);
        const bool cover = covers(*sub, opacity);
        const bool blocks = sub->isUserInteractionEnabled() && inside(top.bounds(), r.intersection(onScreen));
        if ((judge || cover || blocks) && overlaps(r, onScreen))
            drawn.push_back({sub, r.intersection(onScreen), judge, cover, blocks, screen});
        if (judge) {
            if (!inside(r, visible))
                out.push_back(
                    describe(*sub, r, "partly outside the area its panel shows, " + rectText(visible)));
            if (textIsCut(*sub)) out.push_back(describe(*sub, r, "text cut with an ellipsis"));
        }
        Rect shown = visible;
        Rect now = onScreen;
        const auto* scroll = dynamic_cast<const ScrollView*>(sub);
        // A scroll view shows its content at rest in its bounds, clipped or not: a row reaching past them
        // waits to be scrolled into sight, not hidden by what lies beyond.
        if (sub->clipsToBounds() || sub->layer().masksToBounds || scroll != nullptr)
            now = onScreen.intersection(r);
        if (scroll != nullptr && scroll->isScrollEnabled()) {
            // Scrolling brings the whole content area into the scroll view's bounds. (One the user cannot
            // scroll, moved by the program alone, shows no more than its bounds, as a plain view does.)
            const EdgeInsets in = scroll->contentInset();
            const Size content = scroll->contentSize();
            const Rect b = scroll->bounds();
            const Rect area{{-in.left, -in.top},
                            {std::max(content.width + in.left + in.right, b.width()),
                             std::max(content.height + in.top + in.bottom, b.height())}};
            shown = sub->convert(area, &top);
            // One that does not clip also shows what reaches past its content (a badge on a row's edge).
            if (!sub->clipsToBounds() && !sub->layer().masksToBounds) shown = shown.unionWith(visible);
        } else if (sub->clipsToBounds() || sub->layer().masksToBounds) {
            shown = visible.intersection(r);
        }
        collect(*sub, top, shown, now, opacity * sub->alpha(),
                sub->viewController() != nullptr ? r.intersection(onScreen) : screen, out, drawn);
    }
}

// A control or label that an opaque view drawn after it, and not inside it, hides wholly or in part: any
// strip wider than the half point of rounding is a part of it the user cannot see or touch. What waits
// behind a panel the user opened is not judged: nothing behind a modal panel, which takes every touch on
// the screen, nor a control hidden together with the whole of the screen or panel it belongs to. One
// wholly hidden while its own screen shows around it is lost to the user, and is found.
void findCovered(const std::vector<Drawn>& drawn, std::vector<std::string>& out)
{
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        if (!drawn[i].judged) continue;
        const Rect& r = drawn[i].onScreen;
        const auto later = [&](std::size_t j) { return !isAncestor(*drawn[i].view, *drawn[j].view); };
        bool waits = false;
        for (std::size_t j = i + 1; j < drawn.size() && !waits; ++j)
            waits = later(j) &&
                    (drawn[j].blocks || (drawn[j].covers && inside(drawn[i].screen, drawn[j].onScreen)));
        if (waits) continue;
        for (std::size_t j = i + 1; j < drawn.size(); ++j) {
            if (!drawn[j].covers || !later(j) || !overlaps(r, drawn[j].onScreen)) continue;
            const char* how = inside(r, drawn[j].onScreen) ? "wholly hidden under " : "partly hidden under ";
            out.push_back(describe(*drawn[i].view, r,
                                   how + nameOf(*drawn[j].view) + " " + rectText(drawn[j].onScreen)));
            break;
        }
    }
}

} // namespace cut
} // namespace

std::vector<std::string> findCutControls(const View& top)
{
    std::vector<std::string> out;
    std::vector<cut::Drawn> drawn;
    cut::collect(top, top, top.bounds(), top.bounds(), top.alpha(), top.bounds(), out, drawn);
    return out;
}

std::vector<std::string> findHiddenControls(const View& top)
{
    std::vector<std::string> cut, out;
    std::vector<cut::Drawn> drawn;
    cut::collect(top, top, top.bounds(), top.bounds(), top.alpha(), top.bounds(), cut, drawn);
    cut::findCovered(drawn, out);
    return out;
}

} // namespace ui
