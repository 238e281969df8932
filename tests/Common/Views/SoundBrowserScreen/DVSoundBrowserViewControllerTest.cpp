#include "Common/Views/SoundBrowserScreen/DVSoundBrowserViewController.h"

#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/Core/SoundBrowser/DVBrowserDataFactory.h"
#include "Common/Core/iTunesImporter/DVITunesSongViewModel.h"
#include "Common/Core/iTunesImporter/DViTunesSongData.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/SampleStartStopEditing/DVSampleStartStopEditingViewController.h"
#include "Common/Views/SoundBrowserScreen/DVAudioClipboardReader.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/media/LocalFilePlayer.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/Common/Core/SoundBrowser/BrowserFixture.h"
#include "tests/support/TestAppShell.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace browsertest {

namespace {

namespace fs = std::filesystem;
using Titles = std::vector<std::string>;
using Browser = DVSoundBrowserViewController;

fs::path clipboardFolder()
{
    return fs::path(std::getenv("DRUMVALE_ROOT")) / "clipboard-test";
}

class SoundBrowserScreen : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        // The music folder's list, as the application delegate registers it at start-up.
        DVITunesSongViewModel::registerWithBrowserFactory();
        // The content fixture moves the bundle into the sandbox; the screen's artwork comes from the source.
        const fs::path images = fs::path(std::getenv("DRUMVALE_ROOT")) / "Bundle" / "images";
        std::error_code error;
        fs::create_directories(images.parent_path(), error);
        if (!fs::exists(images, error)) fs::create_directory_symlink(DV_TEST_IMAGES_DIR, images, error);
        factory = addLibrary("factorylibrary", "Drumvale 2 Library", "Drumvale 2 Library",
                             DVExpansionSourceFactory, false, 2, true);
        user =
            addLibrary("userlibrary", "User Library", "User Library", DVExpansionSourceUser, true, 2, true);
        deep = addAsset<CDKit>("Deep", factory, "House");
        addAsset<CDKit>("Stadium", factory, "Rock");
        kick = addAsset<CDSample>("Kick", factory, "Drums");
        snare = addAsset<CDSample>("Snare", factory, "Drums");
        for (const data::ObjectId& id : {kick, snare}) {
            auto* row = context->existingObjectWithID<CDAsset>(id);
            writeWav(*row->cdexpansion()->absoluteRootPath() + "/" + row->rel_path(), 4410);
        }
        std::vector<std::string> pads;
        for (int pad = 0; pad < GroupInfo::kPadCount; ++pad) {
            pads.push_back(context->existingObjectWithID<CDAsset>(pad % 2 ? snare : kick)->rel_path());
        }
        session->kitSamples["Deep"] = pads;
        auto& center = foundation::NotificationCenter::defaultCenter();
        for (const char* name : {padsnote::kActivatedKitBrowser, padsnote::kDeactivatedKitBrowser,
                                 soundbrowsernote::kReadyToDisplay}) {
            center.addObserver(
                name, [this](const foundation::Notification& n) { posted.push_back(n.name); }, this);
        }
    }

    void TearDown() override
    {
        foundation::NotificationCenter::defaultCenter().removeObserver(this);
        browser.reset();
        host.reset();
        DVBrowserDataFactory::setMediaLibraryModelClass(std::nullopt);
        BrowserTest::TearDown();
    }

    void show(const char* profile = "ipad")
    {
        host = std::make_unique<ui::test::HeadlessHost>(ui::DeviceProfile::named(profile));
        Browser::Environment env;
        env.sendNote = [this](bool on, int channel, int note, int velocity) {
            notes.push_back(std::string(on ? "on " : "off ") + std::to_string(channel) + " " +
                            std::to_string(note) + " " + std::to_string(velocity));
        };
        env.alert = [this](const std::string& title, const std::string&) { alerts.push_back(title); };
        env.freeBytes = [this] { return freeBytes; };
        env.workingPath = [] { return (fs::path(std::getenv("DRUMVALE_ROOT")) / "work").string(); };
        env.clipboard = [] { return DVAudioClipboardReader(clipboardFolder().string()); };
        env.makePlayer = [] {
            audio::NullDeviceOptions options;
            options.mode = audio::NullDeviceOptions::Mode::Stepped;
            return std::make_unique<media::LocalFilePlayer>(
                std::make_unique<audio::NullAudioDevice>(options));
        };
        env.songExists = [this](const DViTunesSongData& song) { return song.title() != removedSong; };
        env.openSongEditor = [this](const std::shared_ptr<DViTunesSongData>& song,
                                    float) -> ui::Ref<DVSampleStartStopEditingViewController> {
            editors.push_back("song " + song->title());
            return nullptr;
        };
        env.openFileEditor = [this](const std::string& path, const std::optional<std::string>& sender,
                                    const std::optional<std::string>& name,
                                    float) -> ui::Ref<DVSampleStartStopEditingViewController> {
            editors.push_back(path + "|" + sender.value_or("-") + "|" + name.value_or("-"));
            if (!openRealEditor) return nullptr;
            // The editor as the program opens it, on a stepped null device.
            auto editor =
                DVSampleStartStopEditingViewController::initWithAudioFile(path, sender, name, nullptr);
            editor->setPlayerFactory([] {
                audio::NullDeviceOptions options;
                options.mode = audio::NullDeviceOptions::Mode::Stepped;
                return std::make_unique<media::LocalFilePlayer>(
                    std::make_unique<audio::NullAudioDevice>(options));
            });
            editor->show();
            openedEditor = editor;
            return editor;
        };
        browser = ui::make<Browser>(shell, env);
        host->setRoot(browser);
        host->runUntilIdle();
        browser->prepareForDisplay();
        settle();
    }

    // Lets the model work and its main-queue steps run, and the animations end.
    void settle()
    {
        for (int i = 0; i < 6; ++i) {
            drain();
            host->advance(0.05);
            host->flushAnimations();
            host->runUntilIdle();
        }
    }

    DVPlainTableViewController& top()
    {
        DVPlainTableViewController* table = browser->topTable();
        EXPECT_NE(table, nullptr);
        return *table;
    }

    Titles stackTitles()
    {
        Titles out;
        for (const auto& controller : browser->navigation()->viewControllers()) {
            out.push_back(static_cast<DVPlainTableViewController&>(*controller).title());
        }
        return out;
    }

    // Taps the row with that title on the top screen, as its table reports it.
    void tapRow(const std::string& title)
    {
        DVPlainTableViewController& table = top();
        const DVNodePtr& level = table.data();
        ASSERT_TRUE(level);
        DVNodePtr row = level->nodeByTitle(title);
        if (!row && level->section()) {
            for (const DVNodePtr& s : *level->section())
                for (const DVNodePtr& n : *s->nodes())
                    if (n->title() == title) row = n;
        }
        ASSERT_TRUE(row) << title;
        const auto path = level->nodeIndexPath(*row);
        ASSERT_TRUE(path) << title;
        browser->plainTableDidSelectRowAtIndexWithData(
            table, ui::IndexPath{static_cast<int>(path->section), static_cast<int>(path->row)}, row);
    }

    void pressPad(int pad)
    {
        project->getGroup(0)->setCurrentChannel(pad);
        foundation::NotificationCenter::defaultCenter().post(padsnote::kNoteDidPress, nullptr, {},
                                                             foundation::Dictionary{{"padIndex", pad}});
    }

    std::size_t count(const std::string& name) const
    {
        return std::count(posted.begin(), posted.end(), name);
    }

    data::ObjectId factory, user, deep, kick, snare;
    std::unique_ptr<ui::test::HeadlessHost> host;
    // The root screen's lock as the browser asks for it.
    dvtest::TestAppShell shell;
    ui::Ref<Browser> browser;
    std::vector<std::string> posted, notes, alerts, editors;
    bool openRealEditor = false;
    std::weak_ptr<DVSampleStartStopEditingViewController> openedEditor;
    std::uint64_t freeBytes = 1ull << 40;
    std::string removedSong;
};

