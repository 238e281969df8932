#pragma once
// Button (the custom type only): a foreground image and a background image per state, a title with a colour
// per state, font and edge insets. A state without its own value falls back: selected + highlighted ->
// selected -> normal, others -> normal. Main thread only.
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Text.h"

#include <map>

namespace ui {

class Button : public Control
{
public:
    explicit Button(Rect frame = {});

    void setImage(Ref<Image> image, unsigned state);
    void setBackgroundImage(Ref<Image> image, unsigned state);
    void setTitle(std::optional<std::string> title, unsigned state);
    void setTitleColor(std::optional<Color> color, unsigned state);
    // The value for the state after falling back.
    Ref<Image> imageForState(unsigned state) const;
    Ref<Image> backgroundImageForState(unsigned state) const;
    std::string titleForState(unsigned state) const;
    Color titleColorForState(unsigned state) const;
    // Only what was set for exactly this state.
    Ref<Image> ownImageForState(unsigned state) const;

    const Ref<Image>& currentImage() const;
    std::string currentTitle() const { return titleForState(state()); }

    const Font& titleFont() const { return m_font; }
    void setTitleFont(const Font& font);
    EdgeInsets titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(EdgeInsets insets);
    EdgeInsets imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(EdgeInsets insets);
    // The content mode and alpha of the foreground image (the platform's image view).
    ContentMode imageContentMode() const { return m_imageMode; }
    void setImageContentMode(ContentMode mode);
    double imageAlpha() const { return m_imageAlpha; }
    void setImageAlpha(double alpha);
    // Whether the image darkens while highlighted; always off (the screens switch it off everywhere).
    bool adjustsImageWhenHighlighted() const { return false; }

    Size sizeThatFits(Size size) const override;
    void draw(GraphicsContext& ctx, const Rect& dirty) override;

private:
    template <class T> static const T* lookup(const std::map<unsigned, T>& m, unsigned state);

    std::map<unsigned, Ref<Image>> m_images;
    std::map<unsigned, Ref<Image>> m_backgrounds;
    std::map<unsigned, std::string> m_titles;
    std::map<unsigned, Color> m_titleColors;
    Font m_font = Font::system(15);
    EdgeInsets m_titleInsets;
    EdgeInsets m_imageInsets;
    ContentMode m_imageMode = ContentMode::Center;
    double m_imageAlpha = 1;
    mutable Ref<Image> m_current;
};

} // namespace ui
