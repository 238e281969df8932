// The store list and the store screen on the real pack manager and its loopback content server.
#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "Common/Views/Store/DVExpansionStoreCells.h"
#include "Common/Views/Store/DVExpansionStoreDetails.h"
#include "Common/Views/Store/DVExpansionStoreListViewModel.h"
#include "Common/Views/Store/DVExpansionStoreViewController.h"
#include "StoreScreensFixture.h"
#include "platform/ui/HeadlessHost.h"

#include "tests/support/FixturePage.h"

#include <gtest/gtest.h>

#include <array>

namespace storetest {
namespace {

// A section of the list flattened to its name and product ids, so that one comparison covers the
// whole list. The defaulted equality compares the ids in order, so rows in the wrong order fail as
// well as missing ones.
struct SectionRows
{
    std::string name;
    std::vector<std::string> ids;
    bool operator==(const SectionRows&) const = default;
};

// GoogleTest finds this operator through the type's namespace and uses it to print sections such
// as "Bundles [id ]" in a failed comparison instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const SectionRows& s)
{
    os << s.name << " [";
    for (const auto& id : s.ids) os << id << " ";
    return os << "]";
}

// Reads the view model rather than the table, so the result needs no layout and includes rows that
// are scrolled out of view. The ids are copied, so the result stays valid when the list is
// rebuilt.
std::vector<SectionRows> sectionsOf(const DVExpansionStoreListView& list)
{
    std::vector<SectionRows> out;
    for (const auto& section : list.viewModel().sectionsData()) {
        SectionRows rows{section->sectionName, {}};
        for (const auto& row : section->sectionData) rows.ids.push_back(row->productID);
        out.push_back(rows);
    }
    return out;
}

// Records what the store tells its delegate. The store is handed a plain pointer to it, so the
// test declares the recorder before the stores and it is destroyed after them.
class Opened : public DVExpansionStoreDelegate
{
public:
    void didSelectExpansionItem(const DVExpansionStoreItemPtr& item, bool animated) override
    {
        // Null items are recorded too; the test of an unlisted product id counts on that.
        items.push_back(item);
        lastAnimated = animated;
    }
    void closeAppStore() override { ++closes; }
    std::vector<DVExpansionStoreItemPtr> items;
    bool lastAnimated = false;
    int closes = 0;
};

// The visible cell of a row, laid out.
DVExpansionStoreCatalogCell* cellAt(DVExpansionStoreListView& list, ui::IndexPath path)
{
    // The outer view is laid out before the table, so the table has its final size when it works
    // out which rows are visible. A row outside the visible area gives null, as does a cell of
    // another type. The featured cell passes the cast because it is also a catalogue cell.
    list.layoutIfNeeded();
    list.tableView().layoutIfNeeded();
    return dynamic_cast<DVExpansionStoreCatalogCell*>(list.tableView().cellForRow(path));
}

TEST_F(StoreScreensTest, ListsTheCatalogueInSectionsAndFollowsANewCatalogue)
{
    // Before any catalogue the three fixed headers stand over no rows.
    const auto store = DVExpansionStoreViewController::create();
    // The store exists before the server has a catalogue, so this list starts empty and has to
    // pick up the catalogue through the notification.
    auto& list = *store->listView();
    EXPECT_EQ(sectionsOf(list),
              (std::vector<SectionRows>{{"Featured", {}}, {"Free Content", {}}, {"Full Catalog", {}}}));
    EXPECT_EQ(list.tableView().numberOfSections(), 3);

    serveCatalogAndStart(true);
    // The list starts with three sections and "Bundles" makes the fourth, so the count cannot
    // satisfy the wait before the rebuild has happened.
    ASSERT_TRUE(soundpacks::runMainLoopUntil([&] { return list.viewModel().sectionsData().size() == 4; }))
        << "the new catalogue's notification rebuilds the list";
    // One product may stand in several sections: the drums are both featured and free. The free
    // packs are not repeated under "Full Catalog", which holds just the keys here.
    EXPECT_EQ(sectionsOf(list), (std::vector<SectionRows>{{"Featured", {kDrums}},
                                                          {"Bundles", {kBundle}},
                                                          {"Free Content", {kDrums, kBass}},
                                                          {"Full Catalog", {kKeys}}}));
    EXPECT_EQ(list.tableView().numberOfRows(2), 2);
    EXPECT_EQ(store->expansionStoreLabel()->kern(), 0.32);

    // Each section's header and rows have the tablet's look.
    const auto& sections = list.viewModel().sectionsData();
    // Index 0 is "Featured" and index 2 is "Free Content", because "Bundles" takes index 1 in this
    // catalogue.
    EXPECT_EQ(sections[0]->cellHeight, 192);
    EXPECT_EQ(sections[0]->headerHeight, 32);
    EXPECT_EQ(sections[0]->reusableIdentifierName, kDVExpansionStoreLatestCell);
    EXPECT_EQ(sections[2]->cellHeight, 48);
    EXPECT_EQ(sections[2]->headerHeight, 34);
    EXPECT_EQ(sections[2]->reusableIdentifierName, kDVExpansionStoreCatalogCell);
    list.layoutIfNeeded();
    list.tableView().layoutIfNeeded();
    auto* header = dynamic_cast<DVExpansionStoreSectionHeader*>(list.tableView().headerView(2));
    ASSERT_NE(header, nullptr);
    // The header lays out its own subviews, so this has to run before the label and image frames
    // are read.
    header->layoutIfNeeded();
    EXPECT_EQ(header->label().text(), "Free Content");
    EXPECT_EQ(header->label().frame().origin, (ui::Point{15, 8}));
    EXPECT_EQ(header->imageView().frame(), header->bounds());
    EXPECT_NE(header->imageView().image(), nullptr);
    EXPECT_NE(dynamic_cast<DVExpansionStoreLatestCell*>(cellAt(list, {0, 0})), nullptr);

    // A catalogue without bundles has no "Bundles" section.
    const auto drums = servePack(kDrums, "Drum Set");
    // The empty braces are the bundles. The new content reaches the list only after the request
    // below has fetched it.
    server.setCatalog(soundpacks::catalogOf(server.baseAddress(), {}, {drums}));
    manager->storeKit().getProductListAndStartRequest();
    // The count has to fall from four to three, so this wait cannot pass on the old data either.
    ASSERT_TRUE(soundpacks::runMainLoopUntil([&] { return list.viewModel().sectionsData().size() == 3; }));
    // "Featured" and "Full Catalog" keep their headers without rows, whereas "Bundles" disappears
    // when it has none.
    EXPECT_EQ(sectionsOf(list),
              (std::vector<SectionRows>{{"Featured", {}}, {"Free Content", {kDrums}}, {"Full Catalog", {}}}));
}

TEST_F(StoreScreensTest, BundleModeListsTheMembersTheCatalogueKnows)
{
    serveCatalogAndStart(true);
    // A list made without the controller has no sections at all until one of its rebuild methods
    // runs, unlike the store's list with its three fixed headers.
    DVExpansionStoreListView list(DVStoreMetrics::forProfile(ui::DeviceProfile::named("ipad")),
                                  {0, 0, 600, 400});
    EXPECT_FALSE(list.rebuildDataWithStoreItem(nullptr));
    EXPECT_FALSE(list.rebuildDataWithStoreItem(item(kDrums)));
    EXPECT_TRUE(list.viewModel().sectionsData().empty()) << "a single pack leaves the list as it was";

    // For a bundle the whole list is replaced by one "Includes" section, and the return value
    // tells the caller that the rebuild took place.
    ASSERT_TRUE(list.rebuildDataWithStoreItem(item(kBundle)));
    EXPECT_EQ(sectionsOf(list), (std::vector<SectionRows>{{"Includes", {kDrums, kBass}}}));
    // The index path is section, then row: the bass is the second member of the only section. The
    // keys are in the catalogue but not in this bundle, so the lookup, which searches the current
    // sections only, finds nothing.
    EXPECT_EQ(list.viewModel().getIndexByProductID(kBass), (ui::IndexPath{0, 1}));
    EXPECT_EQ(list.viewModel().getIndexByProductID(kKeys), std::nullopt);

    // Leaves bundle mode and lists the full catalogue again. The drums now stand at {0, 0} and {2,
    // 0}, and the lookup returns the first.
    list.rebuildData();
    EXPECT_EQ(list.viewModel().sectionsData().size(), 4u);
    EXPECT_EQ(list.viewModel().getIndexByProductID(kDrums), (ui::IndexPath{0, 0})) << "the first row wins";
}

TEST_F(StoreScreensTest, SectionStylesFollowTheDevice)
{
    serveCatalogAndStart(true);
    struct Style
    {
        double cell, header;
        ui::Point text;
    };
    // Featured, then the catalogue sections, then a bundle's "Includes".
    const std::pair<const char*, std::array<Style, 3>> devices[] = {
        {"ipad", {Style{192, 32, {14, 8}}, Style{48, 34, {15, 8}}, Style{48, 34, {15, 8}}}},
        {"ipadpro", {Style{192, 32, {14, 8}}, Style{48, 34, {15, 8}}, Style{48, 34, {15, 8}}}},
        {"iphone4s", {Style{114, 29, {12, 5}}, Style{49, 29, {12, 5}}, Style{49, 29, {12, 5}}}},
        {"iphone6plus", {Style{114, 29, {12, 5}}, Style{49, 29, {12, 5}}, Style{49, 29, {12, 5}}}},
    };
    // The device is set globally and its metrics are also passed to the model, so both agree on
    // the profile under test.
    for (const auto& [profile, styles] : devices) {
        useDevice(profile);
        DVExpansionStoreListViewModel model(DVStoreMetrics::forProfile(ui::DeviceProfile::named(profile)));
        model.createData(manager->expansionList().get());
        model.bundleID = kBundle;
        // A copy of the vector, whose shared pointers keep the four catalogue sections alive when
        // the model is filled again below.
        std::vector<std::shared_ptr<DVExpansionsStoreSectionData>> sections = model.sectionsData();
        model.createData(manager->expansionList().get());
        // With a bundle id set, the second fill yields the "Includes" section, which is appended
        // as the fifth: four from the catalogue plus one.
        sections.push_back(model.sectionsData().at(0));
        ASSERT_EQ(sections.size(), 5u);
        for (std::size_t i = 0; i < sections.size(); ++i) {
            // Section 0 takes the first style, section 4 the bundle style, and sections 1 to 3
            // share the middle one.
            const Style& want = styles[i == 0 ? 0 : i == 4 ? 2 : 1];
            SCOPED_TRACE(sections[i]->sectionName + " on " + profile);
            EXPECT_EQ(sections[i]->cellHeight, want.cell);
            EXPECT_EQ(sections[i]->headerHeight, want.header);
            ASSERT_TRUE(sections[i]->headerOptions);
            EXPECT_EQ(sections[i]->headerOptions->textPosition, want.text);
            EXPECT_EQ(sections[i]->headerOptions->textFont.size, 14);
            EXPECT_NE(sections[i]->headerOptions->backgroundImage, nullptr);
            // Checked with an assertion that ends the test, because the next line calls it.
            ASSERT_TRUE(sections[i]->createCell);
            auto cell = sections[i]->createCell();
            // The cell's own identifier has to match the one the section gives the table, or cells
            // would be queued for reuse under a different name from the one asked for.
            EXPECT_EQ(cell->reuseIdentifier(), sections[i]->reusableIdentifierName);
            // Compares two booleans, so it checks both that the first section makes the featured
            // cell and that the other four do not.
            EXPECT_EQ(dynamic_cast<DVExpansionStoreLatestCell*>(cell.get()) != nullptr, i == 0);
        }
    }
}

TEST_F(StoreScreensTest, RowsShowTheDownloadStateAndTheMissingMark)
{
    // In each case exactly one of the three indicators shows: the download label, the progress bar
    // or the installed mark. The fourth case is the subtle one: the loading state is already idle,
    // yet the bar stays at 1 because the pack is downloaded but not installed.
    struct Case
    {
        const char* what;
        bool installed;
        int loading;
        bool downloaded;
        double progress;
        bool statusShown, barShown, markShown;
    };
    const Case cases[] = {
        {"idle", false, DVExpansionLoadingStateIdle, false, 0, true, false, false},
        {"queued", false, DVExpansionLoadingStateQueued, false, 0, false, true, false},
        {"downloading", false, DVExpansionLoadingStateDownloading, false, 0.4, false, true, false},
        {"downloaded, installing", false, DVExpansionLoadingStateIdle, true, 1, false, true, false},
        {"installed", true, DVExpansionLoadingStateIdle, true, 1, false, false, true},
    };
    for (const bool phone : {false, true}) {
        useDevice(phone ? "iphone6" : "ipad");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (phone ? " on a phone" : " on a tablet"));
            // The item is built by hand, so the states need no server or real download.
            auto pack = std::make_shared<DVExpansionStoreItem>();
            pack->productID = "p";
            pack->productTitle = "Pack";
            pack->productSubtitle = "Beats";
            pack->isInstalled = c.installed;
            pack->isDownloaded = c.downloaded;
            pack->setLoadingState(c.loading);
            pack->downloadProgress = c.progress;
            DVExpansionStoreCatalogCell cell(
                DVStoreMetrics::forProfile(ui::DeviceProfile::named(phone ? "iphone6" : "ipad")));
            cell.setFrame({0, 0, 500, 48});
            // Handed over after all the fields are set, so the cell is filled from the finished
            // state.
            cell.setExpansionItem(pack);
            EXPECT_EQ(!cell.statusLabel().isHidden(), c.statusShown);
            if (c.statusShown) {
                EXPECT_EQ(cell.statusLabel().text(), "DOWNLOAD");
            }
            EXPECT_EQ(!cell.progressView().isHidden(), c.barShown);
            if (c.barShown) {
                EXPECT_DOUBLE_EQ(cell.progressView().progress(), c.progress);
            }
            EXPECT_EQ(!cell.installedMark().isHidden(), c.markShown);
            EXPECT_EQ(cell.descriptionLabel().text(), "Beats");
            EXPECT_EQ(cell.accessibilityLabel, "Pack");
            EXPECT_NE(cell.albumCover().image(), nullptr) << "the placeholder stands in for a missing cover";
        }
    }
}

