/*
 * Supplies the main menu's table with its rows and turns a touched row into an item number for the
 * menu. DVMainMenuList attaches itself as the table's data source and delegate; each request
 * converts the index path to a flat item number, which indexes the row table for titles, icons,
 * marks and heights. Selections pass the canSelect gate and leave through onSelect. Badge counts
 * come from the feature and expansion managers. The free functions beside it read missing-pack
 * notices, word the menu's alerts and post its notifications.
 */
#include "Common/Views/MenuPages/DVMainMenuTableData.h"

#include "Common/Additional/UIImage+DVAdditional.h"
#include "Common/AudioEngine/Session/DVLiveInput.h"
#include "Common/ProjectIO/FileRW/DVMissingExpansionRecorder.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "Common/Views/Input/Streaming/DVStreamingViewController.h"
#include "Common/Views/Store/DVStoreServices.h"
#include "platform/ui/Layouts.h"

#include <filesystem>
#include <numeric>

namespace mainmenu {

namespace {

// One row's fixed data, with a mark and a height for each device class. The title and icon are
// also base names, from which the selected variants are formed.
struct RowSpec
{
    const char* title;
    const char* icon;
    int padMark, phoneMark;
    double padHeight, phoneHeight;
};

// An entry's position is its item number, so the order has to follow the item constants. The
// array's size is fixed by kItemCount: an entry too few would still compile and leave null names
// at the end.
constexpr std::array<RowSpec, kItemCount> kRows{{
    {"MenuMainNewText", "MenuMainNew", 0, 0, 48, 42},
    {"MenuMainOpenText", "MenuMainOpen", 1, 1, 48, 42},
    {"MenuMainSaveText", "MenuMainSave", 2, 1, 49, 42},
    {"MenuMainExportAudioText", "MenuMainExport", 2, 1, 48, 42},
    {"MenuMainExportStompdeckText", "MenuMainProjectExport", 2, 1, 49, 42},
    {"MenuMainFeaturesText", "MenuMainFeatures", 1, 1, 48, 42},
    {"MenuMainHelpText", "MenuMainHelp", 1, 1, 49, 42},
    {"MenuMainExpansionStoreText", "MenuMainExpansionStore", 1, 1, 82, 82},
    {"MenuMainAboutText", "MenuMainAbout", 1, 1, 50, 48},
}};

// For example, "MenuMainNew" becomes "MenuMainNewSelected"; titles and icons follow the same rule.
std::string selected(const std::string& name)
{
    return name + "Selected";
}

std::string removeAll(std::string text, const std::string& word)
{
    // The search resumes where the word was cut out. The word must not be empty, since an empty
    // one would be found at the same place forever. Spaces around the word stay.
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at))
        text.erase(at, word.size());
    return text;
}

} // namespace

int menuItemForIndexPath(ui::IndexPath path)
{
    // Paths outside the table give -1, which callers treat as no item. Otherwise the rows of the
    // earlier sections are added to the row: with sections of 3 and 2 rows, section 1, row 1 is 3
    // + 1 = 4.
    if (path.section < 0 || path.section >= int(kRowsInSection.size())) return -1;
    if (path.row < 0 || path.row >= kRowsInSection[std::size_t(path.section)]) return -1;
    return std::accumulate(kRowsInSection.begin(), kRowsInSection.begin() + path.section, 0) + path.row;
}

ui::IndexPath indexPathForMenuItem(int item)
{
    // The inverse of menuItemForIndexPath: `first` is the item number at which the current section
    // starts. With sections of 3 and 2 rows, item 4 misses 0 to 2, then falls in 3 to 4 and gives
    // {1, 1}. An unknown item gives {-1, -1}, which maps back to -1.
    int first = 0;
    for (int section = 0; section < int(kRowsInSection.size()); ++section) {
        const int rows = kRowsInSection[std::size_t(section)];
        if (item >= first && item < first + rows) return {section, item - first};
        first += rows;
    }
    return {-1, -1};
}

std::vector<DVMainMenuTableData> makeRows(bool phone)
{
    std::vector<DVMainMenuTableData> rows;
    rows.reserve(kRows.size());
    for (const RowSpec& r : kRows) rows.emplace_back(r.title, r.icon, phone ? r.phoneMark : r.padMark);
    return rows;
}

double rowHeight(int item, bool phone)
{
    // heightForRow passes on the -1 of an unknown path, so this check keeps it from indexing the
    // table.
    if (item < 0 || item >= kItemCount) return 0;
    const RowSpec& r = kRows[std::size_t(item)];
    return phone ? r.phoneHeight : r.padHeight;
}

double headerHeight(bool phone)
{
    return phone ? 6 : 13;
}

std::string joinPackTitles(const std::vector<std::string>& titles)
{
    std::string joined;
    // The last title is tested after the first, so a single title gets no "and". Three titles give
    // "A, B, and C", two give "A, and B".
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (i == 0)
            joined = titles[i];
        else if (i + 1 == titles.size())
            joined += ", and " + titles[i];
        else
            joined += ", " + titles[i];
    }
    return removeAll(joined, "Library");
}

