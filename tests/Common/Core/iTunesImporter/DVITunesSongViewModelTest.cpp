// The media-library browser on a small tagged music folder.
#include "Common/Core/iTunesImporter/DVITunesSongViewModel.h"
#include "Common/Core/SoundBrowser/DVBrowserDataFactory.h"
#include "Common/Core/iTunesImporter/DViTunesImporter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageContext.h"
#include "tests/support/TaggedSong.h"

#include <gtest/gtest.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A level whose nodes() is null and one with an empty list both give an empty vector here, so a
// test that cares about the difference has to check nodes() itself.
std::vector<std::string> titles(const DVNodePtr& level)
{
    std::vector<std::string> out;
    if (level->nodes())
        for (const DVNodePtr& node : *level->nodes()) out.push_back(node->title());
    return out;
}

// The folder is deleted and rebuilt for each test, so a test may remove or retag its songs without
// affecting the next one.
struct MusicFolderFixture : ::testing::Test
{
    MusicFolderFixture()
    {
        foundation::RunLoop::main();
        fs::remove_all(root);
        dvtest::writeTaggedSong(root / "Alpha" / "ocean.wav", "Ocean", "Band", "Alpha", "Rock", 1);
        dvtest::writeTaggedSong(root / "Alpha" / "river.wav", "River", "Band", "Alpha", "Rock", 2);
        // The empty artist puts this song in the group titled "" under Artists, although its album
        // and genre are set.
        dvtest::writeTaggedSong(root / "lone.wav", "Lone", "", "Beta", "Jazz");
        // With no title tag the browser is expected to show "loose", the file name without its
        // extension.
        dvtest::writeTaggedSong(root / "loose.wav"); // no tags at all
        // The entries are paths relative to the playlist's own folder. The browser shows the
        // titles of the songs they point to, so "Alpha/river.wav" appears as "River".
        std::ofstream(root / "Mix.m3u") << "#EXTM3U\nloose.wav\nAlpha/river.wav\n";
    }

    // The model receives a function that builds a library, not a library. Each call makes a new
    // MusicLibrary of the folder as it is then, and the folder is captured by value so the
    // function does not depend on the argument's lifetime.
    std::shared_ptr<DVITunesSongViewModel> model(const fs::path& folder)
    {
        return std::make_shared<DVITunesSongViewModel>(
            [folder] { return std::make_shared<const media::MusicLibrary>(folder.string()); });
    }

    // This initializer runs before the constructor body, which already uses root. DRUMVALE_ROOT
    // has to be set, because a path cannot be made from the null that getenv returns otherwise.
    fs::path root = fs::path(std::getenv("DRUMVALE_ROOT")) / "Music";
};

} // namespace