TEST_F(StoreScreensTest, APackTheProjectMissesIsMarkedUntilItIsInstalled)
{
    // Set before the catalogue and the store exist, so the rows carry the mark from the first time
    // they are filled.
    missingInProject = {kDrums, kKeys};
    serveCatalogAndStart(false);
    const auto store = DVExpansionStoreViewController::create();
    auto& list = *store->listView();

    // This catalogue is served without bundles, so the sections are 0 "Featured", 1 "Free Content"
    // and 2 "Full Catalog". That is why the bass is at {1, 1} here and at {2, 1} in the tests with
    // a bundle.
    auto* featured = dynamic_cast<DVExpansionStoreLatestCell*>(cellAt(list, {0, 0}));
    ASSERT_NE(featured, nullptr);
    EXPECT_TRUE(featured->isMissingForCurrentProject);
    // The warning takes the place of the pack's description, and the short description stays. Once
    // the pack is installed the label shows "A pack" again.
    EXPECT_EQ(featured->descriptionLabel().text(), "Missing in Project");
    EXPECT_EQ(featured->descriptionLabel().textColor(), DVExpansionStoreCatalogCell::missingColor());
    EXPECT_EQ(featured->shortDescriptionLabel().text(), "Sounds");
    auto* bass = cellAt(list, {1, 1});
    ASSERT_NE(bass, nullptr);
    EXPECT_FALSE(bass->isMissingForCurrentProject);
    EXPECT_EQ(bass->descriptionLabel().text(), "Sounds");

    // Installing the pack clears the mark of its first row through the installation notification, in place.
    const auto drums = item(kDrums);
    drums->isInstalled = true;
    // The flag is changed by hand and the item itself is the notification's sender. The checks
    // follow without running the main loop, so the cell has to be updated during the post.
    foundation::NotificationCenter::defaultCenter().post(kDVExpansionInstallationStateChanged, drums.get());
    EXPECT_EQ(cellAt(list, {0, 0}), featured) << "refreshed, not reloaded";
    EXPECT_FALSE(featured->isMissingForCurrentProject);
    EXPECT_FALSE(featured->installedMark().isHidden());
    EXPECT_EQ(featured->descriptionLabel().text(), "A pack");

    // A progress notification for a pack not on screen changes nothing.
    list.setFrame({0, 0, 600, 60});
    auto keys = item(kKeys);
    keys->setLoadingState(DVExpansionLoadingStateDownloading);
    EXPECT_EQ(cellAt(list, {2, 0}), nullptr);
    foundation::NotificationCenter::defaultCenter().post(kDVExpansionLoadingProgressUpdated, keys.get());
    EXPECT_EQ(cellAt(list, {2, 0}), nullptr);
}

