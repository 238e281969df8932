#pragma once
// A main-menu row: an icon and a title drawn as images (each with a selected look while the row is touched
// or selected), an arrow or dots mark, and a count badge near the top right corner. Main thread only.
#include "Common/Views/Controls/DVGroupedCellBackground.h"
#include "Common/Views/Controls/DVNotificonView.h"

#include <string>

namespace ui {
class LayoutContext;
struct DeviceProfile;
} // namespace ui

class DVMainMenuCell : public DVGroupedCellBackground
{
public:
    static constexpr const char* kLayoutName = "DVMainMenuCell";
    // Marks at the row's right end.
    static constexpr std::int32_t kMarkNone = 0, kMarkArrow = 1, kMarkDots = 2;

    // Where the count badge's centre sits: left of the row's right edge and below its top.
    struct Metrics
    {
        double badgeRightInset = 3;
        double badgeCentreY = 1;
    };
    // The row's numbers on the device of `profile` (the phones set the badge further in).
    static Metrics metrics(const ui::DeviceProfile& profile);

    explicit DVMainMenuCell(std::string reuseIdentifier = kLayoutName, ui::Rect frame = {});
    // Registers "DVMainMenuCell" and "DVMainMenuExpansionsCell".
    static void registerLayouts();

    void setNormalIcon(const std::string& normal, const std::string& selected);
    void setNormalIconPath(const std::string& normalPath, const std::string& selectedPath);
    void setIconImage(ui::Ref<ui::Image> image);
    void setIconSelectedImage(ui::Ref<ui::Image> image);
    // The names of the images that show the title.
    void setNormalText(const std::string& normal, const std::string& selected);
    void setNavigationMark(std::int32_t mark);
    void setNotificationCount(std::int32_t count);
    // The layout that makes the row gives it the numbers of its device (the tablet's until then).
    void setMetrics(const Metrics& metrics);

    void setHighlighted(bool highlighted, bool animated) override;
    void setSelected(bool selected, bool animated) override;
    void layoutSubviews() override;

    ui::ImageView& icon() const { return *m_icon; }
    ui::ImageView& title() const { return *m_title; }
    ui::ImageView& arrowImage() const { return *m_arrowImage; }
    ui::ImageView& dotsImage() const { return *m_dotsImage; }
    ui::ImageView& markImage() const { return *m_markImage; }
    DVNotificonView& notificonView() const { return *m_notificonView; }

protected:
    std::string backgroundImageName(std::int32_t location, bool selected) const override;
    bool compensateForImageLabel() const override { return true; }
    void recordOutlets(ui::LayoutContext& ctx);

private:
    void showContent();

    Metrics m_metrics;
    std::string m_normalText, m_selectedText;
    ui::Ref<ui::ImageView> m_icon, m_title, m_arrowImage, m_dotsImage, m_markImage;
    ui::Ref<DVNotificonView> m_notificonView;
    ui::Ref<ui::Image> m_iconImage, m_iconSelectedImage;
};
