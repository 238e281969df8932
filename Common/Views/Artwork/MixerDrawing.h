#pragma once
// The level line of a mixer fader, one version for tablets and one for phones, tinted from one main colour.
// No state; main thread.
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"

class MixerDrawing
{
public:
    static constexpr ui::Size kFaderLevelLineipadSize{32, 45};
    static constexpr ui::Size kFaderLevelLineiphoneSize{32, 49};

    static void drawFaderLevelLineipadWithMainColor(ui::GraphicsContext& ctx, const ui::Color& mainColor);
    static void drawFaderLevelLineiphoneWithMainColor(ui::GraphicsContext& ctx, const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfFaderLevelLineipadWithMainColor(const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfFaderLevelLineiphoneWithMainColor(const ui::Color& mainColor);
};
