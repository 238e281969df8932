#pragma once
// The application's on/off switch: a knob ring and dot that glide between off (left) and on (right). A tap
// flips it, a drag moves the knob and the release decides. Every change of the state sends value changed,
// also one an owner makes in code; owners read isOn. The glide advances on layout passes, by the time that
// really passed, and asks for the next pass itself until the knob rests. Main thread only.
#include "Common/Views/Controls/Switch/DVAcceleratedMover.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"

class DVAnimatedSwitch : public ui::Control
{
public:
    // Units of travel per second: a flip lasts about 25 ms.
    static constexpr double kMaxSpeed = 40;

    explicit DVAnimatedSwitch(ui::Rect frame = {});

    bool isOn() const { return m_on; }
    void setOn(bool on) { setOn(on, false); }
    void setOn(bool on, bool animated);
    void setEnabled(bool enabled) override;
    int tintType() const { return m_tintType; }
    void setTintType(int type) { m_tintType = type; }
    void updateColors();
    void moveToStateOn(bool on, bool animated);

    void layoutSubviews() override;
    bool beginTracking(const ui::Touch& touch, const ui::Event& event) override;
    bool continueTracking(const ui::Touch& touch, const ui::Event& event) override;
    void endTracking(const ui::Touch* touch, const ui::Event* event) override;
    void cancelTracking(const ui::Event* event) override;

    // The knob's position (0 off .. 1 on) and views, for owners and tests.
    double knobPosition() const { return m_switchCircleMover.getCurrentPosition(); }
    bool isGliding() const { return m_switchCircleMover.isMoving() || m_switchDotMover.isMoving(); }
    const ui::Ref<ui::ImageView>& switchBackground() const { return m_switchBackground; }
    const ui::Ref<ui::ImageView>& switchSliderCircle() const { return m_switchSliderCircle; }
    const ui::Ref<ui::ImageView>& switchSliderCenter() const { return m_switchSliderCenter; }
    // The travel and the dot's padding: a touch at x = dotPadding + travel × t drags the knob to t.
    double travel() const;
    double dotPadding() const;

private:
    void initUI();
    void finishTouch();
    double padding() const;
    void setOnLook(bool on);

    ui::Ref<ui::ImageView> m_switchBackground;
    ui::Ref<ui::ImageView> m_switchSliderCircle;
    ui::Ref<ui::ImageView> m_switchSliderCenter;
    DVAcceleratedMover m_switchCircleMover;
    DVAcceleratedMover m_switchDotMover;
    bool m_on = false;
    bool m_willFlip = false;
    double m_lastUpdatedDate = 0;
    double m_touchStartPosition = 0;
    int m_tintType = 0;
};
