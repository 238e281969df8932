#pragma once
// The frames of a 4 x 4 grid of square pads (and of the rows of buttons that share its look) from the width
// of the view that holds them. Pad 0 sits at the bottom left: rows count from the top, so a page places pads
// 12 to 15 in row 0 and pads 0 to 3 in row 3. Margins depend on the device the grid is laid out for. Main
// thread only.
#include "platform/ui/Geometry.h"

#include <span>

namespace ui {
class View;
struct DeviceProfile;
} // namespace ui

class DVPadLayoutHelper
{
public:
    // The margins are those of `profile`'s grid; the grid's top row starts at yOffset.
    DVPadLayoutHelper(const ui::DeviceProfile& profile, const ui::Rect& bounds, double yOffset);
    // The same on the device the program runs on, for a caller that holds no profile yet.
    DVPadLayoutHelper(const ui::Rect& bounds, double yOffset);

    ui::Rect frameForColumn(int column, int row) const;
    // A frame spanning `columnWidth` columns from `column`, gaps included.
    ui::Rect frameForColumn(int column, int row, int columnWidth) const;

    bool padsAreSquare() const { return _padsAreSquare; }
    // True also sets the height to the width.
    void setPadsAreSquare(bool square);
    double padHeight() const { return _padHeight; }
    // Square again only when the height equals the width.
    void setPadHeight(double height);
    double padWidth() const { return _padWidth; }
    double padInset() const { return _padInset; }
    void setPadInset(double inset) { _padInset = inset; }
    double padMargin() const { return _padMargin; }
    double sideMargin() const { return _sideMargin; }

    // The pad width for a usable width c (whole points): a quarter, rounded down, one more when three
    // points would be left over.
    static double padWidthForContentWidth(long c);

    // The grid's row and column of pad `index` (0 to 15): pad 0 bottom left, pad 15 top right.
    static int rowOfPad(int index) { return 3 - index / 4; }
    static int columnOfPad(int index) { return index % 4; }
    // Places 16 pads (index order) as `profile`'s grid in `bounds`, its top row at the current y of pad 12,
    // where the page's layout put it. Null entries are skipped.
    static void layoutPads(const ui::DeviceProfile& profile, std::span<ui::View* const> pads,
                           const ui::Rect& bounds);

private:
    ui::Rect _bounds;
    double _yOffset;
    bool _padsAreSquare = true;
    double _padHeight = 0;
    double _padMargin = 0;
    double _sideMargin = 0;
    double _padWidth = 0;
    double _padInset = 0;
};
