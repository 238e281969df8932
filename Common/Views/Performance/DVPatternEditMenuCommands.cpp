// The pattern edit menu's commands, mode switches, enabling rules and sub-menus.
#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/DVColorConsts.h"
#include "Common/Services/Analytics/Analytics.h"
#include "Common/Services/FeatureDiscovery/DVFeatureIDs.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Views/Controls/DVPatternEditCell.h"
#include "Common/Views/Controls/DVPatternSelectButton.h"
#include "Common/Views/Controls/Switch/DVAnimatedSwitch.h"
#include "Common/Views/Performance/DVPatternEditMenuViewController.h"

#include "Common/Core/Dispatcher/DVDispatcher.h"
#include "platform/ui/Animation.h"

#include <cstdio>

namespace {

// Pattern indexes run from 0 to 3; -1 stands for no pattern throughout the menu.
constexpr int kPatternCount = 4;
// Double is offered for 1 to 16 bars; at 17 bars it is disabled while Clear stays enabled.
constexpr int kMaxDoublableBars = 16;
constexpr int kPatternFeatureID = dvfeature::kBuildScenes;
constexpr int kPatternLengthFeatureID = dvfeature::kRecordPattern;

DVPatternEditState& editModes()
{
    return DVPatternEditState::shared();
}

std::string replacedName(std::string s, const std::string& from, const std::string& to)
{
    if (const auto at = s.find(from); at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

} // namespace

// False without a session, so code that has passed this test may use g_sessionMgr directly, as
// updateNoteStateForIndex does.
bool DVPatternEditMenuViewController::isSelectedGroup() const
{
    return g_sessionMgr != nullptr && groupIndex_ == g_sessionMgr->GetSelectedGroup();
}

namespace {
// Gives the selection at the time of the call, or a default one without a session. Code that
// changes the selection must keep the earlier value itself, as selectPattern does.
SelectedPattern selected()
{
    return g_sessionMgr ? g_sessionMgr->m_selectedPattern : SelectedPattern();
}
} // namespace

void DVPatternEditMenuViewController::stopRecording()
{
    requireAppShell(m_shell, "the pattern edit menu").stopRecording();
}

// Counted only on devices with 3D Touch. The callers report a mode being switched on, not off.
void DVPatternEditMenuViewController::reportShortcut(const char* name)
{
    if (g_sessionMgr && g_sessionMgr->Has3DTouch())
        Analytics::passCheckpoint(name, "userPath", "PatternEdit");
}

// ---- commands ----

void DVPatternEditMenuViewController::patternEditButtonTouchEnd(int tag)
{
    // Phone buttons carry the item as their tag, and the table sends its command rows here too.
    // The table's Erase, Mute and Step Mode rows are dealt with earlier, in didSelectRow, so the
    // cases for them call the button versions.
    switch (tag) {
    case kLength:
        return clickPatternLength();
    case kClear:
        return clickClear();
    case kDouble:
        return clickDouble();
    case kErase:
        return clickEraseBtn();
    case kMute:
        return clickMuteBtn();
    case kUndo:
        return clickUndo();
    case kRedo:
        return clickRedo();
    case kHistory:
        return clickHistory();
    case kStepMode:
        return clickStepMode();
    default:
        return;
    }
}

void DVPatternEditMenuViewController::clickPatternLength()
{
    if (g_sessionMgr) showPatternLengthWithLength(g_sessionMgr->GetPatternLength(selected()));
}

void DVPatternEditMenuViewController::clickClear()
{
    if (g_sessionMgr == nullptr) return;
    // The dispatcher clears the selected pattern and lets the screens follow the cleared length.
    requireAppShell(m_shell, "the pattern edit menu").dispatcher().clearOperation();
    // Step editing keeps a bar to edit.
    if (editModes().stepMode() && g_sessionMgr->GetPatternLength(selected()) <= 0)
        g_sessionMgr->SetPatternLength(selected(), 1);
}

void DVPatternEditMenuViewController::clickDouble()
{
    requireAppShell(m_shell, "the pattern edit menu").dispatcher().doubleOperation();
    // An open length panel follows the changed pattern first, and closes if the pattern is empty;
    // then the rows and buttons are brought up to date.
    refreshSubviews();
    updateButtonStates();
}

void DVPatternEditMenuViewController::clickUndo()
{
    requireAppShell(m_shell, "the pattern edit menu").dispatcher().undoOperation();
    updateButtonStates();
}

void DVPatternEditMenuViewController::clickRedo()
{
    requireAppShell(m_shell, "the pattern edit menu").dispatcher().redoOperation();
    updateButtonStates();
}

void DVPatternEditMenuViewController::clickHistory()
{
    showHistory();
}

// ---- mode switches ----

void DVPatternEditMenuViewController::clickErase(ui::IndexPath)
{
    // Erase, Mute and Step Edit exclude one another, so switching one on switches the other two
    // off first, and choosing an active mode ends it. This version serves the table and keeps the
    // row selection in step with the modes.
    if (editModes().eraseMode()) {
        editModes().setEraseMode(false);
        deselectRow(kErase, true);
    } else {
        // This also drops the selection the tap has just given the Erase row, so selectRow below
        // has to make it again.
        deselectEraseAndMute();
        stopRecording();
        // Loop mode is switched on from the table's version only; clickEraseBtn leaves it as it
        // is.
        if (g_sessionMgr && !g_sessionMgr->GetLoopMode()) g_sessionMgr->SetLoopMode(true);
        editModes().setStepMode(false);
        deselectRow(kStepMode, true);
        editModes().setMuteMode(false);
        editModes().setEraseMode(true);
        selectRow(kErase, true);
        reportShortcut("PADSHORTCUT Erase");
    }
    updateEraseAndMuteTitles();
}

void DVPatternEditMenuViewController::clickEraseBtn()
{
    // The same toggle for the phone's buttons, which have no table rows to select.
    // updateButtonStates uses it as well, to end erase mode on a phone.
    if (editModes().eraseMode()) {
        editModes().setEraseMode(false);
    } else {
        stopRecording();
        editModes().setMuteMode(false);
        editModes().setStepMode(false);
        editModes().setEraseMode(true);
        reportShortcut("PADSHORTCUT Erase");
    }
    updateEraseAndMuteTitles();
}

void DVPatternEditMenuViewController::clickMute(ui::IndexPath)
{
    if (editModes().muteMode()) {
        editModes().setMuteMode(false);
        deselectRow(kMute, true);
    } else {
        // Has to come before selectRow, because it deselects the Mute row along with the Erase
        // row.
        deselectEraseAndMute();
        selectRow(kMute, true);
        editModes().setStepMode(false);
        deselectRow(kStepMode, true);
        stopRecording();
        editModes().setEraseMode(false);
        editModes().setMuteMode(true);
        reportShortcut("PADSHORTCUT Mute");
    }
    updateEraseAndMuteTitles();
}

void DVPatternEditMenuViewController::clickMuteBtn()
{
    if (editModes().muteMode()) {
        editModes().setMuteMode(false);
    } else {
        stopRecording();
        editModes().setEraseMode(false);
        editModes().setStepMode(false);
        editModes().setMuteMode(true);
        reportShortcut("PADSHORTCUT Mute");
    }
    updateEraseAndMuteTitles();
}

void DVPatternEditMenuViewController::clickStepMode(ui::IndexPath)
{
    // Step editing excludes the other two modes but, unlike them, does not stop a recording when
    // it is switched on.
    if (editModes().stepMode()) {
        deselectRow(kStepMode, true);
        editModes().setStepMode(false);
        return;
    }
    selectRow(kStepMode, true);
    editModes().setEraseMode(false);
    editModes().setMuteMode(false);
    editModes().setStepMode(true);
    deselectRow(kErase, true);
    deselectRow(kMute, true);
    reportShortcut("PADSHORTCUT Step Edit");
}

void DVPatternEditMenuViewController::clickStepMode()
{
    // Null on the tablet, which has rows instead of buttons; selectPattern calls this version
    // there too.
    DVPatternEditButton* button = itemButtons_[kStepMode].get();
    if (editModes().stepMode()) {
        editModes().setStepMode(false);
        if (button) button->setSelected(false);
        return;
    }
    if (button) button->setSelected(true);
    editModes().setEraseMode(false);
    editModes().setMuteMode(false);
    editModes().setStepMode(true);
    reportShortcut("PADSHORTCUT Step Edit");
}

void DVPatternEditMenuViewController::updateEraseAndMuteTitles()
{
    // Mode 0 is pads and has both rows, mode 1 is keys and has Erase alone. Mode 2 has neither
    // row, so no title changes there.
    if (groupMode_ == 0) {
        setItemTitle(kErase, editModes().eraseMode() ? "Press Pad to Erase Sequence" : "Erase");
        setItemTitle(kMute, editModes().muteMode() ? "Press Pad to Mute Sequence" : "Mute");
    } else if (groupMode_ == 1) {
        setItemTitle(kErase, editModes().eraseMode() ? "Press Key to Erase Sequence" : "Erase");
    }
}

void DVPatternEditMenuViewController::setItemTitle(int item, const std::string& title)
{
    // The buttons keep their titles; the rows show the mode's prompt.
    if (DVPatternEditCell* cell = tableData_[static_cast<std::size_t>(item)].cell) cell->setTitle(title);
}

void DVPatternEditMenuViewController::setItemSufix(int item, const std::string& sufix)
{
    // The tablet has rows and the phones have buttons, so both are tried. The text is not kept in
    // the record; for a length row made later, cellForRow takes it from patternLengthText_.
    if (DVPatternEditCell* cell = tableData_[static_cast<std::size_t>(item)].cell) cell->setSufix(sufix);
    if (DVPatternEditButton* b = itemButtons_[static_cast<std::size_t>(item)].get()) b->setSufix(sufix);
}

void DVPatternEditMenuViewController::setItemEnabled(int item, bool enabled)
{
    ItemRecord& r = tableData_[static_cast<std::size_t>(item)];
    // Stored even where neither a row nor a button exists yet, because cellForRow and
    // configureButtons start from it and didSelectRow uses it to refuse a disabled row.
    r.enabled = enabled;
    if (DVPatternEditCell* cell = r.cell) {
        cell->setEnabled(enabled);
        cell->icon().setImage(
            ui::Image::named(enabled ? r.icon : replacedName(r.icon, ".png", "Disabled.png")));
    }
    if (DVPatternEditButton* b = itemButtons_[static_cast<std::size_t>(item)].get()) b->setEnabled(enabled);
}

void DVPatternEditMenuViewController::clearCellsOverlay()
{
    for (ItemRecord& r : tableData_)
        if (r.cell) r.cell->setOverlay(false);
}

// ---- patterns ----

void DVPatternEditMenuViewController::clickPatternBtn(ui::Control& button)
{
    selectPattern(button.tag);
}

void DVPatternEditMenuViewController::selectPattern(int index)
{
    if (g_sessionMgr == nullptr) return;
    // An index above 3 counts as no pattern.
    if (index > kPatternCount - 1) index = -1;
    // Step editing needs a pattern, so it ends before the selection goes. clickStepMode is a
    // toggle, and the stepMode test keeps it from switching the mode on here.
    if (index == -1 && editModes().stepMode()) clickStepMode();
    // Read before the change, since selected() names the new pattern afterwards. Choosing the
    // current pattern again then marks no feature step.
    const int before = selected().m_nPattern;
    g_sessionMgr->SetSelectedPattern(SelectedPattern(g_sessionMgr->GetSelectedGroup(), index), true);
    if (index != before) {
        DVFeatureManager::instance().markFeatureStepComplete(kPatternFeatureID, 1);
        DVFeatureManager::instance().markFeatureStepComplete(kPatternLengthFeatureID, 0);
    }
    updateButtonStates();
}

void DVPatternEditMenuViewController::deletePattern()
{
    if (g_sessionMgr == nullptr) return;
    // The pattern is marked as gone while it is still selected; after selectPattern(-1),
    // selected() would no longer name it.
    g_sessionMgr->SetPatternExists(selected(), false);
    selectPattern(-1);
}

void DVPatternEditMenuViewController::changeNoPatternSwitch()
{
    // updatePatternButtons moves the switch to show the state and silences this handler meanwhile;
    // without that, a refresh could itself select a pattern.
    if (m_switchActionSilenced || g_sessionMgr == nullptr) return;
    if (noPatternSwitch_->isOn()) {
        selectPattern(-1);
        updateLengthButton();
        return;
    }
    // Switched off, the menu returns to the previous pattern if it still exists, otherwise to the
    // first that does. If the previous one was 2 and has been deleted while 0 and 3 exist, 0 is
    // chosen.
    const int group = g_sessionMgr->GetSelectedGroup();
    const int previous = g_sessionMgr->GetPreviousPatternIndex();
    if (previous >= 0 && previous < kPatternCount &&
        g_sessionMgr->DoesPatternExist(SelectedPattern(group, previous)))
        return selectPattern(previous);
    for (const auto& b : patternBtnArray)
        if (g_sessionMgr->DoesPatternExist(SelectedPattern(group, b->tag))) return selectPattern(b->tag);
    // With no pattern to return to, the selection goes to none and the refresh puts the switch
    // back on. The length button is updated separately because updateButtonStates leaves early on
    // a phone page whose group is not selected.
    selectPattern(-1);
    updateLengthButton();
}

void DVPatternEditMenuViewController::updatePatternButtons()
{
    if (g_sessionMgr == nullptr) return;
    const SelectedPattern sel = selected();
    const int group = g_sessionMgr->GetSelectedGroup();
    bool anySelected = false;
    int existing = 0;
    for (const auto& b : patternBtnArray) {
        const bool exists = g_sessionMgr->DoesPatternExist(SelectedPattern(group, b->tag));
        existing += exists ? 1 : 0;
        b->setEmpty(!exists, sel.m_nPattern == -1);
        b->setActive(true);
        b->setSelected(b->tag == sel.m_nPattern);
        anySelected = anySelected || b->tag == sel.m_nPattern;
    }
    if (anySelected && sel.m_nPattern != -1) {
        char text[32];
        // Shown counting from one: index 2 reads Pattern 3.
        std::snprintf(text, sizeof text, "Pattern %d", sel.m_nPattern + 1);
        selectedPatternLabel_->setText(text);
    } else {
        selectedPatternLabel_->setText("No Pattern in Scene");
    }
    // Delete needs a selected pattern and another one that remains: with two existing patterns it
    // is enabled, and after one is deleted it is not.
    patternDeleteBtn_->setEnabled(sel.m_nPattern != -1 && existing > 1);
    // Set without its action: the switch only shows the state here.
    m_switchActionSilenced = true;
    noPatternSwitch_->setOn(sel.m_nPattern == -1);
    m_switchActionSilenced = false;
}

void DVPatternEditMenuViewController::updateLengthButton()
{
    // The null test has to stand first, because && stops there without a session and the next call
    // uses it.
    const bool enabled =
        g_sessionMgr != nullptr && !g_sessionMgr->IsRecordingToEmptyTrack() && selected().m_nPattern != -1;
    setItemEnabled(kLength, enabled);
}

void DVPatternEditMenuViewController::updateNoteStateForIndex(int index)
{
    // With no pattern selected, updateActiveNoteStates passes -1 and ends here. Another group's
    // menu is left alone too.
    if (index < 0 || index >= kPatternCount || !isSelectedGroup()) return;
    std::vector<bool> flags;
    g_sessionMgr->GetUsedNotesInPattern(SelectedPattern(groupIndex_, index), flags);
    patternBtnArray[static_cast<std::size_t>(index)]->setActiveNotes(flags);
}

void DVPatternEditMenuViewController::updateActiveNoteStates()
{
    updateNoteStateForIndex(selected().m_nPattern);
}

void DVPatternEditMenuViewController::updateAllNoteStates()
{
    for (int i = 0; i < kPatternCount; ++i) updateNoteStateForIndex(i);
}

// ---- enabling ----

void DVPatternEditMenuViewController::setGroupMode(int mode)
{
    // An unchanged mode ends here, so updateButtonStates can call this on each refresh without
    // reloading the table. viewDidLoad sets groupMode_ to -1 to get past this test the first time.
    if (g_sessionMgr == nullptr || groupIndex_ != selected().m_nGroup || mode == groupMode_) return;
    // Has to be set before reloadData, because sections() reads it to decide which rows the table
    // has.
    groupMode_ = mode;
    for (const auto& b : patternBtnArray) b->setGroupMode(mode);
    updateAllNoteStates();
    if (tableView_) tableView_->reloadData();
}

void DVPatternEditMenuViewController::updateButtonStates()
{
    // On a phone, the menu of a group that is not selected updates its switch colours and stops
    // below, since the rest of the refresh shows the selected group.
    noPatternSwitch_->updateColors();
    if (g_sessionMgr == nullptr) return;
    if (!m_profile.isPad() && !isSelectedGroup()) return;
    updatePatternButtons();
    updateLengthButton();
    const int group = g_sessionMgr->GetSelectedGroup();
    setGroupMode(g_sessionMgr->GetGroupMode(group));
    // Read after setGroupMode, so that the rules below follow the group's present mode rather than
    // the one of the last refresh.
    const bool pads = groupMode_ == 0;
    const SelectedPattern sel = selected();
    const bool hasPattern = sel.m_nPattern != -1;
    setItemEnabled(kMute, pads);
    // Step editing needs both pads mode and a selected pattern. With both, the button and row are
    // made to match the mode; without one of them, the mode itself is switched off.
    if (pads && hasPattern) {
        setItemEnabled(kStepMode, true);
        if (itemButtons_[kStepMode]) itemButtons_[kStepMode]->setSelected(editModes().stepMode());
        if (editModes().stepMode())
            selectRow(kStepMode, false);
        else
            deselectRow(kStepMode, false);
    } else {
        if (itemButtons_[kStepMode]) itemButtons_[kStepMode]->setSelected(false);
        setItemEnabled(kStepMode, false);
        editModes().setStepMode(false);
    }
    // No pattern counts as 0 bars, which disables Double and Clear and empties the length text. A
    // pattern of 20 bars disables Double alone.
    const int bars = hasPattern ? g_sessionMgr->GetPatternLength(sel) : 0;
    setItemEnabled(kDouble, bars >= 1 && bars <= kMaxDoublableBars);
    setItemEnabled(kClear, bars > 0);
    if (bars >= 1) {
        char text[32];
        // One bar reads 1 Bar, four read 4 Bars.
        std::snprintf(text, sizeof text, bars == 1 ? "%i Bar" : "%i Bars", bars);
        patternLengthText_ = text;
    } else {
        patternLengthText_.clear();
    }
    setItemSufix(kLength, patternLengthText_);
    const bool hasEvents = hasPattern && !g_sessionMgr->IsPatternEmpty(sel);
    setItemEnabled(kErase, hasEvents);
    // With nothing left to erase, erase mode has to end, or the menu would stay in a mode whose
    // item is disabled. Both calls are toggles; the eraseMode test makes sure they switch it off.
    // The tablet's version also deselects the row.
    if (!hasEvents && editModes().eraseMode()) {
        if (m_profile.isPad())
            clickErase(pathForItem(kErase));
        else
            clickEraseBtn();
    }
    const ui::Color colour = DVColorConsts::getColor(g_sessionMgr->GetGroupColor(group));
    selectedPatternLabel_->setTextColor(colour);
    patternDeleteBtn_->setTitleColor(colour, ui::kStateNormal);
    patternDeleteBtn_->setTitleColor(colour.withAlpha(0.5), ui::kStateHighlighted);
    patternDeleteBtn_->setTitleColor(ui::Color::from255(90, 90, 90), ui::kStateDisabled);
    for (const auto& b : patternBtnArray) b->setColor(colour);
    updateUndoRedoButtons();
}

void DVPatternEditMenuViewController::updateUndoRedoButtons()
{
    if (g_sessionMgr == nullptr) return;
    const std::int64_t pos = g_sessionMgr->GetCurrentUndoPos();
    const auto count = static_cast<std::int64_t>(g_sessionMgr->GetUndoCount());
    // The position counts from 0. With 5 entries, position 4 allows Undo alone, position 2 allows
    // both and position 0 Redo alone; with no entries at position 0, all three items are disabled.
    setItemEnabled(kUndo, pos > 0);
    setItemEnabled(kRedo, pos + 1 < count);
    setItemEnabled(kHistory, count > 0);
}

void DVPatternEditMenuViewController::refreshSubviews()
{
    if (m_profile.isPad() && editModes().stepMode()) selectRow(kStepMode, false);
    if (!patternLengthView_) return;
    patternLengthView_->refresh();
    // An empty pattern closes the length panel. If the panel is already sliding out,
    // hidePatternLength ignores the request.
    if (g_sessionMgr && g_sessionMgr->IsPatternEmpty(selected())) hidePatternLength();
}

void DVPatternEditMenuViewController::refresh()
{
    refreshSubviews();
    updateButtonStates();
}

// ---- sub-menus ----

void DVPatternEditMenuViewController::slideIn(ui::ViewController& sub)
{
    ui::View& v = sub.view();
    ui::Rect frame;
    // The tablet, or a menu without a parent for its panels, shows the panel inside itself, one
    // point down. Otherwise it goes into the parent view, in the given area or the parent's whole
    // bounds.
    if (m_profile.isPad() || m_subMenuParent == nullptr) {
        frame = {0, 1, view().bounds().width(), view().bounds().height()};
        view().addSubview(sub.viewRef());
    } else {
        frame = m_subMenuArea.value_or(m_subMenuParent->bounds());
        m_subMenuParent->addSubview(sub.viewRef());
    }
    // The panel starts one menu width to the right and slides left into its frame.
    const double startX = view().bounds().width();
    v.setFrame({startX, frame.minY(), frame.width(), frame.height()});
    ui::animate(kSubMenuSlide, [&v, frame] { v.setFrame(frame); });
}

void DVPatternEditMenuViewController::slideOut(ui::Ref<ui::ViewController> sub, std::function<void()> done)
{
    ui::View& v = sub->view();
    const ui::Rect f = v.frame();
    // The completion holds sub, so the view that the animation refers to lives until the slide
    // ends. The panel is detached before done runs, since done may drop the menu's own reference
    // to it.
    ui::animate(
        kSubMenuSlide,
        [&v, f] {
            v.setFrame({f.width(), f.minY(), f.width(), f.height()});
        },
        [sub, done](bool) {
            sub->view().removeFromSuperview();
            sub->removeFromParent();
            done();
        });
}

void DVPatternEditMenuViewController::showPatternLengthWithLength(int bars)
{
    // The rows take no taps while a panel is open; hiding or closing it allows them again.
    if (tableView_) tableView_->setUserInteractionEnabled(false);
    // A panel that is open or still sliding out is kept, and the new length is not passed to it.
    if (patternLengthView_) return;
    patternLengthView_ =
        ui::make<DVPatternLengthViewController>(DVPatternLengthViewController::kLayoutName, bars);
    patternLengthView_->setDelegate(this);
    addChild(patternLengthView_);
    slideIn(*patternLengthView_);
}

void DVPatternEditMenuViewController::showHistory()
{
    if (tableView_) tableView_->setUserInteractionEnabled(false);
    if (historyView_) return;
    historyView_ = ui::make<DVHistoryViewController>();
    historyView_->setDelegate(this);
    addChild(historyView_);
    slideIn(*historyView_);
}

void DVPatternEditMenuViewController::hidePatternLength()
{
    // The panel stays in patternLengthView_ until its slide ends, so a second request meanwhile is
    // turned away. patternLengthShouldClose can cause one: it hides the panel, then calls
    // refreshSubviews, which hides it again for an empty pattern.
    if (!patternLengthView_ || patternLengthAnimating) return;
    patternLengthAnimating = true;
    // Held weakly because the menu may be destroyed during the slide; slideOut still detaches the
    // panel then.
    auto weak = weak_from_this();
    slideOut(patternLengthView_, [weak] {
        auto self = std::static_pointer_cast<DVPatternEditMenuViewController>(weak.lock());
        if (!self) return;
        self->patternLengthView_.reset();
        self->patternLengthAnimating = false;
        if (self->tableView_) self->tableView_->setUserInteractionEnabled(true);
    });
}

void DVPatternEditMenuViewController::hideHistory()
{
    if (!historyView_) return;
    auto sub = historyView_;
    auto weak = weak_from_this();
    slideOut(sub, [weak, sub] {
        auto self = std::static_pointer_cast<DVPatternEditMenuViewController>(weak.lock());
        if (!self) return;
        // closeSubMenus may have dropped this panel during the slide and a new one been opened
        // since; the comparison keeps the new one.
        if (self->historyView_ == sub) self->historyView_.reset();
        if (self->tableView_) self->tableView_->setUserInteractionEnabled(true);
    });
}

void DVPatternEditMenuViewController::closeSubMenus()
{
    // Both panels go at once, without a slide, as the menu is disappearing or being destroyed. The
    // list holds its own references, so a panel lives through its removal.
    for (ui::Ref<ui::ViewController> sub :
         {ui::Ref<ui::ViewController>(patternLengthView_), ui::Ref<ui::ViewController>(historyView_)}) {
        if (!sub) continue;
        if (sub->isViewLoaded()) sub->view().removeFromSuperview();
        sub->removeFromParent();
    }
    patternLengthView_.reset();
    historyView_.reset();
    // Otherwise a length panel opened later could not be hidden, as hidePatternLength would take
    // it for one already sliding out.
    patternLengthAnimating = false;
    if (tableView_) tableView_->setUserInteractionEnabled(true);
}

void DVPatternEditMenuViewController::patternLengthShouldClose()
{
    hidePatternLength();
    refreshSubviews();
    updateButtonStates();
}

void DVPatternEditMenuViewController::historyShouldClose()
{
    hideHistory();
    updateButtonStates();
    // The row is found by its item, not by a fixed path, because the undo section is the third in
    // modes 0 and 1 but the second in mode 2.
    if (tableView_)
        for (const ui::IndexPath& p : tableView_->indexPathsForSelectedRows())
            if (itemAt(p) == kHistory) tableView_->deselectRow(p, true);
}
