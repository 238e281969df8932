#pragma once
// Small attribute additions that layouts set by name: an image view's multiply colour, a layer's border
// colour, a constraint's description, and the standard row height and separators of plain tables.
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstant.h"
#include "platform/ui/TableView.h"

#include <string>

namespace UIImageViewDVAdditional {

// The image in template rendering, drawn in the colour.
void setMultiplyColor(ui::ImageView& view, const ui::Color& color);
// Not stored: always the platform's purple.
ui::Color multiplyColor(const ui::ImageView& view);

} // namespace UIImageViewDVAdditional

namespace CALayerXibConfiguration {

void setBorderUIColor(ui::View& view, const ui::Color& color);
ui::Color borderUIColor(const ui::View& view);

} // namespace CALayerXibConfiguration

namespace NSLayoutConstraintDVAdditional {

// "id: <identifier>, constant: <constant with %f>".
std::string description(const ui::LayoutConstant& constraint);

} // namespace NSLayoutConstraintDVAdditional

namespace UITableViewDVAdditional {

// 49 points on tablets, 41 on phones.
double heightForRow();
// Rows of a plain list on the program's dark panels are parted by a faint light line (from `leftInset`
// points in), never by the platform's bright default.
void useDarkPanelSeparators(ui::TableView& table, double leftInset);

} // namespace UITableViewDVAdditional
