/*
 * Runs the sliding timeline, the count-in picture and the note-repeat indicators of the phone's
 * main view. On the short phone, which catchers are enabled doubles as the record of whether the
 * timeline is up or down, so a slide started by a tap or by pattern edit goes together with a call
 * to setCatchers. The count-in is polled: each call compares the transport's beat with the last
 * one stored. Indicators come from a pool that grows on demand, and the notification's channel
 * ties one to its finger from show through updates to hide.
 */
#include "iphone/Views/MainView.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Views/Input/DVTouchForwardView.h"
#include "Common/Views/Input/Velocity/DVNoteRepeatWidget.h"
#include "Common/Views/SceneTimeline/DVSceneTimelineViewController.h"
#include "iphone/Views/MainViewParts.h"

#include <cstdio>

using mainviewparts::fade;
using mainviewparts::hiddenTimelineY;

// --- Pattern edit and the short phone's timeline -----------------------------------------------------------

bool MainView::isPatternEditOpen() const
{
    // False as long as there is no pager yet.
    return m_navigation && m_navigation->isPatternEditOpen();
}

// While the timeline is up only its own catcher is on; while it is down only the two over the
// pager and the groups are. Pattern edit turns all three off.
void MainView::setCatchers(bool timeline, bool pagerAndGroups)
{
    if (m_timelineInteraction4S) m_timelineInteraction4S->setUserInteractionEnabled(timeline);
    for (DVTouchForwardView* c : {m_inputNavigationInteraction4S.get(), m_groupInteraction4S.get()}) {
        if (c == nullptr) continue;
        c->setUserInteractionEnabled(pagerAndGroups);
        // Notifying is switched on again with each enabling, so that the next touch is reported.
        if (pagerAndGroups) c->setShouldNotify(true);
    }
}

// Asking for view() first gets the view loaded, since m_navigation is used below without a null
// check.
void MainView::openPatternEdit(bool open, bool animated)
{
    (void)view();
    if (open) resetNotesOnCurrentInputView();
    m_navigation->openPatternEdit(open, animated);
    if (m_tall) return;
    if (open) {
        // The disabled timeline catcher means the timeline is down. This has to be read before
        // setCatchers below turns that catcher off.
        m_timelineWasDown = !m_timelineInteraction4S->isUserInteractionEnabled();
        showTimeline(true, true);
        setCatchers(false, false);
        return;
    }
    // Closing during a recording leaves the timeline up, whatever its position was before.
    if (g_sessionMgr != nullptr && g_sessionMgr->IsRecording()) m_timelineWasDown = false;
    showTimeline(m_timelineWasDown, true);
    if (m_timelineWasDown)
        setCatchers(false, true);
    else
        setCatchers(true, false);
}

void MainView::showTimeline(bool show, bool animated)
{
    if (m_tall || !m_timeline) return;
    ui::View& timeline = m_timeline->view();
    const ui::Rect f = timeline.frame();
    const double target = show ? 0 : hiddenTimelineY(f.height());
    // Any negative y counts as up: a timeline 100 high rests at -60 when raised and at 0 when
    // dropped. A call that would change nothing starts no slide and no shadow fade.
    if ((show && f.y() == 0) || (!show && f.y() < 0)) return;
    const ui::Rect to{0, target, f.width(), f.height()};
    if (!animated) {
        timeline.setFrame(to);
        return;
    }
    ui::animate(fade(kTimelineSlide, ui::Curve::EaseOut), [&timeline, to] { timeline.setFrame(to); });
    ui::PropertyAnimation shadow;
    shadow.property = ui::AnimProperty::LayerShadowOpacity;
    shadow.from = ui::animValue(show ? 0.0 : kTimelineShadow);
    shadow.to = ui::animValue(show ? kTimelineShadow : 0.0);
    shadow.duration = kTimelineSlide;
    // The shadow keeps its end value once the slide is over.
    timeline.layer().shadowOpacity = show ? kTimelineShadow : 0.0;
    ui::addAnimation(timeline, "shadowOpacity", shadow);
}

void MainView::timelineTapped()
{
    showTimeline(true, true);
    setCatchers(false, true);
}

void MainView::padsTapped()
{
    showTimeline(false, true);
    setCatchers(true, false);
}

