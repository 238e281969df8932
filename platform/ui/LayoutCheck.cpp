#include "platform/ui/LayoutCheck.h"

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"

#include <cctype>
#include <cstdlib>
#include <cxxabi.h>
#include <sstream>

namespace ui {

std::string className(const View& view)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(view).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : typeid(view).name();
    std::free(name);
    return out;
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

std::string describe(const View& view, const Rect& frame, const std::string& what)
{
    std::string name = view.accessibilityLabel;
    if (name.empty())
        if (const auto* label = dynamic_cast<const Label*>(&view)) name = "\"" + label->text() + "\"";
    if (name.empty())
        if (const auto* button = dynamic_cast<const Button*>(&view))
            if (!button->currentTitle().empty()) name = "\"" + button->currentTitle() + "\"";
    if (name.empty()) name = className(view);
    return name + " " + rectText(frame) + ": " + what;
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

// `visible`: what the ancestors of `view`'s subviews show, in `top`'s coordinates.
void collect(const View& view, const View& top, const Rect& visible, std::vector<std::string>& out)
{
    for (const Ref<View>& sub : view.subviews()) {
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
        if (judged(*sub)) {
            if (!inside(r, visible))
                out.push_back(
                    describe(*sub, r, "partly outside the area its panel shows, " + rectText(visible)));
            if (textIsCut(*sub)) out.push_back(describe(*sub, r, "text cut with an ellipsis"));
        }
        Rect shown = visible;
        if (const auto* scroll = dynamic_cast<const ScrollView*>(sub.get())) {
            // Scrolling brings the whole content area into the scroll view's bounds.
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
        collect(*sub, top, shown, out);
    }
}

} // namespace cut
} // namespace

std::vector<std::string> findCutControls(const View& top)
{
    std::vector<std::string> out;
    cut::collect(top, top, top.bounds(), out);
    return out;
}

} // namespace ui
