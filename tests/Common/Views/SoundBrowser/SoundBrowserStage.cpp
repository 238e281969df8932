/*
 * Builds what the sound browser's list tests run on: node trees, a host with a navigation stack,
 * and a content store filled with packs. A test makes a level, and Stage configures a controller
 * with it, puts it on the stack and lets queued work and animations finish; the controller's calls
 * then collect as text in the stage's delegate. For the pack grid, PackShelf supplies both the
 * level, whose rows carry object ids from the store, and the lookup that leads from a product id
 * to title and artwork. The shelf sets up and shuts down the shared CoreDataManager, so two
 * shelves must not be alive at once.
 */
#include "tests/Common/Views/SoundBrowser/SoundBrowserStage.h"

#include "Common/Additional/UIDevice+Platform.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "platform/foundation/Dispatch.h"
#include "platform/ui/ImageContext.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace browserlists {

void RecordingDelegate::plainTableDidSelectRowAtIndexWithData(DVPlainTableViewController& table,
                                                              std::optional<ui::IndexPath> path,
                                                              const DVNodePtr& data)
{
    // Recorded before onSelect runs, so calls the answer sets off come later in the list. Without
    // a path the text reads "select nil <title>".
    calls.push_back("select " + (path ? text(*path) : std::string("nil")) + " " + data->title());
    if (onSelect) onSelect(table, path, data);
}

void RecordingDelegate::plainTableDeleteDataAtIndexPath(DVPlainTableViewController&, ui::IndexPath path)
{
    calls.push_back("delete " + text(path));
}

std::vector<std::string> RecordingDelegate::take()
{
    // Leaves the list empty, so the next take returns only the calls made since this one.
    return std::exchange(calls, {});
}

std::string text(ui::IndexPath path)
{
    return std::to_string(path.section) + "/" + std::to_string(path.row);
}

DVNodePtr sound(const std::string& title, std::int32_t itemType, std::int32_t category)
{
    DVNodePtr node = DVPlainTableCellData::createWithTitle(title);
    node->setItemType(itemType);
    node->setItemCategory(category);
    return node;
}

DVNodePtr folder(const std::string& title, std::int32_t itemType)
{
    DVNodePtr node = DVPlainTableCellData::createWithTitle(title);
    node->setItemType(itemType);
    node->setIsFolder(true);
    return node;
}

DVNodePtr flatLevel(const std::string& title, std::int32_t itemType, int count, const std::string& prefix)
{
    DVNodePtr level = folder(title, itemType);
    // The list is set before the loop, so a count of 0 still gives a level with an empty list
    // rather than none.
    level->setNodes(std::make_unique<DVNodeList>());
    for (int i = 1; i <= count; ++i)
        level->addCategoryNode(sound(prefix + " " + std::to_string(i), itemType));
    return level;
}

DVNodePtr sectionedLevel(const std::string& title, std::int32_t itemType,
                         const std::vector<std::pair<std::string, int>>& sections)
{
    DVNodePtr level = folder(title, itemType);
    for (const auto& [name, rows] : sections) {
        DVNodePtr section = DVPlainTableCellData::createWithTitle(name);
        section->setNodes(std::make_unique<DVNodeList>());
        level->addSection(section);
        // The section is already in the level, so its index is the size less one: for {"A", 2},
        // {"B", 1} the rows of A go to index 0 and the row of B to index 1. A count of 0 leaves an
        // empty section.
        for (int i = 1; i <= rows; ++i)
            section->addSectionItem(sound(name + " " + std::to_string(i), itemType),
                                    static_cast<std::int64_t>(level->section()->size() - 1));
    }
    return level;
}

Stage::Stage(const char* profile) : host(ui::DeviceProfile::named(profile))
{
    navigation = ui::make<ui::NavigationController>();
    host.setRoot(navigation);
    host.runUntilIdle();
}

Stage::~Stage()
{
    // Takes the controllers off the stack while the delegate, whose address they were given, still
    // exists. Members are destroyed in reverse order, so the delegate would otherwise go before
    // the navigation controller.
    navigation->setViewControllers({});
    settle();
}

bool Stage::isPhone() const
{
    return UIDevicePlatform::isPhone();
}

// The settings and the delegate go in before setData, so the controller has them when the node
// arrives.
void Stage::configure(DVPlainTableViewController& controller, const DVNodePtr& node, bool lazy,
                      bool backButton)
{
    if (isPhone())
        controller.setCellHeight(static_cast<std::int64_t>(DVPlainTableViewController::kPhoneCellHeight));
    controller.setIsPhone(isPhone());
    controller.setLazyLoadData(lazy);
    controller.setDelegate(&delegate);
    controller.setBackButtonEnable(backButton);
    controller.setEditing(false);
    controller.setData(node);
    // Only the pack grid has this step, and it follows the data; for a plain list the cast gives
    // null and nothing happens.
    if (auto* grid = dynamic_cast<DVExpansionTableViewController*>(&controller)) grid->showButtons();
}

void Stage::show(const ui::Ref<DVPlainTableViewController>& controller, const DVNodePtr& node, bool lazy,
                 bool backButton)
{
    configure(*controller, node, lazy, backButton);
    // Replaces the whole stack, so a controller shown earlier leaves it.
    navigation->setViewControllers({controller});
    settle();
}

