#pragma once
// A fixture page: labelled images laid out in a grid on a dark ground and written as a PNG into the build
// folder, for a person to look at.
#include "platform/ui/Button.h"
#include "platform/ui/ImageContext.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"
#include "tests/support/UiProbe.h"

#include <algorithm>
#include <string>
#include <vector>

namespace uiprobe {

struct PageCell
{
    std::string label;
    ui::Ref<ui::Image> image;
};

// Returns the written path (empty on failure).
inline std::string writeFixturePage(const std::string& fileName, const std::string& title,
                                    const std::vector<PageCell>& cells, int columns, double scale = 2)
{
    double cellW = 0, cellH = 0;
    for (const PageCell& c : cells) {
        cellW = std::max(cellW, c.image->size().width);
        cellH = std::max(cellH, c.image->size().height);
    }
    cellW = std::max(cellW + 16, 96.0);
    cellH += 30;
    const int rows = static_cast<int>((cells.size() + static_cast<std::size_t>(columns) - 1) /
                                      static_cast<std::size_t>(columns));
    const ui::Size size{cellW * columns + 16, cellH * rows + 44};
    ui::ImageContext ic(size, true, scale);
    ui::GraphicsContext& ctx = ic.context();
    ctx.setFillColor({0.16, 0.16, 0.17, 1});
    ctx.fillRect({{0, 0}, size});
    ui::TextStyle titleStyle;
    titleStyle.font = ui::Font::named("HelveticaNeue-Medium", 15);
    titleStyle.color = {0.9, 0.9, 0.9, 1};
    ctx.drawText(title, {12, 10, size.width - 24, 22}, titleStyle);
    ui::TextStyle labelStyle;
    labelStyle.font = ui::Font::named("HelveticaNeue", 10);
    labelStyle.color = {0.75, 0.75, 0.75, 1};
    labelStyle.alignment = ui::TextAlignment::Center;
    labelStyle.numberOfLines = 1;
    labelStyle.lineBreak = ui::LineBreakMode::TruncateTail;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const double x = 8 + cellW * static_cast<double>(i % static_cast<std::size_t>(columns));
        const double y = 40 + cellH * static_cast<double>(i / static_cast<std::size_t>(columns));
        const ui::Size s = cells[i].image->size();
        ctx.drawImage(*cells[i].image,
                      {x + (cellW - s.width) / 2, y + (cellH - 30 - s.height) / 2, s.width, s.height});
        ctx.drawText(cells[i].label, {x + 2, y + cellH - 24, cellW - 4, 14}, labelStyle);
    }
    const std::string path = fixturePath(fileName);
    return ic.image()->writePng(path) ? path : std::string();
}

// What a person looking at a fixture page checks first: every visible button of the tree lies inside the
// window and shows a title or an image (no blank button, nothing cut off).
inline void expectButtonsShownWhole(const ui::View& tree, const ui::Window& window)
{
    for (const auto& sub : tree.subviews()) {
        if (sub->isHidden() || sub->alpha() < 0.01) continue;
        if (const auto* button = dynamic_cast<const ui::Button*>(sub.get())) {
            const ui::Rect r = button->superview()->convert(button->frame(), nullptr);
            const ui::Rect screen = window.bounds();
            EXPECT_TRUE(r.minX() >= -0.5 && r.minY() >= -0.5 && r.maxX() <= screen.maxX() + 0.5 &&
                        r.maxY() <= screen.maxY() + 0.5)
                << "button \"" << button->accessibilityLabel << "\" runs off the screen";
            EXPECT_TRUE(!button->titleForState(ui::kStateNormal).empty() ||
                        button->imageForState(ui::kStateNormal) ||
                        button->backgroundImageForState(ui::kStateNormal))
                << "button \"" << button->accessibilityLabel << "\" is blank";
        }
        expectButtonsShownWhole(*sub, window);
    }
}

} // namespace uiprobe