// An empty pads group opens on the factory kits; the buttons then behave as the table says.
TEST_F(SoundBrowserScreen, SourceAndCategoryButtons)
{
    show();
    EXPECT_EQ(browser->activeSoundType(), DVBrowserItemTypeFactory);
    EXPECT_EQ(browser->activeSoundCategory(), DVBrowserItemCategoryKit);
    EXPECT_EQ(stackTitles().size(), 1u);

    // The active buttons change and post nothing.
    posted.clear();
    browser->clickKits();
    browser->clickFactory();
    settle();
    EXPECT_TRUE(posted.empty());

    // While the model loads, a category press only records the wish; the next ready notice serves it.
    browser->currentData()->setIsLoading(true);
    browser->clickSamples();
    EXPECT_TRUE(browser->pendingUpdate());
    EXPECT_EQ(browser->activeSoundCategory(), DVBrowserItemCategorySample);
    EXPECT_EQ(count(padsnote::kDeactivatedKitBrowser), 1u);
    const auto kitsModel = browser->currentData();
    settle();
    EXPECT_EQ(browser->currentData(), kitsModel);
    kitsModel->setIsLoading(false);
    browser->sendReadyToDisplayNotification();
    settle();
    EXPECT_FALSE(browser->pendingUpdate());
    EXPECT_NE(browser->currentData(), kitsModel);

    // The music source forces samples and disables the kits button until it is left.
    browser->clickKits();
    browser->clickITunes();
    EXPECT_EQ(browser->activeSoundCategory(), DVBrowserItemCategorySample);
    EXPECT_FALSE(browser->kitsButton()->isEnabled());
    browser->clickFactory();
    EXPECT_TRUE(browser->kitsButton()->isEnabled());
    EXPECT_TRUE(browser->factoryButton()->isSelected());
    EXPECT_FALSE(browser->iTunesButton()->isSelected());
}

