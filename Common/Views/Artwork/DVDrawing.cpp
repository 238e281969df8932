/*
 * Turns a request for a control's artwork into a call on the drawing class that paints it, adding
 * the main colour where the drawing needs one. A request for a tinted image asks a colour getter
 * first; the getter reads an index from the registered colour source and looks it up through
 * DVColorConsts, or falls back to the default colour. The source pointer and the velocity line
 * slots are the only state, and all the static methods share them. Colours are read at the moment
 * of the request, so an image a caller already holds keeps its old tint until the caller asks
 * again.
 */
#include "Common/Views/Artwork/DVDrawing.h"

#include "Common/Consts/DVColorConsts.h"
#include "Common/Views/Artwork/GroupButtonDrawing.h"
#include "Common/Views/Artwork/LivePlayDrawing.h"
#include "Common/Views/Artwork/MicDrawing.h"
#include "Common/Views/Artwork/MixerDrawing.h"
#include "Common/Views/Artwork/OutlineDrawing.h"
#include "Common/Views/Artwork/PanelControlsDrawing.h"
#include "platform/ui/Screen.h"

#include <array>

namespace {

// Returns a reference to the pointer itself, so setColorSource can assign through it while the
// getters just read it. The const applies to the source object, not to the pointer.
const DVDrawingColorSource*& colorSource()
{
    static const DVDrawingColorSource* source = nullptr;
    return source;
}

// One slot per palette colour: the velocity bar asks for its line every time its colour is set.
std::array<ui::Ref<ui::Image>, DVColorConsts::kPaletteSize>& velocityLines()
{
    // The slots are keyed by palette index and not by pad or group, so two pads with the same
    // colour share one image.
    static std::array<ui::Ref<ui::Image>, DVColorConsts::kPaletteSize> slots;
    return slots;
}

} // namespace

void DVDrawing::setColorSource(const DVDrawingColorSource* source)
{
    // Stores the pointer and nothing more. The source must outlive its registration: set another
    // one or nullptr before destroying it, because the next colour request calls through this
    // pointer. The velocity slots can stay, since their key is the palette index and not the
    // source.
    colorSource() = source;
}

ui::Color DVDrawing::getDefaultColor()
{
    return ui::Color::white();
}

ui::Color DVDrawing::getCurrentGroupColor()
{
    const DVDrawingColorSource* s = colorSource();
    // Two lookups are chained here: the selected group gives a stored colour index, and that index
    // gives the colour. With group 2 selected and index 7 stored for it, the result is
    // getColor(7).
    return s ? DVColorConsts::getColor(s->groupColor(s->selectedGroup())) : getDefaultColor();
}

// The group is handed to the source as given. Without a source it is ignored and each group gets
// the default colour.
ui::Color DVDrawing::getGroupColor(int groupIndex)
{
    const DVDrawingColorSource* s = colorSource();
    return s ? DVColorConsts::getColor(s->groupColor(groupIndex)) : getDefaultColor();
}

ui::Color DVDrawing::getCurrentPadColor()
{
    const DVDrawingColorSource* s = colorSource();
    // The source has already chosen between the pad's and the group's colour, so no group lookup
    // is needed here.
    return s ? DVColorConsts::getColor(s->colorForSelectedPad()) : getDefaultColor();
}

double DVDrawing::outlineStroke(const ui::DeviceProfile& profile)
{
    // The short phone's buttons are small enough that a 2-point outline crowds them.
    return profile.isShortPhone() ? 1.0 : 2.0;
}

ui::Ref<ui::Image> DVDrawing::imageOfSampleEditPlay()
{
    return PanelControlsDrawing::imageOfSampleEditPlayWithMainColor(getCurrentPadColor());
}

ui::Ref<ui::Image> DVDrawing::imageOfSampleEditPlayTouch()
{
    return PanelControlsDrawing::imageOfSampleEditPlayTouchWithMainColor(getCurrentPadColor());
}

// The Default variants stay white whatever the source holds. Their counterparts run the same
// drawing with a colour from the song, so a change to the drawing shows in both.
ui::Ref<ui::Image> DVDrawing::imageOfHorizontalSliderLineDefault()
{
    return PanelControlsDrawing::imageOfHorizontalSliderLineWithMainColor(getDefaultColor());
}

ui::Ref<ui::Image> DVDrawing::imageOfHorizontalSliderLine()
{
    return PanelControlsDrawing::imageOfHorizontalSliderLineWithMainColor(getCurrentPadColor());
}

ui::Ref<ui::Image> DVDrawing::imageOfHorizontalPadSliderDefault()
{
    return PanelControlsDrawing::imageOfHorizontalPadSliderWithMainColor(getDefaultColor());
}

ui::Ref<ui::Image> DVDrawing::imageOfHorizontalPadSlider()
{
    return PanelControlsDrawing::imageOfHorizontalPadSliderWithMainColor(getCurrentPadColor());
}

ui::Ref<ui::Image> DVDrawing::imageOfThresholdSlider()
{
    return PanelControlsDrawing::imageOfThresholdSliderWithMainColor(getCurrentPadColor());
}

ui::Ref<ui::Image> DVDrawing::imageOfMicrophoneLevelHorizontal()
{
    return PanelControlsDrawing::imageOfMicrophoneLevelHorizontalWithMainColor(getCurrentPadColor());
}

ui::Ref<ui::Image> DVDrawing::imageOfSwitchSliderCircleDownDefault()
{
    return PanelControlsDrawing::imageOfSwitchSliderCircleDownWithMainColor(getDefaultColor());
}

