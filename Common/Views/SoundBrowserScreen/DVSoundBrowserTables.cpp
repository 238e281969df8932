// The sound browser's stack of list screens: loading the browser model into tables, the model's answers
// and the tables' callbacks.
#include "Common/Views/SoundBrowserScreen/DVSoundBrowserViewController.h"

#include "Common/AudioEngine/ChannelClasses/ChannelPreviewGain.h"
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/SoundBrowser/DVBrowserSession.h"
#include "Common/Core/iTunesImporter/DViTunesSongData.h"
#include "Common/Services/Analytics/Analytics.h"
#include "Common/Views/SampleStartStopEditing/DVSampleStartStopEditingViewController.h"
#include "Common/Views/UserLibrarySave/DVUserLibrarySaveDialog.h"
#include "platform/foundation/Dispatch.h"

namespace {

constexpr double kPhoneRowHeight = DVPlainTableViewController::kPhoneCellHeight;

// Decides which table class shows a level. Only a level whose metadata equals the expansions
// folder name gets the grid table. A level without metadata is a plain list.
bool isExpansionLevel(const DVNodePtr& level)
{
    const DVMetadata& metadata = level->metadata();
    return metadata && *metadata == ConstStrings::sharedString().expansionsFolderName();
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Loading and the table stack

std::shared_ptr<DVBaseBrowserViewModel> DVSoundBrowserViewController::currentData() const
{
    // The shared pointer is copied under the lock because a worker in updateData may swap the
    // model at the same moment. The caller's copy keeps its model alive even if the slot is
    // refilled straight afterwards.
    std::lock_guard lock(m_data->lock);
    return m_data->model;
}

bool DVSoundBrowserViewController::isLoading() const
{
    const auto data = currentData();
    return data && data->isLoading();
}

// Either refreshes the installed model or installs another one, both on the global queue, and
// returns before that work is done. The force flag matters only when the factory hands back the
// model that is already installed.
void DVSoundBrowserViewController::updateData(bool force)
{
    // A request made during a load, or while the type or category is still 0, is dropped here. The
    // loading check comes before the lock below because currentData takes that same lock.
    if (isLoading() || m_activeSoundType == 0 || m_activeSoundCategory == 0) return;
    auto model = m_dataFactory.dataForCategory(m_activeSoundCategory, m_activeSoundType, group());
    if (!model) return;
    std::weak_ptr<bool> alive = m_alive;
    std::lock_guard lock(m_data->lock);
    if (model == m_data->model) {
        // The worker touches only the model; the browser is reached from the main queue, if it still lives.
        foundation::dispatch::globalQueue().async([model, force, alive, this] {
            model->refresh(force);
            foundation::dispatch::mainQueue().async([alive, this] {
                if (alive.lock()) sendReadyToDisplayNotification();
            });
        });
        return;
    }
    DVBrowserViewModelDelegate* self = this;
    // The lambda holds its own reference to the slot, so the lock and the closed flag stay valid
    // even if the browser is destroyed before the worker runs.
    foundation::dispatch::globalQueue().async([model, alive, slot = m_data, self, this] {
        {
            std::lock_guard swap(slot->lock);
            // The destructor sets this flag under the same lock. Without the check, a late worker
            // would install a model whose delegate pointer leads to a destroyed browser.
            if (slot->closed) return;
            // The outgoing model loses its delegate before the new one gets it, so the two never
            // report to the browser at once.
            if (slot->model) slot->model->setDelegate(nullptr);
            slot->model = model;
            model->setDelegate(self);
        }
        // Queued after the inner block has released the lock, which reloadNavigation takes again.
        // The tables are changed on the main queue only.
        foundation::dispatch::mainQueue().async([alive, this] {
            if (alive.lock()) reloadNavigation();
        });
    });
}

// Lists the tables from the bottom of the stack to the top and skips controllers of other kinds.
// reloadNavigation relies on this order to match table i with level i of the model's stack.
std::vector<ui::Ref<DVPlainTableViewController>> DVSoundBrowserViewController::tableStack() const
{
    std::vector<ui::Ref<DVPlainTableViewController>> tables;
    if (!m_navigation) return tables;
    for (const auto& controller : m_navigation->viewControllers()) {
        if (auto table = std::dynamic_pointer_cast<DVPlainTableViewController>(controller)) {
            tables.push_back(std::move(table));
        }
    }
    return tables;
}

// Null when there is no navigation controller yet or when the top screen is not a table, so
// callers have to check. The pointer is borrowed and the navigation stack keeps the ownership.
DVPlainTableViewController* DVSoundBrowserViewController::topTable() const
{
    return m_navigation ? dynamic_cast<DVPlainTableViewController*>(m_navigation->topViewController())
                        : nullptr;
}

// Rebuilds the stack to mirror the model's levels, reusing the tables on screen where it can. With
// three tables and one level, table 0 is refilled and tables 1 and 2 go to the caches. With one
// table and three levels, table 0 is refilled and two more are fetched.
void DVSoundBrowserViewController::reloadNavigation()
{
    if (!m_navigation) return;
    std::vector<ui::Ref<ui::ViewController>> stack;
    {
        // Held while the levels are read and the tables filled, so a worker cannot replace the
        // model halfway. The model is read directly here, since currentData would ask for the same
        // lock.
        std::lock_guard lock(m_data->lock);
        if (!m_data->model) return;
        const DVNodeList levels = m_data->model->resultsStack();
        const bool canGoBack = m_data->model->userCanGoBack();
        const auto existing = tableStack();
        std::size_t i = 0;
        for (; i < existing.size() && i < levels.size(); ++i) {
            // May return a different table from the one passed in when the level needs the other
            // class, so the returned one goes on the stack. Index 0 never gets a back button,
            // whatever the model says.
            auto table = getAndSetTableType(existing[i], levels[i], i > 0 && canGoBack);
            table->reloadData();
            selectAndScrollRowInTableByData(*table);
            stack.push_back(table);
        }
        for (; i < levels.size(); ++i) {
            stack.push_back(tableViewControllerWithData(levels[i], false, i > 0 && canGoBack));
        }
        // Tables beyond the new depth are emptied, so they no longer hold a level, and filed by
        // class. tableViewControllerWithData takes from the cache that fits the level and depends
        // on the two kinds never being mixed.
        for (std::size_t j = stack.size(); j < existing.size(); ++j) {
            const auto& leftover = existing[j];
            leftover->setData(nullptr);
            if (std::dynamic_pointer_cast<DVExpansionTableViewController>(leftover)) {
                m_expansionTableCache.push_back(leftover);
            } else {
                m_plainTableCache.push_back(leftover);
            }
        }
    }
    // Installed after the block above has released the model lock. The whole stack is replaced in
    // one call, so levels that stay and levels that go need no separate push or pop.
    m_navigation->setViewControllers(stack);
    if (DVPlainTableViewController* top = topTable()) {
        const DVNodePtr& level = top->data();
        // Both indexes are -1 when the level has no selection, and then the top table keeps the
        // position set while it was filled.
        if (level && level->selectedSection() != -1 && level->selectedRow() != -1) {
            top->scrollToRowAtIndexPath(ui::IndexPath{static_cast<int>(level->selectedSection()),
                                                      static_cast<int>(level->selectedRow())},
                                        ui::ScrollPosition::Middle, false);
        }
    }
    // The notice goes out on a later turn of the main queue, so observers hear it after this
    // method has returned.
    std::weak_ptr<bool> alive = m_alive;
    foundation::dispatch::mainQueue().async([alive, this] {
        if (alive.lock()) sendReadyToDisplayNotification();
    });
}

// Refills a table in place if its class suits the level. Otherwise it returns another table of the
// right class, and null if either argument is missing.
ui::Ref<DVPlainTableViewController>
DVSoundBrowserViewController::getAndSetTableType(const ui::Ref<DVPlainTableViewController>& table,
                                                 const DVNodePtr& data, bool enableBackButton)
{
    if (!table || !data) return nullptr;
    const bool grid = isExpansionLevel(data);
    const bool isGrid = std::dynamic_pointer_cast<DVExpansionTableViewController>(table) != nullptr;
    if (grid != isGrid) return tableViewControllerWithData(data, false, enableBackButton);
    table->setData(data);
    table->setBackButtonEnable(enableBackButton);
    return table;
}

// Supplies a configured table for a level, from the matching cache if it has one and newly made if
// not. A cached table still carries the settings of its last use, which is why every property is
// set again for both cases.
ui::Ref<DVPlainTableViewController>
DVSoundBrowserViewController::tableViewControllerWithData(const DVNodePtr& data, bool lazy,
                                                          bool enableBackButton)
{
    const bool grid = isExpansionLevel(data);
    auto& cache = grid ? m_expansionTableCache : m_plainTableCache;
    ui::Ref<DVPlainTableViewController> table;
    if (!cache.empty()) {
        table = cache.back();
        cache.pop_back();
    } else if (grid) {
        table = ui::make<DVExpansionTableViewController>();
    } else {
        table = ui::make<DVPlainTableViewController>();
    }
    if (m_isPhone) table->setCellHeight(static_cast<std::int64_t>(kPhoneRowHeight));
    table->setIsPhone(m_isPhone);
    table->setLazyLoadData(lazy);
    table->setDelegate(this);
    table->setBackButtonEnable(enableBackButton);
    table->setEditing(false);
    table->setData(data);
    if (grid) static_cast<DVExpansionTableViewController&>(*table).showButtons();
    // Has to follow setData, because the selected row is read from the level the table now holds.
    selectAndScrollRowInTableByData(*table);
    return table;
}

void DVSoundBrowserViewController::addToNavigationTableWithData(const DVNodePtr& data, bool animated,
                                                                bool lazy, bool enableBackButton)
{
    if (!m_navigation) return;
    m_navigation->push(tableViewControllerWithData(data, lazy, enableBackButton), animated);
}

// Shows the selection stored in the level itself. A negative section or row means nothing is
// selected, and the table then goes back to its first row.
void DVSoundBrowserViewController::selectAndScrollRowInTableByData(DVPlainTableViewController& table)
{
    const DVNodePtr& level = table.data();
    if (level && level->selectedSection() >= 0 && level->selectedRow() >= 0) {
        selectAndScrollTable(
            table,
            ui::IndexPath{static_cast<int>(level->selectedSection()), static_cast<int>(level->selectedRow())},
            false);
    } else {
        table.scrollToRowAtIndexPath(ui::IndexPath{0, 0}, ui::ScrollPosition::Middle, false);
    }
}

// Selects and centres a row. A kit or instrument row also gets the edited mark when the group
// differs from its original, while sample and song rows never get it.
void DVSoundBrowserViewController::selectAndScrollTable(DVPlainTableViewController& table, ui::IndexPath path,
                                                        bool animated)
{
    GroupInfo* g = group();
    const bool edited = g && !g->isOriginal() &&
                        (m_activeSoundCategory == DVBrowserItemCategoryKit ||
                         m_activeSoundCategory == DVBrowserItemCategoryInstrument);
    // The order depends on whether the view is on screen: a visible table selects first and then
    // scrolls, one that has not appeared scrolls first. In both orders the edited mark comes after
    // the selection.
    if (m_viewAppeared) {
        table.selectRowAtIndexPath(path);
        if (edited) table.markRowEditedAtIndexPath(path);
        table.scrollToRowAtIndexPath(path, ui::ScrollPosition::Middle, animated);
    } else {
        table.scrollToRowAtIndexPath(path, ui::ScrollPosition::Middle, animated);
        table.selectRowAtIndexPath(path);
        if (edited) table.markRowEditedAtIndexPath(path);
    }
}

void DVSoundBrowserViewController::sendReadyToDisplayNotification()
{
    foundation::NotificationCenter::defaultCenter().post(soundbrowsernote::kReadyToDisplay);
    servePendingUpdate();
}

void DVSoundBrowserViewController::servePendingUpdate()
{
    if (m_pendingUpdate) {
        // Cleared before the call, so one pending request leads to one update.
        m_pendingUpdate = false;
        updateData();
    }
}

// ---------------------------------------------------------------------------------------------------------
// View-model callbacks

void DVSoundBrowserViewController::onBrowserStackRebuild()
{
    reloadNavigation();
}

void DVSoundBrowserViewController::onBrowserNavigatedForward(const DVNodePtr& level)
{
    const auto data = currentData();
    addToNavigationTableWithData(level, true, false, data && data->userCanGoBack());
}

// Keeps the tables in step after the model has gone up a level. The table beneath the top one
// receives the level before the pop starts, so it already shows the right rows as it slides in.
void DVSoundBrowserViewController::onBrowserNavigatedBack(const DVNodePtr& level)
{
    if (!m_navigation) return;
    const auto tables = tableStack();
    if (tables.size() > 1) {
        // With three tables this is index 1, the one the pop will reveal.
        auto& below = tables[tables.size() - 2];
        if (below->data() != level) below->setData(level);
    }
    m_navigation->pop(true);
    resetEditingMode();
}

// Finds the row by its metadata ID rather than by object, so an equal entry in a reloaded level
// still matches. If the top table does not have it, the browser reloads, except in the media
// library.
void DVSoundBrowserViewController::onBrowserSelectionChanged(const DVNodePtr& row)
{
    DVPlainTableViewController* top = topTable();
    std::optional<DVIndexPath> path;
    if (top && top->data() && row) path = top->data()->nodeIndexPathForMetadataID(row->metadataID());
    if (path && top) {
        selectAndScrollTable(*top,
                             ui::IndexPath{static_cast<int>(path->section), static_cast<int>(path->row)},
                             m_viewAppeared && !view().isHidden());
    } else if (m_activeSoundType != DVBrowserItemTypeMediaLibrary) {
        updateData();
    }
    servePendingUpdate();
}

void DVSoundBrowserViewController::onBrowserSelectionChangedWithIndexPath(
    const std::optional<DVIndexPath>& path)
{
    DVPlainTableViewController* top = topTable();
    if (path && top) {
        selectAndScrollTable(
            *top, ui::IndexPath{static_cast<int>(path->section), static_cast<int>(path->row)}, false);
    }
}

void DVSoundBrowserViewController::onBrowserShouldPreviewCurrentChannel()
{
    GroupInfo* g = group();
    if (g) playSound(g->getMidiChannel(-1));
}

void DVSoundBrowserViewController::onBrowserLoadFailed()
{
    // The level still records its own selection, so reading it again puts the highlight back on
    // that row.
    if (DVPlainTableViewController* top = topTable()) selectAndScrollRowInTableByData(*top);
}

// ---------------------------------------------------------------------------------------------------------
// Table callbacks

void DVSoundBrowserViewController::plainTableDidSelectRowAtIndexWithData(DVPlainTableViewController& table,
                                                                         std::optional<ui::IndexPath> path,
                                                                         const DVNodePtr& data)
{
    // A preview ends on every tap, even on one that the checks below reject.
    stopSound();
    if (!data) return;
    const bool song = data->itemCategory() == DVBrowserItemCategoryMediaSong;
    // Folders pass unchecked. Any other row has to belong to the source and category now active,
    // so a sample row reported while kits are active is ignored.
    if (!data->isFolder()) {
        const bool accepted =
            song ? m_activeSoundType == DVBrowserItemTypeMediaLibrary
                 : data->itemType() == m_activeSoundType && data->itemCategory() == m_activeSoundCategory;
        if (!accepted) return;
    }
    const auto model = currentData();
    if (!model || model->isLoading()) return;

    if (song && !data->isFolder()) {
        auto songData = std::dynamic_pointer_cast<DViTunesSongData>(data);
        if (!songData) return;
        m_songToSave = songData;
        // Tapping the song that is already playing stops it. The first tap on song A starts it,
        // the second stops it and clears m_playingSong, and a third starts it again.
        if (m_playingSong == songData) {
            stopPlayer();
            m_playingSong.reset();
            return;
        }
        m_playingSong = songData;
        // Only a song with a URL can be played and imported. Without one it is forgotten again and
        // the user is told that it is protected.
        if (songData->itemUrl()) {
            table.setRightButton(DVPlainTableViewController::kRightButtonImport);
            table.setActivatedRightButton(true);
            if (path) table.selectPlayingRowAtIndexPath(*path);
            startPlayer();
        } else {
            forgetSong(&table);
            m_env.alert(kProtectedTitle, kProtectedMessage);
        }
        return;
    }

    // Songs have returned by now, so the model hears only about folders and about kits,
    // instruments and samples.
    model->userDidSelectData(data);
    m_browserStateDirty = true;
    GroupInfo* g = group();
    if (m_env.changedLevel() == 0 && g && g->isOriginal() && path) {
        std::weak_ptr<bool> alive = m_alive;
        std::weak_ptr<DVPlainTableViewController> weakTable =
            std::static_pointer_cast<DVPlainTableViewController>(table.shared_from_this());
        const ui::IndexPath row = *path;
        // Selects the row once more after the current event has been handled. Browser and table
        // are both held weakly, since either may be gone by then.
        foundation::RunLoop::main().performAfterDelay(0, [alive, weakTable, row] {
            if (!alive.lock()) return;
            if (auto t = weakTable.lock()) t->selectRowAtIndexPath(row);
        });
    }
}

void DVSoundBrowserViewController::plainTableDeleteDataAtIndexPath(DVPlainTableViewController& table,
                                                                   ui::IndexPath path)
{
    const auto model = currentData();
    const DVNodePtr& level = table.data();
    if (model && level) {
        // DVIndexPath is filled with the row first and the section second, the reverse of
        // ui::IndexPath as it is built in this code. Swapping them would address another entry.
        if (DVNodePtr node = level->nodeByIndexPath(DVIndexPath{path.row, path.section}))
            model->userDidDeleteData(node);
    }
    if (!m_isEditing) resetEditingMode();
}

void DVSoundBrowserViewController::backButtonPressedInTableController(DVPlainTableViewController&)
{
    // A second press during the slide is ignored, so one animation moves the model by one level.
    // The flag is set only once a model is known to exist, and didShow clears it.
    if (m_isActiveNavigationAnimation) return;
    const auto model = currentData();
    if (!model) return;
    m_browserStateDirty = true;
    m_isActiveNavigationAnimation = true;
    model->userDidSelectBack();
    const auto tables = tableStack();
    if (tables.size() > 1) {
        auto& below = *tables[tables.size() - 2];
        const DVNodePtr top = model->results();
        if (top && top->selectedRow() >= 0 && top->selectedSection() >= 0) {
            below.selectRowAtIndexPath(ui::IndexPath{static_cast<int>(top->selectedSection()),
                                                     static_cast<int>(top->selectedRow())});
        } else {
            below.uncheckCurrentRow();
        }
    }
}

void DVSoundBrowserViewController::plainTableSetInternalEditing(DVPlainTableViewController&, bool editing)
{
    // Reacts only to the end of editing. A table that starts editing by itself does not put the
    // browser into edit mode.
    if (!editing) m_isEditing = false;
}

void DVSoundBrowserViewController::plainTableSetEditMode(DVPlainTableViewController&, bool editing)
{
    m_isEditing = editing;
}

void DVSoundBrowserViewController::favoriteButtonChangedWithData(const DVNodePtr& data)
{
    const auto model = currentData();
    if (!model || !data) return;
    model->userDidFavoriteData(data);
    // Read after the model has handled the tap, so only a row that is now a favorite is counted.
    // Anything that is neither a sample nor an instrument is reported as a kit.
    if (!data->isFavorite()) return;
    const char* event = data->itemCategory() == DVBrowserItemCategorySample ? "SOUNDBROWSER Favorited Sample"
                        : data->itemCategory() == DVBrowserItemCategoryInstrument
                            ? "SOUNDBROWSER Favorited Instrument"
                            : "SOUNDBROWSER Favorited Kit";
    Analytics::passCheckpoint(event, "name", data->title());
}

// ---------------------------------------------------------------------------------------------------------
// Navigation controller

void DVSoundBrowserViewController::willShow(ui::NavigationController&, ui::ViewController& controller, bool)
{
    // Raises the clear lock view over the lists for the length of the slide, so taps cannot reach
    // a moving table. didShow takes it down again.
    m_isActiveNavigationAnimation = true;
    if (m_lockActionsView) m_lockActionsView->setHidden(false);
    // Moving between media library levels ends the song preview. For the other sources the table
    // about to appear reloads its rows instead.
    if (m_activeSoundType == DVBrowserItemTypeMediaLibrary) {
        m_selectedSongUrl.clear();
        stopPlayer();
    } else if (auto* table = dynamic_cast<DVPlainTableViewController*>(&controller)) {
        table->reloadData();
    }
}

void DVSoundBrowserViewController::didShow(ui::NavigationController&, ui::ViewController&, bool)
{
    if (m_lockActionsView) m_lockActionsView->setHidden(true);
    m_isActiveNavigationAnimation = false;
}
