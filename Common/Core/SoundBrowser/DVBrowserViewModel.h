#pragma once
// The layers shared by every sound-browser view model: the results stack of levels with a dirty flag per
// level and the background rebuild of dirty levels, the loading flag, the delegate relays (always
// delivered on the main queue), and, for the content-database browsers, the stack's path as level
// identities, the grouping of fetched rows into sections and the default row.
//
// The model's own re-entrant lock guards the stack and the flags; the lazy first query runs under it, so a
// second reader waits until the first level exists. Models are shared objects: relays keep the model alive
// until they ran.

#include "Common/Core/SoundBrowser/DVFactoryBrowserState.h"
#include "Common/Data/DVPlainTableCellData.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace data {
class Context;
class Object;
} // namespace data
class GroupInfo;

// The screen's side. Every call arrives on the main thread.
class DVBrowserViewModelDelegate
{
public:
    virtual ~DVBrowserViewModelDelegate() = default;
    virtual void onBrowserStackRebuild() = 0;
    virtual void onBrowserNavigatedForward(const DVNodePtr& level) = 0;
    virtual void onBrowserNavigatedBack(const DVNodePtr& level) = 0;
    virtual void onBrowserSelectionChanged(const DVNodePtr& row) = 0;
    virtual void onBrowserSelectionChangedWithIndexPath(const std::optional<DVIndexPath>& path) = 0;
    virtual void onBrowserShouldPreviewCurrentChannel() = 0;
    virtual void onBrowserLoadFailed() = 0;
};

class DVBaseBrowserViewModel : public std::enable_shared_from_this<DVBaseBrowserViewModel>
{
public:
    DVBaseBrowserViewModel() = default;
    virtual ~DVBaseBrowserViewModel();
    DVBaseBrowserViewModel(const DVBaseBrowserViewModel&) = delete;
    DVBaseBrowserViewModel& operator=(const DVBaseBrowserViewModel&) = delete;

    // ---- the stack (each under the lock; the first read builds the first levels) ----
    DVNodeList resultsStack();
    DVNodePtr results();
    std::size_t stackCount();
    // The stack as it is, without the lazy first build.
    DVNodeList currentStack();
    void pushResults(const DVNodePtr& level, bool notify = true);
    void popResults(bool notify = true);
    void clearResults();
    void markResultsDirty(std::size_t index);
    void clearResultsDirty();
    void clearResultsDirtyAtIndex(std::size_t index);
    bool isResultsDirty(std::size_t index);
    bool anyResultsDirty();
    void resolveDirtyResults(std::size_t index);
    bool userCanGoBack();

    GroupInfo* groupInfo() const { return m_groupInfo; }
    // A different group clears the results.
    void setGroupInfo(GroupInfo* group);
    bool isLoading() const { return m_isLoading.load(); }
    void setIsLoading(bool loading) { m_isLoading.store(loading); }
    DVBrowserViewModelDelegate* delegate() const;
    void setDelegate(DVBrowserViewModelDelegate* delegate);

    // ---- what the screen calls ----
    virtual void userDidSelectBack() { popResults(true); }
    virtual void userDidSelectData(const DVNodePtr&) {}
    virtual void userDidDeleteData(const DVNodePtr&) {}
    virtual void userDidFavoriteData(const DVNodePtr&) {}
    virtual void refresh(bool /*force*/) {}

    // ---- relays to the delegate, delivered on the main queue in call order; any thread ----
    void onBrowserStackRebuild();
    void onBrowserNavigatedForward(const DVNodePtr& level);
    void onBrowserNavigatedBack(const DVNodePtr& level);
    void onBrowserSelectionChanged(const DVNodePtr& row);
    void onBrowserSelectionChangedWithIndexPath(const std::optional<DVIndexPath>& path);
    void onBrowserShouldPreviewCurrentChannel();
    void onBrowserLoadFailed();

    std::recursive_mutex& lock() const { return m_lock; }

protected:
    // Builds and pushes the first level(s) without notices. Runs under the lock.
    virtual void performInitialQuery() {}
    // A fresh replacement for a dirty level, or nothing. Runs on a background queue without the lock.
    virtual DVNodePtr refreshDirtyData(const DVNodePtr&, std::size_t) { return nullptr; }

private:
    void ensureInitialQuery();
    template <typename Fn> void relay(Fn fn);

    mutable std::recursive_mutex m_lock;
    DVNodeList m_resultsStack;
    std::vector<bool> m_resultsDirty;
    bool m_inInitialQuery = false;
    std::atomic<bool> m_isLoading{false};
    GroupInfo* m_groupInfo = nullptr;
    mutable std::mutex m_delegateMutex;
    DVBrowserViewModelDelegate* m_delegate = nullptr;
};

// The layer of the content-database browsers.
class DVCoreDataBaseViewModel : public DVBaseBrowserViewModel
{
public:
    // The content object the group or channel holds now, or nothing.
    virtual data::Object* selectedObjectInContext(data::Context&) { return nullptr; }
    // The identities of the stack's levels from the first up, stopping at a level with neither identifier
    // nor marker; nothing for an empty stack.
    std::optional<DVStackPath> getResultsStackPath();

    // One row per item of a sorted list, in sections that start wherever the group value changes.
    struct GroupedItem
    {
        data::ObjectId object;
        std::string name;
        bool isFavorite = false;
        std::optional<data::ObjectId> group; // the group value (for instance the library)
        std::string groupName;
    };
    DVNodeList groupResults(const std::vector<GroupedItem>& items);
    // The default row of a content object: name, identifier and favourite mark.
    virtual DVNodePtr createRow(const GroupedItem& item);

protected:
    // The row a stored object URI names, of the expected class, in that context; nullptr for an empty URI,
    // another store's URI or a row that no longer exists.
    template <typename T> static T* objectForURI(const std::string& uri, data::Context& context)
    {
        return dynamic_cast<T*>(objectForURI(uri, context));
    }
    static data::Object* objectForURI(const std::string& uri, data::Context& context);
};
