#pragma once
// The vertical input-level bar and the threshold light of the streaming input meter, tinted from one main
// colour. No state; main thread.
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"

class MicDrawing
{
public:
    static constexpr ui::Size kMicrophoneLevelVerticalSize{27, 49};
    static constexpr ui::Size kStreamingThreshLedSize{21, 17};

    static void drawMicrophoneLevelVerticalWithMainColor(ui::GraphicsContext& ctx,
                                                         const ui::Color& mainColor);
    static void drawStreamingThreshLedWithMainColor(ui::GraphicsContext& ctx, const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfMicrophoneLevelVerticalWithMainColor(const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfStreamingThreshLedWithMainColor(const ui::Color& mainColor);
};
