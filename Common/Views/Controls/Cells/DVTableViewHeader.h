#pragma once
// The section header of the plain lists: a stretchable background image as high as the image, with the
// section's text at the left. The light form heads the dialogs' lists, the dark one the browsers'. What
// differs per device comes from the profile the host's layout was built for, which the host keeps and hands
// to each header it makes. Main thread only.
#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

#include <string>
#include <string_view>

namespace ui {
struct DeviceProfile;
}

class DVTableViewHeader : public ui::View
{
public:
    static constexpr const char* kLightBackground = "PlainTableViewHeaderBkg";
    static constexpr const char* kDarkBackground = "TableViewHeaderBkg";
    static constexpr const char* kPhoneShadow = "SoundBrowserSectionShadow";
    // Used when a background image is missing, so the lists still lay out.
    static constexpr double kFallbackHeight = 30;

    // What differs per device: phones draw every header in one font and cast a shadow strip on the first
    // row, and the light header's text has the device's colour.
    struct Metrics
    {
        double fontSize = 0;     // 0: the font the header is made with
        double shadowHeight = 0; // 0: no shadow
        ui::Color lightTextColor;
    };
    static Metrics metrics(const ui::DeviceProfile& profile);

    DVTableViewHeader(const Metrics& metrics, ui::Rect frame, std::string_view background,
                      const ui::Font& font, const ui::Color& color, const std::string& text);

    static ui::Ref<View> viewForLeftHeaderInSection(const Metrics& metrics, int section, bool sectionEmpty,
                                                    ui::TableView& table, const std::string& text);
    static ui::Ref<View> viewForRightHeaderInSection(const Metrics& metrics, int section, bool sectionEmpty,
                                                     ui::TableView& table, const std::string& text);

    static double heightForLeftHeaderInSection(int section, bool sectionEmpty, ui::TableView& table);
    static double heightForRightHeaderInSection(int section, bool sectionEmpty, ui::TableView& table);
    static const char* nameForLightHeaderInTable(ui::TableView& table, int section, bool sectionEmpty);
    static const char* nameForDarkHeaderInTable(ui::TableView& table, int section, bool sectionEmpty);

    const ui::Label& label() const { return *m_label; }
    // The height of a header drawn with this background image.
    static double heightForBackground(std::string_view background);

private:
    ui::Ref<ui::Label> m_label;
};