// The screens follow the model's levels: push on a drill-down, a rebuild with fewer levels detaches the
// extra screens into the cache and the next push takes them from there. A back press during a push is
// ignored.
TEST_F(SoundBrowserScreen, TableStackMirrorsTheLevels)
{
    show();
    tapRow("House");
    drain();
    host->runUntilIdle();
    ASSERT_EQ(stackTitles().size(), 2u);
    ASSERT_TRUE(browser->isActiveNavigationAnimation());
    browser->backButtonPressedInTableController(top());
    EXPECT_EQ(browser->currentData()->stackCount(), 2u);
    settle();
    EXPECT_FALSE(browser->isActiveNavigationAnimation());
    DVPlainTableViewController* second = browser->topTable();

    browser->clickSamples();
    settle();
    EXPECT_EQ(stackTitles().size(), 1u);
    EXPECT_EQ(browser->cachedPlainTables(), 1u);
    tapRow("Drums");
    settle();
    EXPECT_EQ(browser->cachedPlainTables(), 0u);
    EXPECT_EQ(browser->topTable(), second);
    EXPECT_EQ(top().data()->title(), "Drums");
    browser->backButtonPressedInTableController(top());
    settle();
    EXPECT_EQ(stackTitles().size(), 1u);
}

// Tap Factory, Kits, a kit: the group's pads hold it and its row is checked; tap Samples, a sample: the
// pad holds it and it sounds.
TEST_F(SoundBrowserScreen, LoadsAKitThenASampleAndPreviewsIt)
{
    show();
    tapRow("House");
    settle();
    tapRow("Deep");
    ASSERT_TRUE(runUntil([&] { return project->getGroup(0)->getKitURI() == uriOf(deep); }));
    settle();
    GroupInfo& group = *project->getGroup(0);
    for (int pad = 0; pad < GroupInfo::kPadCount; ++pad) {
        EXPECT_EQ(group.getMidiChannel(pad)->getSampleURI(), uriOf(pad % 2 ? snare : kick)) << pad;
    }
    ASSERT_TRUE(top().checkedIndexPathCell());
    EXPECT_EQ(top().getSelectedCellTitle().rfind("Deep", 0), 0u);
    EXPECT_TRUE(host->renderPNG(uiprobe::fixturePath("sound-browser-kits-ipad.png")));

    // The samples list opens where the current pad's sound lives.
    group.setCurrentChannel(2);
    browser->clickSamples();
    settle();
    EXPECT_EQ(stackTitles(), (Titles{"Samples", "Drums"}));
    notes.clear();
    tapRow("Snare");
    ASSERT_TRUE(runUntil([&] { return !notes.empty(); }));
    EXPECT_EQ(group.getMidiChannel(2)->getSampleURI(), uriOf(snare));
    const MidiChannel& channel = *group.getMidiChannel(2);
    EXPECT_EQ(notes.front(), "on " + std::to_string(channel.getChannelNumber()) + " " +
                                 std::to_string(channel.getNote()) + " " +
                                 std::to_string(channel.getVelocity()));
}

