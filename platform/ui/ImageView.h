#pragma once
// ImageView: an image drawn by the content mode, with a highlighted image switched by a flag and a tint for
// template images. Main thread only.
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ui {

// Where an image of `image` size lands in `bounds` under the content mode.
Rect contentRect(ContentMode mode, Size image, const Rect& bounds);

class ImageView : public View
{
public:
    explicit ImageView(Rect frame = {});
    explicit ImageView(Ref<Image> image);

    const Ref<Image>& image() const { return m_image; }
    void setImage(Ref<Image> image);
    const Ref<Image>& highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(Ref<Image> image);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    // The colour template images draw in.
    const std::optional<Color>& tintColor() const { return m_tint; }
    void setTintColor(std::optional<Color> tint);

    Size sizeThatFits(Size size) const override;
    void draw(GraphicsContext& ctx, const Rect& dirty) override;

private:
    Ref<Image> m_image;
    Ref<Image> m_highlightedImage;
    bool m_highlighted = false;
    std::optional<Color> m_tint;
};

} // namespace ui
