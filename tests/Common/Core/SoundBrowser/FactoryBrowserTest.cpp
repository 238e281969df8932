#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/Core/SoundBrowser/DVBrowserDataFactory.h"
#include "Common/Core/SoundBrowser/FactoryLibrary/DVFactoryViewModels.h"
#include "platform/foundation/Dispatch.h"
#include "tests/Common/Core/SoundBrowser/BrowserFixture.h"

#include <gtest/gtest.h>

namespace browsertest {

namespace {

using Titles = std::vector<std::string>;

class FactoryBrowser : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        factory = addLibrary("factorylibrary", "Drumvale 2 Library", "Drumvale 2 Library",
                             DVExpansionSourceFactory, false, 2, true);
        user =
            addLibrary("userlibrary", "User Library", "User Library", DVExpansionSourceUser, true, 2, true);
    }

    std::shared_ptr<DVFactoryKitsViewModel> kitsModel(int group)
    {
        auto model = std::dynamic_pointer_cast<DVFactoryKitsViewModel>(browsers.dataForCategory(
            DVBrowserItemCategoryKit, DVBrowserItemTypeFactory, project->getGroup(group)));
        model->setDelegate(&screen);
        return model;
    }

    // Taps the row with that title on the top level.
    void tap(DVBaseBrowserViewModel& model, const std::string& title)
    {
        DVNodePtr top = model.results();
        DVNodePtr row = top->nodeByTitle(title);
        if (!row && top->section())
            for (const DVNodePtr& s : *top->section())
                for (const DVNodePtr& n : *s->nodes())
                    if (n->title() == title) row = n;
        ASSERT_TRUE(row) << title;
        model.userDidSelectData(row);
    }

    void waitForLog(const std::string& entry)
    {
        ASSERT_TRUE(runUntil([&] {
            return std::find(screen.log.begin(), screen.log.end(), entry) != screen.log.end();
        })) << entry;
    }

    data::ObjectId factory, user;
    DVBrowserDataFactory browsers;
};

} // namespace

// The kits browser's first level: Favorites (when any), Expansions (when a pack holds kits), All Kits,
// then the genres kits point at, by name without regard to case; user kits and uninstalled packs add
// nothing.
TEST_F(FactoryBrowser, KitsFirstLevelWithAndWithoutFavoritesAndPacks)
{
    addAsset<CDKit>("Deep", factory, "house");
    addAsset<CDKit>("Stadium", factory, "Rock");
    addAsset<CDKit>("Dub One", factory, "Dub");
    addUserAsset<CDKit>("Mine", user, "");
    const auto gone = addLibrary("com.gone", "Gone", "Gone", DVExpansionSourceUser, false, 0, false, false);
    addAsset<CDKit>("Lost", gone, "Zydeco");
    EXPECT_EQ(titles(kitsModel(0)->results()), (Titles{"All Kits", "Dub", "house", "Rock"}));

    const auto pack =
        addLibrary("com.deep", "Deep House", "Deep House Library", DVExpansionSourceUser, false, 0, false);
    addAsset<CDKit>("Pack Kit", pack, "house");
    auto model = kitsModel(1);
    EXPECT_EQ(titles(model->results()), (Titles{"Expansions", "All Kits", "Dub", "house", "Rock"}));
    tap(*model, "Expansions");
    EXPECT_EQ(titles(model->results()), (Titles{"Deep House Kits"}));
    tap(*model, "Deep House Kits");
    EXPECT_EQ(titles(model->results()), (Titles{"Pack Kit"}));

    // Marking the first favourite rebuilds the first level in the background.
    model->popResults(false);
    model->popResults(false);
    DVNodePtr first = model->results();
    tap(*model, "All Kits");
    DVNodePtr deep = model->results()->nodeByTitle("Deep");
    deep->setIsFavorite(true);
    model->userDidFavoriteData(deep);
    drain();
    EXPECT_EQ(titles(model->resultsStack().front()),
              (Titles{"Favorites", "Expansions", "All Kits", "Dub", "house", "Rock"}));
    EXPECT_NE(model->resultsStack().front(), first);
    EXPECT_EQ(kitsModel(1)->resultsStack().size(), 2u) << "the same model, its stack intact";

    // A second favourite changes nothing on the first level; unmarking both removes the row again.
    DVNodePtr stadium = model->results()->nodeByTitle("Stadium");
    stadium->setIsFavorite(true);
    first = model->resultsStack().front();
    model->userDidFavoriteData(stadium);
    drain();
    EXPECT_EQ(model->resultsStack().front(), first);
    for (const DVNodePtr& row : {deep, stadium}) {
        row->setIsFavorite(false);
        model->userDidFavoriteData(row);
    }
    drain();
    EXPECT_EQ(titles(model->resultsStack().front()),
              (Titles{"Expansions", "All Kits", "Dub", "house", "Rock"}));
}

