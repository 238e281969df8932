#pragma once
// The application's value control: a thumb image travelling along a track image, horizontally or vertically,
// for a value from 0 to 1. The slider never changes its own value from a touch: a drag or a double tap only
// proposes a value to the delegate, which applies it to its model, reads the model back and calls setValue.
// Owners call prepareSlider from their layout pass; the subviews are rebuilt only when the frame changed.
// Main thread only.
#include "platform/ui/ImageView.h"

#include <cstdint>
#include <optional>

namespace ui {
struct DeviceProfile;
}

class DVSlider;

class DVSliderDelegate
{
public:
    virtual ~DVSliderDelegate() = default;
    // A proposed value; the owner sets the slider back with setValue (animated when asked).
    virtual void sliderValueChangedShouldAnimate(DVSlider& slider, double value, bool shouldAnimate) = 0;
    virtual bool isVerticalSlider(DVSlider& slider)
    {
        (void)slider;
        return false;
    }
    // No answer keeps the slider's last type (0 at first).
    virtual std::optional<int> typeForSlider(DVSlider& slider)
    {
        (void)slider;
        return std::nullopt;
    }
    // The thumb for types other than 1 to 3.
    virtual ui::Ref<ui::Image> sliderImage(DVSlider& slider)
    {
        (void)slider;
        return nullptr;
    }
};

class DVSlider : public ui::ImageView
{
public:
    // What a vertical fader (type 2) does differently per device. The layout that makes a fader gives it
    // faderMetricsFor(its profile); a slider keeps the tablet's until then.
    struct FaderMetrics
    {
        enum class Track { Stretched, TallPhone, LargeTablet };
        // The track: the stretched artwork, the tall phones' long artwork snapped to 13-point steps or the
        // large tablet's tiled artwork snapped to 22-point steps (faderTrackOnTallPhone/OnLargeTablet).
        Track track = Track::Stretched;
        // The tall phones snap their track by the screen's width.
        double screenWidth = 0;
        // The regular tablet's thumb travels the whole control (plus 2 points), not only its own length.
        bool travelsWholeControl = true;
        // The fader's level line: the phone's narrow artwork or the tablet's.
        bool phoneLevelLine = false;
        // Where the level meter inside the fader puts its clip light (DVLevelMeter::peakIndicatorY).
        double peakIndicatorY = -3;
    };
    static FaderMetrics faderMetricsFor(const ui::DeviceProfile& profile);

    explicit DVSlider(ui::Rect frame = {});
    ~DVSlider() override;

    const FaderMetrics& faderMetrics() const { return m_faderMetrics; }
    // Takes effect at the next build (prepareSlider after a frame change).
    void setFaderMetrics(const FaderMetrics& metrics) { m_faderMetrics = metrics; }

    // Skins override it to add their views around the base build.
    virtual void prepareSlider();
    bool shouldRelayout() const;

    void setValue(double value) { setValue(value, false); }
    void setValue(double value, bool animated);
    double value() const { return m_value; }
    void refresh();

    virtual void setEnabled(bool enabled);
    bool enabled() const { return m_enabled; }
    double resetValue() const { return m_resetValue; }
    void setResetValue(double value) { m_resetValue = value; }
    bool useResetToDefault() const { return m_useResetToDefault; }
    void setUseResetToDefault(bool on) { m_useResetToDefault = on; }
    bool useOffsetFineTune() const { return m_useOffsetFineTune; }
    void setUseOffsetFineTune(bool on) { m_useOffsetFineTune = on; }
    bool isTintable() const { return m_isTintable; }
    void setIsTintable(bool on) { m_isTintable = on; }
    DVSliderDelegate* delegate() const { return m_delegate; }
    void setDelegate(DVSliderDelegate* delegate) { m_delegate = delegate; }

    virtual void updateColors();
    void updateSliderImage(ui::Ref<ui::Image> image);
    bool isTouchingThumb() const { return m_isMovingSlider; }
    float minimumValue() const { return 0.0f; }
    float maximumValue() const { return 1.0f; }
    ui::Rect initFrame() const { return m_initFrame; }
    void setInitFrame(ui::Rect frame) { m_initFrame = frame; }
    virtual void releaseUI();