TEST_F(StoreScreensTest, OpeningAnEntryAndClosingGoThroughTheDelegate)
{
    serveCatalogAndStart(true);
    Opened opened;
    const auto store = DVExpansionStoreViewController::create();
    store->setDelegate(&opened);
    {
        // The host is needed only for the tap and goes away with this block; the store lives on
        // through its shared pointer for the calls below.
        ui::test::HeadlessHost host(ui::DeviceProfile::named("ipad"));
        host.setRoot(store);
        host.runUntilIdle();
        auto* bass = store->listView()->tableView().cellForRow({2, 1});
        ASSERT_NE(bass, nullptr);
        host.tap(*bass);
        host.runUntilIdle();
    }
    ASSERT_EQ(opened.items.size(), 1u);
    // Compares pointers: the delegate gets the very item the manager holds, not a copy.
    EXPECT_EQ(opened.items[0], item(kBass));
    EXPECT_TRUE(opened.lastAnimated);
    EXPECT_FALSE(store->listView()->tableView().indexPathForSelectedRow())
        << "the row does not stay selected";

    // An id that is not in the catalogue still reaches the delegate, with a null item, so a
    // delegate has to accept null.
    store->openExpansionItemWithProductID("com.nobody.lists", false);
    ASSERT_EQ(opened.items.size(), 2u);
    EXPECT_EQ(opened.items[1], nullptr);

    // The tablet's menu owns its store: closing does nothing there. The phone's store closes.
    store->closeAppstore();
    EXPECT_EQ(opened.closes, 0);
    // Switched before the second store is created, so that store is built for the phone. The
    // closing count is still 0 here, so the 1 below comes from its button alone.
    useDevice("iphone6");
    const auto phoneStore = DVExpansionStoreViewController::create();
    phoneStore->setDelegate(&opened);
    EXPECT_FALSE(phoneStore->closeButton()->isHidden());
    phoneStore->closeButton()->sendActions(ui::kTouchUpInside);
    EXPECT_EQ(opened.closes, 1);
}

