/*
 * Gathers the sound packs a project needs but could not load, then matches them against a store
 * catalogue to tell the user. During a read, product ids and folder names collect in two sets,
 * which drop repeats. At the end each entry is looked up in the catalogue behind the file-wide
 * pointer, and the results go to the project's run-time data and into one notification. The sets
 * are not emptied by announcing, so they must be cleared before the next project is read.
 */
#include "Common/ProjectIO/FileRW/DVMissingExpansionRecorder.h"

#include "Common/AudioEngine/PatternClasses/ProjectRunTimeData.h"
#include "Common/Consts/ConstStrings.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TextUtils.h"

namespace {

IExpansionCatalogue* g_catalogue = nullptr;

} // namespace

IExpansionCatalogue* expansionCatalogue()
{
    return g_catalogue;
}

void setExpansionCatalogue(IExpansionCatalogue* catalogue)
{
    g_catalogue = catalogue;
}

std::string DVExpansionCatalogueList::titleForFolderName(std::string_view folderName)
{
    // The last match is used, so "City Library Library" becomes "City Library", and whatever
    // follows it is dropped too. A folder called just "Library" has no leading space and stays
    // whole.
    const std::size_t cut = folderName.rfind(" Library");
    if (cut != std::string_view::npos) folderName = folderName.substr(0, cut);
    return foundation::trimmed(folderName);
}

std::optional<DVExpansionCatalogueItem>
DVExpansionCatalogueList::findItemWithProductID(const std::string& productId) const
{
    for (const auto& item : m_items)
        if (item.productId == productId) return item;
    return std::nullopt;
}

std::optional<DVExpansionCatalogueItem>
DVExpansionCatalogueList::findItemWithTitle(const std::string& folderName) const
{
    // Only the folder name is reduced; the catalogue title must equal the result exactly,
    // including case. The first match wins.
    const std::string title = titleForFolderName(folderName);
    for (const auto& item : m_items)
        if (item.title == title) return item;
    return std::nullopt;
}

void DVMissingExpansionRecorder::clear()
{
    m_ids.clear();
    m_titles.clear();
}

void DVMissingExpansionRecorder::recordMissingExpansionId(const std::string& productId)
{
    if (!productId.empty()) m_ids.insert(productId);
}

void DVMissingExpansionRecorder::recordMissingExpansionTitle(const std::string& folderName)
{
    const std::string name = foundation::trimmed(folderName);
    const ConstStrings& strings = ConstStrings::sharedString();
    if (name.empty() || name == strings.userLibraryFolderName() || name == strings.factoryLibraryFolderName())
        return;
    // Stored with its " Library" ending, which is cut only for the catalogue comparison; an
    // unknown pack is therefore announced under its full folder name.
    m_titles.insert(name);
}

void DVMissingExpansionRecorder::notifyUserOfMissingExpansions(ProjectRunTimeData& runtime)
{
    // Runs before the early return, so a project with nothing missing does not keep an old list.
    runtime.ClearMissingExpansionPacks();
    if (m_ids.empty() && m_titles.empty()) return;
    foundation::Array titles;
    foundation::Array ids;
    for (const std::string& id : m_ids) {
        // The project's list gets the id even when the catalogue does not know it; the
        // announcement leaves such an id out, having no title to show.
        runtime.AddMissingExpansionPacks(id);
        if (g_catalogue == nullptr) continue;
        if (auto item = g_catalogue->findItemWithProductID(id)) {
            ids.push_back(foundation::Value(id));
            titles.push_back(foundation::Value(item->title));
        }
    }
    for (const std::string& title : m_titles) {
        auto item = g_catalogue != nullptr ? g_catalogue->findItemWithTitle(title) : std::nullopt;
        if (item) {
            ids.push_back(foundation::Value(item->productId));
            runtime.AddMissingExpansionPacks(item->productId);
            titles.push_back(foundation::Value(item->title));
        } else {
            // Titles and ids are parallel arrays, so a title without a known product still needs
            // an id entry. An unknown "Foo Library" gives that title with an empty id; skipping
            // the push would shift the later ids against their titles.
            ids.push_back(foundation::Value(std::string()));
            titles.push_back(foundation::Value(title));
        }
    }
    foundation::Dictionary info;
    info[std::string(kMissingIDsKey)] = foundation::Value(std::move(ids));
    foundation::NotificationCenter::defaultCenter().post(
        std::string(kNotification), nullptr, foundation::Value(std::move(titles)), std::move(info));
}
