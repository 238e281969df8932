/*
 * Every control is built from filled shapes in layers, back to front, with colours derived from
 * one main colour. Borders are made either by laying a smaller shape over a larger one or by
 * cutting a reversed inner path out of an outer one. The coordinates are fixed and belong to the
 * canvas sizes declared in the class, so a shape and its size must change together. The image
 * methods come from one macro that runs the matching draw method.
 */
#include "Common/Views/Artwork/PanelControlsDrawing.h"

#include "Common/Views/Artwork/ArtworkSupport.h"
#include "Common/Views/Artwork/UIColor+ColorBlendAdditions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace {

using artwork::towardBlack;
using artwork::towardWhite;

// A closed polygon whose corners are rounded by cutting `cut` points off each edge at every vertex and
// joining the cuts with a curve pulled toward the vertex.
ui::Path roundedPolygon(std::span<const ui::Point> v, double cut)
{
    ui::Path p;
    const std::size_t n = v.size();
    // Moves from a toward b by d, but at most half the edge, so the cuts made from both ends of a
    // short edge cannot cross. On a 4 pt edge a cut of 1.4 gives t 0.35, and a cut of 3 is held at
    // 0.5. Two equal points give t 0 and avoid a division by zero.
    auto toward = [](ui::Point a, ui::Point b, double d) {
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        const double t = len > 0 ? std::min(d / len, 0.5) : 0;
        return ui::Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    };
    for (std::size_t i = 0; i < n; ++i) {
        // Adding n before taking 1 away keeps the unsigned index from wrapping below zero at i 0,
        // where the previous vertex is the last one.
        const ui::Point& prev = v[(i + n - 1) % n];
        const ui::Point& cur = v[i];
        const ui::Point& next = v[(i + 1) % n];
        const ui::Point in = toward(cur, prev, cut);
        const ui::Point out = toward(cur, next, cut);
        // The first cut opens the path and each later lineTo draws the straight edge from the
        // corner before it. The edge back to the first corner is left to close.
        if (i == 0)
            p.moveTo(in);
        else
            p.lineTo(in);
        // Each control point lies 0.55 of the way from its cut to the vertex, close to the factor
        // of about 0.552 commonly used to approximate a quarter circle at a right angle.
        const double k = 0.55;
        p.curveTo({in.x + (cur.x - in.x) * k, in.y + (cur.y - in.y) * k},
                  {out.x + (cur.x - out.x) * k, out.y + (cur.y - out.y) * k}, out);
    }
    p.close();
    return p;
}

// The play triangle pointing right with its left edge at x and its tip at (tipX, tipY).
ui::Path playTriangle(double x, double top, double bottom, double tipX, double tipY, double cut)
{
    // All triangles list their vertices in this order, so they wind the same way; the band in
    // drawPlayTriangle relies on that.
    const std::array<ui::Point, 3> v{{{x, top}, {tipX, tipY}, {x, bottom}}};
    return roundedPolygon(v, cut);
}

// Moves the triangle by (dx, dy), so one set of coordinates serves both play buttons; save and
// restore keep the shift from reaching the caller's later drawing.
void drawPlayTriangle(ui::GraphicsContext& ctx, const ui::Color& main, const ui::Color& dark, double dx,
                      double dy)
{
    ctx.save();
    ctx.translate(dx, dy);
    // Corners are rounded; the vertices lie a little beyond the measured extents so the curves meet them.
    const ui::Path body = playTriangle(25, 23.9, 41.1, 41.7, 32.5, 1.4);
    const ui::Path outer = playTriangle(24, 22.8, 42.2, 42.7, 32.4, 1.6);
    const ui::Path inner = playTriangle(26, 25.0, 40.3, 40.6, 32.6, 1.0);
    ctx.setFillColor(dark);
    ctx.fill(body);
    // The reversed inner triangle winds against the outer one, so under the non-zero winding rule
    // it cuts a hole and only the band between them is filled.
    ui::Path band = outer;
    band.append(inner.reversed());
    ctx.fill(band);
    // The main colour goes on last, over the middle of the dark body, which leaves the dark colour
    // as an edge.
    ctx.setFillColor(main);
    ctx.fill(inner);
    ctx.restore();
}

