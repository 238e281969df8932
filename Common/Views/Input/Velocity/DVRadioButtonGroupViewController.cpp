/*
 * Builds a row of buttons from an option table chosen by layout name, keeps the selection and
 * reports taps. Constructing a group registers the layouts; `build` then creates the buttons and
 * their design frames, `viewDidLoad` offers each button to the delegate, and each layout pass
 * rescales the frames. A tap runs through `didTouchButton` to `selectButton` and then the
 * delegate, while `selectIndex` and `selectTag` change the selection silently. The selection is
 * stored nowhere but in the buttons' own selected flags, and `m_designFrames` must match
 * `m_radioButtons` index for index.
 */
#include "Common/Views/Input/Velocity/DVRadioButtonGroupViewController.h"

#include <cassert>
#include <cmath>
#include <cstring>

namespace {

struct Option
{
    const char* label;
    int tag;
};

// Matches by prefix, so a layout name with a suffix still finds its table; a name that matches
// none of the three tested gets the octave ranges. The tables are static, which keeps the returned
// reference valid after the call.
const std::vector<Option>& optionsFor(const std::string& layout)
{
    static const std::vector<Option> rate = {{"off", 1},   {"1/4", 4},    {"1/8", 8},
                                             {"1/16", 16}, {"1/16T", 24}, {"1/32", 32}};
    static const std::vector<Option> rateForce = {{"off", 1},    {"1/4", 4},   {"1/8", 8}, {"1/16", 16},
                                                  {"1/16T", 24}, {"1/32", 32}, {"3D", 99}};
    // In the order of the engine's arpeggiator modes, 1 to 5.
    static const std::vector<Option> mode = {
        {"up", 1}, {"down", 2}, {"up-down", 3}, {"as played", 4}, {"chord", 5}};
    static const std::vector<Option> range = {
        {"1 octave", 1}, {"2 octaves", 2}, {"3 octaves", 3}, {"4 octaves", 4}};
    if (layout.starts_with(DVRadioButtonGroupViewController::kNoteRepeatForceLayout)) return rateForce;
    if (layout.starts_with(DVRadioButtonGroupViewController::kNoteRepeatLayout)) return rate;
    if (layout.starts_with(DVRadioButtonGroupViewController::kPlayModeLayout)) return mode;
    return range;
}

constexpr double kDesignWidth = 300;
constexpr double kRowHeight = 44;
// "off" stands alone at the left of the rate row, apart from the segmented strip of rates.
constexpr double kOffWidth = 44;
constexpr double kOffGap = 8;

} // namespace

DVRadioButtonGroupViewController::DVRadioButtonGroupViewController(const std::string& layoutName)
    : ui::ViewController(layoutName)
{
    registerLayouts();
}

void DVRadioButtonGroupViewController::registerLayouts()
{
    // The static initialiser runs once per process, so constructing further groups does not add
    // the layouts again.
    static const bool registered = [] {
        for (const char* name : {kNoteRepeatLayout, kNoteRepeatForceLayout, kPlayModeLayout, kRangeLayout})
            ui::layouts().add<DVRadioButtonGroupViewController>(
                name, &DVRadioButtonGroupViewController::build, {"radioButtons"});
        return true;
    }();
    (void)registered;
}

