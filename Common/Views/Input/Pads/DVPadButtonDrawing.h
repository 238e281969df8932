#pragma once
// The looks of a performance pad, at any pad size, from the pad's colour index: Inactive, Pad (lit),
// Unselected, UnselectedActive, Muted, MutedPlaying, Empty and the Overlay glow. Draw methods paint into a
// context in the frame's own coordinates; image methods return an image of the frame's size at the main
// screen's scale, cached per look and colour index and redrawn only when the size changes. Main thread only.
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"

class DVPadButtonDrawing
{
public:
    static void drawPadInactiveWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame, int colorIndex);
    static void drawPadUnselectedWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                              int colorIndex);
    static void drawPadUnselectedActiveWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                    int colorIndex);
    static void drawPadMutedWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame, int colorIndex);
    static void drawPadWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame, int colorIndex);
    static void drawPadMutedPlayingWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                int colorIndex);
    // The colour index is accepted and not used.
    static void drawPadEmptyWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame, int colorIndex);
    static void drawPadOverlayWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame);

    // The returned image stays owned by the cache too. A colour index of the palette (0 to 17) has a slot
    // per look; any other index is drawn (in black) without caching.
    static ui::Ref<ui::Image> imageOfPadInactiveWithPadFrame(const ui::Rect& frame, int colorIndex);
    static ui::Ref<ui::Image> imageOfPadUnselectedWithPadFrame(const ui::Rect& frame, int colorIndex);
    static ui::Ref<ui::Image> imageOfPadUnselectedActiveWithPadFrame(const ui::Rect& frame, int colorIndex);
    static ui::Ref<ui::Image> imageOfPadMutedWithPadFrame(const ui::Rect& frame, int colorIndex);
    static ui::Ref<ui::Image> imageOfPadWithPadFrame(const ui::Rect& frame, int colorIndex);
    static ui::Ref<ui::Image> imageOfPadMutedPlayingWithPadFrame(const ui::Rect& frame, int colorIndex);
    static ui::Ref<ui::Image> imageOfPadEmptyWithPadFrame(const ui::Rect& frame, int colorIndex);
    static ui::Ref<ui::Image> imageOfPadOverlayWithPadFrame(const ui::Rect& frame);

    // True when the image's size in points equals the frame's width and height exactly.
    static bool validFrameSize(const ui::Rect& frame, const ui::Image* image);
    static ui::Color getPadBaseColor(int colorIndex);
};