// A genre's kits come in sections by library, libraries of higher rank first.
TEST_F(FactoryBrowser, GenreItemsInSectionsByLibraryRank)
{
    const auto pack =
        addLibrary("com.deep", "Deep House", "Deep House Library", DVExpansionSourceUser, false, 0, false);
    addAsset<CDKit>("Zed", pack, "House");
    addAsset<CDKit>("beta", factory, "House");
    addAsset<CDKit>("Alpha", factory, "House");
    auto model = kitsModel(0);
    tap(*model, "House");
    EXPECT_EQ(sectionTitles(model->results()), (Titles{"Drumvale 2 Library: Alpha beta", "Deep House: Zed"}));
    EXPECT_EQ(model->results()->selectedRow(), -1);
}

// Loading a kit remembers the levels that led to it: a new browser for that group rebuilds the same stack
// with the kit highlighted; other groups keep their own paths.
TEST_F(FactoryBrowser, RememberedPathRebuildsTheSameStack)
{
    const auto deepID = addAsset<CDKit>("Deep", factory, "House");
    addAsset<CDKit>("Other", factory, "Rock");
    auto model = kitsModel(0);
    tap(*model, "House");
    tap(*model, "Deep");
    waitForLog("selected Deep");
    EXPECT_EQ(project->getGroup(0)->getKitURI(), uriOf(deepID));
    ASSERT_TRUE(DVFactoryBrowserState::kits().selectionPathForGroup(0).has_value());
    EXPECT_EQ(DVFactoryBrowserState::kits().selectionPathForGroup(0)->size(), 2u);
    EXPECT_FALSE(DVFactoryBrowserState::kits().selectionPathForGroup(1).has_value());

    DVBrowserDataFactory other;
    auto again = std::dynamic_pointer_cast<DVFactoryKitsViewModel>(
        other.dataForCategory(DVBrowserItemCategoryKit, DVBrowserItemTypeFactory, project->getGroup(0)));
    EXPECT_EQ(stackTitles(*again), (Titles{"Kits", "House"}));
    EXPECT_EQ(again->results()->selectedRow(), 0);
    EXPECT_EQ(again->results()->selectedSection(), 0);

    // Going through All Kits remembers that way instead.
    again->popResults(false);
    tap(*again, "All Kits");
    tap(*again, "Other");
    ASSERT_TRUE(runUntil([&] { return project->getGroup(0)->getKitURI() != uriOf(deepID); }));
    drain();
    DVBrowserDataFactory third;
    auto model3 =
        third.dataForCategory(DVBrowserItemCategoryKit, DVBrowserItemTypeFactory, project->getGroup(0));
    EXPECT_EQ(stackTitles(*model3), (Titles{"Kits", "All Kits"}));
    EXPECT_EQ(model3->results()->selectedRow(), 1);
}

