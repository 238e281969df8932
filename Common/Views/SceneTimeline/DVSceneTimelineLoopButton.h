#pragma once
// The two-state loop switch at the start of the timeline: state 0 loops the selected scene, state 1 plays
// through the song. A press steps the state unless the delegate refuses (while recording). Its artwork is the
// device's, named by the prefix the strip's table gives it. Main thread only.
#include "platform/ui/Button.h"
#include "platform/ui/Ref.h"

#include <string>

class DVSceneTimelineLoopButtonDelegate
{
public:
    virtual ~DVSceneTimelineLoopButtonDelegate() = default;
    virtual void buttonStateChanged(int state) = 0;
    virtual bool loopStateCanChange() = 0;
};

class DVSceneTimelineLoopButton : public ui::View
{
public:
    static constexpr int kLoopOn = 0;
    static constexpr int kLoopOff = 1;
    static constexpr const char* kAccessibilityLabel = "Arranger Change Loop Mode";

    // imagePrefix: the device's artwork, as DVSceneTimelineMetrics::loopImagePrefix.
    DVSceneTimelineLoopButton(ui::Rect frame, std::string imagePrefix);

    int state() const { return m_state; }
    void setState(int state);
    void setDelegate(DVSceneTimelineLoopButtonDelegate* delegate) { m_delegate = delegate; }
    DVSceneTimelineLoopButtonDelegate* delegate() const { return m_delegate; }
    ui::Button& button() const { return *m_button; }

    bool canLoopStateChange() const;
    void buttonPressed();

    // The image name of a state ("on.png", "off_pressed.png", ...) in the button's artwork.
    std::string makeImageName(const std::string& suffix) const;

    void layoutSubviews() override;
    void didMoveToSuperview() override;

private:
    void updateDisplay();

    std::string m_imagePrefix;
    int m_state = kLoopOn;
    bool m_wired = false;
    ui::Ref<ui::Button> m_button;
    DVSceneTimelineLoopButtonDelegate* m_delegate = nullptr;
};
