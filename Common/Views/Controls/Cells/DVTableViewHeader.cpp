/*
 * Builds list section headers whose height is dictated by their background image. The left and
 * right factories choose an image name, font and colour, and the constructor assembles the
 * background, the label and, where the metrics ask for it, a shadow. The height functions go
 * through the same name and image lookup as the factories, so the space a table reserves matches
 * the header it gets. A change to one path has to be made in the other.
 */
#include "Common/Views/Controls/Cells/DVTableViewHeader.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UIImage+DVAdditional.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layouts.h"

#include <algorithm>

namespace {

constexpr double kTextX = 15;
// Used doubled, as a cut in the label's height: a header 30 high gets a label from 0 to 28,
// centred at 14 instead of 15.
constexpr double kTextY = -1;

// The font size and shadow height per device; the light text's colour is the palette's.
struct Type
{
    double fontSize;
    double shadowHeight;
};
// Zeros turn both overrides off: the constructor then keeps the font it is given and adds no
// shadow.
constexpr Type kPadType{0, 0};
constexpr Type kPhoneType{16, 4};

} // namespace

DVTableViewHeader::Metrics DVTableViewHeader::metrics(const ui::DeviceProfile& profile)
{
    const Type type = ui::variantMetrics<Type>(profile, ui::tabletAndPhones(kPadType, kPhoneType));
    // Only the light text's colour is part of the metrics; the dark header's colour does not
    // depend on the profile.
    return {type.fontSize, type.shadowHeight, UIColorDVAdditional::textSectionHeaderColor(profile)};
}

double DVTableViewHeader::heightForBackground(std::string_view background)
{
    const auto image = ui::Image::named(background);
    return image ? image->size().height : kFallbackHeight;
}

DVTableViewHeader::DVTableViewHeader(const Metrics& m, ui::Rect frame, std::string_view background,
                                     const ui::Font& font, const ui::Color& color, const std::string& text)
{
    const double height = heightForBackground(background);
    // The height of the passed frame is ignored, which is why the factories can pass 0.
    setFrame({frame.origin.x, frame.origin.y, frame.size.width, height});
    auto backgroundView = ui::make<ui::ImageView>(ui::Rect(0, 0, frame.size.width, height));
    backgroundView->setImage(UIImageDVAdditional::stretchableImageNamed(background));
    addSubview(backgroundView);
    // As much room on the right as on the left, and the text a point above the middle, inside the header.
    m_label = ui::make<ui::Label>(ui::Rect(kTextX, 0, std::max(0.0, frame.size.width - 2 * kTextX),
                                           std::max(0.0, height + 2 * kTextY)));
    m_label->setBackgroundColor(ui::Color::clear());
    m_label->setTextColor(color);
    // With a metrics size of 16, the right header's bold 14 gives way to the regular face at 16.
    m_label->setFont(m.fontSize > 0 ? ui::Font::named("HelveticaNeue", m.fontSize) : font);
    m_label->setText(text);
    addSubview(m_label);
    // The strip is not counted in the header's height, so the height functions leave it out too.
    if (m.shadowHeight > 0) {
        // Below the bottom edge, outside the bounds: the shadow falls on the first row.
        auto shadow = ui::make<ui::ImageView>(ui::Rect(0, height, frame.size.width, m.shadowHeight));
        shadow->setImage(UIImageDVAdditional::stretchableImageNamed(kPhoneShadow));
        addSubview(shadow);
    }
}

ui::Ref<ui::View> DVTableViewHeader::viewForLeftHeaderInSection(const Metrics& m, int section,
                                                                bool sectionEmpty, ui::TableView& table,
                                                                const std::string& text)
{
    // The width is the table's at the time of the call; background, label and shadow get their
    // frames from it once, in the constructor.
    return ui::make<DVTableViewHeader>(m, ui::Rect(0, 0, table.bounds().size.width, 0),
                                       nameForLightHeaderInTable(table, section, sectionEmpty),
                                       ui::Font::named("HelveticaNeue", 16), m.lightTextColor, text);
}

double DVTableViewHeader::heightForLeftHeaderInSection(int section, bool sectionEmpty, ui::TableView& table)
{
    // Needs the same arguments as the view call, so that both would still agree if the name came
    // to depend on section or emptiness.
    return heightForBackground(nameForLightHeaderInTable(table, section, sectionEmpty));
}

ui::Ref<ui::View> DVTableViewHeader::viewForRightHeaderInSection(const Metrics& m, int section,
                                                                 bool sectionEmpty, ui::TableView& table,
                                                                 const std::string& text)
{
    return ui::make<DVTableViewHeader>(m, ui::Rect(0, 0, table.bounds().size.width, 0),
                                       nameForDarkHeaderInTable(table, section, sectionEmpty),
                                       ui::Font::named("HelveticaNeue-Bold", 14),
                                       UIColorDVAdditional::textSectionDarkHeaderColor(), text);
}

double DVTableViewHeader::heightForRightHeaderInSection(int section, bool sectionEmpty, ui::TableView& table)
{
    return heightForBackground(nameForDarkHeaderInTable(table, section, sectionEmpty));
}

const char* DVTableViewHeader::nameForLightHeaderInTable(ui::TableView&, int, bool)
{
    // One image serves all sections, empty or not; the arguments have no effect on the answer.
    return kLightBackground;
}

const char* DVTableViewHeader::nameForDarkHeaderInTable(ui::TableView&, int, bool)
{
    return kDarkBackground;
}
