/*
 * Small helpers for image tint, layer border, constraint text and table looks, each acting
 * directly on the object passed in.
 */
#include "Common/Additional/ViewAttributes+DVAdditional.h"

#include "platform/ui/Application.h"

#include <cstdio>

namespace UIImageViewDVAdditional {

void setMultiplyColor(ui::ImageView& view, const ui::Color& color)
{
    // The tinted image replaces the view's current one; a view without an image only receives the
    // tint colour.
    if (const auto& img = view.image()) view.setImage(img->withTemplateTint(color));
    view.setTintColor(color);
}

ui::Color multiplyColor(const ui::ImageView&)
{
    return ui::Color::purple();
}

} // namespace UIImageViewDVAdditional

namespace CALayerXibConfiguration {

void setBorderUIColor(ui::View& view, const ui::Color& color)
{
    view.layer().borderColor = color;
    // The colour is written straight into the layer, so the view has to be told of the change
    // afterwards.
    view.layerChanged();
}

ui::Color borderUIColor(const ui::View& view)
{
    return view.layer().borderColor;
}

} // namespace CALayerXibConfiguration

namespace NSLayoutConstraintDVAdditional {

std::string description(const ui::LayoutConstant& constraint)
{
    char number[64];
    // Prints six decimals, so 12.5 reads "12.500000"; snprintf cuts off anything beyond the
    // buffer.
    std::snprintf(number, sizeof number, "%f", constraint.constant());
    return "id: " + constraint.identifier() + ", constant: " + number;
}

} // namespace NSLayoutConstraintDVAdditional

namespace UITableViewDVAdditional {

double heightForRow()
{
    // The idiom is asked on each call, so the height follows the application's current one.
    return ui::Application::shared().idiom() == ui::Idiom::Pad ? 49 : 41;
}

void useDarkPanelSeparators(ui::TableView& table, double leftInset)
{
    table.separatorColor = ui::Color::fromWhite(1, 0.08);
    // Only the left edge is inset; separators reach the right edge.
    table.separatorInset = {0, leftInset, 0, 0};
}

} // namespace UITableViewDVAdditional
