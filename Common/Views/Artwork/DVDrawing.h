#pragma once
// The one entry point through which controls and panels get their generated artwork. It resolves the main
// colour of each image (white, the selected group's colour, a given group's colour or the selected pad's
// colour, from the song's colour indices) and calls the drawing classes with it. Only the velocity line is
// cached (per colour index); every other image is drawn anew and kept by the caller. Main thread only.
#include "platform/ui/Color.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/Image.h"

// Where the front reads the song's colour indices: the session facade in the program, a fixture in tests.
class DVDrawingColorSource
{
public:
    virtual ~DVDrawingColorSource() = default;
    // The selected group, 0 to 3.
    virtual int selectedGroup() const = 0;
    // The colour index the song stores for the group.
    virtual int groupColor(int group) const = 0;
    // The selected pad's colour index: the current pad's own colour in a group played as pads, the group's
    // colour in a keys or recorder group.
    virtual int colorForSelectedPad() const = 0;
};

class DVDrawing
{
public:
    // Not owned; nullptr (the start) means no song: the group and pad sources give the default colour.
    static void setColorSource(const DVDrawingColorSource* source);

    static ui::Color getDefaultColor();
    static ui::Color getCurrentGroupColor();
    static ui::Color getGroupColor(int groupIndex);
    static ui::Color getCurrentPadColor();

    static ui::Ref<ui::Image> imageOfSampleEditPlay();
    static ui::Ref<ui::Image> imageOfSampleEditPlayTouch();
    static ui::Ref<ui::Image> imageOfHorizontalSliderLineDefault();
    static ui::Ref<ui::Image> imageOfHorizontalSliderLine();
    static ui::Ref<ui::Image> imageOfHorizontalPadSliderDefault();
    static ui::Ref<ui::Image> imageOfHorizontalPadSlider();
    static ui::Ref<ui::Image> imageOfThresholdSlider();
    static ui::Ref<ui::Image> imageOfMicrophoneLevelHorizontal();
    static ui::Ref<ui::Image> imageOfSwitchSliderCircleDownDefault();
    static ui::Ref<ui::Image> imageOfSwitchSliderCircleDownPad();
    static ui::Ref<ui::Image> imageOfSwitchSliderCircleDownGroup();
    static ui::Ref<ui::Image> imageOfSwitchSliderDotDownDefault();
    static ui::Ref<ui::Image> imageOfSwitchSliderDotDownPad();
    static ui::Ref<ui::Image> imageOfSwitchSliderDotDownGroup();
    static ui::Ref<ui::Image> imageOfGroupButtonActiveWithPadFrame(const ui::Rect& frame, int groupIndex);
    static ui::Ref<ui::Image> imageOfGroupButtonInactivePlayingWithPadFrame(const ui::Rect& frame,
                                                                            int groupIndex);
    static ui::Ref<ui::Image> imageOfGroupButtonInactiveWithPadFrame(const ui::Rect& frame, int groupIndex);
    static ui::Ref<ui::Image> imageOfGroupButtonMuteActiveWithPadFrame(const ui::Rect& frame);
    static ui::Ref<ui::Image> imageOfGroupButtonMuteInactiveWithPadFrame(const ui::Rect& frame);
    static ui::Ref<ui::Image> imageOfFaderLevelLineIpadWithIndex(int groupIndex);
    static ui::Ref<ui::Image> imageOfFaderLevelLineIphoneWithIndex(int groupIndex);
    // Radius 4, the stroke given (outlineStroke of the device).
    static ui::Ref<ui::Image> imageOfOutlineWithFrame(const ui::Rect& frame, double stroke);
    // Radius 5, stroke 2.
    static ui::Ref<ui::Image> imageOfOutlineiPadWithFrame(const ui::Rect& frame);
    // Radius 5, the stroke given.
    static ui::Ref<ui::Image> imageOfOutlineGroupWithFrame(const ui::Rect& frame, double stroke);
    static ui::Ref<ui::Image> imageOfMicrophoneLevelVertical();
    static ui::Ref<ui::Image> imageOfStreamingThreshLed();
    // Cached per colour index of the palette (18 slots), drawn in the selected pad's colour; nullptr for an
    // index outside the palette and when no colour source is set.
    static ui::Ref<ui::Image> imageOfVelocityLine();

    // The outline stroke on the device of `profile`: 1 point on a phone no taller than 480 points, 2
    // elsewhere.
    static double outlineStroke(const ui::DeviceProfile& profile);
};