std::string missingPacksMessage(const std::string& packs)
{
    return "This project uses sounds from " + packs +
           ", which are not installed. Would you like to download them now?";
}

MissingPacks readMissingPacks(const foundation::Notification& note)
{
    // The ids come from the notice's user info and the titles from its object, independently of
    // each other. Entries that are not strings are skipped. The titles stay unset unless the
    // object is an array, and askAboutMissingPacks then asks nothing.
    MissingPacks packs;
    if (const foundation::Value* ids =
            note.userInfo.find(std::string(DVMissingExpansionRecorder::kMissingIDsKey)))
        if (const foundation::Array* a = ids->getArray())
            for (const foundation::Value& v : *a)
                if (const std::string* s = v.getString()) packs.productIDs.push_back(*s);
    if (const foundation::Array* a = note.object.getArray()) {
        std::vector<std::string> titles;
        for (const foundation::Value& v : *a)
            if (const std::string* s = v.getString()) titles.push_back(*s);
        packs.titles = std::move(titles);
    }
    return packs;
}

std::shared_ptr<DVAlertView> showMissingPacksAlert(const std::vector<std::string>& titles,
                                                   DVAlertViewDelegate* delegate)
{
    auto alert = DVAlertView::initWithTwoButton(kDownloadButton, kDismissButton,
                                                missingPacksMessage(joinPackTitles(titles)),
                                                kMissingPacksTitle, delegate);
    // The full list of names is tried first; if the alert would cut it off, a fixed wording
    // replaces the names before anything is shown.
    if (alert->textWillTruncate()) alert->setMessage(missingPacksMessage(kMissingPacksStandIn));
    // downloadMissingPacks recognises the question by this tag, so it is set before the alert can
    // be answered.
    alert->setTag(kMissingPacksAlertTag);
    alert->showInfo();
    return alert;
}

void requestMissingPacks(const std::vector<std::string>& productIDs)
{
    foundation::Array ids;
    for (const std::string& id : productIDs) ids.push_back(foundation::Value(id));
    foundation::NotificationCenter::defaultCenter().post(kDVExpansionDownloadMissing, nullptr,
                                                         foundation::Value(std::move(ids)));
}

void postExpansionsListUpdated()
{
    foundation::NotificationCenter::defaultCenter().post(kDVExpansionsListUpdated);
}

bool catalogueHasSource(ExpansionManager& manager)
{
    const int source = manager.storeKit().productSource();
    return source == DVProductListSourceCache || source == DVProductListSourceServer;
}

void showStoreUnavailableAlert(int onlineStatus)
{
    // Only the offline status selects the offline text; every other status gets the online one.
    DVAlertView::initWithOneButton(kDismissButton,
                                   onlineStatus != DVOnlineStatusOffline ? kStoreEmptyOnlineMessage
                                                                         : kStoreEmptyOfflineMessage,
                                   kStoreInfoTitle, nullptr)
        ->show();
}

void showSoundCloudOfflineAlert()
{
    DVAlertView::initWithOneButton(kDismissButton, kSoundCloudOfflineMessage, kSoundCloudOfflineTitle,
                                   nullptr)
        ->show();
}

void showSoundCloudNotConfiguredAlert()
{
    DVAlertView::initWithOneButton(kDismissButton, kSoundCloudNotConfiguredMessage, kSoundCloudOfflineTitle,
                                   nullptr)
        ->show();
}

void switchInputMonitorOff()
{
    // The monitor is switched before the notice goes out, so observers that read the setting find
    // it already off.
    dvliveinput::setMonitor(false);
    foundation::NotificationCenter::defaultCenter().post(streamingnote::kInputMonitorChange);
}

} // namespace mainmenu

DVMainMenuList::DVMainMenuList(bool phone, bool keepStoreCell)
    : m_phone(phone), m_keepStoreCell(keepStoreCell), m_rows(mainmenu::makeRows(phone))
{
    // cellForRow loads its cells by layout name, so the layouts are registered before a table can
    // ask for one.
    DVMainMenuCell::registerLayouts();
}

DVMainMenuList::~DVMainMenuList()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(m_badgeObserver);
    // Another list may have taken the table over since, and its links must stay. The table was
    // taken by address in attach, so it has to be alive here if it was ever attached.
    if (m_table && m_table->dataSource == this) {
        m_table->dataSource = nullptr;
        m_table->setDelegate(nullptr);
    }
}

void DVMainMenuList::attach(ui::TableView& table)
{
    m_table = &table;
    table.dataSource = this;
    table.setDelegate(this);
    // Attaching again moves the list to the new table but adds no second observer; the callback
    // works on whichever table is current.
    if (m_badgeObserver == foundation::kInvalidObserverToken)
        m_badgeObserver = foundation::NotificationCenter::defaultCenter().addObserver(
            kDVNewFeatureDiscoveryChanged,
            [this](const foundation::Notification&) { refreshFeaturesBadge(); });
}

