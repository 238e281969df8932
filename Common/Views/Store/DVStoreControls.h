#pragma once
// The small controls of the store screens: the selectable row base, the download progress bar, the label
// with animated dots, and the store's artwork (a named image when the resources have one, else drawn here).
// Main thread only.
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <string>
#include <string_view>

// A row that paints its highlight colour while selected or highlighted, and nothing otherwise.
class DVSelectableCell : public ui::TableViewCell
{
public:
    explicit DVSelectableCell(std::string reuseIdentifier = {}, ui::Rect frame = {});

    ui::Color highlightColor = ui::Color::from255(35, 35, 35);
    void setSelected(bool selected, bool animated) override;
    void setHighlighted(bool highlighted, bool animated) override;

private:
    void paint();
};

// A horizontal bar: a dark track with the done part filled from the left.
class DVProgressView : public ui::Control
{
public:
    explicit DVProgressView(ui::Rect frame = {});

    double progress() const { return m_progress; }
    // Clamped to 0..1.
    void setProgress(double progress);
    bool isIndeterminate() const { return m_indeterminate; }
    void setProgressIsIndeterminate(bool indeterminate);

    void draw(ui::GraphicsContext& ctx, const ui::Rect& dirty) override;

private:
    double m_progress = 0;
    bool m_indeterminate = false;
};

// A label showing a text followed by 1, 2, ... up to `count` copies of a string, cycling every 0.5 s from
// 0.5 s after the start.
class DVUpdatingLabel : public ui::Label
{
public:
    static constexpr double kInterval = 0.5;

    explicit DVUpdatingLabel(ui::Rect frame = {});
    ~DVUpdatingLabel() override;

    void startUpdatingLabelWithText(const std::string& text, const std::string& updating, int count,
                                    double kern);
    void stopUpdating();
    bool isUpdating() const { return m_timer != foundation::kInvalidTimerId; }
    const std::string& updatingText() const { return m_text; }

private:
    void step();

    std::string m_text, m_updating;
    int m_count = 0, m_shown = 0;
    double m_kern = 0;
    foundation::TimerId m_timer = foundation::kInvalidTimerId;
};

// A label of the store's look (clear background, tail truncation) added to `parent`.
ui::Ref<ui::Label> makeStoreLabel(ui::View& parent, const ui::Font& font, const ui::Color& color);

// A pack cover's look: filling its square, clipped, with a thin black border.
void styleStoreCover(ui::ImageView& cover);

// The height of a store screen's header strip on this device.
double storeHeaderHeight();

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
