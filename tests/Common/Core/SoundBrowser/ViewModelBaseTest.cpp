/*
 * Exercises browser view models through their public calls: how the factory reuses them, how a
 * model's stack of levels is filled, popped and rebuilt, and how selection paths are remembered
 * per group and channel. A scripted model numbers its first-level queries and can hold a rebuild
 * open, so tests decide what happens while work is pending. Notices reach the fixture's screen
 * asynchronously, so a test changes the model, calls drain() and then reads the log or the top
 * level. Factory registration and the path stores are static state shared between tests, which is
 * why they are reset.
 */
#include "Common/Core/SoundBrowser/DVBrowserDataFactory.h"
#include "Common/Core/SoundBrowser/DVFactoryBrowserState.h"
#include "Common/Core/SoundBrowser/FactoryLibrary/DVFactoryViewModels.h"
#include "platform/foundation/RunLoop.h"
#include "tests/Common/Core/SoundBrowser/BrowserFixture.h"
#include "tests/support/BoundedWait.h"

#include <gtest/gtest.h>

#include <thread>

namespace browsertest {

namespace {

// The address of a function-local static serves as the store identity, so two ids with the same
// row compare equal. It points at an int, so nothing may dereference it as a store.
data::ObjectId fakeID(std::int64_t row)
{
    static const int tag = 0;
    return data::ObjectId{2, row, reinterpret_cast<const data::Store*>(&tag)};
}

// A model whose first level is one fixed node, and whose dirty rebuild can be held back.
class ScriptedModel : public DVCoreDataBaseViewModel
{
public:
    // The count goes into the level's title, so "First 2" in the log proves that a second query
    // ran and its result was delivered.
    int initialQueries = 0;
    bool initialOnMain = false;
    // Atomic because the test thread changes it while a rebuild may be polling it from another
    // thread. It starts true, so rebuilds pass straight through unless a test holds them.
    std::atomic<bool> release{true};

protected:
    void performInitialQuery() override
    {
        ++initialQueries;
        initialOnMain = foundation::isMainThread();
        pushResults(DVPlainTableCellData::createWithTitle("First " + std::to_string(initialQueries)), false);
    }
    DVNodePtr refreshDirtyData(const DVNodePtr& level, std::size_t) override
    {
        // The wait is bounded: a rebuild that is never released reports a failure and then still
        // returns its node, instead of hanging the run.
        if (!dvtest::spinUntil([this] { return release.load(); }))
            ADD_FAILURE() << "the test never let the rebuild of \"" << level->title() << "\" go on";
        return DVPlainTableCellData::createWithTitle(level->title() + " rebuilt");
    }
};

} // namespace

TEST_F(BrowserTest, FactoryKeepsOneModelPerGroupAndClass)
{
    DVBrowserDataFactory factory;
    auto kits =
        factory.dataForCategory(DVBrowserItemCategoryKit, DVBrowserItemTypeFactory, project->getGroup(0));
    // Asking for the stack runs the first query. The count of 1 below therefore shows that the
    // second request returned this loaded model, while the untouched model of group 1 still counts
    // 0.
    kits->resultsStack();
    EXPECT_EQ(
        factory.dataForCategory(DVBrowserItemCategoryKit, DVBrowserItemTypeFactory, project->getGroup(0)),
        kits);
    EXPECT_EQ(kits->stackCount(), 1u);
    auto other =
        factory.dataForCategory(DVBrowserItemCategoryKit, DVBrowserItemTypeFactory, project->getGroup(1));
    EXPECT_NE(other, kits);
    EXPECT_EQ(other->stackCount(), 0u);
    // Same group, other category: the model already held for the group is of the wrong class and
    // must not be handed out, neither here nor when kits are requested again.
    auto instruments = factory.dataForCategory(DVBrowserItemCategoryInstrument, DVBrowserItemTypeFactory,
                                               project->getGroup(1));
    EXPECT_NE(instruments, other);
    EXPECT_NE(
        factory.dataForCategory(DVBrowserItemCategoryKit, DVBrowserItemTypeFactory, project->getGroup(1)),
        instruments);

    // Pairs of category and type; an unsupported pair yields an empty optional rather than a
    // default class.
    struct Case
    {
        int category, type;
        bool supported;
    };
    for (const Case& c :
         {Case{1, 1, true}, Case{2, 1, true}, Case{3, 1, true}, Case{1, 2, true}, Case{3, 2, true},
          Case{4, 1, false}, Case{5, 2, false}, Case{1, 0, false}, Case{1, 4, false}})
        EXPECT_EQ(DVBrowserDataFactory::viewModelClassForCategory(c.category, c.type).has_value(),
                  c.supported)
            << c.category << "/" << c.type;
    // The media-library source serves every category with one model, once its browser registers it.
    DVBrowserDataFactory::setMediaLibraryModelClass(DVBrowserDataFactory::ModelClass{
        [] { return std::static_pointer_cast<DVBaseBrowserViewModel>(std::make_shared<ScriptedModel>()); },
        [](const DVBaseBrowserViewModel& m) { return dynamic_cast<const ScriptedModel*>(&m) != nullptr; }});
    // Two different categories must yield the same object, because the registered predicate
    // accepts the existing model by its class alone.
    auto media = factory.dataForCategory(DVBrowserItemCategorySample, DVBrowserItemTypeMediaLibrary,
                                         project->getGroup(1));
    EXPECT_EQ(factory.dataForCategory(DVBrowserItemCategoryKit, DVBrowserItemTypeMediaLibrary,
                                      project->getGroup(1)),
              media);
    // The registration is static, so leaving it set would let this test's model class leak into
    // later tests.
    DVBrowserDataFactory::setMediaLibraryModelClass(std::nullopt);
}

// Popping the only level empties the stack; the back notice carries the freshly rebuilt first level.
// Dirty flags outside the stack are ignored; a level popped before its rebuild finishes is not put back.
TEST_F(BrowserTest, StackOperationsAndDirtyLevels)
{
    auto model = std::make_shared<ScriptedModel>();
    model->setDelegate(&screen);
    // Reading the results of an empty stack runs the initial query at once, without a drain.
    EXPECT_EQ(model->results()->title(), "First 1");
    model->popResults();
    drain();
    EXPECT_EQ(screen.log, (std::vector<std::string>{"back First 2"}));
    EXPECT_TRUE(model->initialOnMain);

    // Popped on a background thread, the emptied stack is still rebuilt on the main thread.
    screen.log.clear();
    // Joining first makes the count below safe to read: the pop has finished, but the rebuild is
    // still waiting for the main thread, so the stack is seen empty.
    std::thread([&] { model->popResults(); }).join();
    EXPECT_EQ(model->stackCount(), 0u);
    drain();
    EXPECT_EQ(screen.log, (std::vector<std::string>{"back First 3"}));
    EXPECT_TRUE(model->initialOnMain);

    // The stack now has two levels, at indexes 0 and 1.
    model->pushResults(DVPlainTableCellData::createWithTitle("Second"), false);
    model->markResultsDirty(2); // equal to the stack length: nothing
    EXPECT_FALSE(model->anyResultsDirty());

    // Holds the rebuild of "Second" open while that level is swapped for "Other" at the same
    // index. A late result matched by index alone would overwrite "Other" with "Second rebuilt".
    model->release = false;
    model->markResultsDirty(1);
    EXPECT_TRUE(model->isResultsDirty(1));
    model->popResults(false);
    model->pushResults(DVPlainTableCellData::createWithTitle("Other"), false);
    model->release = true;
    drain();
    EXPECT_EQ(model->results()->title(), "Other");

    screen.log.clear();
    // With nothing held back, the level is replaced in place: one "rebuild" notice, and the dirty
    // flag is cleared afterwards.
    model->markResultsDirty(1);
    drain();
    EXPECT_EQ(model->results()->title(), "Other rebuilt");
    EXPECT_EQ(screen.log, (std::vector<std::string>{"rebuild"}));
    EXPECT_FALSE(model->anyResultsDirty());

    // A delegate cleared before the relay runs receives nothing.
    screen.log.clear();
    model->onBrowserLoadFailed();
    model->setDelegate(nullptr);
    drain();
    EXPECT_TRUE(screen.log.empty());
}

TEST_F(BrowserTest, StackPathAndGrouping)
{
    auto model = std::make_shared<ScriptedModel>();
    model->results()->setMetadata(std::make_shared<const std::string>("Kits"));
    DVNodePtr genre = DVPlainTableCellData::createWithTitle("Genre");
    genre->setMetadataID(fakeID(1));
    model->pushResults(genre, false);
    model->pushResults(DVPlainTableCellData::createWithTitle("anonymous"), false);
    // The level above the anonymous one has an id again, yet the path must not skip the gap: four
    // levels give a path of two entries, the string and then the id.
    model->pushResults(genre, false);
    const std::optional<DVStackPath> path = model->getResultsStackPath();
    ASSERT_TRUE(path.has_value());
    ASSERT_EQ(path->size(), 2u) << "stops at the first level without identity";
    EXPECT_EQ(*std::get<std::shared_ptr<const std::string>>((*path)[0]), "Kits");
    EXPECT_EQ(std::get<data::ObjectId>((*path)[1]), fakeID(1));

    using Item = DVCoreDataBaseViewModel::GroupedItem;
    // Only neighbouring items with the same section id are joined, and input order is kept. A3
    // comes after B1, so it opens a second "A" section instead of joining the first.
    const DVNodeList sections = model->groupResults(
        {Item{fakeID(10), "A1", false, fakeID(1), "A"}, Item{fakeID(11), "A2", true, fakeID(1), "A"},
         Item{fakeID(12), "B1", false, fakeID(2), "B"}, Item{fakeID(13), "A3", false, fakeID(1), "A"}});
    std::vector<std::string> got;
    for (const DVNodePtr& s : sections) {
        std::string text = s->title() + ":";
        for (const DVNodePtr& n : *s->nodes()) text += " " + n->title() + (n->isFavorite() ? "*" : "");
        got.push_back(text);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"A: A1 A2*", "B: B1", "A: A3"}));
    EXPECT_TRUE(model->groupResults({}).empty());
}

