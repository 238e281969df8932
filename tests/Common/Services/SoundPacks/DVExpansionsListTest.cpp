/*
 * Checks how a catalogue and the saved install state become a model of sound packs, and how packs
 * are then found by product id, title or loading state. The list tests point a DVStoreKitState at
 * a temporary folder, shape a catalogue with the fixture's entry builders, and build a
 * DVExpansionsList from the two, with "/cache" as the root of local paths. State is set before the
 * list is built and the lists are read afterwards. The remaining tests need no catalogue and cover
 * size texts, bundle parents and the parsing of product ids.
 */
#include "Common/Services/SoundPacks/DVExpansionsList.h"

#include "Common/Services/SoundPacks/DVStoreKitState.h"
#include "Common/Services/SoundPacks/SKUtility.h"
#include "SoundPackFixture.h"
#include "platform/foundation/Sandbox.h"

#include <array>
#include <gtest/gtest.h>

namespace soundpacks {
namespace {

// Every call returns the same folder, so a state file left by an earlier test is deleted before
// the path is handed on. Removing a file that does not exist is no error, which covers the first
// run.
std::string library()
{
    const fs::path p = fs::path(foundation::tmpPath()) / "catalog-model";
    fs::create_directories(p);
    fs::remove(p / "storekitstate.plist");
    return p.string();
}

TEST(DVExpansionsList, BuildsListsAndLooksUpEntries)
{
    DVStoreKitState state(library());
    state.setSizeOnDisk(2048, "com.drumvale.expansion.house");
    state.setIsInstalled(true, "com.drumvale.expansion.house");
    // House is put in both the latest group and the product group, which gives one id two separate
    // items. The entry keyed by a zip URL becomes a free pack, and so does the dictionary without
    // an id.
    const auto catalog =
        catalogOf(std::nullopt, {packEntry("com.drumvale.expansion.house", "House", "aa", 10, "http://h/")},
                  {packEntry("com.drumvale.expansion.house", "House", "aa", 10, "http://h/"),
                   packEntry("http://h/packs/com.drumvale.free.one.zip", "Free One", "bb", 1, "http://h/"),
                   bundleEntry("com.drumvale.expansion.all", "All",
                               {"com.drumvale.expansion.house", "com.drumvale.free.one"}),
                   foundation::Dictionary{{"Titel", "No id"}}});
    const DVExpansionsList list(catalog, state, "/cache");
    ASSERT_EQ(list.latestItems.size(), 1u);
    EXPECT_EQ(list.paidItems.size(), 1u);
    ASSERT_EQ(list.freeItems.size(), 2u) << "an entry without id is no store pack";
    ASSERT_EQ(list.bundleItems.size(), 1u);

    const auto house = list.findItemWithProductID("com.drumvale.expansion.house");
    // Items are compared by identity here: both copies carry the same product id, so only the
    // object tells which list was searched first.
    EXPECT_EQ(house, list.latestItems[0]) << "the latest-list copy is found first";
    EXPECT_NE(house, list.paidItems[0]);
    EXPECT_TRUE(house->isInstalled);
    EXPECT_TRUE(list.paidItems[0]->isInstalled);
    EXPECT_EQ(house->sizeOnDisk, 2048u);
    // The catalogue gives download sizes in units of 1024 bytes, so 10 becomes 10240, while the
    // size on disk comes from the state unchanged.
    EXPECT_EQ(house->sizeOfDownload, 10u * 1024u);
    EXPECT_EQ(house->productTitle, "House");
    EXPECT_EQ(house->imagePathSmall, "/cache/com.drumvale.expansion.house/House_small.png");
    EXPECT_EQ(house->descriptionURL, "file:///cache/com.drumvale.expansion.house/House_details.html");
    ASSERT_EQ(house->prehearItems.size(), 1u);
    EXPECT_EQ(house->prehearItems[0]->name, "House_demo");

    const auto free = list.freeItems[0];
    // The id is the last part of the URL without ".zip"; the whole URL is kept as the download
    // address.
    EXPECT_EQ(free->productID, "com.drumvale.free.one");
    EXPECT_EQ(free->downloadUrl, "http://h/packs/com.drumvale.free.one.zip");
    EXPECT_TRUE(free->getIsFree());
    EXPECT_EQ(list.freeItems[1]->productID, "");
    EXPECT_EQ(list.freeItems[1]->downloadUrl, "");

    struct TitleCase
    {
        const char* folder;
        const char* wantID;
    };
    // Stray spaces and one trailing "Library" are ignored, but case counts and a doubled "Library"
    // finds nothing.
    for (auto c : std::to_array<TitleCase>({{"House", "com.drumvale.expansion.house"},
                                            {"House Library", "com.drumvale.expansion.house"},
                                            {" House  Library", "com.drumvale.expansion.house"},
                                            {"house", ""},
                                            {"Free One Library Library", ""}})) {
        SCOPED_TRACE(c.folder);
        const auto found = list.findItemWithTitle(c.folder);
        EXPECT_EQ(found ? found->productID : std::string(), c.wantID);
    }
    EXPECT_EQ(list.findItemBeingDownloaded(), nullptr);
    // The lookup goes by the items' present loading state, so a change made after the list was
    // built is seen.
    list.freeItems[0]->setLoadingState(DVExpansionLoadingStateDownloading);
    EXPECT_EQ(list.findItemBeingDownloaded(), free);
}

// Three shapes are tried: a single group, two elements that are not dictionaries, and two groups
// whose product list is a string or absent. Each must give four empty lists without throwing.
TEST(DVExpansionsList, MalformedCataloguesGiveAnEmptyModel)
{
    DVStoreKitState state(library());
    const foundation::Array oneList{foundation::Dictionary{{"ProductList", foundation::Array{}}}};
    const foundation::Array notDictionaries{foundation::Value("x"), foundation::Value("y")};
    const foundation::Array badProducts{foundation::Dictionary{{"ProductList", "no"}},
                                        foundation::Dictionary{}};
    for (const foundation::Array* catalog : {&oneList, &notDictionaries, &badProducts}) {
        const DVExpansionsList list(*catalog, state, "/cache");
        EXPECT_TRUE(list.latestItems.empty() && list.bundleItems.empty() && list.freeItems.empty() &&
                    list.paidItems.empty());
    }
}

TEST(DVExpansionsList, EntriesNamingUnsafeLocalPathsAreIgnored)
{
    DVStoreKitState state(library());
    // Starts from an entry that is accepted as it stands and replaces one key, so a rejection can
    // only come from that key.
    auto withAsset = [](const char* key, const char* value) {
        auto e = packEntry("com.drumvale.expansion.ok", "Ok", "", 1, "http://h/");
        e.set(key, value);
        return e;
    };
    struct Case
    {
        const char* label;
        foundation::Dictionary entry;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"plain", packEntry("com.drumvale.expansion.ok", "Ok", "", 1, "http://h/"), true},
        {"store id with a slash", packEntry("com.drumvale.expansion.a/../../etc", "A", "", 1, "http://h/"),
         false},
        {"free id with a space", packEntry("http://h/com.drumvale.x y.zip", "X", "", 1, "http://h/"), false},
        {"escaped free id", packEntry("http://h/com.drumvale.%2e%2e.zip", "X", "", 1, "http://h/"), false},
        {"icon named ..", withAsset("SmallIconUrl", "http://h/a/.."), false},
        {"escaped slash", withAsset("LargeIconUrl", "http://h/a%2F..%2Fb.png"), false},
        {"details with a query", withAsset("DetailsUrl", "http://h/details.html?x=1"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const DVExpansionsList list(catalogOf(std::nullopt, {}, {c.entry}), state, "/cache");
        // Both lists are summed because the form of the id decides where a kept entry goes, and a
        // rejected one must appear in neither.
        EXPECT_EQ(list.paidItems.size() + list.freeItems.size(), c.kept ? 1u : 0u);
    }
}

TEST(DVExpansionStoreItem, DisplaySizesAndBundleParents)
{
    struct Case
    {
        std::uint64_t bytes;
        const char* text;
    };
    // KB values are cut, not rounded: 1048575 / 1024 is just under 1024 and shows as 1023. GB
    // values round to one decimal with ties going up, so 1.25 gives 1.3; rounding ties to even
    // would give 1.2.
    for (auto c : std::to_array<Case>({{0, "0 bytes"},
                                       {1023, "1023 bytes"},
                                       {1024, "1 KB"},
                                       {1048575, "1023 KB"},
                                       {1048576, "1 MB"},
                                       {1ull << 30, "1.0 GB"},
                                       {(1ull << 30) + (1ull << 28), "1.3 GB"}})) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(DVExpansionStoreItem::getDisplaySize(c.bytes), c.text);
    }
    DVExpansionStoreItem item;
    item.addBundleParentID("b");
    item.addBundleParentID("b");
    item.addBundleParentID("c");
    // The repeated "b" is dropped and the order of first insertion is kept.
    EXPECT_EQ(item.bundleParentIds, (std::vector<std::string>{"b", "c"}));
    EXPECT_TRUE(item.getIsBundleMember());
}

TEST(SKUtility, ProductIds)
{
    EXPECT_TRUE(SKUtility::isProductIDFormat("com.drumvale.expansion.house"));
    EXPECT_FALSE(SKUtility::isProductIDFormat("http://h/com.drumvale.free.zip"));
    EXPECT_EQ(SKUtility::extractProductIdFromFreeExpansionKey("http://h/p/com.drumvale.drums.one.zip"),
              "com.drumvale.drums.one");
    EXPECT_EQ(SKUtility::extractProductIdFromFreeExpansionKey("http://h/other.zip"), "");
    EXPECT_EQ(SKUtility::extractProductIdFromFreeExpansionKey(""), "");
}

} // namespace
} // namespace soundpacks
