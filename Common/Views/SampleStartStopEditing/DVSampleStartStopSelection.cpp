// The selection of the start/stop editor: two cursors over the waveform, the bar between them, and the
// mapping between track positions and times as the waveform scrolls and zooms.
#include "Common/Additional/UIImage+DVAdditional.h"
#include "Common/Views/SampleStartStopEditing/DVSampleStartStopEditingViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

using UIImageDVAdditional::stretchableImageNamed;

namespace {

// Drops the fraction toward zero, so 2.9 gives 2 and -0.5 gives 0.
std::int64_t truncated(double v)
{
    // Positions far off the track (a time scrolled a long way out of view) stay representable.
    constexpr double kLimit = 1e15;
    return static_cast<std::int64_t>(std::trunc(std::clamp(v, -kLimit, kLimit)));
}

} // namespace

// Maps a time to a point in the view, whose track begins one interaction length from the left.
// With a length of 20, 300 active points and 3 s visible from zero, 1 s lands at 1 * 100 + 20 =
// 120. The end cursor's position is this value; the start cursor's is one interaction length less,
// here 100.
std::int64_t DVSampleStartStopEditingViewController::xPosByTime(double t) const
{
    return truncated((t - m_zeroPointTime) * m_velocity + static_cast<double>(m_interactionViewLength));
}

// Inverse of the mapping for the start cursor, whose position already excludes the interaction
// length: 100 / 300 * 3 gives 1 s. The active length must not be zero, which the callers check
// beforehand.
double DVSampleStartStopEditingViewController::startTimeByX(double x) const
{
    return x / m_activeViewLength * m_duration + m_zeroPointTime;
}

// The end cursor's position includes the interaction length, so it is taken off first: (120 - 20)
// / 300 * 3 gives 1 s.
double DVSampleStartStopEditingViewController::endTimeByX(double x) const
{
    return (x - static_cast<double>(m_interactionViewLength)) / m_activeViewLength * m_duration +
           m_zeroPointTime;
}

void DVSampleStartStopEditingViewController::recomputeSpeed()
{
    // Until the waveform reports a visible duration (or before it is laid out) there is no mapping.
    if (m_duration > 0 && m_activeViewLength > 0) {
        // Velocity is points per second and the minimum step is seconds per point: 300 points over
        // 3 s give 100 and 0.01.
        m_velocity = m_activeViewLength / m_duration;
        m_minStep = m_duration / m_activeViewLength;
    } else {
        m_velocity = 0;
        m_minStep = 0;
    }
}

void DVSampleStartStopEditingViewController::placeCursorsAndBar()
{
    if (!m_infoBarControl) return;
    // The bar fills the gap between the cursors: with start 100, end 220 and an interaction length
    // of 20 it begins at 120 and is 100 wide.
    m_infoBarControl->setBarPosition(m_startXPosition + m_interactionViewLength,
                                     m_endXPosition - m_startXPosition - m_interactionViewLength);
}

// Moves everything that shows the start: bar, touch area and line. It leaves m_startTime alone, so
// callers must keep the time in step.
void DVSampleStartStopEditingViewController::setStartXPosition(std::int64_t position)
{
    if (position == m_startXPosition) return;
    m_startXPosition = position;
    placeCursorsAndBar();
    if (m_startInteractionView) {
        ui::Rect f = m_startInteractionView->frame();
        // The touch area begins m_interactionAreaOffset before the cursor position; the drag code
        // adds the same offset back.
        f.origin.x = static_cast<double>(position - m_interactionAreaOffset);
        m_startInteractionView->setFrame(f);
    }
    if (m_startLineImageView) {
        ui::Rect f = m_startLineImageView->frame();
        // The inner max keeps the upper bound from falling below the lower one, as std::clamp
        // requires ordered bounds.
        f.size.width =
            static_cast<double>(std::clamp(position + m_interactionViewLength + m_startLineOffset,
                                           m_minStartXValue, std::max(m_minStartXValue, m_maxStartXValue)));
        m_startLineImageView->setFrame(f);
    }
}