ui::Ref<ui::Image> DVDrawing::imageOfSwitchSliderCircleDownPad()
{
    return PanelControlsDrawing::imageOfSwitchSliderCircleDownWithMainColor(getCurrentPadColor());
}

// Differs from the Default and Pad variants in the colour alone; the shape comes from one shared
// drawing.
ui::Ref<ui::Image> DVDrawing::imageOfSwitchSliderCircleDownGroup()
{
    return PanelControlsDrawing::imageOfSwitchSliderCircleDownWithMainColor(getCurrentGroupColor());
}

ui::Ref<ui::Image> DVDrawing::imageOfSwitchSliderDotDownDefault()
{
    return PanelControlsDrawing::imageOfSwitchSliderDotDownWithMainColor(getDefaultColor());
}

ui::Ref<ui::Image> DVDrawing::imageOfSwitchSliderDotDownPad()
{
    return PanelControlsDrawing::imageOfSwitchSliderDotDownWithMainColor(getCurrentPadColor());
}

ui::Ref<ui::Image> DVDrawing::imageOfSwitchSliderDotDownGroup()
{
    return PanelControlsDrawing::imageOfSwitchSliderDotDownWithMainColor(getCurrentGroupColor());
}

// Takes an explicit group instead of the selected one, so each button keeps its own group's tint
// when the selection moves.
ui::Ref<ui::Image> DVDrawing::imageOfGroupButtonActiveWithPadFrame(const ui::Rect& frame, int groupIndex)
{
    return GroupButtonDrawing::imageOfGroupButtonActiveWithPadFrame(frame, getGroupColor(groupIndex));
}

ui::Ref<ui::Image> DVDrawing::imageOfGroupButtonInactivePlayingWithPadFrame(const ui::Rect& frame,
                                                                            int groupIndex)
{
    return GroupButtonDrawing::imageOfGroupButtonInactivePlayingWithPadFrame(frame,
                                                                             getGroupColor(groupIndex));
}

ui::Ref<ui::Image> DVDrawing::imageOfGroupButtonInactiveWithPadFrame(const ui::Rect& frame, int groupIndex)
{
    return GroupButtonDrawing::imageOfGroupButtonInactiveWithPadFrame(frame, getGroupColor(groupIndex));
}

// The mute looks take no main colour, so this needs neither a group index nor a colour source.
ui::Ref<ui::Image> DVDrawing::imageOfGroupButtonMuteActiveWithPadFrame(const ui::Rect& frame)
{
    return GroupButtonDrawing::imageOfGroupButtonMuteActiveWithPadFrame(frame);
}

ui::Ref<ui::Image> DVDrawing::imageOfGroupButtonMuteInactiveWithPadFrame(const ui::Rect& frame)
{
    return GroupButtonDrawing::imageOfGroupButtonMuteInactiveWithPadFrame(frame);
}

ui::Ref<ui::Image> DVDrawing::imageOfFaderLevelLineIpadWithIndex(int groupIndex)
{
    return MixerDrawing::imageOfFaderLevelLineipadWithMainColor(getGroupColor(groupIndex));
}

ui::Ref<ui::Image> DVDrawing::imageOfFaderLevelLineIphoneWithIndex(int groupIndex)
{
    return MixerDrawing::imageOfFaderLevelLineiphoneWithMainColor(getGroupColor(groupIndex));
}

ui::Ref<ui::Image> DVDrawing::imageOfOutlineWithFrame(const ui::Rect& frame, double stroke)
{
    return OutlineDrawing::imageOfOutlineWithFrame(frame, 4, stroke);
}

ui::Ref<ui::Image> DVDrawing::imageOfOutlineiPadWithFrame(const ui::Rect& frame)
{
    return OutlineDrawing::imageOfOutlineWithFrame(frame, 5, 2);
}

// Given a stroke of 2, this makes the same call as imageOfOutlineiPadWithFrame.
ui::Ref<ui::Image> DVDrawing::imageOfOutlineGroupWithFrame(const ui::Rect& frame, double stroke)
{
    return OutlineDrawing::imageOfOutlineWithFrame(frame, 5, stroke);
}

// Tinted by the selected group, unlike the horizontal microphone level, which follows the selected
// pad.
ui::Ref<ui::Image> DVDrawing::imageOfMicrophoneLevelVertical()
{
    return MicDrawing::imageOfMicrophoneLevelVerticalWithMainColor(getCurrentGroupColor());
}

ui::Ref<ui::Image> DVDrawing::imageOfStreamingThreshLed()
{
    return MicDrawing::imageOfStreamingThreshLedWithMainColor(getCurrentGroupColor());
}

ui::Ref<ui::Image> DVDrawing::imageOfVelocityLine()
{
    const DVDrawingColorSource* s = colorSource();
    // A missing source becomes -1, so the range check below turns it away together with indices
    // outside the palette.
    const int index = s ? s->colorForSelectedPad() : -1;
    // This has to come before the cast to size_t, where a negative index would wrap to a huge one.
    // With 18 slots, 0 and 17 pass while -1 and 18 return nullptr.
    if (index < 0 || index >= DVColorConsts::kPaletteSize) return nullptr;
    // Held by reference so that the assignment below writes into the cache and not into a local
    // copy.
    ui::Ref<ui::Image>& slot = velocityLines()[static_cast<std::size_t>(index)];
    // A line drawn at another screen scale (the window moved to another display) is drawn again.
    if (!slot || slot->scale() != ui::Screen::main().scale)
        slot = LivePlayDrawing::imageOfVelocityLineWithMainColor(DVColorConsts::getColor(index));
    // Requests with the same index get the same image until the screen scale changes.
    return slot;
}
