/*
 * Shows the session's undo history as a table and lets a tapped row move the session to that undo
 * point. The session manager holds the history, and the list keeps only the index of the checked
 * row, asking the session for the count and texts whenever the table needs them. Session
 * notifications end in refresh(), which takes the position again and reloads the rows. A tap goes
 * the other way: it sets the index first, then asks the session to jump, and redraws only once the
 * session's position confirms it.
 */
#include "Common/Views/Performance/DVHistoryViewController.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Views/Controls/Cells/DVPlainCheckedCell.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"

DVHistoryViewController::DVHistoryViewController(std::string layoutName)
    : DVPatternEditSubMenu(std::move(layoutName))
{
    registerLayout();
    // Without a session the index stays 0, and numberOfRows() then gives an empty table.
    if (g_sessionMgr) currentSelection_ = g_sessionMgr->GetCurrentUndoPos();
}

DVHistoryViewController::~DVHistoryViewController()
{
    // The observers were added with this as their key, so one call takes them all out.
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void DVHistoryViewController::registerLayout()
{
    // The static initialiser runs once per process, so building a second controller does not add
    // the layout again.
    static const bool registered = [] {
        ui::layouts().add<DVHistoryViewController>(kLayoutName, &DVHistoryViewController::build,
                                                   {"backButton", "tableView", "titleLabel"});
        return true;
    }();
    (void)registered;
}

void DVHistoryViewController::build(ui::LayoutContext& ctx, DVHistoryViewController& owner)
{
    buildSubMenu(ctx, owner, "History");
}

void DVHistoryViewController::viewDidLoad()
{
    DVPatternEditSubMenu::viewDidLoad();
    auto& centre = foundation::NotificationCenter::defaultCenter();
    for (const char* name : {sessionnote::kSequencerDidStartRecording,
                             sessionnote::kSequencerDidStopRecording, sessionnote::kUndoPerformed,
                             sessionnote::kRedoPerformed, sessionnote::kPatternHistoryPosDidChange}) {
        // Refreshes on the main queue, without waiting: the notifications come from engine calls that may
        // still be changing the history.
        centre.addObserver(
            name,
            [weak = weak_from_this()](const foundation::Notification&) {
                // The queued block holds only a weak pointer: if the list is closed before the
                // block runs, lock() gives null and nothing happens.
                foundation::dispatch::mainQueue().async([weak] {
                    if (auto self = std::static_pointer_cast<DVHistoryViewController>(weak.lock()))
                        self->refresh();
                });
            },
            this);
    }
}

void DVHistoryViewController::viewWillAppear(bool)
{
    // Scrolls only to a row that exists. With 5 undo points, positions 0 to 4 scroll, while -1 or
    // 5 leaves the table where it is.
    if (currentSelection_ >= 0 && currentSelection_ < numberOfRows(*tableView_, 0))
        tableView_->scrollToRow({0, static_cast<int>(currentSelection_)}, ui::ScrollPosition::Middle, false);
}

int DVHistoryViewController::numberOfRows(ui::TableView&, int)
{
    return g_sessionMgr ? static_cast<int>(g_sessionMgr->GetUndoCount()) : 0;
}

ui::Ref<ui::TableViewCell> DVHistoryViewController::cellForRow(ui::TableView&, ui::IndexPath path)
{
    const std::string text =
        g_sessionMgr ? g_sessionMgr->GetUndoText(static_cast<std::size_t>(path.row)) : "";
    // The check mark comes from comparing the row with currentSelection_, so that field must be up
    // to date before a reload.
    return makeRow(text, path.row == currentSelection_);
}

// heightForHeader() gives this view a height of 1, so it shows as a thin black line above the
// rows.
ui::Ref<ui::View> DVHistoryViewController::viewForHeader(ui::TableView&, int)
{
    auto header = ui::make<ui::View>(ui::Rect(0, 0, 1, 1));
    header->setBackgroundColor(ui::Color::black());
    return header;
}

void DVHistoryViewController::didSelectRow(ui::TableView& table, ui::IndexPath path)
{
    if (g_sessionMgr == nullptr) return;
    // The jump may rebuild the pages this list sits in (a group's mode comes back with it): the list and
    // its table live through it, and a list no longer shown has nothing left to mark.
    const ui::Ref<ui::ViewController> self = shared_from_this();
    const ui::Ref<ui::View> keepTable = table.shared_from_this();
    // Set before the jump, so that a reload during it already draws the new row as checked.
    currentSelection_ = path.row;
    g_sessionMgr->SetCurrentUndoPos(path.row);
    // The session's answer does not tell whether the jump was made; its position does.
    if (g_sessionMgr->GetCurrentUndoPos() != path.row || table.window() == nullptr) return;
    for (ui::TableViewCell* cell : table.visibleCells())
        if (auto* row = dynamic_cast<DVPlainCheckedCell*>(cell)) row->setIsChecked(false);
    if (auto* row = dynamic_cast<DVPlainCheckedCell*>(table.cellForRow(path))) row->setIsChecked(true);
    table.reloadData();
    table.scrollToRow(path, ui::ScrollPosition::Middle, true);
}

void DVHistoryViewController::refresh()
{
    // With no session the last known index is kept. The table is tested as well, because a refresh
    // may come before the view is loaded.
    if (g_sessionMgr) currentSelection_ = g_sessionMgr->GetCurrentUndoPos();
    if (tableView_) tableView_->reloadData();
}

void DVHistoryViewController::clickBack()
{
    if (delegate_) delegate_->historyShouldClose();
}