    // What the skins override.
    virtual bool needsScale() const { return true; }
    virtual ui::Ref<ui::Image> imageForSlider();
    void moveSlider(float position) { moveSlider(position, false); }
    virtual void moveSlider(float position, bool animated);
    void setActiveLineLevel(float value) { setActiveLineLevel(value, false); }
    virtual void setActiveLineLevel(float value, bool animated);
    virtual void updateImages(bool disabled);
    virtual std::int64_t correctPosition(std::int64_t position) const;
    virtual bool isTouchInsideSlider(ui::Point point) const;

    // The built state, for owners, skins and tests.
    int type() const { return m_type; }
    bool isVertical() const { return m_isVertical; }
    std::int64_t sliderLength() const { return m_sliderLength; }
    std::int64_t controlLength() const { return m_controlLength; }
    std::int64_t maxLength() const { return m_maxLength; }
    double sliderYOffset() const { return m_sliderYOffset; }
    const ui::Ref<ui::ImageView>& scaleImageView() const { return m_scaleImageView; }
    const ui::Ref<ui::ImageView>& sliderImageView() const { return m_sliderImageView; }
    const ui::Ref<ui::ImageView>& lineImageView() const { return m_lineImageView; }
    const ui::Ref<ui::ImageView>& activeLineImageView() const { return m_activeLineImageView; }
    const ui::Ref<ui::Image>& sliderImageRef() const { return m_sliderImage; }
    // The thumb's position along the axis for a value (vertical: value 1 at 0, the top).
    std::int64_t positionForValue(double value) const;

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

protected:
    // Builds the subviews for the current frame (the frame is not compared).
    void buildSlider();
    // Sets the type and orientation before a build: the delegate's answers; skins with a fixed look force
    // theirs.
    virtual void resolveTypeAndOrientation();
    void doubleTap();
    void endDrag();

    DVSliderDelegate* m_delegate = nullptr;
    int m_type = 0;
    double m_value = 0;
    double m_prevAbsValue = 0;
    double m_anchorValue = 0;
    double m_prevOffsetMult = 1;
    std::int64_t m_sliderLength = 0;
    std::int64_t m_controlLength = 0;
    std::int64_t m_maxLength = 0;
    bool m_isVertical = false;
    ui::Ref<ui::Image> m_backgroundStretchableImage;
    ui::Ref<ui::Image> m_sliderImage;
    ui::Ref<ui::Image> m_activeSliderImage;
    ui::Ref<ui::ImageView> m_scaleImageView;
    ui::Ref<ui::ImageView> m_lineImageView;
    ui::Ref<ui::ImageView> m_activeLineImageView;
    ui::Ref<ui::ImageView> m_sliderImageView;
    bool m_isMovingSlider = false;
    ui::Rect m_sliderStartFrame;
    ui::Point m_startPoint;
    bool m_enabled = false;
    bool m_useResetToDefault = false;
    bool m_useOffsetFineTune = false;
    double m_resetValue = 0;
    double m_sliderYOffset = 0;
    ui::Ref<ui::GestureRecognizer> m_tapGestureRecognizer;
    bool m_isTintable = false;
    ui::Rect m_initFrame;
    FaderMetrics m_faderMetrics;
};

// The fader track of a vertical type 2 slider snaps its height to the artwork's period: 13 points on tall
// phones, 22 on the large tablet. `trackHeight` is the unsnapped height T; the result is the height, the
// offset added to the track's y and, on the large tablet, the thumb's extra y offset.
struct FaderTrackSnap
{
    std::int64_t height = 0;
    double yOffset = 0;
    double thumbYOffset = 0;
};
FaderTrackSnap faderTrackOnTallPhone(double trackHeight, double screenWidth);
FaderTrackSnap faderTrackOnLargeTablet(double trackHeight);