// An arrow trapezoid and its translucent border, wide side at `wideY`, narrow side at `narrowY`.
void drawArrow(ui::GraphicsContext& ctx, const ui::Color& main, const ui::Color& shade, bool pointsDown)
{
    // Mirrors y about 14, the middle of the 28 pt canvas. With s 1 the arrow runs from 8 to 12,
    // with s -1 from 20 to 16, so the two narrow ends face each other 4 pt apart.
    const double s = pointsDown ? 1 : -1;
    auto y = [s](double v) { return 14 + s * (v - 14); };
    const std::array<ui::Point, 4> border{{{9.8, y(7)}, {18.2, y(7)}, {15.6, y(13)}, {12.4, y(13)}}};
    const std::array<ui::Point, 4> arrow{{{11, y(8)}, {17, y(8)}, {15, y(12)}, {13, y(12)}}};
    // The whole border shape is filled first and the arrow covers its middle. Only the border has
    // rounded corners.
    ctx.setFillColor(shade);
    ctx.fill(roundedPolygon(border, 0.8));
    ctx.setFillColor(main);
    ui::Path a;
    a.moveTo(arrow[0]);
    for (std::size_t i = 1; i < arrow.size(); ++i) a.lineTo(arrow[i]);
    a.close();
    ctx.fill(a);
}

} // namespace

void PanelControlsDrawing::drawSampleEditPlayWithMainColor(ui::GraphicsContext& ctx, const ui::Color& main)
{
    const ui::Color dark = towardBlack(main, 0.8);
    // withAlpha comes last because towardWhite also pulls alpha toward 1.
    const ui::Color disc = towardWhite(main, 0.1).withAlpha(0.17);
    const ui::Color rim = towardWhite(main, 0.6).withAlpha(0.5);
    ctx.setFillColor(disc);
    ctx.fill(ui::Path::oval({2, 2, 60, 60}));
    ctx.setFillColor(rim);
    // The ring starts at radius 30, where the disc ends, and reaches 32, the edge of the 64 pt
    // canvas.
    ctx.fill(ui::Path::ring({32, 32}, 30, 32));
    drawPlayTriangle(ctx, main, dark, 0, 0);
}

void PanelControlsDrawing::drawSampleEditPlayTouchWithMainColor(ui::GraphicsContext& ctx,
                                                                const ui::Color& main)
{
    const ui::Color dark = towardBlack(main, 0.8);
    // Darkening alone would lift the alpha from 0.17 to about 0.54, so it is set again to 0.2
    // afterwards.
    const ui::Color disc = towardBlack(towardWhite(main, 0.1).withAlpha(0.17), 0.45).withAlpha(0.2);
    const ui::Color rim = towardWhite(main, 0.6).withAlpha(0.5);
    ctx.setFillColor(disc);
    ctx.fill(ui::Path::oval({4, 4, 60, 60}));
    ctx.setFillColor(rim);
    ctx.fill(ui::Path::ring({34, 34}, 30, 34));
    // The canvas is 4 pt larger than that of the normal button, so the centre moves from 32 to 34
    // and the triangle follows by 2 pt.
    drawPlayTriangle(ctx, main, dark, 2, 2);
}

void PanelControlsDrawing::drawHorizontalSliderLineWithMainColor(ui::GraphicsContext& ctx,
                                                                 const ui::Color& main)
{
    const ui::Color edge = ui::Color::black().withAlpha(0.3);
    // Keeps the hue and saturation of the main colour at brightness 0.6, so pure red gives (0.6,
    // 0, 0).
    const ui::Color fill = artwork::atBrightness(towardBlack(main, 0.35), 0.6);
    ctx.setFillColor(edge);
    // This shape and the frame below overlap in a half-point band, where two layers of 0.3 add up
    // to 0.51, so the edge darkens inward before the coloured middle covers the rest.
    ctx.fill(ui::Path::roundedRect({0.5, 0.5, 6, 5}, 1.5));
    ui::Path frame = ui::Path::roundedRect({0, 0, 7, 6}, 2);
    frame.append(ui::Path::roundedRect({1, 1, 5, 4}, 1).reversed());
    ctx.fill(frame);
    ctx.setFillColor(fill);
    ctx.fill(ui::Path::roundedRect({1, 1, 5, 4}, 1));
}

