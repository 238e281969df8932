#pragma once
// The fixed artwork of the panel controls, tinted from one main colour: the sample panels' play button
// (normal and pressed), a slider's track line and round thumb, the threshold slider's thumb, the horizontal
// input-level fill, and a switch knob's ring and dot. Each drawing has a draw method (paints into the given
// context) and an image method (a new image of the drawing's canvas at the main screen's scale). No state;
// main thread.
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"

class PanelControlsDrawing
{
public:
    static constexpr ui::Size kSampleEditPlaySize{64, 64};
    static constexpr ui::Size kSampleEditPlayTouchSize{68, 68};
    static constexpr ui::Size kHorizontalSliderLineSize{7, 6};
    static constexpr ui::Size kHorizontalPadSliderSize{30, 30};
    static constexpr ui::Size kThresholdSliderSize{28, 28};
    static constexpr ui::Size kMicrophoneLevelHorizontalSize{3, 2};
    static constexpr ui::Size kSwitchSliderCircleDownSize{22, 22};
    static constexpr ui::Size kSwitchSliderDotDownSize{6, 6};

    static void drawSampleEditPlayWithMainColor(ui::GraphicsContext& ctx, const ui::Color& mainColor);
    static void drawSampleEditPlayTouchWithMainColor(ui::GraphicsContext& ctx, const ui::Color& mainColor);
    static void drawHorizontalSliderLineWithMainColor(ui::GraphicsContext& ctx, const ui::Color& mainColor);
    static void drawHorizontalPadSliderWithMainColor(ui::GraphicsContext& ctx, const ui::Color& mainColor);
    static void drawThresholdSliderWithMainColor(ui::GraphicsContext& ctx, const ui::Color& mainColor);
    static void drawMicrophoneLevelHorizontalWithMainColor(ui::GraphicsContext& ctx,
                                                           const ui::Color& mainColor);
    static void drawSwitchSliderCircleDownWithMainColor(ui::GraphicsContext& ctx, const ui::Color& mainColor);
    static void drawSwitchSliderDotDownWithMainColor(ui::GraphicsContext& ctx, const ui::Color& mainColor);

    static ui::Ref<ui::Image> imageOfSampleEditPlayWithMainColor(const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfSampleEditPlayTouchWithMainColor(const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfHorizontalSliderLineWithMainColor(const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfHorizontalPadSliderWithMainColor(const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfThresholdSliderWithMainColor(const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfMicrophoneLevelHorizontalWithMainColor(const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfSwitchSliderCircleDownWithMainColor(const ui::Color& mainColor);
    static ui::Ref<ui::Image> imageOfSwitchSliderDotDownWithMainColor(const ui::Color& mainColor);
};
