/*
 * Keeps a stack of browser levels beside an equally long list of dirty flags, so every push, pop
 * and clear changes both under one re-entrant lock. Reading the stack through results() or
 * resultsStack() builds the first levels on demand, while stackCount() and currentStack() report
 * what is there without building. Marking a level dirty queues a background rebuild that swaps the
 * level in place. Notices to the screen go through relay(), which posts to the main queue and
 * looks up the delegate there. The content-database part turns the stack into a path of identities
 * and fetched items into sectioned rows.
 */
#include "Common/Core/SoundBrowser/DVBrowserViewModel.h"

#include "Common/Core/CoreData/CoreDataManager.h"
#include "platform/foundation/Dispatch.h"

namespace dispatch = foundation::dispatch;

DVBaseBrowserViewModel::~DVBaseBrowserViewModel()
{
    setDelegate(nullptr);
}

void DVBaseBrowserViewModel::ensureInitialQuery()
{
    // The lock is re-entrant, so a read of results() from inside the query comes back here on the
    // same thread; the flag stops it from starting a second query. If the query pushes nothing the
    // stack stays empty, and the next read tries again.
    if (!m_resultsStack.empty() || m_inInitialQuery) return;
    m_inInitialQuery = true;
    performInitialQuery();
    m_inInitialQuery = false;
}

DVNodeList DVBaseBrowserViewModel::resultsStack()
{
    std::lock_guard lock(m_lock);
    ensureInitialQuery();
    return m_resultsStack;
}

DVNodePtr DVBaseBrowserViewModel::results()
{
    std::lock_guard lock(m_lock);
    ensureInitialQuery();
    return m_resultsStack.empty() ? nullptr : m_resultsStack.back();
}

std::size_t DVBaseBrowserViewModel::stackCount()
{
    std::lock_guard lock(m_lock);
    return m_resultsStack.size();
}

DVNodeList DVBaseBrowserViewModel::currentStack()
{
    std::lock_guard lock(m_lock);
    return m_resultsStack;
}

void DVBaseBrowserViewModel::pushResults(const DVNodePtr& level, bool notify)
{
    {
        std::lock_guard lock(m_lock);
        // The level and its flag are added together, because the dirty-flag methods use one index
        // for both lists.
        m_resultsStack.push_back(level);
        m_resultsDirty.push_back(false);
    }
    if (notify) onBrowserNavigatedForward(level);
}

void DVBaseBrowserViewModel::popResults(bool notify)
{
    // Copied out under the lock so that the notice below carries the level uncovered by this pop,
    // even if another thread changes the stack afterwards.
    DVNodePtr top;
    {
        std::lock_guard lock(m_lock);
        // Popping an empty stack changes nothing, but with notify set it still goes on to the
        // rebuild and notice at the end.
        if (!m_resultsStack.empty()) {
            m_resultsStack.pop_back();
            m_resultsDirty.pop_back();
        }
        if (!m_resultsStack.empty()) top = m_resultsStack.back();
    }
    if (!notify) return;
    if (top) {
        onBrowserNavigatedBack(top);
        return;
    }
    // The pop emptied the stack: the first levels are rebuilt by the notice's own read of the stack, on
    // the main thread as every first query is, never on the thread that popped.
    std::shared_ptr<DVBaseBrowserViewModel> self = shared_from_this();
    dispatch::mainQueue().async([self] {
        DVNodePtr level = self->results();
        if (DVBrowserViewModelDelegate* d = self->delegate()) d->onBrowserNavigatedBack(level);
    });
}

void DVBaseBrowserViewModel::clearResults()
{
    std::lock_guard lock(m_lock);
    m_resultsStack = DVNodeList();
    m_resultsDirty.clear();
}

// Ignores an index past the end of the stack. The flag must be set before the rebuild is queued,
// because the rebuild throws its result away when it finds the flag cleared.
void DVBaseBrowserViewModel::markResultsDirty(std::size_t index)
{
    {
        std::lock_guard lock(m_lock);
        if (index >= m_resultsDirty.size()) return;
        m_resultsDirty[index] = true;
    }
    resolveDirtyResults(index);
}