void PanelControlsDrawing::drawHorizontalPadSliderWithMainColor(ui::GraphicsContext& ctx,
                                                                const ui::Color& main)
{
    // The dark disc is 1 pt larger all round than the main-coloured one painted last, which leaves
    // a thin dark edge. Between radius 5 and the ring at 13 nothing is painted.
    ctx.setFillColor(ui::Color::black().withAlpha(0.3));
    ctx.fill(ui::Path::oval({10, 10, 10, 10}));
    ctx.setFillColor(towardWhite(main, 0.1).withAlpha(0.4));
    ctx.fill(ui::Path::ring({15, 15}, 13, 14.8));
    ctx.setFillColor(main);
    ctx.fill(ui::Path::oval({11, 11, 8, 8}));
}

void PanelControlsDrawing::drawThresholdSliderWithMainColor(ui::GraphicsContext& ctx, const ui::Color& main)
{
    const ui::Color shade = ui::Color::black().withAlpha(0.3);
    ctx.setFillColor(towardWhite(main, 0.1).withAlpha(0.4));
    ctx.fill(ui::Path::ring({14, 14}, 12, 14));
    drawArrow(ctx, main, shade, true);
    drawArrow(ctx, main, shade, false);
}

void PanelControlsDrawing::drawMicrophoneLevelHorizontalWithMainColor(ui::GraphicsContext& ctx,
                                                                      const ui::Color& main)
{
    ctx.setFillColor(artwork::atBrightness(towardBlack(main, 0.35), 0.6));
    // Covers the whole 3 by 2 canvas, in the same colour as the slider line.
    ctx.fillRect({0, 0, 3, 2});
}

void PanelControlsDrawing::drawSwitchSliderCircleDownWithMainColor(ui::GraphicsContext& ctx,
                                                                   const ui::Color& main)
{
    ctx.setFillColor(towardWhite(main, 0.1).withAlpha(0.4));
    // The ring touches the edges of the 22 pt canvas and leaves the middle, up to radius 9,
    // unpainted.
    ctx.fill(ui::Path::ring({11, 11}, 9, 11));
}

void PanelControlsDrawing::drawSwitchSliderDotDownWithMainColor(ui::GraphicsContext& ctx,
                                                                const ui::Color& main)
{
    ctx.setFillColor(main);
    ctx.fill(ui::Path::oval({0, 0, 6, 6}));
}

// The name is pasted into both the image method and the draw method it calls; the size constants
// are found because the body is in class scope.
#define DV_PANEL_IMAGE(name, size)                                                                           \
    ui::Ref<ui::Image> PanelControlsDrawing::imageOf##name##WithMainColor(const ui::Color& main)             \
    {                                                                                                        \
        return artwork::renderImage(                                                                         \
            size, [&](ui::GraphicsContext& ctx) { draw##name##WithMainColor(ctx, main); });                  \
    }

DV_PANEL_IMAGE(SampleEditPlay, kSampleEditPlaySize)
DV_PANEL_IMAGE(SampleEditPlayTouch, kSampleEditPlayTouchSize)
DV_PANEL_IMAGE(HorizontalSliderLine, kHorizontalSliderLineSize)
DV_PANEL_IMAGE(HorizontalPadSlider, kHorizontalPadSliderSize)
DV_PANEL_IMAGE(ThresholdSlider, kThresholdSliderSize)
DV_PANEL_IMAGE(MicrophoneLevelHorizontal, kMicrophoneLevelHorizontalSize)
DV_PANEL_IMAGE(SwitchSliderCircleDown, kSwitchSliderCircleDownSize)
DV_PANEL_IMAGE(SwitchSliderDotDown, kSwitchSliderDotDownSize)

#undef DV_PANEL_IMAGE
