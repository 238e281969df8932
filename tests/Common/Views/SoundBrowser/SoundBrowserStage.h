#pragma once
// Shared set-up of the sound-browser list tests: a headless host under a device profile with a navigation
// controller, a delegate that answers as the sound-browser screen does and records every call as a short
// text, list controllers configured in that screen's order, and node trees built like the browser view
// models build them.
#include "Common/Data/DVPlainTableCellData.h"
#include "Common/Views/SoundBrowser/DVExpansionTableViewController.h"
#include "Common/Views/SoundBrowser/DVPlainTableViewController.h"
#include "platform/data/Store.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/NavigationController.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace browserlists {

inline const char* const kProfiles[] = {"ipad", "iphone6"};

// Records the delegate calls ("select 0/2 Kick", "select nil Pack", "delete 0/1", "back", "import",
// "internal 1", "editMode 0", "favorite Kick"); onSelect answers a tap as the host would.
class RecordingDelegate : public DVPlainTableDelegate
{
public:
    void plainTableDidSelectRowAtIndexWithData(DVPlainTableViewController& table,
                                               std::optional<ui::IndexPath> path,
                                               const DVNodePtr& data) override;
    void plainTableDeleteDataAtIndexPath(DVPlainTableViewController& table, ui::IndexPath path) override;
    void backButtonPressedInTableController(DVPlainTableViewController&) override { calls.push_back("back"); }
    void importButtonPressedInTableController(DVPlainTableViewController&) override
    {
        calls.push_back("import");
    }
    void plainTableSetInternalEditing(DVPlainTableViewController&, bool editing) override
    {
        calls.push_back(std::string("internal ") + (editing ? "1" : "0"));
    }
    void plainTableSetEditMode(DVPlainTableViewController&, bool editing) override
    {
        calls.push_back(std::string("editMode ") + (editing ? "1" : "0"));
    }
    void favoriteButtonChangedWithData(const DVNodePtr& data) override
    {
        calls.push_back("favorite " + data->title());
    }

    std::vector<std::string> take();

    std::vector<std::string> calls;
    std::function<void(DVPlainTableViewController&, std::optional<ui::IndexPath>, const DVNodePtr&)> onSelect;
};

// "section/row".
std::string text(ui::IndexPath path);

// A row of a level: a sound of the category, or a folder.
DVNodePtr sound(const std::string& title, std::int32_t itemType,
                std::int32_t category = DVBrowserItemCategorySample);
DVNodePtr folder(const std::string& title, std::int32_t itemType);
// A flat level of `count` sounds titled "<prefix> 1" ...
DVNodePtr flatLevel(const std::string& title, std::int32_t itemType, int count,
                    const std::string& prefix = "Sound");
// A level in sections, each {title, row count}; rows are titled "<section> <n>".
DVNodePtr sectionedLevel(const std::string& title, std::int32_t itemType,
                         const std::vector<std::pair<std::string, int>>& sections);

class Stage
{
public:
    explicit Stage(const char* profile);
    ~Stage();

    bool isPhone() const;
    // Configures the controller as the sound-browser screen does and shows it on the navigation stack.
    void show(const ui::Ref<DVPlainTableViewController>& controller, const DVNodePtr& node, bool lazy = false,
              bool backButton = false);
    // The screen's calls without showing the controller.
    void configure(DVPlainTableViewController& controller, const DVNodePtr& node, bool lazy = false,
                   bool backButton = false);
    // Lets the run loop and the animations come to rest.
    void settle();

    ui::test::HeadlessHost host;
    ui::Ref<ui::NavigationController> navigation;
    RecordingDelegate delegate;
};

// Installed sound packs: a content database of this test's own with one library row per pack, artwork
// files in a temporary folder, and the catalogue entries naming them. Packs are numbered from 1; pack n is
// titled "Pack n" (its catalogue title "Pack n Title"); packs above `known` are missing from the catalogue.
class PackShelf
{
public:
    PackShelf(int packs, int known);
    ~PackShelf();

    // A level listing the packs, in this order, as the browser's view model lists them.
    DVNodePtr level(const std::vector<int>& packs) const;
    DVNodePtr level() const;
    // The catalogue lookup the grid is given.
    DVExpansionTableViewController::CatalogueLookup lookup() const;
    std::string artworkPath(int pack) const;

private:
    int m_known;
    std::vector<data::ObjectId> m_ids; // index pack - 1
    std::string m_folder;
};

// Runs the artwork workers to their end (their main-queue steps are then queued, not run).
void waitForArtworkWorkers();

} // namespace browserlists