DVMainMenuCell* DVMainMenuList::cellForItem(int item) const
{
    if (!m_table) return nullptr;
    // The result is null before attach, and also when the table returns no cell or one of another
    // type, so callers have to check it.
    return dynamic_cast<DVMainMenuCell*>(m_table->cellForRow(mainmenu::indexPathForMenuItem(item)));
}

void DVMainMenuList::refreshFeaturesBadge()
{
    // With no cell there is nothing to update: cellForRow reads the count afresh when it makes
    // one.
    if (DVMainMenuCell* cell = cellForItem(DVMainMenuItemFeatures))
        cell->setNotificationCount(std::int32_t(DVFeatureManager::instance().undiscoveredFeatures().size()));
}

int DVMainMenuList::numberOfSections(ui::TableView&)
{
    return int(mainmenu::kRowsInSection.size());
}

int DVMainMenuList::numberOfRows(ui::TableView&, int section)
{
    if (section < 0 || section >= int(mainmenu::kRowsInSection.size())) return 0;
    return mainmenu::kRowsInSection[std::size_t(section)];
}

ui::Ref<DVMainMenuExpansionsCell> DVMainMenuList::makeStoreCell(const DVMainMenuTableData& row)
{
    auto cell = std::dynamic_pointer_cast<DVMainMenuExpansionsCell>(
        ui::layouts().loadCell(DVMainMenuExpansionsCell::kLayoutName));
    ExpansionManager& manager = DVStoreServices::shared().expansionManager();
    ui::Ref<ui::Image> icon;
    if (const std::optional<std::string> featured = manager.getFeaturedImagePath()) {
        // The error-code overload does not throw, so a path that cannot be examined counts as
        // having no file.
        std::error_code ec;
        if (std::filesystem::is_regular_file(*featured, ec)) icon = ui::Image::fromFile(*featured);
    }
    // The row's own icon stands in when there is no featured path, no regular file there, or no
    // image from loading it.
    if (!icon) icon = ui::Image::named(row.iconPath);
    const ui::Ref<ui::Image> masked =
        UIImageDVAdditional::maskImage(icon, ui::Image::named("ExpansionsStoreMask"));
    // One masked image serves both states, so selecting the store row does not change its picture.
    cell->setIconImage(masked);
    cell->setIconSelectedImage(masked);
    cell->setNotificationCount(manager.newExpansionPacks());
    return cell;
}

ui::Ref<ui::TableViewCell> DVMainMenuList::cellForRow(ui::TableView&, ui::IndexPath path)
{
    const int item = mainmenu::menuItemForIndexPath(path);
    // A path outside the menu still gets a cell, though a blank one, so the row lookup below is
    // never indexed with -1.
    if (item < 0) return ui::make<ui::TableViewCell>();
    const DVMainMenuTableData& row = m_rows[std::size_t(item)];
    ui::Ref<DVMainMenuCell> cell;
    if (item == DVMainMenuItemStore) {
        // Without keepStoreCell each request builds a new cell and so rereads the featured image
        // and badge. A kept cell reads them once, when made. The member holds the latest cell
        // either way, which lets markStoreSeen clear its badge.
        if (!m_keepStoreCell || !m_storeCell) m_storeCell = makeStoreCell(row);
        cell = m_storeCell;
    } else {
        cell = std::dynamic_pointer_cast<DVMainMenuCell>(ui::layouts().loadCell(DVMainMenuCell::kLayoutName));
        cell->setNormalIcon(row.iconPath, mainmenu::selected(row.iconPath));
        if (item == DVMainMenuItemFeatures)
            cell->setNotificationCount(
                std::int32_t(DVFeatureManager::instance().undiscoveredFeatures().size()));
    }
    // The position given here is the one within the section, together with that section's row
    // count, not the flat item number.
    cell->adjustLocationRow(path.row, mainmenu::kRowsInSection[std::size_t(path.section)]);
    cell->setNormalText(row.title, mainmenu::selected(row.title));
    cell->setNavigationMark(row.navigationMark);
    cell->accessibilityLabel = row.title;
    return cell;
}

std::optional<double> DVMainMenuList::heightForRow(ui::TableView&, ui::IndexPath path)
{
    return mainmenu::rowHeight(mainmenu::menuItemForIndexPath(path), m_phone);
}

std::optional<double> DVMainMenuList::heightForHeader(ui::TableView&, int)
{
    return mainmenu::headerHeight(m_phone);
}

std::optional<double> DVMainMenuList::heightForFooter(ui::TableView&, int)
{
    return mainmenu::kFooterHeight;
}

std::optional<ui::IndexPath> DVMainMenuList::willSelectRow(ui::TableView&, ui::IndexPath path)
{
    // Without a canSelect callback every row may be selected; an empty result refuses the
    // selection.
    if (canSelect && !canSelect()) return std::nullopt;
    return path;
}

void DVMainMenuList::didSelectRow(ui::TableView&, ui::IndexPath path)
{
    const int item = mainmenu::menuItemForIndexPath(path);
    // The gate is asked again because its answer may have changed since willSelectRow.
    if (item < 0 || (canSelect && !canSelect())) return;
    if (onSelect) onSelect(item);
}