void Stage::settle()
{
    // Work handed to the global queue (artwork reads) answers on the main queue; wait for both, twice,
    // since the main queue's answers may start more reads.
    for (int pass = 0; pass < 2; ++pass) {
        host.runUntilIdle();
        waitForArtworkWorkers();
    }
    // Delivers the answers to reads started in the second pass; the time step after it lets
    // animations end, and the last run handles what those ends queued.
    host.runUntilIdle();
    host.advance(0.6);
    host.runUntilIdle();
}

PackShelf::PackShelf(int packs, int known) : m_known(known)
{
    // Counts the shelves of this process, giving each its own folder and store: the first uses
    // packshelf-1 and packshelf-1.sqlite.
    static int counter = 0;
    ++counter;
    const std::string stem = "packshelf-" + std::to_string(counter);
    m_folder = dvtest::sandboxFile(stem);
    std::filesystem::create_directories(m_folder);
    CoreDataManager& manager = CoreDataManager::sharedInstance();
    EXPECT_TRUE(manager.setupCoreDataStackWithStoreURL(dvtest::sandboxFile(stem + ".sqlite")));
    const std::shared_ptr<data::Context> context = manager.getManagedContext();
    for (int n = 1; n <= packs; ++n) {
        auto* pack = context->insertNewObject<CDExpansion>();
        pack->setName("Pack " + std::to_string(n));
        pack->setProduct_id("com.drumvale.pack" + std::to_string(n));
        pack->setExpansionSourceType(DVExpansionSourceUser);
        pack->setInstalled(true);
    }
    EXPECT_TRUE(context->save());
    // Ids are read back only after the save. A pack that is not found still adds an empty id,
    // which keeps pack n at index n - 1.
    for (int n = 1; n <= packs; ++n) {
        const CDExpansion* pack =
            CDExpansion::expansionByProductId("com.drumvale.pack" + std::to_string(n), *context);
        m_ids.push_back(pack ? pack->objectID() : data::ObjectId{});
        // Comes after the id is stored: a pack above `known` keeps its library row and id and goes
        // without artwork only.
        if (n > known) continue;
        // The pack's artwork: a colour of its own with its number.
        ui::ImageContext art({132, 112}, true, 1);
        // The hue wraps at 1: pack 7 gets 0.91 and pack 8 would get 0.04.
        art.context().setFillColor(ui::Color::fromHsb(std::fmod(n * 0.13, 1.0), 0.6, 0.75));
        art.context().fillRect({0, 0, 132, 112});
        ui::TextStyle style;
        style.font = ui::Font::named("HelveticaNeue-Bold", 40);
        style.color = ui::Color::white();
        style.alignment = ui::TextAlignment::Center;
        art.context().drawText(std::to_string(n), {0, 30, 132, 50}, style);
        EXPECT_TRUE(art.image()->writePng(artworkPath(n)));
    }
}

PackShelf::~PackShelf()
{
    // Artwork reads still under way end before the store is shut down.
    waitForArtworkWorkers();
    CoreDataManager::sharedInstance().shutDown();
}

std::string PackShelf::artworkPath(int pack) const
{
    return m_folder + "/large-" + std::to_string(pack) + ".png";
}

DVNodePtr PackShelf::level(const std::vector<int>& packs) const
{
    DVNodePtr level = folder("Sound Packs", DVBrowserItemTypeFactory);
    level->setItemCategory(DVBrowserItemCategoryExpansion);
    level->setNodes(std::make_unique<DVNodeList>());
    for (int n : packs) {
        DVNodePtr row = folder("Pack " + std::to_string(n), DVBrowserItemTypeFactory);
        row->setItemCategory(DVBrowserItemCategoryExpansion);
        // Pack numbers start at 1. With 0 or a number above the shelf's count, at() throws instead
        // of reading outside the list.
        row->setMetadataID(m_ids.at(static_cast<std::size_t>(n - 1)));
        level->addCategoryNode(row);
    }
    return level;
}

DVNodePtr PackShelf::level() const
{
    std::vector<int> all;
    for (int n = 1; n <= static_cast<int>(m_ids.size()); ++n) all.push_back(n);
    return level(all);
}

DVExpansionTableViewController::CatalogueLookup PackShelf::lookup() const
{
    // The returned function shares ownership of the entries, so it stays usable after the shelf is
    // gone, and repeated lookups of one product give the same item.
    auto entries = std::make_shared<std::map<std::string, DVExpansionStoreItemPtr>>();
    for (int n = 1; n <= m_known; ++n) {
        auto item = std::make_shared<DVExpansionStoreItem>();
        item->productID = "com.drumvale.pack" + std::to_string(n);
        item->productTitle = "Pack " + std::to_string(n) + " Title";
        item->imagePathBig = artworkPath(n);
        (*entries)[item->productID] = item;
    }
    return [entries](const std::string& productID) -> DVExpansionStoreItemPtr {
        const auto it = entries->find(productID);
        return it == entries->end() ? nullptr : it->second;
    };
}

void waitForArtworkWorkers()
{
    // Waits for the default-priority queue alone; answers posted to the main queue still need
    // host.runUntilIdle(), as in Stage::settle.
    foundation::dispatch::globalQueue(foundation::dispatch::Priority::Default).waitUntilIdle();
}

} // namespace browserlists
