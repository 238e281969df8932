#pragma once
// The drawing context of the interface layer, on Cairo: y down, user space in points over a device scale
// (pixels per point). It follows the drawing model the artwork was designed for:
// - A state (colours, line width, alpha, blend mode, shadow, transform, clip) saved and restored as a stack.
// - A shadow set on the state applies to every later fill, stroke, image, text and gradient, and to a
//   transparency layer as a whole when the layer ends. Its offset and blur are in points of the base space
//   (the context's transform does not change them); y grows downward, so an offset (0, 1) falls down.
//   The shadow is the drawn shape's alpha at device scale, blurred by three box passes (sigma = blur / 2),
//   moved by the offset and painted in the shadow colour below the shape.
// - Transparency layers nest: a layer starts empty with alpha 1, no shadow and normal blending, and when it
//   ends, its content is composited as one image with the alpha, shadow and blend mode in effect when it
//   began.
// - Blend modes: normal, multiply, clear (bounded by what is drawn) and source-out, which acts over the
//   whole clip area, as when a layer is composited.
// Main thread only.
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Path.h"
#include "platform/ui/Text.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_pattern cairo_pattern_t;

namespace ui {

enum class BlendMode { Normal, Multiply, SourceOut, Clear };

// Whether a gradient also paints before its start and after its end with the end colours.
enum class GradientExtend { None, Both };

struct Shadow
{
    Size offset;
    double blur = 0;
    Color color = Color::black().withAlpha(1.0 / 3.0);
};

// Two to seven colour stops with locations 0 to 1, interpolated in device RGB.
class Gradient
{
public:
    // Locations default to even spacing; a count that does not match the colours is replaced by it.
    explicit Gradient(std::vector<Color> colors, std::vector<double> locations = {});

    const std::vector<Color>& colors() const { return m_colors; }
    const std::vector<double>& locations() const { return m_locations; }

private:
    std::vector<Color> m_colors;
    std::vector<double> m_locations;
};

class GraphicsContext
{
public:
    // Draws on `target`, an image surface whose pixels are `scale` times the points; takes a reference.
    GraphicsContext(cairo_t* target, double scale);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    double deviceScale() const { return m_scale; }

    void save();
    // Also ends the image-mask clips set since the matching save.
    void restore();

    void translate(double x, double y);
    void scale(double sx, double sy);
    void rotate(double angle);
    void concat(const AffineTransform& t);
    // The transform from user space to base space (points), without the device scale.
    AffineTransform ctm() const;

    void setFillColor(const Color& c) { m_state.fill = c; }
    void setStrokeColor(const Color& c) { m_state.stroke = c; }
    void setLineWidth(double w) { m_state.lineWidth = w; }
    void setAlpha(double a) { m_state.alpha = a; }
    void setBlendMode(BlendMode m) { m_state.blend = m; }
    void setShadow(Size offset, double blur, const Color& color)
    {
        m_state.shadow = Shadow{offset, blur, color};
    }
    void clearShadow() { m_state.shadow.reset(); }
    const Color& fillColor() const { return m_state.fill; }
    double alpha() const { return m_state.alpha; }
    BlendMode blendMode() const { return m_state.blend; }
    const std::optional<Shadow>& shadow() const { return m_state.shadow; }

    void fill(const Path& path);
    void stroke(const Path& path);
    void fillRect(const Rect& r) { fill(Path::rect(r)); }
    // Makes the rectangle transparent, whatever the state's alpha, shadow and blend mode.
    void clearRect(const Rect& r);

    void clip(const Path& path);
    void clipToRect(const Rect& r) { clip(Path::rect(r)); }
    // Limits drawing to the mask image laid over `rect`, until the matching restore(): content drawn
    // meanwhile is gathered and composited through the mask then.
    void clipToMask(const Rect& rect, const Image& mask, MaskMode mode = MaskMode::Alpha);
    // The clip's bounding box in user space.
    Rect clipBounds() const;

    // Fills the clip area with the gradient along the line from start to end.
    void drawLinearGradient(const Gradient& g, Point start, Point end, GradientExtend extend);
    // Fills the clip area with the gradient between two circles.
    void drawRadialGradient(const Gradient& g, Point startCenter, double startRadius, Point endCenter,
                            double endRadius, GradientExtend extend);

    void beginTransparencyLayer();
    void endTransparencyLayer();

    // Paints inside the path the part that the path moved by `offset` and softened by `blur` does not
    // cover, in `color` at its alpha (times the state's alpha). Leaves the state as it was.
    void innerShadow(const Path& path, Size offset, double blur, const Color& color);

    // The image scaled into the rectangle; resizable images draw as nine slices, template images in their
    // tint.
    void drawImage(const Image& image, const Rect& rect);
    // The text from the top of the rectangle, wrapped and aligned in it, cut at its edges.
    void drawText(std::string_view text, const Rect& rect, const TextStyle& style);

    // The raw Cairo context for drawing the layer does not offer (the waveform's line strips); user space is
    // this context's. Keep the Cairo state balanced.
    cairo_t* cairo() { return m_cr; }

private:
    struct MaskClip
    {
        cairo_surface_t* mask; // A8, owned
        Rect rect;
    };
    struct State
    {
        Color fill = Color::black();
        Color stroke = Color::black();
        double lineWidth = 1;
        double alpha = 1;
        BlendMode blend = BlendMode::Normal;
        std::optional<Shadow> shadow;
        std::vector<MaskClip> masks; // opened while this state was current
    };
    struct Layer
    {
        Rect bounds; // the clip's bounds when the layer began, in user space
    };

    // Runs `draw` (which sets its own source) so that it composites with the state's alpha, blend mode and
    // shadow. `bounds` holds everything it draws, in user space.
    void paint(const Rect& bounds, const std::function<void(cairo_t*)>& draw);
    void paintShadowed(const Rect& bounds, const std::function<void(cairo_t*)>& draw);
    void endMasks(State& state);

    cairo_t* m_cr;
    double m_scale;
    State m_state;
    std::vector<State> m_saved;
    std::vector<Layer> m_layers;
};

} // namespace ui