// Remembered paths: a group path forgets that group's channel paths only; clearAll empties all stores.
TEST(FactoryBrowserState, GroupPathsForgetTheirChannels)
{
    // The stores outlive a single test, so leftovers have to go first.
    DVFactoryBrowserState::clearAll();
    DVFactoryBrowserState& samples = DVFactoryBrowserState::samples();
    const DVStackPath path{std::make_shared<const std::string>("Samples")};
    // A group spans 18 channels: 0 and 17 belong to group 0, 18 and 35 to group 1, and 36 to group
    // 2. The values sit on both edges of group 1, which is cleared next.
    for (int channel : {0, 17, 18, 35, 36}) samples.setSelectionPathForChannel(path, channel);
    samples.setSelectionPath(std::nullopt, 1); // nil for a group without path still forgets its channels
    for (int channel : {0, 17, 36})
        EXPECT_TRUE(samples.selectionPathForChannel(channel).has_value()) << channel;
    for (int channel : {18, 35})
        EXPECT_FALSE(samples.selectionPathForChannel(channel).has_value()) << channel;
    samples.setSelectionPath(path, 0);
    EXPECT_TRUE(samples.selectionPathForGroup(0).has_value());
    EXPECT_FALSE(samples.selectionPathForChannel(0).has_value());
    DVFactoryBrowserState::kits().setSelectionPath(path, 3);
    DVFactoryBrowserState::instruments().setSelectionPath(path, 2);
    DVFactoryBrowserState::clearAll();
    for (DVFactoryBrowserState* store :
         {&DVFactoryBrowserState::kits(), &DVFactoryBrowserState::instruments(),
          &DVFactoryBrowserState::samples()})
        for (int i = 0; i < 4; ++i) {
            // Index i * 18 is the first channel of group i. Before the clearing, samples still
            // held a path for group 0 and one for channel 36.
            EXPECT_FALSE(store->selectionPathForGroup(i).has_value());
            EXPECT_FALSE(store->selectionPathForChannel(i * 18).has_value());
        }
}

} // namespace browsertest
