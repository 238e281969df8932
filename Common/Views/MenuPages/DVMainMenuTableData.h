#pragma once
// What the tablet's and the phone's main menus share: the nine rows in five sections (new, open, save;
// export audio, export project; new features, help; the sound-pack store; about), their marks and heights
// per device, the cells, the new-features badge, and the alerts both menus raise: the missing sound packs
// of a loaded project, the store without a catalogue and SoundCloud without a connection. Main thread only.
#include "Common/Views/Controls/DVMainMenuExpansionsCell.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TableView.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ExpansionManager;

// The menu's items, numbered as their rows are counted from the top.
enum DVMainMenuItem : int {
    DVMainMenuItemNew = 0,
    DVMainMenuItemOpen = 1,
    DVMainMenuItemSave = 2,
    DVMainMenuItemExportAudio = 3,
    DVMainMenuItemExportProject = 4,
    DVMainMenuItemFeatures = 5,
    DVMainMenuItemHelp = 6,
    DVMainMenuItemStore = 7,
    DVMainMenuItemAbout = 8,
};

// One row: the image that shows its label (also its accessibility label), its icon (both with a
// "Selected" form) and its mark: 0 none, 1 arrow (opens a page), 2 dots (opens a dialog).
class DVMainMenuTableData
{
public:
    DVMainMenuTableData(std::string titleImage, std::string icon, int mark)
        : title(std::move(titleImage)), iconPath(std::move(icon)), navigationMark(mark)
    {}

    std::string title;
    std::string iconPath;
    int navigationMark;
};

namespace mainmenu {

inline constexpr int kItemCount = 9;
inline constexpr std::array<int, 5> kRowsInSection{3, 2, 2, 1, 1};
inline constexpr int kMissingPacksAlertTag = 200;
inline constexpr const char* kMissingPacksTitle = "Missing Expansion Packs";
inline constexpr const char* kDownloadButton = "Download";
inline constexpr const char* kDismissButton = "Dismiss";
// The shorter message's stand-in for a list of packs too long for the alert.
inline constexpr const char* kMissingPacksStandIn = "missing Expansion Packs";
inline constexpr const char* kStoreInfoTitle = "Store Info";
inline constexpr const char* kStoreEmptyOnlineMessage =
    "No products available at the moment. Please try again later.";
inline constexpr const char* kStoreEmptyOfflineMessage =
    "Could not load products. You need an internet connection to load data.";
inline constexpr const char* kSoundCloudOfflineTitle = "SoundCloud Login Failed";
inline constexpr const char* kSoundCloudOfflineMessage = "You are not connected to the Internet.";
inline constexpr const char* kSoundCloudNotConfiguredMessage =
    "No SoundCloud login is configured for this program, so it cannot upload to SoundCloud.";
inline constexpr const char* kHelpEvent = "MENU Help Selected";

// Item = the rows of the sections above + the row; -1 (or an invalid path) outside the table.
int menuItemForIndexPath(ui::IndexPath path);
ui::IndexPath indexPathForMenuItem(int item);
// The rows in their order, with the marks of the device.
std::vector<DVMainMenuTableData> makeRows(bool phone);
double rowHeight(int item, bool phone);
double headerHeight(bool phone);
inline constexpr double kFooterHeight = 1;

// The pack titles joined for a sentence ("A", "A, and B", "A, B, and C"), every "Library" removed.
std::string joinPackTitles(const std::vector<std::string>& titles);
// The missing-pack question's sentence around a list of packs.
std::string missingPacksMessage(const std::string& packs);

// A missing-pack notification as the menus read it: the product ids (under the userInfo key, stored
// whatever the object is) and the pack titles, when the object is an array of them.
struct MissingPacks
{
    std::vector<std::string> productIDs;
    std::optional<std::vector<std::string>> titles;
};
MissingPacks readMissingPacks(const foundation::Notification& note);
// The question with "Download" and "Dismiss", tag 200, shown with the info icon; a message the box would
// cut names the packs only as "missing Expansion Packs".
std::shared_ptr<DVAlertView> showMissingPacksAlert(const std::vector<std::string>& titles,
                                                   DVAlertViewDelegate* delegate);
// Asks the pack manager to download the packs (the notification's object: the ids).
void requestMissingPacks(const std::vector<std::string>& productIDs);
void postExpansionsListUpdated();

// The catalogue has a source: it came from the cache or the server.
bool catalogueHasSource(ExpansionManager& manager);
// "Store Info" with "Dismiss": no products while online, no connection while offline.
void showStoreUnavailableAlert(int onlineStatus);
void showSoundCloudOfflineAlert();
// "SoundCloud Login Failed" with "Dismiss": the program has no SoundCloud login configured.
void showSoundCloudNotConfiguredAlert();

// Monitoring of the input goes off before an export, and the input pages hear of it.
void switchInputMonitorOff();

} // namespace mainmenu

// The nine-row list as both menus show it: the table's data source and delegate. Cells are made afresh
// for every row asked for; the store row's cell too on the tablet, once and kept on the phone. The new-
// features badge follows "DVNewFeatureDiscoveryChanged". A tap reaches `onSelect` with the item only when
// `canSelect` allows it.
class DVMainMenuList : public ui::TableViewDataSource, public ui::TableViewDelegate
{
public:
    DVMainMenuList(bool phone, bool keepStoreCell);
    ~DVMainMenuList() override;
    DVMainMenuList(const DVMainMenuList&) = delete;
    DVMainMenuList& operator=(const DVMainMenuList&) = delete;

    // Becomes the table's data source and delegate and follows the badge's notification.
    void attach(ui::TableView& table);
    std::function<bool()> canSelect;
    std::function<void(int item)> onSelect;

    const std::vector<DVMainMenuTableData>& rows() const { return m_rows; }
    bool isPhone() const { return m_phone; }
    // The store row's cell (the last one made), else null.
    DVMainMenuExpansionsCell* storeCell() const { return m_storeCell.get(); }
    // The visible cell of an item, else null.
    DVMainMenuCell* cellForItem(int item) const;
    void refreshFeaturesBadge();

    int numberOfSections(ui::TableView&) override;
    int numberOfRows(ui::TableView&, int section) override;
    ui::Ref<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath path) override;
    std::optional<double> heightForRow(ui::TableView&, ui::IndexPath path) override;
    std::optional<double> heightForHeader(ui::TableView&, int section) override;
    std::optional<double> heightForFooter(ui::TableView&, int section) override;
    // A tap the menu cannot act on does not move the selection either.
    std::optional<ui::IndexPath> willSelectRow(ui::TableView&, ui::IndexPath path) override;
    void didSelectRow(ui::TableView&, ui::IndexPath path) override;

private:
    ui::Ref<DVMainMenuExpansionsCell> makeStoreCell(const DVMainMenuTableData& row);

    bool m_phone;
    bool m_keepStoreCell;
    std::vector<DVMainMenuTableData> m_rows;
    ui::TableView* m_table = nullptr;
    ui::Ref<DVMainMenuExpansionsCell> m_storeCell;
    foundation::ObserverToken m_badgeObserver = foundation::kInvalidObserverToken;
};