void DVBaseBrowserViewModel::clearResultsDirty()
{
    std::lock_guard lock(m_lock);
    // Sized from the stack, so the two lists stay equally long. Any rebuild still running finds
    // its flag false and drops its result.
    m_resultsDirty.assign(m_resultsStack.size(), false);
}

void DVBaseBrowserViewModel::clearResultsDirtyAtIndex(std::size_t index)
{
    std::lock_guard lock(m_lock);
    if (index < m_resultsDirty.size()) m_resultsDirty[index] = false;
}

bool DVBaseBrowserViewModel::isResultsDirty(std::size_t index)
{
    std::lock_guard lock(m_lock);
    return index < m_resultsDirty.size() && m_resultsDirty[index];
}

bool DVBaseBrowserViewModel::anyResultsDirty()
{
    std::lock_guard lock(m_lock);
    for (bool dirty : m_resultsDirty)
        if (dirty) return true;
    return false;
}

// Works in three steps: copy the level under the lock, build the replacement without it, then take
// the lock again to swap it in. Readers are therefore not held up during a slow fetch, but the
// stack may change in between, so the flag is checked again before the swap. The captured pointer
// keeps the model alive until the task ends.
void DVBaseBrowserViewModel::resolveDirtyResults(std::size_t index)
{
    std::shared_ptr<DVBaseBrowserViewModel> self = shared_from_this();
    dispatch::globalQueue(dispatch::Priority::Default).async([self, index] {
        DVNodePtr level;
        {
            std::lock_guard lock(self->m_lock);
            if (index >= self->m_resultsStack.size()) return;
            level = self->m_resultsStack[index];
        }
        DVNodePtr replacement = self->refreshDirtyData(level, index);
        bool toTop = false;
        {
            std::lock_guard lock(self->m_lock);
            // Cleared meanwhile: the level was rebuilt or popped, the result is stale.
            if (index >= self->m_resultsDirty.size() || !self->m_resultsDirty[index]) return;
            // Without a replacement the old level stays and just its flag is cleared, so it is not
            // rebuilt again until someone marks it.
            if (replacement) {
                self->m_resultsStack[index] = replacement;
                // The screen is told only when the visible level changed. In a stack of 3,
                // replacing index 2 gives 3 == 2 + 1 and notifies; replacing index 1 is silent,
                // and the new level shows once the user goes back to it.
                toTop = self->m_resultsStack.size() == index + 1;
            }
            self->m_resultsDirty[index] = false;
        }
        if (toTop) self->onBrowserStackRebuild();
    });
}

bool DVBaseBrowserViewModel::userCanGoBack()
{
    std::lock_guard lock(m_lock);
    return m_resultsStack.size() > 1;
}

void DVBaseBrowserViewModel::setGroupInfo(GroupInfo* group)
{
    std::lock_guard lock(m_lock);
    // Compares pointers: setting the same group again keeps the stack. For another group the
    // results are cleared under the same lock, so no reader sees the new group with the old
    // levels.
    if (group == m_groupInfo) return;
    m_groupInfo = group;
    clearResults();
}

DVBrowserViewModelDelegate* DVBaseBrowserViewModel::delegate() const
{
    std::lock_guard lock(m_delegateMutex);
    return m_delegate;
}

void DVBaseBrowserViewModel::setDelegate(DVBrowserViewModelDelegate* delegate)
{
    std::lock_guard lock(m_delegateMutex);
    m_delegate = delegate;
}

// Needs a model owned by a shared_ptr, since shared_from_this() throws otherwise. The callable is
// moved into the task, so what it captures must be held by value, as the level, row and path
// captures below are.
template <typename Fn> void DVBaseBrowserViewModel::relay(Fn fn)
{
    std::shared_ptr<DVBaseBrowserViewModel> self = shared_from_this();
    dispatch::mainQueue().async([self, fn = std::move(fn)] {
        // Read when the task runs: a delegate cleared meanwhile receives nothing.
        if (DVBrowserViewModelDelegate* d = self->delegate()) fn(*d);
    });
}