void DVRadioButtonGroupViewController::build(ui::LayoutContext& ctx, DVRadioButtonGroupViewController& owner)
{
    auto root = ui::make<ui::View>(ui::Rect(0, 0, kDesignWidth, kRowHeight));
    const std::vector<Option>& options = optionsFor(ctx.name());
    const bool rate =
        ctx.name().starts_with(kNoteRepeatLayout) || ctx.name().starts_with(kNoteRepeatForceLayout);
    const double stripX = rate ? kOffWidth + kOffGap : 0;
    const double strip = static_cast<double>(options.size()) - (rate ? 1 : 0);
    // The standalone "off" button is left out of the division. Six rates give (300 - 52) / 5 =
    // 49.6 per strip button, seven give 248 / 6, and the five play modes give 300 / 5 = 60.
    const double w = (kDesignWidth - stripX) / strip;
    std::vector<ui::Ref<ui::Button>> buttons;
    // Keeps the frames in step with the buttons if the same owner is built again.
    owner.m_designFrames.clear();
    for (std::size_t i = 0; i < options.size(); ++i) {
        ui::Rect f = rate && i == 0
                         ? ui::Rect(0, 0, kOffWidth, kRowHeight)
                         : ui::Rect(stripX + w * (static_cast<double>(i) - (rate ? 1 : 0)), 0, w, kRowHeight);
        auto b = ui::make<ui::Button>(f);
        b->tag = options[i].tag;
        b->accessibilityLabel = options[i].label;
        b->addTarget(ui::action(&owner, &DVRadioButtonGroupViewController::didTouchButton),
                     ui::kTouchUpInside);
        root->addSubview(b);
        owner.m_designFrames.push_back(f);
        buttons.push_back(std::move(b));
    }
    owner.m_designWidth = kDesignWidth;
    ctx.outletCollection("radioButtons", owner.m_radioButtons, std::move(buttons));
    owner.setView(root);
}

void DVRadioButtonGroupViewController::viewDidLoad()
{
    // Only a delegate set before the view loads gets these calls; setting one later does not
    // repeat them.
    for (std::size_t i = 0; i < m_radioButtons.size(); ++i)
        if (m_delegate != nullptr)
            m_delegate->radioButtonGroupDidLoadButton(*this, *m_radioButtons[i], static_cast<int>(i));
}

void DVRadioButtonGroupViewController::viewDidLayoutSubviews()
{
    // The row spreads over the group's width; the buttons keep their height, centred.
    const ui::Rect b = view().bounds();
    const double scale = b.width() / m_designWidth;
    for (std::size_t i = 0; i < m_radioButtons.size(); ++i) {
        const ui::Rect& d = m_designFrames[i];
        // Both edges are rounded, not the width, so neighbours share an edge. At scale 1 the first
        // two strip buttons span 52 to 101.6 and 101.6 to 151.2, which become 52 to 102 and 102 to
        // 151: widths 50 and 49 with no gap.
        const double x0 = std::round(d.minX() * scale);
        const double x1 = std::round(d.maxX() * scale);
        m_radioButtons[i]->setFrame({x0, std::round((b.height() - d.height()) / 2), x1 - x0, d.height()});
    }
}

void DVRadioButtonGroupViewController::didTouchButton(ui::Control& sender)
{
    auto* button = dynamic_cast<ui::Button*>(&sender);
    if (button == nullptr) return;
    // Selecting comes first, so `selectedTag` already gives the new tag inside the delegate's
    // callback. Tapping the selected button again is reported too.
    selectButton(*button);
    if (m_delegate != nullptr) m_delegate->radioButtonGroupDidSelectTag(*this, button->tag);
}

void DVRadioButtonGroupViewController::selectIndex(int index)
{
    // An index outside the row leaves the current selection as it is.
    if (index < 0 || index >= static_cast<int>(m_radioButtons.size())) return;
    selectButton(*m_radioButtons[static_cast<std::size_t>(index)]);
}

void DVRadioButtonGroupViewController::selectTag(std::int64_t tag)
{
    // 0 is reserved because `selectedTag` returns it when nothing is selected.
    assert(tag >= 1 && "tag of 0 cannot be used");
    ui::Button* found = nullptr;
    for (const auto& b : m_radioButtons)
        if (b->tag == tag) found = b.get();
    assert(found != nullptr && "invalid tag");
    // With asserts compiled out, an unknown tag keeps the old selection.
    if (found != nullptr) selectButton(*found);
}

void DVRadioButtonGroupViewController::selectButton(ui::Button& button)
{
    // Clearing must come first; afterwards it would deselect the new button as well.
    deselectAllButtons();
    button.setSelected(true);
}

void DVRadioButtonGroupViewController::deselectAllButtons()
{
    for (const auto& b : m_radioButtons) b->setSelected(false);
}

std::int64_t DVRadioButtonGroupViewController::selectedTag() const
{
    for (const auto& b : m_radioButtons)
        if (b->isSelected()) return b->tag;
    return 0;
}