// On a phone the lists take 41-point rows.
TEST_F(SoundBrowserScreen, PhoneSampleList)
{
    show("iphone6");
    browser->clickSamples();
    settle();
    tapRow("Drums");
    settle();
    EXPECT_EQ(stackTitles(), (Titles{"Samples", "Drums"}));
    EXPECT_EQ(top().cellHeight(), 41);
    EXPECT_TRUE(host->renderPNG(uiprobe::fixturePath("sound-browser-samples-iphone6.png")));
}

// One preview's note-off reaches the sequencer before the next one's note-on; a preview ends after the
// sample's length.
TEST_F(SoundBrowserScreen, PreviewsEndAfterTheSampleOrAtTheNextOne)
{
    show();
    MidiChannel& a = *project->getGroup(0)->getMidiChannel(0);
    MidiChannel& b = *project->getGroup(0)->getMidiChannel(1);
    a.setRealLength(4410);
    b.setRealLength(44100);
    browser->playSound(&a);
    browser->playSound(&b);
    const std::string on = "on " + std::to_string(b.getChannelNumber()) + " 60 63";
    EXPECT_EQ(notes, (Titles{"on " + std::to_string(a.getChannelNumber()) + " 60 63",
                             "off " + std::to_string(a.getChannelNumber()) + " 60 63", on}));
    host->advance(0.99);
    EXPECT_TRUE(browser->isPreviewing());
    host->advance(0.02);
    EXPECT_FALSE(browser->isPreviewing());
    EXPECT_EQ(notes.back(), "off " + std::to_string(b.getChannelNumber()) + " 60 63");
}

// Five presses 0.1 s apart move the lists once, 0.15 s after the last; the same pad again moves nothing
// until the user changed the source; a press during a push moves nothing.
TEST_F(SoundBrowserScreen, PadFollowWaitsForThePlayingToPause)
{
    show();
    tapRow("House");
    settle();
    tapRow("Deep");
    ASSERT_TRUE(runUntil([&] { return project->getGroup(0)->getKitURI() == uriOf(deep); }));
    settle();
    browser->clickSamples();
    settle();
    browser->clickUser();
    settle();
    ASSERT_EQ(browser->activeSoundType(), DVBrowserItemTypeUserLibrary);

    for (int i = 0; i < 5; ++i) {
        pressPad(4);
        host->advance(0.1);
        EXPECT_EQ(browser->activeSoundType(), DVBrowserItemTypeUserLibrary) << i;
    }
    host->advance(0.04);
    EXPECT_EQ(browser->activeSoundType(), DVBrowserItemTypeUserLibrary);
    host->advance(0.02);
    EXPECT_EQ(browser->activeSoundType(), DVBrowserItemTypeFactory);
    settle();

    const std::size_t ready = count(soundbrowsernote::kReadyToDisplay);
    pressPad(4);
    host->advance(0.2);
    settle();
    EXPECT_EQ(count(soundbrowsernote::kReadyToDisplay), ready);

    browser->clickUser();
    settle();
    pressPad(4);
    host->advance(0.2);
    settle();
    EXPECT_EQ(browser->activeSoundType(), DVBrowserItemTypeFactory);

    // During a push the press is dropped.
    browser->backButtonPressedInTableController(top());
    settle();
    tapRow("Drums");
    drain();
    host->runUntilIdle();
    ASSERT_TRUE(browser->isActiveNavigationAnimation());
    browser->clickUser();
    ASSERT_TRUE(browser->browserStateDirty());
    pressPad(4);
    settle();
    EXPECT_EQ(browser->activeSoundType(), DVBrowserItemTypeUserLibrary);
}

