/*
 * Translates between table rows and bar counts and applies the picked length to the session's
 * selected pattern. The constructor, refresh and a tap set currentSelection_, and cellForRow
 * checks the row that equals it, so a change shows after the table reloads. Back leaves the
 * closing to the delegate.
 */
#include "Common/Views/Performance/DVPatternLengthViewController.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Views/Controls/Cells/DVPlainCheckedCell.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"

DVPatternLengthViewController::DVPatternLengthViewController(std::string layoutName, int patternLength)
    : DVPatternEditSubMenu(std::move(layoutName)), currentSelection_(rowForLength(patternLength))
{
    registerLayout();
}

void DVPatternLengthViewController::registerLayout()
{
    // The static makes registration happen once, however many pickers are constructed.
    static const bool registered = [] {
        ui::layouts().add<DVPatternLengthViewController>(kLayoutName, &DVPatternLengthViewController::build,
                                                         {"backButton", "tableView", "titleLabel"});
        return true;
    }();
    (void)registered;
}

void DVPatternLengthViewController::build(ui::LayoutContext& ctx, DVPatternLengthViewController& owner)
{
    buildSubMenu(ctx, owner, "Pattern Length");
}

const std::array<std::string, 6>& DVPatternLengthViewController::tableData()
{
    static const std::array<std::string, 6> titles{"1 Bar",  "2 Bars",  "4 Bars",
                                                   "8 Bars", "16 Bars", "32 Bars"};
    return titles;
}

int DVPatternLengthViewController::rowForLength(int bars)
{
    // Searching lengthForRow keeps the two mappings in step: 8 bars gives row 3, while 3 bars or
    // the default 0 gives -1, which checks no row.
    for (int row = 0; row < 6; ++row)
        if (lengthForRow(row) == bars) return row;
    return -1;
}

int DVPatternLengthViewController::lengthForRow(int row)
{
    // Each row doubles the one before: row 0 gives 1, row 3 gives 8, row 5 gives 32. The range
    // check also keeps the shift count valid.
    return row >= 0 && row < 6 ? 1 << row : 0;
}

ui::Ref<ui::TableViewCell> DVPatternLengthViewController::cellForRow(ui::TableView&, ui::IndexPath path)
{
    return makeRow(tableData()[static_cast<std::size_t>(path.row)], path.row == currentSelection_);
}

void DVPatternLengthViewController::didSelectRow(ui::TableView& table, ui::IndexPath path)
{
    // Set before the reload, as cellForRow reads it to place the check mark.
    currentSelection_ = path.row;
    // The session leaves an equal length alone, without an undo point.
    if (g_sessionMgr) g_sessionMgr->SetPatternLength(g_sessionMgr->m_selectedPattern, lengthForRow(path.row));
    table.reloadData();
    DVFeatureManager::instance().markFeatureStepComplete(kLengthFeature, 1);
}

void DVPatternLengthViewController::refresh()
{
    if (!foundation::isMainThread()) {
        // The weak pointer lets the picker go away before the queued call runs; the call is then
        // dropped.
        auto weak = weak_from_this();
        foundation::dispatch::mainQueue().async([weak] {
            if (auto self = std::static_pointer_cast<DVPatternLengthViewController>(weak.lock()))
                self->refresh();
        });
        return;
    }
    // An empty pattern leaves the present check mark as it is.
    if (g_sessionMgr == nullptr || g_sessionMgr->IsPatternEmpty(g_sessionMgr->m_selectedPattern)) return;
    currentSelection_ = rowForLength(g_sessionMgr->GetPatternLength(g_sessionMgr->m_selectedPattern));
    if (tableView_) tableView_->reloadData();
}

void DVPatternLengthViewController::clickBack()
{
    if (delegate_) delegate_->patternLengthShouldClose();
}
