#pragma once
// The hint bubble: a dark speech bubble with radius-5 corners and a 20 x 10 pt arrow on its bottom edge
// (left, right, center) or its top edge (top left, top center, top right), a one-point dark outline, a
// one-point lighter inner edge, a soft drop shadow and centred light-grey text. Draw methods paint relative
// to the frame's origin; image methods draw into a new image of the frame's size at the main screen's scale.
// No state, no cache; main thread.
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"

#include <string_view>

class ToolTipDrawing
{
public:
    enum class Shape { Left, Right, Center, TopLeft, TopCenter, TopRight };

    // The measures of one shape in a frame (all in the frame's coordinates).
    struct Geometry
    {
        ui::Rect body;      // the rectangle of the rounded body
        ui::Rect group;     // the small rectangle that places the arrow
        ui::Point baseLeft; // arrow base corners, on the body's edge
        ui::Point baseRight;
        ui::Point tip;
        ui::Rect text; // where the text is centred
        bool arrowOnTop = false;
    };
    static Geometry geometry(Shape shape, const ui::Rect& frame);

    static void drawPopupLeftWithMainFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                           std::string_view tipText, double fontSize);
    static void drawPopupRightWithMainFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                            std::string_view tipText, double fontSize);
    static void drawPopupCenterWithMainFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                             std::string_view tipText, double fontSize);
    static void drawPopupTopLeftWithMainFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                              std::string_view tipText, double fontSize);
    static void drawPopupTopCenterWithMainFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                std::string_view tipText, double fontSize);
    static void drawPopupTopRightWithMainFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                               std::string_view tipText, double fontSize);

    static ui::Ref<ui::Image> imageOfPopupLeftWithMainFrame(const ui::Rect& frame, std::string_view tipText,
                                                            double fontSize);
    static ui::Ref<ui::Image> imageOfPopupRightWithMainFrame(const ui::Rect& frame, std::string_view tipText,
                                                             double fontSize);
    static ui::Ref<ui::Image> imageOfPopupCenterWithMainFrame(const ui::Rect& frame, std::string_view tipText,
                                                              double fontSize);
    static ui::Ref<ui::Image> imageOfPopupTopLeftWithMainFrame(const ui::Rect& frame,
                                                               std::string_view tipText, double fontSize);
    static ui::Ref<ui::Image> imageOfPopupTopCenterWithMainFrame(const ui::Rect& frame,
                                                                 std::string_view tipText, double fontSize);
    static ui::Ref<ui::Image> imageOfPopupTopRightWithMainFrame(const ui::Rect& frame,
                                                                std::string_view tipText, double fontSize);

    static void draw(ui::GraphicsContext& ctx, Shape shape, const ui::Rect& frame, std::string_view tipText,
                     double fontSize);
    static ui::Ref<ui::Image> image(Shape shape, const ui::Rect& frame, std::string_view tipText,
                                    double fontSize);
    // The bubble outline grown outwards by `grow` points (negative shrinks): body corners of radius 5 + grow,
    // arrow edges moved by the same distance.
    static ui::Path bubblePath(const Geometry& g, double grow);
};