TEST_F(MusicFolderFixture, LevelsDrillDownFromKindsToGroupsToSongs)
{
    auto browser = model(root);
    const DVNodePtr first = browser->results();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title(), "iTunes");
    EXPECT_EQ(browser->stackCount(), 1u);
    ASSERT_EQ(titles(first), (std::vector<std::string>{"Albums", "Artists", "Genres", "Playlists", "Songs"}));
    std::vector<std::int64_t> ids;
    for (const DVNodePtr& node : *first->nodes()) {
        ids.push_back(node->identificator());
        EXPECT_TRUE(node->isFolder());
        EXPECT_EQ(node->itemType(), DVBrowserItemTypeMediaLibrary);
    }
    // The identifiers do not follow the display order: Songs is listed last but has 0, and 3 and 4
    // do not occur.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 5, 6, 0}));

    struct Case
    {
        const char* kind;
        std::vector<std::string> groups;
        const char* group; // opened when not null
        std::vector<std::string> songs;
    };
    // Songs lacking a tag share a group titled "", which sorts first: "loose" alone under Albums,
    // "Lone" and "loose" under Artists. Titles sort without regard to case, since a case-sensitive
    // order would put "loose" after "River".
    for (const Case& c : std::vector<Case>{
             {"Albums", {"", "Alpha", "Beta"}, "Alpha", {"Ocean", "River"}},
             {"Artists", {"", "Band"}, "", {"Lone", "loose"}},
             {"Genres", {"", "Jazz", "Rock"}, "Jazz", {"Lone"}},
             {"Playlists", {"Mix"}, "Mix", {"loose", "River"}},
             {"Songs", {"Lone", "loose", "Ocean", "River"}, nullptr, {}},
         }) {
        SCOPED_TRACE(c.kind);
        const DVNodePtr kind = first->nodeByTitle(c.kind);
        // Each selection pushes one level and each step back pops one. The count goes 1, 2, 3, 2,
        // 1 for a kind with an opened group, so the next case starts from the top level again.
        browser->userDidSelectData(kind);
        EXPECT_EQ(browser->results(), kind);
        EXPECT_EQ(browser->stackCount(), 2u);
        EXPECT_EQ(titles(kind), c.groups);
        if (c.group != nullptr) {
            const DVNodePtr group = kind->nodeByTitle(c.group);
            ASSERT_TRUE(group);
            // Groups share the identifier -1, so only their titles tell them apart.
            EXPECT_EQ(group->identificator(), -1);
            EXPECT_TRUE(group->isFolder());
            EXPECT_EQ(group->parentNode(), kind.get());
            browser->userDidSelectData(group);
            EXPECT_EQ(browser->stackCount(), 3u);
            EXPECT_EQ(titles(group), c.songs);
            for (const DVNodePtr& song : *group->nodes()) {
                EXPECT_FALSE(song->isFolder());
                EXPECT_EQ(song->itemCategory(), DVBrowserItemCategoryMediaSong);
                EXPECT_EQ(song->itemType(), 0);
            }
            browser->userDidSelectBack();
        } else {
            // Songs has no group level in between: its direct children must already be song rows.
            for (const DVNodePtr& song : *kind->nodes())
                EXPECT_NE(std::dynamic_pointer_cast<DViTunesSongData>(song), nullptr);
        }
        browser->userDidSelectBack();
        EXPECT_EQ(browser->stackCount(), 1u);
    }
}

TEST_F(MusicFolderFixture, SongRowsCarryArtistLengthAndFileForTheImporter)
{
    auto browser = model(root);
    const DVNodePtr songs = browser->results()->nodeByTitle("Songs");
    browser->userDidSelectData(songs);
    struct Case
    {
        const char* title;
        const char* artist;
        const char* shown;
    };
    // artist() returns the tag as it is, even when empty, while artistOrUnknownName() substitutes
    // the text for display. An empty tag and a missing one must look the same.
    for (const Case& c : {Case{"Ocean", "Band", "Band"}, Case{"Lone", "", "Unknown Artist"},
                          Case{"loose", "", "Unknown Artist"}}) {
        SCOPED_TRACE(c.title);
        const auto row = std::dynamic_pointer_cast<DViTunesSongData>(songs->nodeByTitle(c.title));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->artist(), c.artist);
        EXPECT_EQ(row->artistOrUnknownName(), c.shown);
        EXPECT_NEAR(row->duration(), 1.0, 0.01);
        // The importer's source is built from the row alone: the numeric persistent id becomes a
        // decimal string, and the path is the one of the media item.
        const DViTunesImporter::SongSource source = DViTunesImporter::songSourceOf(*row);
        EXPECT_EQ(source.persistentId, std::to_string(row->mediaItem().persistentId));
        EXPECT_EQ(source.assetPath, row->mediaItem().path);
    }

    // A song whose file went away: the old row has no file, and a fresh level leaves it out.
    const auto lone = std::dynamic_pointer_cast<DViTunesSongData>(songs->nodeByTitle("Lone"));
    fs::remove(root / "lone.wav");
    EXPECT_FALSE(lone->itemUrl().has_value());
    EXPECT_FALSE(DViTunesImporter::songSourceOf(*lone).assetPath.has_value());
    // The reload refills the node the test already holds, so the new list is visible through the
    // same pointer. The old row for "Lone" stays alive through its own shared pointer.
    browser->loadSubcategories(songs);
    EXPECT_EQ(titles(songs), (std::vector<std::string>{"loose", "Ocean", "River"}));
}

