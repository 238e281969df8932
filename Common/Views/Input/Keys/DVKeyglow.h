#pragma once
// The key lights above one octave row of the keyboard: twelve lights, C to B, each showing whether its note
// is the scale's root, in the scale or outside it, and lit while the note sounds; grey while the keys
// channel holds no sound. The strip places its lights from the width table of the device family its keyboard
// was laid out for, so that they line up with that family's key images. Images are made only when colour,
// loaded state or scale state change; the keyboard's tick only flips a light's highlighted state. Main thread
// only.
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <array>

class DVKeyglowImageProvider
{
public:
    virtual ~DVKeyglowImageProvider() = default;
    virtual ui::Ref<ui::Image> imageForRect(const ui::Rect& rect, int scaleState, bool isPlaying) = 0;
};

class DVKeyglowLED : public ui::ImageView
{
public:
    explicit DVKeyglowLED(ui::Rect frame = {});

    bool isPlaying() const { return _isPlaying; }
    // Switches the prepared highlighted image in or out; never draws.
    void setIsPlaying(bool playing);
    int scaleState() const { return _scaleState; }
    // Redraws only when the state changes or the light has no image yet.
    void setScaleState(int state);
    void calculateImages();

    DVKeyglowImageProvider* imageProvider() const { return _imageProvider; }
    void setImageProvider(DVKeyglowImageProvider* provider) { _imageProvider = provider; } // not owned

    // How often the light made its images (for the redraw rules).
    int drawCount() const { return m_drawCount; }
    // Its two images are made once; the tick only switches between them, which draws the current one
    // straight onto the screen instead of into a backing image of its own first.
    bool cachesContent() const override { return false; }

private:
    bool _isPlaying = false;
    int _scaleState = 0;
    DVKeyglowImageProvider* _imageProvider = nullptr;
    int m_drawCount = 0;
};

class DVKeyglow : public ui::View, public DVKeyglowImageProvider
{
public:
    static constexpr int kLightCount = 12;

    // A strip of `family`'s geometry: 0 tablet, 1 phone 375 wide, 2 phone 414 wide or more, 3 other phones,
    // 4 large tablet (the keyboard's layout hands it the family of the device it is built for).
    DVKeyglow(int family, ui::Rect frame);

    int currentDeviceFamily() const { return _currentDeviceFamily; }
    // The slot of light `index` in a family's row (x and width; the light itself overhangs it by 2 points
    // on each side), and the width of the whole row of slots; keyboard layouts line their keys up with them.
    static ui::Rect slotFrame(int family, int index, double height);
    static double rowWidth(int family);

    int color() const { return _color; }
    void setColor(int color);
    bool instrumentIsLoaded() const { return _instrumentIsLoaded; }
    void setInstrumentIsLoaded(bool loaded);
    bool waitForMultipleUpdate() const { return _waitForMultipleUpdate; }
    // While set, colour and loaded-state changes wait; clearing it redraws every light.
    void setWaitForMultipleUpdate(bool wait);

    // Sets the twelve scale states from the scale type and root (0 C to 11 B) and ends a batch, redrawing
    // each light exactly once when a batch was open.
    void updateScale(int scale, int root);
    // Every light in the scale.
    void disableScale();

    // Null outside 0 to 11.
    DVKeyglowLED* lightAtIndex(int index) const;

    ui::Ref<ui::Image> imageForRect(const ui::Rect& rect, int scaleState, bool isPlaying) override;

private:
    void _commonInit();
    void recalculateAll();

    int _currentDeviceFamily = 0;
    std::array<ui::Ref<DVKeyglowLED>, kLightCount> _lights;
    bool _instrumentIsLoaded = false;
    bool _waitForMultipleUpdate = false;
    int _color = -1;
};