// The root screen is locked while the browser picks its lists; an empty pad shows no sample as loaded,
// and with the kit list shown it opens the factory samples.
TEST_F(SoundBrowserScreen, RootLockAndEmptyPads)
{
    show();
    EXPECT_EQ(shell.lockCalls, (std::vector<bool>{true, false}));

    auto emptyPad = [] {
        foundation::NotificationCenter::defaultCenter().post(padsnote::kEmptyNoteDidPress, nullptr, {},
                                                             foundation::Dictionary{{"padIndex", 3}});
    };
    ASSERT_EQ(browser->activeSoundCategory(), DVBrowserItemCategoryKit);
    browser->clickUser();
    settle();
    emptyPad();
    EXPECT_EQ(browser->activeSoundCategory(), DVBrowserItemCategorySample);
    EXPECT_EQ(browser->activeSoundType(), DVBrowserItemTypeFactory);
    settle();

    tapRow("Drums");
    settle();
    tapRow("Kick");
    ASSERT_TRUE(runUntil([&] { return top().checkedIndexPathCell().has_value(); }));
    emptyPad();
    EXPECT_FALSE(top().checkedIndexPathCell());
}

// The state query answers with the source, category, title and rows of the top screen.
TEST_F(SoundBrowserScreen, AnswersTheStateQuery)
{
    show();
    foundation::Dictionary answer;
    foundation::NotificationCenter::defaultCenter().addObserver(
        soundbrowsernote::kReturnState, [&](const foundation::Notification& n) { answer = n.userInfo; },
        this);
    foundation::NotificationCenter::defaultCenter().post(soundbrowsernote::kRequestState);
    EXPECT_EQ(answer.get("category").integerOr(0), DVBrowserItemCategoryKit);
    EXPECT_EQ(answer.get("type").integerOr(0), DVBrowserItemTypeFactory);
    EXPECT_EQ(answer.get("itemCount").integerOr(0), static_cast<std::int64_t>(top().data()->nodes()->size()));
    EXPECT_EQ(answer.get("cellTitle").stringOr("?"), "");
}

// A tapped song plays and is kept for Import; a second tap stops it and keeps it. Import refuses a song
// without a file or no longer in the music folder, and one that does not fit three times on the volume.
TEST_F(SoundBrowserScreen, MusicFolderSongsPreviewAndImport)
{
    show();
    const fs::path music = fs::path(std::getenv("DRUMVALE_ROOT")) / "Music";
    writeWav((music / "song.wav").string(), 44100 * 2);
    auto song = [&](const std::string& title, const std::string& file, double seconds) {
        media::MusicItem item;
        item.path = file.empty() ? std::string() : (music / file).string();
        item.title = title;
        item.duration = seconds;
        auto data = DViTunesSongData::createWithTitle(title, item);
        data->setDuration(seconds);
        return data;
    };
    browser->clickITunes();
    settle();
    DVPlainTableViewController& table = top();
    auto tune = song("Tune", "song.wav", 60);
    browser->plainTableDidSelectRowAtIndexWithData(table, ui::IndexPath{0, 0}, tune);
    EXPECT_TRUE(browser->isPlayingSong());
    EXPECT_EQ(table.rightButton(), DVPlainTableViewController::kRightButtonImport);
    browser->plainTableDidSelectRowAtIndexWithData(table, ui::IndexPath{0, 0}, tune);
    EXPECT_FALSE(browser->isPlayingSong());
    EXPECT_EQ(browser->songToSave(), tune);

    struct Case
    {
        const char* name;
        std::shared_ptr<DViTunesSongData> song;
        std::uint64_t freeBytes;
        std::string removed;
        Titles alerts, editors;
        bool playing; // a refused import for want of room changes nothing else
    };
    const Case cases[] = {
        {"fits", tune, 31'752'133, "", {}, {"song Tune"}, false},
        {"no room", tune, 31'752'132, "", {Browser::kNoSpaceTitle}, {}, true},
        // The tap already tells: a song without a file cannot play either.
        {"no file",
         song("Locked", "", 60),
         1ull << 40,
         "",
         {Browser::kProtectedTitle, Browser::kProtectedTitle},
         {},
         false},
        {"removed", song("Gone", "song.wav", 60), 1ull << 40, "Gone", {Browser::kProtectedTitle}, {}, false},
    };
    for (const Case& c : cases) {
        alerts.clear();
        editors.clear();
        freeBytes = c.freeBytes;
        removedSong = c.removed;
        browser->plainTableDidSelectRowAtIndexWithData(table, ui::IndexPath{0, 0}, c.song);
        browser->importButtonPressedInTableController(table);
        EXPECT_EQ(alerts, c.alerts) << c.name;
        EXPECT_EQ(editors, c.editors) << c.name;
        EXPECT_EQ(browser->isPlayingSong(), c.playing) << c.name;
    }

    // Leaving the music source stops a playing song and gives the kits button back.
    browser->plainTableDidSelectRowAtIndexWithData(table, ui::IndexPath{0, 0}, tune);
    ASSERT_TRUE(browser->isPlayingSong());
    browser->clickFactory();
    EXPECT_FALSE(browser->isPlayingSong());
    EXPECT_TRUE(browser->kitsButton()->isEnabled());
}

