#pragma once
// The small controls of the store screens: the selectable row base, the shared progress bar and label
// with animated dots, and the store's artwork (a named image when the resources have one, else drawn here).
// Main thread only.
#include "Common/Views/Controls/DVProgressView.h"
#include "Common/Views/Controls/DVUpdatingLabel.h"
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <string>
#include <string_view>

// A row that paints its highlight colour while selected or highlighted, and nothing otherwise.
// A label of the store's look (clear background, tail truncation) added to `parent`.
ui::Ref<ui::Label> makeStoreLabel(ui::View& parent, const ui::Font& font, const ui::Color& color);

// A pack cover's look: filling its square, clipped, with a thin black border.
void styleStoreCover(ui::ImageView& cover);

// The text with its ASCII letters in capitals, as the store's titles show pack names.
std::string upperCased(std::string text);

namespace DVStoreArtwork {

// The resources' image of that name, else the store's own drawing of it (headers, row backgrounds, cover
// placeholders, the check mark, the play/pause halves and the progress ring); nullptr for unknown names.
ui::Ref<ui::Image> image(std::string_view name);
// The same, stretchable from its middle.
ui::Ref<ui::Image> stretchable(std::string_view name);
// The image file at the path when it is there and readable, else image(placeholder).
ui::Ref<ui::Image> fileOr(const std::string& path, std::string_view placeholder);

} // namespace DVStoreArtwork
