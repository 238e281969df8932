#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/SoundBrowser/DVBrowserDataFactory.h"
#include "Common/Core/SoundBrowser/UserLibrary/DVUserPathNodeViewModel.h"
#include "tests/Common/Core/SoundBrowser/BrowserFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace browsertest {

namespace {

using Titles = std::vector<std::string>;

class UserBrowser : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        user =
            addLibrary("userlibrary", "User Library", "User Library", DVExpansionSourceUser, true, 2, true);
        legacy = addLibrary("userlibrarylegacy", "User Library", "User Library", DVExpansionSourceAppGroup,
                            true, 1, true);
    }

    std::shared_ptr<DVUserPathNodeViewModel> samplesModel()
    {
        auto model = std::dynamic_pointer_cast<DVUserPathNodeViewModel>(browsers.dataForCategory(
            DVBrowserItemCategorySample, DVBrowserItemTypeUserLibrary, project->getGroup(0)));
        model->setDelegate(&screen);
        return model;
    }

    // The row with that title in the section with that title of the first level.
    static DVNodePtr rowIn(const DVNodePtr& first, const std::string& section, const std::string& title)
    {
        for (const DVNodePtr& s : *first->section())
            if (s->title() == section)
                for (const DVNodePtr& n : *s->nodes())
                    if (n->title() == title) return n;
        return nullptr;
    }

    std::string fileOf(const data::ObjectId& node)
    {
        auto* n = context->existingObjectWithID<CDUserPathNode>(node);
        CDAsset* asset = n != nullptr ? static_cast<CDAsset*>(n->cdsample()) : nullptr;
        return asset != nullptr ? asset->absolutePath() : std::string();
    }

    static const std::string& samplesRoot() { return ConstStrings::sharedString().userSampleFolderName(); }

    data::ObjectId user, legacy;
    DVBrowserDataFactory browsers;
};

} // namespace

// One section titled "User Library" while only the second generation has content of the kind at the root;
// two sections in library order once the first generation has some; a library with content of another
// kind only gets no section.
TEST_F(UserBrowser, FirstLevelHasOneOrTwoSections)
{
    addUserAsset<CDSample>("Kick", user, "");
    addUserAsset<CDKit>("Old Kit", legacy, "");
    EXPECT_EQ(sectionTitles(samplesModel()->results()), (Titles{"User Library: Kick"}));

    addUserAsset<CDSample>("Loop", legacy, "Loops");
    auto model = samplesModel();
    model->refresh(false);
    EXPECT_EQ(sectionTitles(model->results()),
              (Titles{"Drumvale 2 User Library: Kick", "Drumvale 1 User Library: Loops"}));
}

// A folder holding entries of two libraries is listed in both sections and opened from either lists only
// that library's entries; opening it again shows the same rows without a new query.
TEST_F(UserBrowser, SharedFolderOpensPerLibrary)
{
    addUserAsset<CDSample>("a", user, "Shared");
    addUserAsset<CDSample>("b", legacy, "Shared");
    addUserAsset<CDSample>("c", user, "Shared/Deeper");
    auto model = samplesModel();
    const DVNodePtr first = model->results();
    EXPECT_EQ(sectionTitles(first),
              (Titles{"Drumvale 2 User Library: Shared", "Drumvale 1 User Library: Shared"}));

    model->userDidSelectData(rowIn(first, "Drumvale 2 User Library", "Shared"));
    EXPECT_EQ(titles(model->results()), (Titles{"Deeper", "a"}));
    const DVNodePtr opened = model->results();
    model->userDidSelectBack();
    model->userDidSelectData(rowIn(first, "Drumvale 1 User Library", "Shared"));
    EXPECT_EQ(titles(model->results()), (Titles{"b"}));
    model->userDidSelectBack();
    model->userDidSelectData(rowIn(first, "Drumvale 2 User Library", "Shared"));
    EXPECT_EQ(model->results(), opened);
}