// A remembered path through Favorites: kept while the kit is a favourite; forgotten when the kit is no
// longer one but others remain; kept (and bypassed) when no favourite is left at all.
TEST_F(FactoryBrowser, FavoritesPathDroppedWhenTheKitIsNoLongerAFavorite)
{
    const auto deepID = addAsset<CDKit>("Deep", factory, "House", true);
    const auto rockID = addAsset<CDKit>("Stadium", factory, "Rock", true);
    auto model = kitsModel(0);
    tap(*model, "Favorites");
    tap(*model, "Deep");
    waitForLog("selected Deep");
    auto reopen = [&] {
        DVBrowserDataFactory fresh;
        auto m =
            fresh.dataForCategory(DVBrowserItemCategoryKit, DVBrowserItemTypeFactory, project->getGroup(0));
        return std::make_pair(stackTitles(*m), m->results()->selectedRow());
    };
    EXPECT_EQ(reopen().first, (Titles{"Kits", "Favorites"}));

    auto setFavorite = [&](const data::ObjectId& id, bool on) {
        store->saveWithBlockAndWait(
            [&](data::Context& c) { c.existingObjectWithID<CDKit>(id)->setIs_favorite(on); });
    };
    setFavorite(deepID, false);
    EXPECT_EQ(reopen(), std::make_pair(Titles{"Kits", "House"}, std::int64_t{0}));
    EXPECT_FALSE(DVFactoryBrowserState::kits().selectionPathForGroup(0).has_value());

    // Again through Favorites, then no favourite is left: the Favorites row is gone, the path stays.
    setFavorite(deepID, true);
    DVFactoryBrowserState::kits().setSelectionPath(
        DVStackPath{std::make_shared<const std::string>("Kits"), DVGenreViewModel::favoritesMarker()}, 0);
    setFavorite(deepID, false);
    setFavorite(rockID, false);
    EXPECT_EQ(reopen(), std::make_pair(Titles{"Kits", "House"}, std::int64_t{0}));
    EXPECT_TRUE(DVFactoryBrowserState::kits().selectionPathForGroup(0).has_value());
}

// The samples browser lists root genres and Favorites only, and opens through every sub-genre level down to
// the loaded sample.
TEST_F(FactoryBrowser, SamplesBrowserShowsSubGenreLevels)
{
    const auto hardID = addAsset<CDSample>("K1", factory, "Drums/Kicks/Hard");
    addAsset<CDSample>("Snare", factory, "Drums");
    addAsset<CDSample>("Pad", factory, "Synth", true);
    // A sub-genre with neither sub-genres nor installed samples is not listed.
    const auto gone = addLibrary("com.gone", "Gone", "Gone", DVExpansionSourceUser, false, 0, false, false);
    addAsset<CDSample>("Lost", gone, "Drums/Empty");
    project->getGroup(0)->getMidiChannel(-1)->setSampleURI(uriOf(hardID));

    auto model =
        browsers.dataForCategory(DVBrowserItemCategorySample, DVBrowserItemTypeFactory, project->getGroup(0));
    model->setDelegate(&screen);
    EXPECT_EQ(stackTitles(*model), (Titles{"Samples", "Drums", "Kicks", "Hard"}));
    const DVNodeList stack = model->resultsStack();
    EXPECT_EQ(titles(stack[0]), (Titles{"Favorites", "Drums", "Synth"}));
    EXPECT_EQ(titles(stack[1]), (Titles{"Kicks"}));
    EXPECT_EQ(stack[1]->selectedRow(), -1);
    EXPECT_EQ(sectionTitles(stack[3]), (Titles{"Drumvale 2 Library: K1"}));
    EXPECT_EQ(stack[3]->selectedRow(), 0);

    // A refresh while the loaded sample is on the top level only moves the highlight.
    model->refresh(false);
    waitForLog("path 0,0");
    EXPECT_EQ(model->resultsStack(), stack);

    // The screen asks for forced refreshes from a background queue: the stack is built there, in a context
    // of that queue, and reported on the main thread.
    screen.log.clear();
    foundation::dispatch::globalQueue().async([model] { model->refresh(true); });
    waitForLog("rebuild");
    EXPECT_EQ(stackTitles(*model), (Titles{"Samples", "Drums", "Kicks", "Hard"}));
    EXPECT_NE(model->resultsStack().front(), stack.front());
}