// The paste button opens the paste screen on the clipboard's clip; Paste copies it into the working folder
// and the editor opens on the copy with the copying side's name and title.
TEST_F(SoundBrowserScreen, PastedClipOpensTheEditor)
{
    show();
    host->tap(*browser->audioClipboardPasteButton());
    settle();
    DVAudioClipboardPasteViewController* paste = browser->pasteScreen();
    ASSERT_NE(paste, nullptr);
    EXPECT_FALSE(paste->clip());
    EXPECT_FALSE(paste->pasteButton()->isEnabled());
    paste->cancel();
    settle();
    EXPECT_EQ(browser->pasteScreen(), nullptr);

    const fs::path folder = clipboardFolder();
    fs::create_directories(folder);
    writeWav((folder / "clip.wav").string(), 2000);
    foundation::Dictionary metadata{{"filetitle", "Loop 3.wav"}, {"sender", "Drumvale"}};
    ASSERT_TRUE(foundation::writePropertyListFile((folder / DVAudioClipboardReader::kMetadataFile).string(),
                                                  foundation::Value(metadata), foundation::PlistFormat::Xml));
    host->tap(*browser->audioClipboardPasteButton());
    settle();
    paste = browser->pasteScreen();
    ASSERT_NE(paste, nullptr);
    ASSERT_TRUE(paste->clip());
    EXPECT_EQ(paste->nameLabel()->text(), "Loop 3");
    EXPECT_TRUE(host->renderPNG(uiprobe::fixturePath("sound-browser-paste-ipad.png")));
    host->tap(*paste->pasteButton());
    settle();
    ASSERT_EQ(editors.size(), 1u);
    const std::string copy = editors.front().substr(0, editors.front().find('|'));
    EXPECT_EQ(fs::path(copy).parent_path(), fs::path(std::getenv("DRUMVALE_ROOT")) / "work");
    EXPECT_EQ(fs::file_size(copy), fs::file_size(folder / "clip.wav"));
    EXPECT_EQ(editors.front(), copy + "|Drumvale|Loop 3");

    struct Case
    {
        std::string text;
        bool offered;
    };
    // A file URL is percent-encoded: "my clip%.wav" is offered under its real name.
    fs::copy_file(folder / "clip.wav", folder / "my clip%.wav", fs::copy_options::overwrite_existing);
    const std::string encoded = foundation::fileUrlFromPath((folder / "my clip%.wav").string());
    ASSERT_NE(encoded.find("my%20clip%25.wav"), std::string::npos) << encoded;
    for (const Case& c : {Case{"file://" + (folder / "clip.wav").string() + "\n", true},
                          Case{(folder / "clip.wav").string(), true}, Case{"clip.wav", false},
                          Case{(folder / "metadata.plist").string(), false}, Case{"", false},
                          Case{encoded, true}, Case{"file://localhost" + encoded.substr(7), true},
                          Case{encoded.substr(0, encoded.size() - 7) + "%2.wav", false},
                          Case{"file://" + (folder / "clip%00.wav").string(), false}}) {
        const auto clip = DVAudioClipboardReader::clipForText(c.text);
        EXPECT_EQ(clip.has_value(), c.offered) << c.text;
        if (clip && c.text.find("%20") != std::string::npos) EXPECT_EQ(clip->name, "my clip%") << c.text;
    }
}

