/*
 * Shows a row of lights, one per note, whose pictures depend on the scale, the colour and whether
 * an instrument is loaded. Each light asks the row, its image provider, for a normal and a
 * highlighted image and keeps both, so a playing note only switches the highlight. Changes redraw
 * at once unless a batch is open; a batch ends through setWaitForMultipleUpdate, updateScale or
 * disableScale, each of which then draws every light once.
 */
#include "Common/Views/Input/Keys/DVKeyglow.h"

#include "Common/Views/Artwork/DVKeyglowLEDDrawing.h"
#include "dsp/music/DVScaleChordDefinitions.h"

#include <algorithm>
#include <vector>

namespace {

// Widths run from left to right in points; margin is the gap between one light and the next.
struct FamilyGeometry
{
    double margin;
    std::array<double, DVKeyglow::kLightCount> widths;
};

// Light widths per family, matched to the key images of each family's keyboard.
constexpr std::array<FamilyGeometry, 5> kGeometry = {{
    {5, {44, 41, 43, 41, 42, 39, 41, 39, 41, 39, 41, 38}},
    {3, {30, 26, 29, 26, 29, 27, 24, 27, 26, 27, 26, 29}},
    {3, {32, 30, 32, 30, 32, 29, 30, 29, 30, 29, 30, 31}},
    {3, {25, 22, 23, 22, 24, 23, 22, 22, 22, 22, 22, 22}},
    {5, {63, 66, 64, 63, 64, 60, 62, 59, 62, 61, 61, 59}},
}};

// Each light overhangs its slot by this much on both sides, for the glow.
constexpr double kGlowOverhang = 2;

std::size_t slot(int i)
{
    return static_cast<std::size_t>(i);
}

} // namespace

DVKeyglowLED::DVKeyglowLED(ui::Rect frame) : ui::ImageView(frame) {}

void DVKeyglowLED::setIsPlaying(bool playing)
{
    // Both images already exist, so a change of playing state draws nothing.
    if (playing == _isPlaying) return;
    _isPlaying = playing;
    setHighlighted(playing);
}

void DVKeyglowLED::setScaleState(int state)
{
    // The image test lets the first call draw even if the state equals the starting one.
    if (state == _scaleState && image() != nullptr) return;
    _scaleState = state;
    calculateImages();
}

void DVKeyglowLED::calculateImages()
{
    // Without a provider nothing is drawn or counted.
    if (_imageProvider == nullptr) return;
    ++m_drawCount;
    setImage(_imageProvider->imageForRect(bounds(), _scaleState, false));
    setHighlightedImage(_imageProvider->imageForRect(bounds(), _scaleState, true));
}

DVKeyglow::DVKeyglow(int family, ui::Rect frame) : ui::View(frame), _currentDeviceFamily(family)
{
    _commonInit();
}

ui::Rect DVKeyglow::slotFrame(int family, int index, double height)
{
    // A family outside 0 to 4 uses the nearest table entry.
    const FamilyGeometry& g = kGeometry[slot(std::clamp(family, 0, 4))];
    double x = 0;
    // For family 0, index 2 starts at (5 + 44) + (5 + 41) = 95. The extra point for family 2
    // shifts lights 5 and up.
    for (int j = 0; j < index && j < kLightCount; ++j) {
        x += g.margin + g.widths[slot(j)];
        // The wide phones' key images leave one more point between E and F.
        if (family == 2 && j == 4) x += 1;
    }
    return {x, 0, g.widths[slot(std::clamp(index, 0, kLightCount - 1))], height};
}

double DVKeyglow::rowWidth(int family)
{
    // The right edge of the last light, with no margin after it: family 0 gives 489 + 11 * 5 =
    // 544.
    const ui::Rect last = slotFrame(family, kLightCount - 1, 0);
    return last.maxX();
}

void DVKeyglow::_commonInit()
{
    setBackgroundColor(ui::Color::clear());
    setUserInteractionEnabled(false);
    // Starting at -1 makes the first setColor with any other value count as a change.
    _color = -1;
    _instrumentIsLoaded = false;
    const double height = bounds().height();
    for (int j = 0; j < kLightCount; ++j) {
        const ui::Rect s = slotFrame(_currentDeviceFamily, j, height);
        // In family 0 the first light runs from -2 to 46 and the second starts at 47. With margins
        // of 3, neighbours overlap by one point.
        auto light =
            ui::make<DVKeyglowLED>(ui::Rect(s.x() - kGlowOverhang, 0, s.width() + 2 * kGlowOverhang, height));
        light->setBackgroundColor(ui::Color::clear());
        light->setImageProvider(this);
        light->setUserInteractionEnabled(false);
        addSubview(light);
        _lights[slot(j)] = light;
    }
}

void DVKeyglow::recalculateAll()
{
    for (const auto& light : _lights) light->calculateImages();
}

void DVKeyglow::setColor(int color)
{
    if (color == _color) return;
    _color = color;
    // During a batch the value is only stored; the redraw comes when the batch ends.
    if (!_waitForMultipleUpdate) recalculateAll();
}

void DVKeyglow::setInstrumentIsLoaded(bool loaded)
{
    if (loaded == _instrumentIsLoaded) return;
    _instrumentIsLoaded = loaded;
    if (!_waitForMultipleUpdate) recalculateAll();
}

void DVKeyglow::setWaitForMultipleUpdate(bool wait)
{
    if (wait == _waitForMultipleUpdate) return;
    _waitForMultipleUpdate = wait;
    // Closing a batch redraws every light, even if nothing changed meanwhile.
    if (!wait) recalculateAll();
}

void DVKeyglow::updateScale(int scale, int root)
{
    const bool batchWasOpen = _waitForMultipleUpdate;
    // Cleared directly, because setWaitForMultipleUpdate(false) would redraw all the lights and
    // the loop below would then draw them again.
    _waitForMultipleUpdate = false;
    std::vector<DVScaleNoteState> states;
    states.reserve(kLightCount);
    DVScaleChordDefinitions::getNoteStatesForScaleAndRoot(static_cast<DVScaleTypeEnum>(scale),
                                                          static_cast<DVScaleRootEnum>(root), states);
    for (int k = 0; k < kLightCount; ++k) {
        DVKeyglowLED& light = *_lights[slot(k)];
        // Notes missing from the result fall back to state 1, the one disableScale gives every
        // light.
        const int want = slot(k) < states.size() ? static_cast<int>(states[slot(k)]) : 1;
        // After a batch every light draws exactly once: through its new state, or here for the colour
        // or loaded state the batch may have changed.
        if (light.scaleState() != want || !batchWasOpen)
            light.setScaleState(want);
        else
            light.calculateImages();
    }
}

void DVKeyglow::disableScale()
{
    const bool batchWasOpen = _waitForMultipleUpdate;
    _waitForMultipleUpdate = false;
    for (const auto& light : _lights) {
        // Outside a batch, setScaleState skips lights that already have state 1 and an image.
        if (light->scaleState() != 1 || !batchWasOpen)
            light->setScaleState(1);
        else
            light->calculateImages();
    }
}

DVKeyglowLED* DVKeyglow::lightAtIndex(int index) const
{
    return index >= 0 && index < kLightCount ? _lights[slot(index)].get() : nullptr;
}

ui::Ref<ui::Image> DVKeyglow::imageForRect(const ui::Rect& rect, int scaleState, bool isPlaying)
{
    // Colour and loaded state are shared by the whole row, so a change to either one redraws every
    // light.
    return DVKeyglowLEDDrawing::instance().ledForRect(rect, _color, scaleState, isPlaying,
                                                      _instrumentIsLoaded);
}