void MainView::groupsTapped()
{
    padsTapped();
}

void MainView::willStartRecording()
{
    showTimeline(false, true);
}

// --- Count-in ----------------------------------------------------------------------------------------------

void MainView::processCountIn()
{
    const DVTransportState transport = shell().transportState();
    if (!transport.countingIn) {
        // -1 means that no count-in is running, so the picture is hidden once, not on every poll.
        if (m_iCountInPos >= 0) {
            m_iCountInPos = -1;
            m_ivCountIn->setHidden(true);
        }
        return;
    }
    view().bringSubviewToFront(*m_ivCountIn);
    const dvgrouppages::CountInBeat b = dvgrouppages::countInBeat(transport.musicTime);
    if (m_iCountInPos == -1 && !b.onTheBeat() && transport.linkConnected) {
        // With Link peers the count-in may start inside a beat: the first number waits for the next beat.
        m_iCountInPos = b.beat;
        return;
    }
    if (b.beat == m_iCountInPos) return;
    m_ivCountIn->setHidden(false);
    m_iCountInPos = b.beat;
    char name[32];
    // Beat 3 loads TimerTick_3.png.
    std::snprintf(name, sizeof name, "TimerTick_%d.png", static_cast<int>(b.beat));
    m_ivCountIn->setImage(ui::Image::named(name));
}

// --- Note-repeat indicators --------------------------------------------------------------------------------

void MainView::displayNoteRepeatWidget(const foundation::Notification& note)
{
    const bool show = note.userInfo.get("Show").boolOr(false);
    const int channel = static_cast<int>(note.userInfo.get("Channel").integerOr(-1));
    if (!show) {
        for (const auto& w : m_noteRepeatWidgets) {
            if (!w->inUse() || w->channel() != channel) continue;
            // The channel is given up at once, so a new touch on it can get another indicator
            // during the fade. This one stays in use until the fade ends and can't be picked up
            // half faded.
            w->setChannel(-1);
            ui::animate(
                fade(kIndicatorFade, ui::Curve::EaseOut), [w] { w->setAlpha(0); },
                [w](bool) { w->setInUse(false); });
        }
        return;
    }
    // A repeated show for a channel leaves its indicator as it is.
    for (const auto& w : m_noteRepeatWidgets)
        if (w->inUse() && w->channel() == channel) return;
    ui::Ref<DVNoteRepeatWidget> widget;
    for (const auto& w : m_noteRepeatWidgets)
        if (!w->inUse()) {
            widget = w;
            break;
        }
    if (!widget) {
        widget = ui::make<DVNoteRepeatWidget>(ui::Rect{{0, 0}, kIndicatorSize});
        widget->setAlpha(0);
        view().addSubview(widget);
        m_noteRepeatWidgets.push_back(widget);
    }
    const double x = note.userInfo.get("PosX").doubleOr(0);
    const double y = note.userInfo.get("PosY").doubleOr(0);
    const double k = m_indicatorLift;
    const ui::Rect f = widget->frame();
    widget->setChannel(channel);
    // Centred on the finger, starting one height below its final place. With a 62 by 63 frame and
    // a touch at (100, 300), it starts at x 69, y 237 + k and slides up to y 174 + k.
    widget->setFrame({x - f.width() / 2, y + k - f.height(), f.width(), f.height()});
    widget->setInUse(true);
    view().bringSubviewToFront(*widget);
    ui::animate(fade(kIndicatorFade, ui::Curve::EaseOut), [widget] {
        widget->setAlpha(1);
        ui::Rect r = widget->frame();
        r.origin.y -= r.height();
        widget->setFrame(r);
    });
}

void MainView::updateNoteRepeatWidget(const foundation::Notification& note)
{
    const int channel = static_cast<int>(note.userInfo.get("Channel").integerOr(-1));
    for (const auto& w : m_noteRepeatWidgets) {
        // An indicator that is fading out has lost its channel, so its finger's late updates pass
        // it by.
        if (!w->inUse() || w->channel() != channel) continue;
        w->setBeats(static_cast<int>(note.userInfo.get("Beat").integerOr(4)),
                    static_cast<float>(note.userInfo.get("LAlpha").doubleOr(0)),
                    static_cast<float>(note.userInfo.get("RAlpha").doubleOr(0)));
        return;
    }
}