// The editor a paste opened closes when the browser that opened it goes away.
TEST_F(SoundBrowserScreen, TheEditorItOpenedGoesWithTheBrowser)
{
    openRealEditor = true;
    show();
    const fs::path folder = clipboardFolder();
    fs::create_directories(folder);
    writeWav((folder / "clip.wav").string(), 2000);
    foundation::Dictionary metadata{{"filetitle", "Loop 3.wav"}, {"sender", "Drumvale"}};
    ASSERT_TRUE(foundation::writePropertyListFile((folder / DVAudioClipboardReader::kMetadataFile).string(),
                                                  foundation::Value(metadata), foundation::PlistFormat::Xml));
    host->tap(*browser->audioClipboardPasteButton());
    settle();
    ASSERT_NE(browser->pasteScreen(), nullptr);
    host->tap(*browser->pasteScreen()->pasteButton());
    settle();
    auto editor = openedEditor.lock();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isShown());
    // The browser goes: its host lets go of it.
    host->setRoot(ui::make<ui::ViewController>());
    std::weak_ptr<Browser> gone = browser;
    browser.reset();
    settle();
    ASSERT_TRUE(gone.expired());
    EXPECT_FALSE(editor->isShown());
}

} // namespace

// The header shows icons over the grey tiles, never titles; the bar wears its device's background, and the
// two shadows lie over the list in their stretched artwork, letting touches through.
TEST_F(SoundBrowserScreen, HeaderIconsBarBackgroundAndShadowsAreArtwork)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        SCOPED_TRACE(profile);
        show(profile);
        const struct
        {
            ui::Button* button;
            const char* icon;
        } buttons[] = {
            {browser->kitsButton(), "icon_kit"},        {browser->samplesButton(), "icon_sample"},
            {browser->factoryButton(), "icon_factory"}, {browser->userButton(), "icon_user"},
            {browser->iTunesButton(), "icon_itunes"},   {browser->audioClipboardPasteButton(), "icon_paste"}};
        const struct
        {
            unsigned state;
            const char* suffix;
        } states[] = {{ui::kStateNormal, "_off"},
                      {ui::kStateHighlighted, "_off_pressed"},
                      {ui::kStateSelected, "_on"},
                      {ui::kStateSelected | ui::kStateHighlighted, "_on_pressed"},
                      {ui::kStateDisabled, "_disabled"}};
        for (const auto& b : buttons) {
            SCOPED_TRACE(b.icon);
            EXPECT_EQ(b.button->titleForState(ui::kStateNormal), "");
            for (const auto& s : states) {
                const ui::Ref<ui::Image> want = ui::Image::named(b.icon + std::string(s.suffix));
                ASSERT_NE(want, nullptr) << s.suffix;
                EXPECT_EQ(b.button->imageForState(s.state), want) << s.suffix;
                EXPECT_NE(b.button->backgroundImageForState(s.state), nullptr) << s.suffix;
            }
        }
        // The selected category is drawn lit: a white icon on the accent tile.
        const ui::Ref<ui::Image> kits = host->render(*browser->kitsButton());
        ASSERT_TRUE(browser->kitsButton()->isSelected());
        const ui::Color tile = kits->colorAt({4, kits->size().height / 2});
        EXPECT_GT(tile.red, tile.blue + 0.3) << "the accent tile";

        // The bar's background covers its top rows with the device's artwork.
        ui::NavigationBar& bar = browser->navigation()->navigationBar();
        const ui::Ref<ui::Image> barImage = host->render(bar);
        EXPECT_GT(barImage->colorAt({bar.bounds().width() / 2, bar.bounds().height() / 2}).alpha, 0.9);

        ui::View& root = browser->view();
        for (ui::ImageView* shadow : {browser->horizontalShadow(), browser->verticalShadow()}) {
            ASSERT_NE(shadow, nullptr);
            ASSERT_NE(shadow->image(), nullptr);
            EXPECT_TRUE(shadow->image()->isResizable());
            EXPECT_FALSE(shadow->isUserInteractionEnabled());
            const auto& subviews = root.subviews();
            const auto at = [&](const ui::View& v) {
                return std::find_if(subviews.begin(), subviews.end(),
                                    [&](const ui::Ref<ui::View>& s) { return s.get() == &v; });
            };
            EXPECT_GT(at(*shadow), at(browser->navigation()->view())) << "above the list";
        }
        const ui::Rect h = browser->horizontalShadow()->frame();
        EXPECT_EQ(h.width(), root.bounds().width());
        EXPECT_EQ(browser->verticalShadow()->frame().maxY(), root.bounds().height());
        EXPECT_TRUE(
            host->renderPNG(uiprobe::fixturePath(std::string("sound-browser-header-") + profile + ".png")));
        browser.reset();
        host.reset();
    }
}
} // namespace browsertest