TEST_F(StoreScreensTest, TheScreensDrawOnTabletAndPhone)
{
    missingInProject = {kBass};
    serveCatalogAndStart(true);
    // The host's profile is the whole device.
    std::vector<uiprobe::PageCell> lists, detailPages;
    for (const char* profile : {"ipad", "iphone4s", "iphone6", "iphone6plus"}) {
        SCOPED_TRACE(profile);
        ui::test::HeadlessHost host(ui::DeviceProfile::named(profile));
        const auto store = DVExpansionStoreViewController::create();
        host.setRoot(store);
        host.runUntilIdle();
        // Runs the animations to their end, so the picture and the pixel checks do not catch a
        // half faded view.
        host.flushAnimations();
        auto image = host.render();
        ASSERT_NE(image, nullptr);
        EXPECT_GT(image->colorAt({2, 2}).alpha, 0.9) << "the header strip is drawn";
        auto* row = store->listView()->tableView().cellForRow({2, 0});
        ASSERT_NE(row, nullptr);
        EXPECT_FALSE(row->isHidden());
        uiprobe::expectButtonsShownWhole(host.window(), host.window());
        lists.push_back({profile, image});
        // The profile in the name keeps the four passes from overwriting each other's pictures.
        EXPECT_TRUE(host.renderPNG(uiprobe::fixturePath(std::string("store-list-") + profile + ".png")));

        const auto details = DVExpansionStoreDetails::create();
        details->setExpansionStoreItem(item(kBundle));
        // The details replace the store as root of the same host, so both pages are drawn at the
        // same device size.
        host.setRoot(details);
        host.runUntilIdle();
        host.flushAnimations();
        image = host.render();
        ASSERT_NE(image, nullptr);
        const auto& button = *details->detailsView()->actionButton;
        // The button's centre is in its own coordinates and the picture covers the whole window,
        // so the point is converted first; a null target stands for the window.
        const ui::Point centre =
            button.convert(ui::Point{button.bounds().midX(), button.bounds().midY()}, nullptr);
        EXPECT_GT(image->colorAt(centre).alpha, 0.9) << "the action button is drawn";
        uiprobe::expectButtonsShownWhole(host.window(), host.window());
        detailPages.push_back({profile, image});
        EXPECT_TRUE(host.renderPNG(uiprobe::fixturePath(std::string("store-details-") + profile + ".png")));
        details->enablePlayback(false);
    }
    EXPECT_FALSE(uiprobe::writeFixturePage("store-list.png", "Store list", lists, 4, 1).empty());
    EXPECT_FALSE(uiprobe::writeFixturePage("store-details.png", "Store details", detailPages, 4, 1).empty());
}