void DVSampleStartStopEditingViewController::setEndXPosition(std::int64_t position)
{
    if (position == m_endXPosition) return;
    m_endXPosition = position;
    placeCursorsAndBar();
    if (m_endInteractionView) {
        ui::Rect f = m_endInteractionView->frame();
        f.origin.x = static_cast<double>(position);
        m_endInteractionView->setFrame(f);
    }
    // The bar and touch area have already been placed at the requested position; from here the
    // stored position and the line are held to the end cursor's range.
    m_endXPosition = std::clamp(m_endXPosition, m_minEndXValue, std::max(m_minEndXValue, m_maxEndXValue));
    if (m_endLineImageView) {
        ui::Rect f = m_endLineImageView->frame();
        f.origin.x = static_cast<double>(m_endXPosition);
        // The line reaches from the cursor to two interaction lengths past the view: with a view
        // of 340, a length of 20 and the end at 220 it is 160 wide. The max stops the width from
        // going negative.
        f.size.width = static_cast<double>(
            std::max<std::int64_t>(0, m_viewLength + 2 * m_interactionViewLength - m_endXPosition));
        m_endLineImageView->setFrame(f);
    }
}

// An unchanged time is normally ignored, but after a scroll or zoom the same time belongs at
// another point, so m_forcedUpdate lets it through. With no visible duration yet, only the time is
// stored and the position follows later.
void DVSampleStartStopEditingViewController::setStartTime(double t)
{
    if (!m_forcedUpdate && t == m_startTime) return;
    m_startTime = t;
    if (m_duration > 0) setStartXPosition(xPosByTime(t) - m_interactionViewLength);
}

void DVSampleStartStopEditingViewController::setEndTime(double t)
{
    if (!m_forcedUpdate && t == m_endTime) return;
    m_endTime = t;
    if (m_duration > 0) setEndXPosition(xPosByTime(t));
}

// Brings times and positions back in line after the mapping changes. A cursor that is not held
// keeps its time and moves on screen; a held one stays under the finger and takes the time now
// beneath it. The other cursor is then adjusted so the selection stays at least about one step
// long and no longer than the maximum.
void DVSampleStartStopEditingViewController::updateStartStopPositions()
{
    // No visible duration yet: times cannot become positions.
    if (m_duration <= 0 || m_activeViewLength <= 0) return;
    m_forcedUpdate = true;
    const std::int64_t m = m_interactionViewLength;
    if (m_isActiveStartCursor) {
        m_startTime = startTimeByX(static_cast<double>(m_startXPosition));
    } else if (m_isActiveEndCursor) {
        m_endTime = endTimeByX(static_cast<double>(m_endXPosition));
        // The held end has met or passed the start, so the start is pushed to one point before it.
        // With the end at 220 and an interaction length of 20, the start goes to 199, which at
        // 0.01 s per point is 1.99 s against 2.00 s.
        if (m_endTime - m_startTime <= m_minStep) {
            setStartXPosition(m_endXPosition - m - 1);
            m_startTime = startTimeByX(static_cast<double>(m_startXPosition));
        } else {
            // Beyond the maximum the start is drawn along behind the end; otherwise it keeps its
            // time and is only placed again.
            setStartTime(m_endTime - m_startTime >= kMaxSelectionSeconds ? m_endTime - kMaxSelectionSeconds
                                                                         : m_startTime);
        }
    } else {
        setStartTime(m_startTime);
    }
    if (m_isActiveEndCursor) {
        m_endTime = endTimeByX(static_cast<double>(m_endXPosition));
    } else if (m_isActiveStartCursor) {
        // The same limits with the roles swapped: the start is held, and the end gives way.
        if (m_endTime - m_startTime <= m_minStep) {
            setEndXPosition(m_startXPosition + m + 1);
            m_endTime = endTimeByX(static_cast<double>(m_endXPosition));
        } else {
            setEndTime(m_endTime - m_startTime >= kMaxSelectionSeconds ? m_startTime + kMaxSelectionSeconds
                                                                       : m_endTime);
        }
    } else {
        setEndTime(m_endTime);
    }
    // Must be cleared again, or the setters would go on redoing work for unchanged times.
    m_forcedUpdate = false;
}

