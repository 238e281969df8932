#pragma once
// The twelve key-light drawings of the keys page: a black rim inset 2 pt, a lamp inset 3 pt in a colour
// derived from the main colour (or a fixed grey when no sound is loaded), and for some a sheen gradient that
// may cast a glow. The frame is used as given, origin included; image methods draw on a canvas of its size
// at the main screen's scale. No state; main thread.
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"

class KeyglowLEDs
{
public:
    static void drawKeyglowRootWithKeyglowFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                const ui::Color& mainColor);
    static void drawKeyglowActiveWithKeyglowFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                  const ui::Color& mainColor);
    static void drawKeyglowInactiveWithKeyglowFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                    const ui::Color& mainColor);
    static void drawKeyglowRootPlayingWithKeyglowFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                       const ui::Color& mainColor);
    static void drawKeyglowActivePlayingWithKeyglowFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                         const ui::Color& mainColor);
    static void drawKeyglowInactivePlayingWithKeyglowFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                           const ui::Color& mainColor);
    static void drawKeyglowActiveGreyWithKeyglowFrame(ui::GraphicsContext& ctx, const ui::Rect& frame);
    // Takes a main colour and does not use it.
    static void drawKeyglowInactivePlayingGreyWithKeyglowFrame(ui::GraphicsContext& ctx,
                                                               const ui::Rect& frame,
                                                               const ui::Color& mainColor);
    // Takes a main colour and does not use it.
    static void drawKeyglowInactiveGreyWithKeyglowFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                        const ui::Color& mainColor);
    static void drawKeyglowRootGreyWithKeyglowFrame(ui::GraphicsContext& ctx, const ui::Rect& frame);
    static void drawKeyglowActivePlayingGreyWithKeyglowFrame(ui::GraphicsContext& ctx, const ui::Rect& frame);
    static void drawKeyglowRootPlayingGreyWithKeyglowFrame(ui::GraphicsContext& ctx, const ui::Rect& frame);

    static ui::Ref<ui::Image> imageOfKeyglowRootWithKeyglowFrame(const ui::Rect& frame,
                                                                 const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfKeyglowActiveWithKeyglowFrame(const ui::Rect& frame,
                                                                   const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfKeyglowInactiveWithKeyglowFrame(const ui::Rect& frame,
                                                                     const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfKeyglowRootPlayingWithKeyglowFrame(const ui::Rect& frame,
                                                                        const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfKeyglowActivePlayingWithKeyglowFrame(const ui::Rect& frame,
                                                                          const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfKeyglowInactivePlayingWithKeyglowFrame(const ui::Rect& frame,
                                                                            const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfKeyglowActiveGreyWithKeyglowFrame(const ui::Rect& frame);
    static ui::Ref<ui::Image> imageOfKeyglowInactivePlayingGreyWithKeyglowFrame(const ui::Rect& frame,
                                                                                const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfKeyglowInactiveGreyWithKeyglowFrame(const ui::Rect& frame,
                                                                         const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfKeyglowRootGreyWithKeyglowFrame(const ui::Rect& frame);
    static ui::Ref<ui::Image> imageOfKeyglowActivePlayingGreyWithKeyglowFrame(const ui::Rect& frame);
    static ui::Ref<ui::Image> imageOfKeyglowRootPlayingGreyWithKeyglowFrame(const ui::Rect& frame);
};
