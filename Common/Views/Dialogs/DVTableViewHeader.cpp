/*
 * Builds the section headers of tables in a light (left) and a dark (right) style: a stretched
 * background image with a label on it, and on phones a shadow below. The height comes from the
 * background image, not from the caller. For each style the height function and the view function
 * take the image name from the same helper, so the space a table reserves matches the view it then
 * receives.
 */
#include "Common/Views/Dialogs/DVTableViewHeader.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UIDevice+Platform.h"
#include "Common/Additional/UIImage+DVAdditional.h"
#include "platform/ui/ImageView.h"

namespace {

constexpr double kTextX = 15;
// Lifts the label, which is as high as the header, by one point.
constexpr double kTextY = -1;
constexpr double kShadowHeight = 4;
constexpr double kPhoneFontSize = 16;

} // namespace

double DVTableViewHeader::heightForBackground(std::string_view background)
{
    const auto image = ui::Image::named(background);
    // An image that cannot be loaded still gives a usable height, so the header does not collapse.
    return image ? image->size().height : kFallbackHeight;
}

DVTableViewHeader::DVTableViewHeader(ui::Rect frame, std::string_view background, const ui::Font& font,
                                     const ui::Color& color, const std::string& text)
{
    // The height in the passed frame is ignored; the view functions below pass 0 for it.
    const double height = heightForBackground(background);
    setFrame({frame.origin.x, frame.origin.y, frame.size.width, height});
    auto backgroundView = ui::make<ui::ImageView>(ui::Rect(0, 0, frame.size.width, height));
    backgroundView->setImage(UIImageDVAdditional::stretchableImageNamed(background));
    addSubview(backgroundView);
    const bool phone = UIDevicePlatform::isPhone();
    m_label = ui::make<ui::Label>(ui::Rect(kTextX, kTextY, frame.size.width, height));
    m_label->setBackgroundColor(ui::Color::clear());
    m_label->setTextColor(color);
    // A phone overrides the caller's font, so the right header's bold 14 becomes plain 16 there.
    m_label->setFont(phone ? ui::Font::named("HelveticaNeue", kPhoneFontSize) : font);
    m_label->setText(text);
    addSubview(m_label);
    if (phone) {
        // Below the bottom edge, outside the bounds: the shadow falls on the first row.
        auto shadow = ui::make<ui::ImageView>(ui::Rect(0, height, frame.size.width, kShadowHeight));
        shadow->setImage(UIImageDVAdditional::stretchableImageNamed(kPhoneShadow));
        addSubview(shadow);
    }
}

ui::Ref<ui::View> DVTableViewHeader::viewForLeftHeaderInSection(int section, bool sectionEmpty,
                                                                ui::TableView& table, const std::string& text)
{
    return ui::make<DVTableViewHeader>(
        ui::Rect(0, 0, table.bounds().size.width, 0), nameForLightHeaderInTable(table, section, sectionEmpty),
        ui::Font::named("HelveticaNeue", 16), UIColorDVAdditional::textSectionHeaderColor(), text);
}

double DVTableViewHeader::heightForLeftHeaderInSection(int section, bool sectionEmpty, ui::TableView& table)
{
    return heightForBackground(nameForLightHeaderInTable(table, section, sectionEmpty));
}

ui::Ref<ui::View> DVTableViewHeader::viewForRightHeaderInSection(int section, bool sectionEmpty,
                                                                 ui::TableView& table,
                                                                 const std::string& text)
{
    return ui::make<DVTableViewHeader>(
        ui::Rect(0, 0, table.bounds().size.width, 0), nameForDarkHeaderInTable(table, section, sectionEmpty),
        ui::Font::named("HelveticaNeue-Bold", 14), UIColorDVAdditional::textSectionDarkHeaderColor(), text);
}

double DVTableViewHeader::heightForRightHeaderInSection(int section, bool sectionEmpty, ui::TableView& table)
{
    return heightForBackground(nameForDarkHeaderInTable(table, section, sectionEmpty));
}

// Each section gets the same image. A choice by section belongs here, where height and view both
// follow it.
const char* DVTableViewHeader::nameForLightHeaderInTable(ui::TableView&, int, bool)
{
    return kLightBackground;
}

const char* DVTableViewHeader::nameForDarkHeaderInTable(ui::TableView&, int, bool)
{
    return kDarkBackground;
}
