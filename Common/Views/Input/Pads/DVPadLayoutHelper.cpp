#include "Common/Views/Input/Pads/DVPadLayoutHelper.h"

#include "Common/Additional/UIDevice+Platform.h"
#include "platform/ui/View.h"

#include <cmath>

DVPadLayoutHelper::DVPadLayoutHelper(const ui::Rect& bounds, double yOffset)
    : _bounds(bounds), _yOffset(yOffset)
{
    if (UIDevicePlatform::isPadPro()) {
        _sideMargin = 14;
        _padMargin = 11;
    } else if (UIDevicePlatform::isPad()) {
        _sideMargin = 13;
        _padMargin = 10;
    } else {
        _sideMargin = bounds.size.width > 320 ? 6 : 4;
        _padMargin = bounds.size.width > 450 ? 3 : 1;
    }
    const double whole = std::trunc(bounds.size.width);
    const long c = static_cast<long>(std::trunc(whole - 3 * _padMargin - 2 * _sideMargin));
    _padWidth = padWidthForContentWidth(c);
    _padHeight = _padWidth;
}

double DVPadLayoutHelper::padWidthForContentWidth(long c)
{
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

void DVPadLayoutHelper::layoutPads(std::span<ui::View* const> pads, const ui::Rect& bounds)
{
    if (pads.size() < 16 || !pads[12]) return;
    const DVPadLayoutHelper helper(bounds, pads[12]->frame().origin.y);
    for (int i = 0; i < 16; ++i) {
        if (ui::View* pad = pads[static_cast<std::size_t>(i)])
            pad->setFrame(helper.frameForColumn(columnOfPad(i), rowOfPad(i)));
    }
}
