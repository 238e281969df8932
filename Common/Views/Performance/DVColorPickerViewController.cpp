/*
 * Builds a grid of 16 colour cells in code, sizes them to whole points and passes taps on to a
 * delegate. The constructor registers build() under the layout name; build() creates the
 * background and the cells and wires each cell to colorPressed. viewDidLoad then moves the colour
 * and border onto the right layers, and each layout pass runs layoutButtons, which replaces the
 * provisional frames. A cell's place in colorPickerButtons is also its colour index.
 */
#include "Common/Views/Performance/DVColorPickerViewController.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr ui::Size kDefaultSize{190, 150};

std::string outletName(int index)
{
    // The number is padded to two digits, so cell 7 is "colorPickerButton07". A name takes 19
    // characters plus the terminator, which fits the buffer.
    char name[32];
    std::snprintf(name, sizeof name, "colorPickerButton%02d", index);
    return name;
}

} // namespace

DVColorPickerViewController::DVColorPickerViewController() : ui::ViewController(kLayoutName)
{
    registerLayout();
}

DVColorPickerViewController::~DVColorPickerViewController()
{
    if (m_backgroundView) m_backgroundView->removeFromSuperview();
    m_delegate = nullptr;
}

void DVColorPickerViewController::registerLayout()
{
    // The initialiser of a static local runs once, so later pickers find the layout registered.
    // The list has to match the names build() passes to ctx.outlet.
    static const bool registered = [] {
        std::vector<std::string> outlets{"backgroundView"};
        for (int i = 0; i < 16; ++i) outlets.push_back(outletName(i));
        ui::layouts().add<DVColorPickerViewController>(kLayoutName, &DVColorPickerViewController::build,
                                                       outlets);
        return true;
    }();
    (void)registered;
}

void DVColorPickerViewController::build(ui::LayoutContext& ctx, DVColorPickerViewController& owner)
{
    auto root = ui::make<ui::View>(ui::Rect({0, 0}, kDefaultSize));
    root->setBackgroundColor(ui::Color::from255(30, 30, 32));
    root->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    auto& bkg = ctx.outlet("backgroundView", owner.m_backgroundView,
                           ui::make<ui::View>(ui::Rect({0, 0}, kDefaultSize)));
    bkg.setUserInteractionEnabled(false);
    root->addSubview(owner.m_backgroundView);
    for (int i = 0; i < 16; ++i) {
        // The 40 × 30 frame is provisional: layoutButtons sets the real one.
        auto& cell = ctx.outlet(outletName(i), owner.colorPickerButtons[static_cast<std::size_t>(i)],
                                ui::make<DVColorPickerButton>(ui::Rect(0, 0, 40, 30)));
        cell.setColorIndex(i);
        cell.accessibilityLabel = "Color " + std::to_string(i);
        cell.addTarget(ui::action(&owner, &DVColorPickerViewController::colorPressed), ui::kTouchUpInside);
        root->addSubview(owner.colorPickerButtons[static_cast<std::size_t>(i)]);
    }
    owner.setView(root);
}

void DVColorPickerViewController::viewDidLoad()
{
    // The view's own colour moves to a rounded background behind the cells; the view keeps a faint border.
    ui::View& v = view();
    m_backgroundView->setFrame(v.bounds());
    // The colour must be copied before the view is made clear below, or the background would be
    // clear too.
    m_backgroundView->setBackgroundColor(v.backgroundColor());
    v.sendSubviewToBack(*m_backgroundView);
    v.setBackgroundColor(ui::Color::clear());
    v.layer().cornerRadius = 5;
    v.layer().borderWidth = 1;
    v.layer().borderColor = ui::Color::white().withAlpha(0.07);
    // One less than the view's radius of 5, to sit inside its 1-point border.
    m_backgroundView->layer().cornerRadius = 4;
    m_backgroundView->layer().masksToBounds = true;
}

void DVColorPickerViewController::viewDidLayoutSubviews()
{
    layoutButtons();
}

std::array<double, 4> DVColorPickerViewController::cellSizes(double total)
{
    // For 190 points: 190 - 4 - 3 = 183, the even share is 45, and 183 - 180 = 3 points remain,
    // giving 45, 46, 46, 46. For 150 points the same steps give 35, 36, 36, 36.
    const double inner = total - 2 * kMargin - (kColumns - 1) * kGap;
    const double each = std::floor(inner / kColumns);
    std::array<double, 4> sizes{each, each, each, each};
    distributeRemainder(static_cast<int>(inner - each * kColumns), sizes);
    return sizes;
}

void DVColorPickerViewController::distributeRemainder(int remainder, std::array<double, 4>& bins)
{
    static constexpr bool kGets[4][4] = {{false, false, false, false},
                                         {false, false, false, true},
                                         {false, true, false, true},
                                         {false, true, true, true}};
    // With nothing left over, or a value outside the table, the bins stay as they are; the check
    // also guards the index into kGets.
    if (remainder < 1 || remainder > 3) return;
    for (std::size_t b = 0; b < bins.size(); ++b)
        if (kGets[remainder][b]) bins[b] += 1;
}

void DVColorPickerViewController::layoutButtons()
{
    const ui::Rect b = view().bounds();
    const std::array<double, 4> widths = cellSizes(b.width());
    const std::array<double, 4> heights = cellSizes(b.height());
    double y = kMargin;
    for (int row = 0; row < kColumns; ++row) {
        double x = kMargin;
        // Rows from the top: 12..15, 8..11, 4..7, 0..3.
        const int first = (kColumns - 1 - row) * kColumns;
        for (int column = 0; column < kColumns; ++column) {
            const double w = widths[static_cast<std::size_t>(column)];
            const double h = heights[static_cast<std::size_t>(row)];
            // Row 1, column 2 gives first = 8 and so cell 10; at the default size its frame is x
            // 95, y 38, 46 wide and 36 high.
            DVColorPickerButton& c = *colorPickerButtons[static_cast<std::size_t>(first + column)];
            c.setFrame({x, y, w, h});
            x += w + kGap;
        }
        y += heights[static_cast<std::size_t>(row)] + kGap;
    }
    // setColorIndex also asks for a redraw, so the cells are painted again for their new frames.
    for (int i = 0; i < 16; ++i) colorPickerButtons[static_cast<std::size_t>(i)]->setColorIndex(i);
    // Inset by one point on each side, which leaves the view's border uncovered.
    m_backgroundView->setFrame({1, 1, b.width() - 2, b.height() - 2});
}

void DVColorPickerViewController::colorPressed(ui::Control& cell)
{
    // The cast relies on this action being attached only to DVColorPickerButton cells, as build()
    // does.
    if (m_delegate) m_delegate->colorPressed(static_cast<DVColorPickerButton&>(cell).colorIndex());
}
