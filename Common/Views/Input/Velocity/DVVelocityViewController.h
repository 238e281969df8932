#pragma once
// The velocity view: the "Default" bar sets the selected sound's default velocity; the "Live Play" bar plays
// the selected sound at the touched velocity through the active pads or keys page, steers a running note
// repeat's velocity by sliding, and shows a line for every note the pads, the keys and the engine play on
// the selected sound (polled every 0.05 s while visible). The selected sound is the current channel of the
// current group. Main thread only.
#include "Common/Views/Input/Velocity/DVVelocityBarView.h"
#include "Common/Views/Input/Velocity/DVVelocityTouchEvents.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/LayoutConstant.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

class MidiChannel;

class DVVelocityViewController : public ui::ViewController
{
public:
    static constexpr const char* kLayoutName = "DVVelocityViewController";
    static constexpr double kPollSeconds = 0.05;
    static constexpr int kGridLines = 11;
    static constexpr int kLiveLines = 40;
    static constexpr double kProBottomGap = 13;

    explicit DVVelocityViewController(const std::string& layoutName = kLayoutName);
    ~DVVelocityViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

    // Off first drops every finger's slot without telling the input page; the Live Play bar takes several
    // fingers exactly while note repeat is off.
    void setNoteRepeat(bool on);
    bool noteRepeat() const { return m_noteRepeat; }
    // Lifts every finger on the Live Play bar, posting an unpress for each.
    void releaseActiveTouches();
    void cancelTouches() { releaseActiveTouches(); }
    void updateColors();
    void changeDefaultVelocity(double y);
    void refreshDefaultVelocityLine();
    void refresh() { refreshDefaultVelocityLine(); }
    static MidiChannel* getMidiChannel();
    void processNotePressNotification();
    void processNoteUnpressNotification();
    // The poll: a new last note-on velocity of the selected sound flashes a line.
    void runLoop();

    DVVelocityBarView* defaultBar() const { return m_defaultBar.get(); }
    DVVelocityLiveBarView* liveVelocityBar() const { return m_liveVelocityBar.get(); }
    DVVelocityTouchEvents* touchEvents() const { return m_touchEvents.get(); }
    std::vector<ui::LayoutConstant>& bottomConstraints() { return m_bottomConstraints; }
    bool isPolling() const { return m_timer != foundation::kInvalidTimerId; }

    static void registerLayout();

private:
    static void build(ui::LayoutContext& ctx, DVVelocityViewController& owner);
    void removeObservers();

    foundation::TimerId m_timer = foundation::kInvalidTimerId;
    int m_currentAnimationVelocity = -1;
    std::unique_ptr<DVVelocityTouchEvents> m_touchEvents;
    bool m_noteRepeat = false;
    ui::Ref<DVVelocityBarView> m_defaultBar;
    ui::Ref<DVVelocityLiveBarView> m_liveVelocityBar;
    std::vector<ui::LayoutConstant> m_bottomConstraints;
    bool m_observing = false;
};