// A refresh without force keeps a stack that still leads to the loaded kit and only moves the highlight;
// when the kit lives elsewhere the stack is rebuilt down to it. A remembered path of another length than
// the stack is not reused.
TEST_F(FactoryBrowser, RefreshReusesOrRebuilds)
{
    addAsset<CDKit>("Deep", factory, "House");
    const auto rockID = addAsset<CDKit>("Stadium", factory, "Rock");
    auto model = kitsModel(0);
    tap(*model, "House");
    tap(*model, "Deep");
    waitForLog("selected Deep");
    const DVNodeList before = model->resultsStack();

    screen.log.clear();
    model->refresh(false);
    waitForLog("path 0,0");
    EXPECT_EQ(model->resultsStack(), before);

    std::shared_ptr<data::Context> main = manager().getManagedContext();
    bool rebuilt = true;
    std::optional<DVIndexPath> place;
    data::Object* deep = model->selectedObjectInContext(*main);
    for (std::size_t length : {1u, 3u}) {
        DVStackPath path{std::make_shared<const std::string>("Kits"), *before[1]->metadataID(),
                         *before[1]->metadataID()};
        path.resize(length);
        EXPECT_FALSE(model->reuseCustomStack(path, deep, &rebuilt, &place, *main)) << length;
        EXPECT_FALSE(rebuilt);
    }

    // The group now holds a kit of another genre: the stack is rebuilt and leads to it.
    project->getGroup(0)->setKitURI(uriOf(rockID));
    DVFactoryBrowserState::kits().clear();
    screen.log.clear();
    model->refresh(false);
    waitForLog("rebuild");
    EXPECT_EQ(stackTitles(*model), (Titles{"Kits", "Rock"}));
    EXPECT_EQ(model->results()->selectedRow(), 0);
}

// What the screen hears after a load: a cancelled kit load reports the failure and keeps the old path; an
// instrument load is remembered per group and previewed; a failed sample load is still previewed.
TEST_F(FactoryBrowser, LoadOutcomesReachTheScreen)
{
    addAsset<CDKit>("Deep", factory, "House");
    addAsset<CDKit>("Stadium", factory, "Rock");
    const auto lead = addAsset<CDInstrument>("Lead", factory, "Synth");
    const auto snare = addAsset<CDSample>("Snare", factory, "Drums");
    for (const data::ObjectId& id : {lead, snare}) {
        auto* row = context->existingObjectWithID<CDAsset>(id);
        writeWav(*row->cdexpansion()->absoluteRootPath() + "/" + row->rel_path());
    }
    // Kit Deep puts a sound on a pad, so the group is no longer empty once it is loaded.
    session->kitSamples["Deep"] = {context->existingObjectWithID<CDAsset>(snare)->rel_path()};

    auto kits = kitsModel(0);
    tap(*kits, "House");
    tap(*kits, "Deep");
    waitForLog("selected Deep");
    const std::optional<DVStackPath> before = DVFactoryBrowserState::kits().selectionPathForGroup(0);
    session->changedLevel = 1;
    dialogs.answer = DVUnsavedWorkAnswer::Cancel;
    kits->popResults(false);
    tap(*kits, "Rock");
    tap(*kits, "Stadium");
    waitForLog("failed");
    EXPECT_FALSE(kits->isLoading());
    EXPECT_EQ(DVFactoryBrowserState::kits().selectionPathForGroup(0)->size(), before->size());
    EXPECT_EQ(std::get<data::ObjectId>(DVFactoryBrowserState::kits().selectionPathForGroup(0)->back()),
              std::get<data::ObjectId>(before->back()));

    screen.log.clear();
    auto instruments = browsers.dataForCategory(DVBrowserItemCategoryInstrument, DVBrowserItemTypeFactory,
                                                project->getGroup(1));
    instruments->setDelegate(&screen);
    EXPECT_EQ(titles(instruments->results()), (Titles{"All Instruments", "Synth"}));
    tap(*instruments, "Synth");
    tap(*instruments, "Lead");
    waitForLog("preview");
    EXPECT_EQ(screen.log, (Titles{"forward Synth", "selected Lead", "preview"}));
    EXPECT_TRUE(DVFactoryBrowserState::instruments().selectionPathForGroup(1).has_value());
    EXPECT_EQ(project->getGroup(1)->getMidiChannel(-1)->getInstrumentURI(), uriOf(lead));

    screen.log.clear();
    session->failLoads = true;
    auto samples =
        browsers.dataForCategory(DVBrowserItemCategorySample, DVBrowserItemTypeFactory, project->getGroup(1));
    samples->setDelegate(&screen);
    tap(*samples, "Drums");
    tap(*samples, "Snare");
    waitForLog("preview");
    EXPECT_EQ(screen.log, (Titles{"forward Drums", "preview"}));
    EXPECT_FALSE(DVFactoryBrowserState::samples().selectionPathForChannel(18).has_value());
}

} // namespace browsertest