void DVBaseBrowserViewModel::onBrowserStackRebuild()
{
    relay([](DVBrowserViewModelDelegate& d) { d.onBrowserStackRebuild(); });
}

void DVBaseBrowserViewModel::onBrowserNavigatedForward(const DVNodePtr& level)
{
    relay([level](DVBrowserViewModelDelegate& d) { d.onBrowserNavigatedForward(level); });
}

void DVBaseBrowserViewModel::onBrowserNavigatedBack(const DVNodePtr& level)
{
    relay([level](DVBrowserViewModelDelegate& d) { d.onBrowserNavigatedBack(level); });
}

void DVBaseBrowserViewModel::onBrowserSelectionChanged(const DVNodePtr& row)
{
    relay([row](DVBrowserViewModelDelegate& d) { d.onBrowserSelectionChanged(row); });
}

void DVBaseBrowserViewModel::onBrowserSelectionChangedWithIndexPath(const std::optional<DVIndexPath>& path)
{
    relay([path](DVBrowserViewModelDelegate& d) { d.onBrowserSelectionChangedWithIndexPath(path); });
}

void DVBaseBrowserViewModel::onBrowserShouldPreviewCurrentChannel()
{
    relay([](DVBrowserViewModelDelegate& d) { d.onBrowserShouldPreviewCurrentChannel(); });
}

void DVBaseBrowserViewModel::onBrowserLoadFailed()
{
    relay([](DVBrowserViewModelDelegate& d) { d.onBrowserLoadFailed(); });
}

// ---- content-database layer ----

std::optional<DVStackPath> DVCoreDataBaseViewModel::getResultsStackPath()
{
    const DVNodeList stack = currentStack();
    if (stack.empty()) return std::nullopt;
    DVStackPath path;
    // The identifier wins over the marker when a level has both. The loop stops at the first level
    // with neither, so the path has no gaps: marker, identifier, nothing, identifier gives two
    // entries.
    for (const DVNodePtr& level : stack) {
        if (level->metadataID())
            path.emplace_back(*level->metadataID());
        else if (level->metadata())
            path.emplace_back(level->metadata());
        else
            break;
    }
    return path;
}

DVNodeList DVCoreDataBaseViewModel::groupResults(const std::vector<GroupedItem>& items)
{
    DVNodeList sections;
    const std::optional<data::ObjectId>* previous = nullptr;
    for (const GroupedItem& item : items) {
        // Only neighbours are compared, so the items must arrive sorted by group: A, A, B gives
        // two sections, but A, B, A would give three. Items without a group compare equal to each
        // other and share a section.
        if (previous == nullptr || *previous != item.group) {
            DVNodePtr section = DVPlainTableCellData::create();
            section->setTitle(item.groupName);
            section->setNodes(std::make_unique<DVNodeList>());
            sections.push_back(section);
        }
        // Points into the caller's list, which outlives the loop, so the group value is not
        // copied.
        previous = &item.group;
        DVNodePtr row = createRow(item);
        const DVNodePtr& section = sections.back();
        // The section number is the zero-based position of the last section, so rows of the second
        // section get 2 - 1 = 1.
        section->addSectionItem(row, static_cast<std::int64_t>(sections.size()) - 1);
    }
    return sections;
}

data::Object* DVCoreDataBaseViewModel::objectForURI(const std::string& uri, data::Context& context)
{
    if (uri.empty()) return nullptr;
    return CoreDataManager::sharedInstance().getCDObjectForURL(uri, context);
}

DVNodePtr DVCoreDataBaseViewModel::createRow(const GroupedItem& item)
{
    DVNodePtr row = DVPlainTableCellData::create();
    row->setTitle(item.name);
    row->setMetadataID(item.object);
    row->setIsFavorite(item.isFavorite);
    return row;
}
