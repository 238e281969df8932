#pragma once
// The five looks of a group button: Active (selected), InactivePlaying (the flash of a sounding group that is
// not selected), Inactive, MuteActive and MuteInactive. A dark well inset 3 pt with a raised face inset
// 4 pt that casts a drop shadow, with a light top and a dark bottom inner line; the face gradient is tinted
// from the group's colour (the mute looks are grey). The frame is used as given, origin included; image
// methods draw on a canvas of its size at the main screen's scale. No state; main thread.
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"

class GroupButtonDrawing
{
public:
    static void drawGroupButtonActiveWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                  const ui::Color& mainColor);
    static void drawGroupButtonInactivePlayingWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                           const ui::Color& mainColor);
    static void drawGroupButtonInactiveWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame,
                                                    const ui::Color& mainColor);
    static void drawGroupButtonMuteActiveWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame);
    static void drawGroupButtonMuteInactiveWithPadFrame(ui::GraphicsContext& ctx, const ui::Rect& frame);

    static ui::Ref<ui::Image> imageOfGroupButtonActiveWithPadFrame(const ui::Rect& frame,
                                                                   const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfGroupButtonInactivePlayingWithPadFrame(const ui::Rect& frame,
                                                                            const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfGroupButtonInactiveWithPadFrame(const ui::Rect& frame,
                                                                     const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfGroupButtonMuteActiveWithPadFrame(const ui::Rect& frame);
    static ui::Ref<ui::Image> imageOfGroupButtonMuteInactiveWithPadFrame(const ui::Rect& frame);
};
