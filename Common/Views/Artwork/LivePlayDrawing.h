#pragma once
// The velocity line of the velocity bar, tinted from one main colour. No state; main thread.
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"

class LivePlayDrawing
{
public:
    static constexpr ui::Size kVelocityLineSize{58, 35};

    static void drawVelocityLineWithMainColor(ui::GraphicsContext& ctx, const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfVelocityLineWithMainColor(const ui::Color& mainColor);
};