TEST_F(MusicFolderFixture, AnEmptyFolderGivesEmptyLevelsAndTheFactoryServesTheModel)
{
    // This is a sibling of the music folder, so none of the fixture's songs can turn up in it.
    const fs::path empty = root.parent_path() / "EmptyMusic";
    fs::create_directories(empty);
    auto browser = model(empty);
    const DVNodePtr first = browser->results();
    for (const DVNodePtr& kind : *first->nodes()) {
        SCOPED_TRACE(kind->title());
        browser->loadSubcategories(kind);
        // Once loaded, a kind without content has an empty list and not a null one.
        ASSERT_NE(kind->nodes(), nullptr);
        EXPECT_TRUE(kind->nodes()->empty());
    }
    // The top level gives its kinds the identifiers 0, 1, 2, 5 and 6, so 3 matches none of them.
    EXPECT_TRUE(browser->subcategoriesById(3, first).empty()) << "an unknown kind";
    EXPECT_TRUE(browser->subcategoriesByData(*first).empty()) << "not a group";

    // Registration is static state shared by the factories of the process. It has to come before
    // the lookups below, and the test clears it at the end so that later tests do not inherit it.
    DVITunesSongViewModel::registerWithBrowserFactory();
    DVBrowserDataFactory factory;
    for (int category :
         {DVBrowserItemCategorySample, DVBrowserItemCategoryKit, DVBrowserItemCategoryInstrument})
        EXPECT_NE(std::dynamic_pointer_cast<DVITunesSongViewModel>(
                      factory.dataForCategory(category, DVBrowserItemTypeMediaLibrary, nullptr)),
                  nullptr);
    DVBrowserDataFactory::setMediaLibraryModelClass(std::nullopt);
}

TEST_F(MusicFolderFixture, ArtworkComesFromTheSongsTagsAtTheAskedSize)
{
    // An orange PNG picture in the ID3 tag of one song.
    const fs::path png = root.parent_path() / "cover.png";
    {
        // The picture is one solid colour, so scaling it to another size cannot change the colour
        // at its centre.
        ui::ImageContext cover(ui::Size{8, 8}, true, 1.0);
        cover.context().setFillColor(ui::Color{1.0, 0.5, 0.0, 1.0});
        cover.context().fillRect(ui::Rect{ui::Point{0, 0}, ui::Size{8, 8}});
        ASSERT_TRUE(cover.image()->writePng(png.string()));
    }
    std::ifstream in(png, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    {
        // The inner scope closes the file before the model reads the folder.
        TagLib::RIFF::WAV::File file((root / "lone.wav").c_str());
        // The frame is not deleted here, because the tag takes ownership of it in addFrame.
        auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
        picture->setMimeType("image/png");
        picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        picture->setPicture(TagLib::ByteVector(bytes.data(), static_cast<unsigned>(bytes.size())));
        file.ID3v2Tag()->addFrame(picture);
        ASSERT_TRUE(file.save());
    }

    auto browser = model(root);
    const DVNodePtr songs = browser->results()->nodeByTitle("Songs");
    browser->userDidSelectData(songs);
    const auto lone = std::dynamic_pointer_cast<DViTunesSongData>(songs->nodeByTitle("Lone"));
    ASSERT_TRUE(lone);
    // A square 8 by 8 picture is asked for at 30 by 20, and the result must have exactly that
    // size, not one fitted to the picture's proportions.
    const ui::Ref<ui::Image> art = lone->artworkImageWithSize(30, 20);
    ASSERT_TRUE(art);
    EXPECT_EQ(art->size().width, 30);
    EXPECT_EQ(art->size().height, 20);
    const ui::Color centre = art->colorAt(ui::Point{15, 10});
    // The tolerance allows for 8-bit channels: 0.5 is stored as 127 or 128 of 255, which reads
    // back as about 0.498 or 0.502.
    EXPECT_NEAR(centre.red, 1.0, 0.02);
    EXPECT_NEAR(centre.green, 0.5, 0.02);
    EXPECT_NEAR(centre.blue, 0.0, 0.02);

    const auto ocean = std::dynamic_pointer_cast<DViTunesSongData>(songs->nodeByTitle("Ocean"));
    EXPECT_EQ(ocean->artworkImageWithSize(30, 20), nullptr) << "no picture in its tags";
    // A width of zero gives no image, even though this song does have a picture.
    EXPECT_EQ(lone->artworkImageWithSize(0, 20), nullptr);
}