TEST(DVHeaderAnimatedViewController, SlidesTheHeaderInFromTheLeftWhileFadingIn)
{
    // The animation runs on the host's clock, which the test moves by hand, so nothing here
    // depends on real time or on a catalogue.
    ui::test::HeadlessHost host(ui::DeviceProfile::named("ipad"));
    const auto store = DVExpansionStoreViewController::create();
    host.setRoot(store);
    host.runUntilIdle();
    ui::View& header = *store->headerContainer;
    // Read after the host has laid out the page, since the hidden position is derived from this
    // width.
    const double width = store->view().bounds().width();
    const double height = header.frame().height();

    store->hideHeader(false);
    EXPECT_EQ(header.frame(), (ui::Rect{-width, 0, width, height}));
    EXPECT_EQ(header.alpha(), 0);

    store->showHeader(true);
    // The header's own frame and alpha jump to their final values at once; only the presentation
    // values move with the animation.
    EXPECT_EQ(header.frame(), (ui::Rect{0, 0, width, height}));
    EXPECT_EQ(header.alpha(), 1);
    host.advance(0.125);
    const ui::Rect midway = header.presentationFrame();
    // Only strict bounds are checked, so the test holds for any easing curve that is under way
    // after 0.125 seconds.
    EXPECT_GT(midway.x(), -width);
    EXPECT_LT(midway.x(), 0);
    EXPECT_GT(header.presentationAlpha(), 0);
    EXPECT_LT(header.presentationAlpha(), 1);
    // Brings the total to 0.325 seconds, by which time the animation has to be finished.
    host.advance(0.2);
    EXPECT_EQ(header.presentationFrame(), (ui::Rect{0, 0, width, height}));
    EXPECT_EQ(header.presentationAlpha(), 1);

    store->hideHeader(true);
    EXPECT_EQ(header.frame().x(), -width);
    host.advance(0.3);
    EXPECT_EQ(header.presentationFrame().x(), -width);
    EXPECT_EQ(header.presentationAlpha(), 0);
    // Without animation the header is back in place at once, so the clock is not advanced.
    store->showHeader(false);
    EXPECT_EQ(header.frame().x(), 0);
    EXPECT_EQ(header.alpha(), 1);
}

} // namespace
} // namespace storetest
