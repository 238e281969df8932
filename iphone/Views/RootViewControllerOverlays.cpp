/*
 * Shows one panel at a time in the overlay view above the performance screen and takes it away
 * again. A request fills the panel's slot, hides what is up, returns to the performance screen,
 * then places the new view and orders the toolbars around it. Hiding ends in a cleanup that either
 * empties the old panel's slot or keeps it for the next showing. m_current is a plain pointer
 * beside the owning slots in m_panels, so it has to be cleared or replaced whenever a slot is
 * emptied. The frame passed in also selects the stacking order.
 */
#include "iphone/Views/RootViewController.h"

#include "Common/Views/Input/Velocity/DVArpSettingsViewController.h"
#include "Common/Views/Input/Velocity/DVVelocityComplexViewController.h"
#include "platform/ui/ScrollView.h"

#include <vector>

namespace {

// Exact comparison without tolerance: it matches because both sides come from the same arithmetic
// on the same frames.
bool sameRect(const ui::Rect& a, const ui::Rect& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

} // namespace

// --- The overlay host ---------------------------------------------------------------------------------

bool RootViewController::currentPanel(DVPhonePanel& p) const
{
    // p is written only when true is returned. A controller shown without a slot of its own also
    // gives false.
    if (m_current == nullptr) return false;
    for (int i = 0; i < kDVPhonePanelCount; ++i) {
        if (m_panels[i].get() == m_current) {
            p = static_cast<DVPhonePanel>(i);
            return true;
        }
    }
    return false;
}

void RootViewController::dropPanel(DVPhonePanel p)
{
    ui::Ref<ui::ViewController>& slot = m_panels[index(p)];
    // Asking an unloaded controller for its view would build the view just to remove it.
    if (slot && slot->isViewLoaded()) slot->view().removeFromSuperview();
    slot.reset();
}

void RootViewController::presentPanel(DVPhonePanel p, const ui::Rect& frame)
{
    // Called for its effect on the slot, which is read next.
    panel(p);
    // A copy: hiding the panel shown now may drop this very slot.
    const ui::Ref<ui::ViewController> controller = m_panels[index(p)];
    presentViewController(controller, frame);
}

void RootViewController::presentViewController(const ui::Ref<ui::ViewController>& controller,
                                               const ui::Rect& frame)
{
    if (!controller) return;
    // The caller's reference may be a slot the hiding below empties.
    const ui::Ref<ui::ViewController> keep = controller;
    const bool noteRepeat = keep == m_panels[index(DVPhonePanel::NoteRepeat)];
    // The note-repeat settings sit over the pads the notes are held on; every other panel covers them.
    double offset = 0;
    if (noteRepeat) {
        // The shift moves the view down without shortening it. On the tall phone
        // rectShortBottomOverlay ends 3 above the bottom toolbar, so the shifted view ends exactly
        // at it.
        offset = isTallPhone() ? 3 : 0;
        // Over the velocity page or over itself, the settings leave the held notes to the page below.
        if (auto* velocity = dynamic_cast<DVVelocityComplexViewController*>(m_current))
            velocity->setShowingOtherArpViewController(true);
        else if (dynamic_cast<DVArpSettingsViewController*>(m_current) != nullptr)
            if (auto* settings = dynamic_cast<DVArpSettingsViewController*>(keep.get()))
                settings->setShowingOtherArpViewController(true);
    } else {
        m_mainViewController->resetNotesOnCurrentInputView();
    }
    // Looked up before hiding, which may empty the slot; -1 stands for a controller that has no
    // slot.
    int slot = -1;
    for (int i = 0; i < kDVPhonePanelCount; ++i)
        if (m_panels[i] == keep) slot = i;
    // The old panel's flag set above is still up while its view is taken out; the cleanup at the
    // end of this call lowers it.
    hideCurrentOverlayViewController();
    // A panel shown again over itself stays the one in its slot.
    if (slot >= 0 && !m_panels[slot]) m_panels[slot] = keep;
    moveToScreen(DVScreenPerformance, false);
    m_overlayView->setFrame(frame);
    ui::View& shown = keep->view();
    ui::Rect inside = m_overlayView->bounds();
    inside.origin.y += offset;
    shown.setFrame(inside);
    m_overlayView->addSubview(keep->viewRef());
    m_overlayView->setHidden(false);
    ui::View& root = view();
    // The overlay overlaps the toolbars by a few points, so the toolbar it touches has to lie on
    // top. The velocity page's frame equals the both-toolbars one on the short phone and the one
    // without the timeline on the tall phone. The note-repeat strip is meant for none of these and
    // keeps the present order.
    if (sameRect(frame, rectExcludingTopToolbar())) {
        root.bringSubviewToFront(*m_overlayView);
        root.bringSubviewToFront(*m_topView);
    } else if (sameRect(frame, rectExcludingBothToolbars())) {
        root.bringSubviewToFront(*m_topView);
        root.bringSubviewToFront(*m_bottomView);
    } else if (sameRect(frame, rectExcludingBottomToolbar()) ||
               sameRect(frame, rectExcludingBothToolbarsAndTimeline())) {
        root.bringSubviewToFront(*m_overlayView);
        root.bringSubviewToFront(*m_bottomView);
    }
    // Set last, because the hiding above clears it.
    m_current = keep.get();
}

void RootViewController::hideCurrentOverlayViewController()
{
    // Undoes what didOpenNoteRepeat hides; that method therefore hides the buttons only after
    // presenting its panel.
    if (m_mainViewController) m_mainViewController->groupButtonsPanelView().view().setHidden(false);
    if (m_overlayView) {
        // Loops over a copy, so that removing a view cannot disturb the iteration.
        for (const ui::Ref<ui::View>& v : std::vector<ui::Ref<ui::View>>(m_overlayView->subviews()))
            v->removeFromSuperview();
        m_overlayView->setHidden(true);
    }
    if (m_bottomToolbar) m_bottomToolbar->deselectAllButtons();
    if (m_topToolbar) m_topToolbar->deselectOpenScreenButtons();
    cleanupPresentedViewControllerIfNeeded();
}

// May run twice in a row, as when the sample screen is opened by a quick action: the second run
// finds no current panel and just leaves the pointer null.
void RootViewController::cleanupPresentedViewControllerIfNeeded()
{
    if (m_mainViewController && m_mainViewController->isPatternEditOpen())
        m_mainViewController->openPatternEdit(false, false);
    DVPhonePanel p{};
    if (!currentPanel(p)) {
        m_current = nullptr;
        return;
    }
    // The menu, the velocity page and the sample screen start fresh each time; the others keep their state.
    if (p == DVPhonePanel::Menu)
        if (MenuView* menu = menuView()) menu->closeAllSubMenus();
    switch (p) {
    case DVPhonePanel::Velocity:
        // Must come before dropPanel, which may release the last reference to the controller.
        if (auto* velocity = dynamic_cast<DVVelocityComplexViewController*>(m_current))
            velocity->setShowingOtherArpViewController(false);
        dropPanel(p);
        break;
    case DVPhonePanel::Menu:
    case DVPhonePanel::SampleEdit:
        dropPanel(p);
        break;
    case DVPhonePanel::NoteRepeat:
        if (auto* settings = dynamic_cast<DVArpSettingsViewController*>(m_current))
            settings->setShowingOtherArpViewController(false);
        break;
    case DVPhonePanel::Tempo:
    case DVPhonePanel::SoundBrowser:
        break;
    }
    m_current = nullptr;
}

ui::Rect RootViewController::rectExcludingTopToolbar()
{
    const ui::Rect v = view().bounds();
    const ui::Rect t = m_topView->frame();
    // Reaches 3 points under the toolbar. With a toolbar from 0 to 47 in a view 600 high, y is 44
    // and the height 556, which ends at 600.
    return {0, t.maxY() - 3, v.width(), v.height() - t.height() + 3};
}

ui::Rect RootViewController::rectExcludingBottomToolbar()
{
    const ui::Rect v = view().bounds();
    return {0, 0, v.width(), v.height() - m_bottomView->frame().height() + 1};
}

ui::Rect RootViewController::rectExcludingBothToolbars()
{
    const ui::Rect v = view().bounds();
    const ui::Rect t = m_topView->frame();
    // Overlaps the top toolbar by 3 and the bottom one by 1: with 47 and 50 high toolbars in a
    // height of 600, it runs from 44 to 551, the bottom toolbar starting at 550.
    return {0, t.maxY() - 3, v.width(), v.height() - t.height() + 3 - m_bottomView->frame().height() + 1};
}

ui::Rect RootViewController::rectExcludingBothToolbarsAndTimeline()
{
    ui::Rect r = rectExcludingBothToolbars();
    // The height shrinks by what y gains, so the bottom edge stays put.
    return {r.x(), r.y() + kTimelineHeight, r.width(), r.height() - kTimelineHeight};
}

ui::Rect RootViewController::rectExcludingBothToolbarsAndHiddenTimeline()
{
    // On the short phone the timeline is mostly hidden, and the page goes up to the toolbar.
    const double t = isTallPhone() ? kTimelineHeight : 0;
    ui::Rect r = rectExcludingBothToolbars();
    return {r.x(), r.y() + t, r.width(), r.height() - t};
}

ui::Rect RootViewController::rectShortBottomOverlay()
{
    const bool tall = isTallPhone();
    const double h = tall ? 62 : 50;
    const double d = tall ? 2 : -1;
    // For a bottom toolbar at y 500, the tall phone gets 435 to 497 and the short one 450 to 500.
    return {0, m_bottomView->frame().y() - 1 - h - d, view().bounds().width(), h};
}
