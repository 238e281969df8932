#pragma once
// Slider, ProgressView, ActivityIndicatorView and BlurView. Main thread only.
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"

#include "platform/foundation/RunLoop.h"

#include <map>

namespace ui {

// A horizontal slider: a thumb on a track, value min..max; Value Changed while dragging when continuous,
// else on release; Touch Down and Touch Up Inside/Outside as every control.
class Slider : public Control
{
public:
    explicit Slider(Rect frame = {});

    double value() const { return m_value; }
    // Clamped to min..max. `animated` is accepted; the thumb moves at once here.
    void setValue(double value, bool animated = false);
    double minimumValue() const { return m_min; }
    void setMinimumValue(double v);
    double maximumValue() const { return m_max; }
    void setMaximumValue(double v);
    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool on) { m_continuous = on; }

    void setMinimumTrackImage(Ref<Image> image);
    void setMaximumTrackImage(Ref<Image> image);
    void setThumbImage(Ref<Image> image, unsigned state);
    Ref<Image> thumbImageForState(unsigned state) const;
    void setMinimumTrackTintColor(std::optional<Color> c);
    void setMaximumTrackTintColor(std::optional<Color> c);

    // Where the thumb is drawn for a value, in bounds coordinates.
    Rect thumbRect(double value) const;
    void draw(GraphicsContext& ctx, const Rect& dirty) override;

protected:
    bool beginTracking(const Touch& touch, const Event& event) override;
    bool continueTracking(const Touch& touch, const Event& event) override;
    void endTracking(const Touch* touch, const Event* event) override;

private:
    Size thumbSize() const;
    double valueForX(double x) const;

    double m_value = 0;
    double m_min = 0;
    double m_max = 1;
    bool m_continuous = true;
    double m_grabOffset = 0;
    Ref<Image> m_minTrack;
    Ref<Image> m_maxTrack;
    std::map<unsigned, Ref<Image>> m_thumbs;
    std::optional<Color> m_minTint;
    std::optional<Color> m_maxTint;
};

class ProgressView : public View
{
public:
    explicit ProgressView(Rect frame = {});

    double progress() const { return m_progress; }
    // Clamped to 0..1. `animated` is accepted; the bar moves at once here.
    void setProgress(double progress, bool animated = false);
    void setTrackImage(Ref<Image> image);
    void setProgressImage(Ref<Image> image);
    void setTrackTintColor(std::optional<Color> c);
    void setProgressTintColor(std::optional<Color> c);

    void draw(GraphicsContext& ctx, const Rect& dirty) override;

private:
    double m_progress = 0;
    Ref<Image> m_track;
    Ref<Image> m_bar;
    std::optional<Color> m_trackTint;
    std::optional<Color> m_barTint;
};

// A spinner of spokes that turns one step per kActivityStepInterval while animating; hidden when stopped if
// hidesWhenStopped (the default).
class ActivityIndicatorView : public View
{
public:
    explicit ActivityIndicatorView(Rect frame = {});
    ~ActivityIndicatorView() override;

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_timer != foundation::kInvalidTimerId; }
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool on);
    const Color& color() const { return m_color; }
    void setColor(const Color& c);
    int step() const { return m_step; }

    void draw(GraphicsContext& ctx, const Rect& dirty) override;

private:
    bool m_hidesWhenStopped = true;
    Color m_color = Color::white();
    int m_step = 0;
    foundation::TimerId m_timer = foundation::kInvalidTimerId;
};

// A blurred, lightened copy of what lies below the view (the pads page's pressure shortcut). Its alpha
// fades it in and out like any view.
class BlurView : public View
{
public:
    explicit BlurView(Rect frame = {});
    bool cachesContent() const override { return false; }
    void draw(GraphicsContext& ctx, const Rect& dirty) override;
    // How much white is laid over the blurred backdrop.
    static constexpr double kLighten = 0.3;
};

} // namespace ui