// The browser opens on the sound the current channel holds, and going back moves the viewed node one folder
// up at a time.
TEST_F(UserBrowser, DrillsDownToTheLoadedSampleAndGoesBack)
{
    const auto item = addUserAsset<CDSample>("Snare", user, "A/B");
    addUserAsset<CDSample>("Other", user, "A");
    auto* node = context->existingObjectWithID<CDUserPathNode>(item);
    project->getGroup(0)->getMidiChannel(-1)->setSampleURI(node->cdsample()->uriRepresentation());

    auto model = samplesModel();
    EXPECT_EQ(stackTitles(*model), (Titles{"Samples", "A", "B"}));
    EXPECT_EQ(model->results()->selectedRow(), 0);
    ASSERT_TRUE(runUntil([&] { return screen.log.size() >= 2; }));
    EXPECT_EQ(screen.log, (Titles{"rebuild", "selected Snare"}));

    model->userDidSelectBack();
    EXPECT_EQ(model->currentViewNodeID(), folderNode(samplesRoot(), "A"));
    EXPECT_EQ(stackTitles(*model), (Titles{"Samples", "A"}));
    model->refresh(true, true, folderNode(samplesRoot(), "A/B"));
    model->userDidSelectBack();
    EXPECT_EQ(model->currentViewNodeID(), folderNode(samplesRoot(), "A"));
}

// Deleting a folder that holds two libraries' entries from one section removes that library's files and
// rows, keeps the folder for the other library untagged, and reopens on the folder above; deleting it from
// the other section then removes the folder and its emptied directory.
TEST_F(UserBrowser, DeletingAFolderOfTwoLibraries)
{
    const auto a = addUserAsset<CDSample>("a", user, "Shared");
    const auto b = addUserAsset<CDSample>("b", legacy, "Shared");
    addUserAsset<CDSample>("Keep", user, "");
    const std::string fileA = fileOf(a), fileB = fileOf(b);
    ASSERT_TRUE(fs::exists(fileA) && fs::exists(fileB));
    const std::string uriA =
        context->existingObjectWithID<CDUserPathNode>(a)->cdsample()->uriRepresentation();

    auto model = samplesModel();
    model->userDidDeleteData(rowIn(model->results(), "Drumvale 2 User Library", "Shared"));
    EXPECT_FALSE(fs::exists(fileA));
    EXPECT_TRUE(fs::exists(fileB));
    EXPECT_TRUE(fs::exists(fs::path(fileB).parent_path()));
    EXPECT_EQ(context->existingObjectWithID(a), nullptr);
    EXPECT_EQ(session->removedURIs, (Titles{uriA}));
    auto* shared = context->existingObjectWithID<CDUserPathNode>(folderNode(samplesRoot(), "Shared"));
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(shared->cdexpansionfilterContains(context->existingObjectWithID<CDExpansion>(user)));
    EXPECT_TRUE(shared->cdexpansionfilterContains(context->existingObjectWithID<CDExpansion>(legacy)));
    EXPECT_EQ(model->currentViewNodeID(), shared->parent()->objectID());
    EXPECT_EQ(sectionTitles(model->results()),
              (Titles{"Drumvale 2 User Library: Keep", "Drumvale 1 User Library: Shared"}));

    model->userDidDeleteData(rowIn(model->results(), "Drumvale 1 User Library", "Shared"));
    EXPECT_FALSE(fs::exists(fileB));
    EXPECT_FALSE(fs::exists(fs::path(fileB).parent_path())) << "the emptied directory goes";
    EXPECT_FALSE(folderNode(samplesRoot(), "Shared").valid());
    EXPECT_EQ(sectionTitles(model->results()), (Titles{"User Library: Keep"}));
}