// Only updates the display: the selection itself is limited by the callers. Drag code passes the
// length the finger asked for, so pulling past the maximum lights the bar's maximum state while
// the label stays at the limit.
void DVSampleStartStopEditingViewController::setSelectedSampleDuration(double seconds)
{
    if (seconds >= kMaxSelectionSeconds) {
        if (m_infoBarControl) m_infoBarControl->setIsMaxSize(true);
        seconds = kMaxSelectionSeconds;
    } else if (m_infoBarControl) {
        m_infoBarControl->setIsMaxSize(false);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%0.2fs", seconds);
    if (m_selectionDurationLabel) m_selectionDurationLabel->setText(text);
}

void DVSampleStartStopEditingViewController::deactivateStartCursor()
{
    m_isActiveStartCursor = false;
    if (m_startLineImageView) m_startLineImageView->setImage(stretchableImageNamed("WaveFormStartLine"));
}

void DVSampleStartStopEditingViewController::deactivateEndCursor()
{
    m_isActiveEndCursor = false;
    if (m_endLineImageView) m_endLineImageView->setImage(stretchableImageNamed("WaveFormEndLine"));
}

// Toggles the zoom: a selection that already fills the view goes back to the whole track, and any
// other selection is zoomed to fill it.
void DVSampleStartStopEditingViewController::processDoubleTap()
{
    if (!m_isLoaded || !m_waveformView) return;
    // Held cursors are released first, because the updates that follow a zoom would keep them at
    // their point and change their times.
    if (m_isActiveStartCursor) deactivateStartCursor();
    if (m_isActiveEndCursor) deactivateEndCursor();
    const std::int64_t viewEnd = m_viewLength - m_interactionViewLength;
    // For a view of 340 and an interaction length of 20, a full selection has its start at 0 and
    // its end at 320. One point either way is allowed because positions are truncated.
    if (m_startXPosition == 0 && std::llabs(m_endXPosition - viewEnd) <= 1) {
        m_waveformView->setWaveOffset(0);
        m_waveformView->setVisibleDuration(static_cast<float>(m_trackDuration * 1000.0));
    } else {
        // At least one frame at 44100 Hz, about 0.023 ms, so an empty selection never asks for a
        // zero visible duration.
        const double ms = std::max((m_endTime - m_startTime) * 1000.0, 1000.0 / 44100.0);
        m_waveformView->setVisibleDuration(static_cast<float>(ms));
        m_waveformView->setWaveOffset(static_cast<float>(m_startTime * 1000.0));
    }
}

// ---- the cursors ----

void DVSampleStartStopEditingViewController::userInteractionTouchBeganAtPoin(DVUserInteractionView* view,
                                                                             ui::Point point)
{
    // Dragging the bar and dragging a cursor both write the selection times, so the bar's move
    // ends here; movingStarted does the reverse. A view other than the start's is taken as the
    // end's.
    if (m_infoBarControl) m_infoBarControl->deactivateMoving();
    if (view == m_startInteractionView.get()) {
        m_isActiveStartCursor = true;
        m_startPoint = point.x;
        m_startLineImageView->setImage(stretchableImageNamed("WaveFormStartActiveLine"));
    } else {
        m_isActiveEndCursor = true;
        m_endPoint = point.x;
        m_endLineImageView->setImage(stretchableImageNamed("WaveFormEndActiveLine"));
    }
}

void DVSampleStartStopEditingViewController::userInteractionTouchMovedToPoin(DVUserInteractionView* view,
                                                                             ui::Point point)
{
    if (m_duration <= 0 || m_activeViewLength <= 0) return;
    const std::int64_t m = m_interactionViewLength;
    if (view == m_startInteractionView.get() && m_isActiveStartCursor) {
        // The movement is measured from the point first touched and added to the current frame:
        // grabbed at 12 and now at 17, the cursor moves by 5.
        std::int64_t position =
            truncated(m_startInteractionView->frame().origin.x + (point.x - m_startPoint) +
                      static_cast<double>(m_interactionAreaOffset));
        const auto endOrigin = static_cast<std::int64_t>(m_endInteractionView->frame().origin.x);
        // Keeps the start on the view and at least one point clear of the end: with the end at 220
        // and an interaction length of 20, the largest position is 199.
        if (position < 0)
            position = 0;
        else if (position + m >= endOrigin)
            position = endOrigin - m - 1;
        const double dragged = startTimeByX(static_cast<double>(position));
        double start = dragged;
        if (m_endTime - start > kMaxSelectionSeconds) {
            start = m_endTime - kMaxSelectionSeconds;
            position = xPosByTime(start) - m;
        }
        // Stored directly, as setStartTime would work the position out again from the time, and
        // truncation could put it one point off the finger.
        m_startTime = start;
        setStartXPosition(position);
        setSelectedSampleDuration(m_endTime - dragged);
    } else if (view == m_endInteractionView.get() && m_isActiveEndCursor) {
        std::int64_t position = truncated(m_endInteractionView->frame().origin.x + (point.x - m_endPoint));
        const ui::Rect startFrame = m_startInteractionView->frame();
        // The end may come no closer than one point past the right edge of the start's touch area.
        const auto lowest = static_cast<std::int64_t>(startFrame.origin.x + startFrame.size.width) + 1;
        if (position < lowest)
            position = lowest;
        else if (position + m > m_viewLength)
            position = m_viewLength - m;
        double dragged = endTimeByX(static_cast<double>(position));
        // The visible span can run past the end of the track, so the right edge of the view is not
        // limit enough. With 3 s visible over 300 points, a 2.5 s track pins the end at 270.
        if (dragged > m_trackDuration) {
            dragged = m_trackDuration;
            position = xPosByTime(dragged);
        }
        double end = dragged;
        if (end - m_startTime > kMaxSelectionSeconds) {
            end = m_startTime + kMaxSelectionSeconds;
            position = xPosByTime(end);
        }
        m_endTime = end;
        setEndXPosition(position);
        // The length before the maximum was applied is passed on, so the display can tell that the
        // limit was reached.
        setSelectedSampleDuration(dragged - m_startTime);
    }
}

void DVSampleStartStopEditingViewController::userInteractionTouchEndedAtPoinWithAcceleration(
    DVUserInteractionView* view, ui::Point, float)
{
    if (view == m_startInteractionView.get())
        deactivateStartCursor();
    else
        deactivateEndCursor();
}

// ---- the bar ----

ui::Ref<ui::Image> DVSampleStartStopEditingViewController::barImage()
{
    return stretchableImageNamed("InfoBarBkg");
}

ui::Ref<ui::Image> DVSampleStartStopEditingViewController::barDisabledImage()
{
    return stretchableImageNamed("InfoBarLightBkg");
}

ui::Ref<ui::Image> DVSampleStartStopEditingViewController::centerImage()
{
    return ui::Image::named("ThreeStripsLight");
}

ui::Ref<ui::Image> DVSampleStartStopEditingViewController::centerDisabledImage()
{
    return ui::Image::named("ThreeStripsLight");
}

void DVSampleStartStopEditingViewController::movingStarted()
{
    if (m_isActiveStartCursor) deactivateStartCursor();
    if (m_isActiveEndCursor) deactivateEndCursor();
    // moveWithOffset counts its offset from these times, not from its previous call, so rounding
    // does not build up during a drag.
    m_startMovingTime = m_startTime;
    m_endMovingTime = m_endTime;
}

// Shifts both times together and keeps the length at either end of the track. At 0.01 s per point,
// an offset of 50 moves 1 s to 2 s on to 1.5 s to 2.5 s; on a track of 2.2 s it stops at 1.2 s to
// 2.2 s.
void DVSampleStartStopEditingViewController::moveWithOffset(std::int64_t offset)
{
    const double shift = static_cast<double>(offset) * m_minStep;
    const double start = m_startMovingTime + shift;
    const double end = m_endMovingTime + shift;
    // Read before the setters run, since they change the times it comes from.
    const double length = m_endTime - m_startTime;
    if (offset >= 1) {
        if (end > m_trackDuration) {
            setEndTime(m_trackDuration);
            setStartTime(m_trackDuration - length);
        } else {
            setStartTime(start);
            setEndTime(end);
        }
    } else if (offset == 0) {
        setStartTime(m_startMovingTime);
        setEndTime(m_endMovingTime);
    } else if (start > 0) {
        setStartTime(start);
        setEndTime(end);
    } else {
        setStartTime(0);
        setEndTime(length);
    }
}

// ---- the waveform ----

void DVSampleStartStopEditingViewController::waveDidScroll(float offsetMs)
{
    // The waveform reports milliseconds while the editor works in seconds. Scrolling leaves the
    // scale alone, so the speed needs no new calculation.
    m_zeroPointTime = offsetMs / 1000.0;
    updateStartStopPositions();
}

void DVSampleStartStopEditingViewController::waveDidZoom(float offsetMs, float durationMs)
{
    m_zeroPointTime = offsetMs / 1000.0;
    m_duration = durationMs / 1000.0;
    // Has to come before the update, which uses the new velocity and minimum step to place the
    // cursors.
    recomputeSpeed();
    updateStartStopPositions();
}

void DVSampleStartStopEditingViewController::setEditPosition(float start, float duration, float)
{
    m_startTime = start;
    m_endTime = static_cast<double>(start) + duration;
    // Does nothing until the waveform has a visible duration; the times are kept and a later zoom
    // or layout places them.
    updateStartStopPositions();
    placeCursorsAndBar();
    setSelectedSampleDuration(duration);
}

// ---- layout ----

void DVSampleStartStopEditingViewController::layoutSubviews()
{
    if (!m_waveformPlaceholder || !m_dialogView) return;
    const ui::Rect frame = m_waveformPlaceholder->frame();
    // Layout can run often, so the work is done only when the placeholder's frame has really
    // changed.
    if (frame == m_prevFrame) return;
    m_prevFrame = frame;
    const std::int64_t m = m_interactionViewLength;
    m_viewLength = static_cast<std::int64_t>(m_dialogView->bounds().size.width);
    // The track takes the view's width less one interaction length on each side: 340 with a length
    // of 20 leaves 300.
    m_activeViewLength = static_cast<double>(m_viewLength - 2 * m);
    // The part of the start line's built width beyond the interaction length widens the cursor
    // ranges. With a built width of 26 and a length of 20 it is 6, so in a view of 340 the start
    // line's width runs from 6 to 352 and the end position from -6 to 352.
    m_startLineOffset = m_startLineBuiltWidth - m;
    m_minStartXValue = m_startLineOffset;
    m_maxStartXValue = m_viewLength + 2 * m_startLineOffset;
    m_minEndXValue = -m_startLineOffset;
    m_maxEndXValue = m_maxStartXValue;
    m_minPlayCursorXValue = m;
    m_maxPlayCursorXValue = m_viewLength - m;
    recomputeSpeed();
    updateStartStopPositions();
}

// Centres the cursor image on the time's point, so a width of 10 at point 120 starts at 115, and
// hides it when that point lies outside the track area. It also sets the visibility, so a caller
// that wants another state must set it afterwards.
void DVSampleStartStopEditingViewController::setPlayCursorInTime(double t)
{
    if (!m_playCursorImageView || m_duration <= 0) return;
    const std::int64_t x = xPosByTime(t);
    ui::Rect f = m_playCursorImageView->frame();
    f.origin.x = static_cast<double>(x) - f.size.width / 2;
    m_playCursorImageView->setFrame(f);
    m_playCursorImageView->setHidden(x < m_minPlayCursorXValue || x > m_maxPlayCursorXValue);
}
