/*
 * Turns the width of the holding view into one pad size and then into pad frames. The constructor
 * does the measuring: it picks the margins for the device, subtracts them from the width and
 * divides the rest by four; frameForColumn then only multiplies out the stored values. The origin
 * of the bounds plays no part, so frames count from zero and not from the bounds' corner.
 */
#include "Common/Views/Input/Pads/DVPadLayoutHelper.h"

#include "platform/ui/DeviceProfile.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/View.h"

#include <cmath>

namespace {

// The grid's margins on one kind of device: around the grid and between its pads. A phone's grid widens
// its margins with the width it is given: past 320 points around it, past 450 between the pads.
struct GridMetrics
{
    double sideMargin;
    double padMargin;
    bool widensWithWidth;
};

constexpr GridMetrics kTabletGrid{13, 10, false};
constexpr GridMetrics kLargeTabletGrid{14, 11, false};
constexpr GridMetrics kPhoneGrid{4, 1, true};
constexpr double kPhoneWideSideMargin = 6;
constexpr double kPhoneWidePadMargin = 3;
constexpr double kPhoneSideMarginFrom = 320;
constexpr double kPhonePadMarginFrom = 450;

} // namespace

DVPadLayoutHelper::DVPadLayoutHelper(const ui::Rect& bounds, double yOffset)
    : DVPadLayoutHelper(ui::DeviceProfile::current(), bounds, yOffset)
{}

DVPadLayoutHelper::DVPadLayoutHelper(const ui::DeviceProfile& profile, const ui::Rect& bounds, double yOffset)
    : _bounds(bounds), _yOffset(yOffset)
{
    const GridMetrics m = ui::variantMetrics<GridMetrics>(profile, {{"", kTabletGrid},
                                                                    {"Pro", kLargeTabletGrid},
                                                                    {"5", kPhoneGrid},
                                                                    {"6", kPhoneGrid},
                                                                    {"6Plus", kPhoneGrid}});
    _sideMargin =
        m.widensWithWidth && bounds.size.width > kPhoneSideMarginFrom ? kPhoneWideSideMargin : m.sideMargin;
    _padMargin =
        m.widensWithWidth && bounds.size.width > kPhonePadMarginFrom ? kPhoneWidePadMargin : m.padMargin;
    const double whole = std::trunc(bounds.size.width);
    // Four pads leave three gaps and two side margins. On a phone 414 points wide the margins are
    // 1 and 6, so c is 414 - 3 - 12 = 399 and a pad is 100 points wide.
    const long c = static_cast<long>(std::trunc(whole - 3 * _padMargin - 2 * _sideMargin));
    _padWidth = padWidthForContentWidth(c);
    _padHeight = _padWidth;
}

double DVPadLayoutHelper::padWidthForContentWidth(long c)
{
    // A remainder of 3 rounds up, so the pads may take one point more than c: 399 gives 100, and
    // four pads need 400. A remainder of 1 or 2 stays unused.
    return static_cast<double>(c / 4 + (c % 4 == 3 ? 1 : 0));
}

void DVPadLayoutHelper::setPadsAreSquare(bool square)
{
    _padsAreSquare = square;
    if (square) _padHeight = _padWidth;
}

void DVPadLayoutHelper::setPadHeight(double height)
{
    _padHeight = height;
    _padsAreSquare = height == _padWidth;
}

ui::Rect DVPadLayoutHelper::frameForColumn(int column, int row) const
{
    // The inset shrinks a pad on all four sides but not the distance to the next one.
    return {_padInset + _sideMargin + column * (_padWidth + _padMargin),
            _padInset + _yOffset + row * (_padMargin + _padHeight), _padWidth - 2 * _padInset,
            _padHeight - 2 * _padInset};
}

ui::Rect DVPadLayoutHelper::frameForColumn(int column, int row, int columnWidth) const
{
    ui::Rect r = frameForColumn(column, row);
    r.size.width = columnWidth * _padWidth + (columnWidth - 1) * _padMargin - 2 * _padInset;
    return r;
}

void DVPadLayoutHelper::layoutPads(const ui::DeviceProfile& profile, std::span<ui::View* const> pads,
                                   const ui::Rect& bounds)
{
    if (pads.size() < 16 || !pads[12]) return;
    // Pad 12 is read before the loop moves any pad. It lands in row 0 at the same y, so laying out
    // again does not shift the grid.
    const DVPadLayoutHelper helper(profile, bounds, pads[12]->frame().origin.y);
    for (int i = 0; i < 16; ++i) {
        if (ui::View* pad = pads[static_cast<std::size_t>(i)])
            pad->setFrame(helper.frameForColumn(columnOfPad(i), rowOfPad(i)));
    }
}