// Deleting an item removes its file and row (never its directory) and clears the project's channels that
// use it; a row whose file lies outside its library, by ".." or through a link, deletes nothing.
TEST_F(UserBrowser, DeletingItemsTouchesOnlyFilesInsideTheLibrary)
{
    const auto kick = addUserAsset<CDSample>("Kick", user, "Drums");
    const std::string file = fileOf(kick);
    auto model = samplesModel();
    model->userDidSelectData(rowIn(model->results(), "User Library", "Drums"));
    model->userDidDeleteData(model->results()->nodeByTitle("Kick"));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(fs::path(file).parent_path()));
    EXPECT_EQ(session->removedURIs.size(), 1u);
    EXPECT_EQ(model->currentViewNodeID(), folderNode(samplesRoot(), "Drums"));

    // Files outside the library: one reached by "..", one through a linked folder.
    static int run = 0;
    const std::string name = "outside" + std::to_string(++run);
    const fs::path outside = fs::path(std::getenv("DRUMVALE_ROOT")) / name;
    const std::string victim = writeWav((outside / "victim.wav").string());
    const auto escape = addUserAsset<CDSample>("Escape", user, "");
    const auto linked = addUserAsset<CDSample>("Linked", user, "");
    const std::string userRoot = ConstStrings::sharedString().userContentPath();
    fs::create_directory_symlink(outside,
                                 fs::path(userRoot) / "User Library" / ("link" + std::to_string(run)));
    store->saveWithBlockAndWait([&](data::Context& c) {
        c.existingObjectWithID<CDUserPathNode>(escape)->cdsample()->setRel_path("User Library/../" + name +
                                                                                "/victim.wav");
        c.existingObjectWithID<CDUserPathNode>(linked)->cdsample()->setRel_path(
            "User Library/link" + std::to_string(run) + "/victim.wav");
    });
    for (const char* title : {"Escape", "Linked"}) {
        SCOPED_TRACE(title);
        model->refresh(false);
        model->userDidDeleteData(rowIn(model->resultsStack().front(), "User Library", title));
        EXPECT_TRUE(fs::exists(victim));
    }
    EXPECT_NE(context->existingObjectWithID(escape), nullptr);
    EXPECT_NE(context->existingObjectWithID(linked), nullptr);
}

// The kits and instruments categories open on the user source when the group holds a user sound.
TEST_F(UserBrowser, UserKitAndInstrumentPickTheUserSource)
{
    const auto factory = addLibrary("factorylibrary", "Drumvale 2 Library", "Drumvale 2 Library",
                                    DVExpansionSourceFactory, false, 2, true);
    const auto userKit =
        context->existingObjectWithID<CDUserPathNode>(addUserAsset<CDKit>("Mine", user, ""))->cdkit();
    const auto factoryKit = addAsset<CDKit>("Deep", factory, "House");
    const auto userInstrument =
        context->existingObjectWithID<CDUserPathNode>(addUserAsset<CDInstrument>("Lead", user, ""))
            ->cdinstrument();
    GroupInfo& group = *project->getGroup(0);
    group.setKitURI(userKit->uriRepresentation());
    EXPECT_TRUE(DVBrowserDataFactory::isUserKit(&group));
    group.setKitURI(uriOf(factoryKit));
    EXPECT_FALSE(DVBrowserDataFactory::isUserKit(&group));
    EXPECT_FALSE(DVBrowserDataFactory::isUserKit(nullptr));

    group.getMidiChannel(GroupInfo::kKeysIndex)->setInstrumentURI(userInstrument->uriRepresentation());
    EXPECT_FALSE(DVBrowserDataFactory::isUserInstrument(&group)) << "pads mode";
    group.setChannelGroupMode(eGroupDataModeKeys);
    EXPECT_TRUE(DVBrowserDataFactory::isUserInstrument(&group));
    group.setKitURI(userKit->uriRepresentation());
    EXPECT_FALSE(DVBrowserDataFactory::isUserKit(&group)) << "keys mode";
}

} // namespace browsertest
