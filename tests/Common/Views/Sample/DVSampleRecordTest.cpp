// The record page on the headless host with the live setup: takes sampled from a synthetic input on the
// stepped null device through the real sampler, written, registered and loaded; the strip of takes; erase
// (hostile history entries included), save and the pad-change lock.
#include "Common/Views/Sample/DVSampleRecordViewController.h"

#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "tests/Common/Views/Sample/SampleScreenStage.h"
#include "tests/support/UiProbe.h"

namespace {

using namespace sampletest;
using Panel = DVSampleRecordViewController;

// Drives the record page by tapping its buttons and feeding it sound, then checks that the
// sampler's state, the selected channel's history, the files on disk, the strip and the labels
// agree about the take. A test builds the page with open(), and openInput() starts the audio unit;
// feed() and recordTake() need both to have run. The takes belong to the channel and not to the
// page, so they survive closeScreen() and show again after another open(). Some loops over cases
// call TearDown() and SetUp() for a fresh session per case.
class SampleRecordTest : public SampleScreenStage
{
protected:
    // The panel joins both trees, as a child controller of the stage's root and as a subview of
    // its view, and the loop then runs until idle so that the first checks see a settled page. A
    // test that plants history entries does so before this call, since the strip is filled from
    // them.
    void open(const char* profile = "ipad")
    {
        openStage(profile);
        panel = ui::make<Panel>(*shell);
        stage->root->addChild(panel);
        stage->root->view().addSubview(panel->viewRef());
        stage->host.runUntilIdle();
    }
    // Undoes open() before the base class destroys the stage that the panel hangs from. The null
    // check lets TearDown() call it again after a test has closed its page, or when no page was
    // opened.
    void closeScreen() override
    {
        if (panel) {
            panel->removeFromParent();
            panel->view().removeFromSuperview();
            panel.reset();
        }
        SampleScreenStage::closeScreen();
    }
    // "Unsaved Recordings/Sample N.wav", N counting on across runs.
    static bool isNewSampleName(const std::string& rel)
    {
        // unsavedRel() appends ".wav", so the last four characters are cut to leave a bare prefix:
        // "Unsaved Recordings/Sample .wav" becomes "Unsaved Recordings/Sample ". rfind() from
        // position 0 can match only at the start, which makes it a starts-with test; the number
        // itself is not checked.
        const std::string prefix = unsavedRel("Sample ");
        return rel.rfind(prefix.substr(0, prefix.size() - 4), 0) == 0 && fs::path(rel).extension() == ".wav";
    }
    void tapRecord() { stage->host.tap(*panel->recordButton()); }
    // One take sampled from the input, ended by the sampler itself.
    void recordTake()
    {
        // The tap only arms the sampler; the burst then starts the capture and the silence after
        // it ends the take.
        tapRecord();
        burstThenSilence();
    }

    ui::Ref<Panel> panel;
};

TEST_F(SampleRecordTest, ATakeGoesFromIdleThroughArmedAndCapturingIntoTheLibraryAndTheChannel)
{
    openInput();
    open();
    ASSERT_TRUE(panel->recordButton()->isEnabled());
    EXPECT_EQ(SamplerEngine::get().getMode(), SamplerEngine::kModeThreshold);

    tapRecord();
    EXPECT_EQ(SamplerEngine::get().getSamplingState(), SamplerEngine::kStateArmed);
    EXPECT_TRUE(panel->recordButton()->isSelected());
    EXPECT_EQ(panel->infoLabel()->text(), Panel::kWaitingText);
    EXPECT_TRUE(panel->playButton()->isHidden());

    // The burst is 17 periods of 512 frames (0.2 * 44100 / 512 = 17.2, rounded), loud enough to
    // move the sampler from armed to capturing.
    feed(0.2, 20000);
    EXPECT_EQ(SamplerEngine::get().getSamplingState(), SamplerEngine::kStateCapturing);
    EXPECT_EQ(panel->infoLabel()->text(), Panel::kRecordingText);

    // No second tap follows, so the silence alone must end the take; the extra 0.05 seconds let
    // the main loop run before the checks.
    feed(0.7, 0);
    stage->host.advance(0.05);
    EXPECT_EQ(SamplerEngine::get().getSamplingState(), SamplerEngine::kStateIdle);
    EXPECT_FALSE(panel->isRecording());
    EXPECT_FALSE(panel->recordButton()->isSelected());

    ASSERT_EQ(history().getSamplingCount(), 1);
    // One relative path ties the take together: it is the history entry, the file's place under
    // the root and the key that finds the library row.
    const std::string rel = history().getSamplingPathAtPos(0);
    EXPECT_TRUE(isNewSampleName(rel)) << rel;
    EXPECT_TRUE(fs::is_regular_file(root() / rel));
    CDSample* row = CDSample::sampleForRelativePath(rel, *context);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(history().getSamplingHistory(), std::vector<std::string>{rel});
    EXPECT_EQ(history().getSamplingPos(), 0);
    EXPECT_EQ(panel->waveformPreviewStrip()->usedButtons(), 1);
    EXPECT_EQ(panel->waveformPreviewStrip()->currentSelection(), 0);
    EXPECT_EQ(channel().getLoadState(), MidiChannel::kLoaded);
    EXPECT_EQ(panel->soundNameLabel()->text(), channel().getName());
    EXPECT_FALSE(panel->playButton()->isHidden());
    EXPECT_TRUE(panel->saveButton()->isEnabled());
    EXPECT_TRUE(panel->deleteButton()->isEnabled());
    EXPECT_EQ(session->HasCurrentGroupChanged(), GroupDirtyLevelNewSound);
}

TEST_F(SampleRecordTest, ATakeEndedBySilenceIsStoredLikeOneStoppedByTheUser)
{
    struct Case
    {
        const char* how;
        bool userStops;
    };
    for (const Case& c : {Case{"silence", false}, Case{"record tap", true}}) {
        SCOPED_TRACE(c.how);
        // GoogleTest has already run SetUp() and will run TearDown() after the body, so tearing
        // down first and setting up again keeps the calls paired and leaves the second case no
        // take from the first.
        TearDown();
        SetUp();
        openInput();
        open();
        tapRecord();
        feed(0.3, 20000);
        if (c.userStops) {
            // During a capture the same button stops the take, so no silence is fed and the host
            // gets no extra advance before the checks.
            tapRecord();
        } else {
            feed(0.7, 0);
            stage->host.advance(0.05);
        }
        EXPECT_EQ(SamplerEngine::get().getSamplingState(), SamplerEngine::kStateIdle);
        ASSERT_EQ(history().getSamplingCount(), 1);
        EXPECT_TRUE(isNewSampleName(history().getSamplingPathAtPos(0)));
        // Comparing the whole listing, not one name, also catches a second or temporary file left
        // beside the take.
        EXPECT_EQ(unsavedFiles(),
                  std::vector<std::string>{fs::path(history().getSamplingPathAtPos(0)).filename()});
        EXPECT_EQ(panel->waveformPreviewStrip()->usedButtons(), 1);
        EXPECT_EQ(channel().getLoadState(), MidiChannel::kLoaded);
        EXPECT_EQ(panel->infoLabel()->text(), "");
    }
}

TEST_F(SampleRecordTest, ARecordTapWhileArmedLeavesNoTakeAndNoFile)
{
    openInput();
    open();
    tapRecord();
    // Silence does not start a capture, so the sampler is still armed at the second tap and has
    // nothing to keep.
    feed(0.1, 0);
    tapRecord();
    EXPECT_EQ(SamplerEngine::get().getSamplingState(), SamplerEngine::kStateIdle);
    EXPECT_FALSE(panel->recordButton()->isSelected());
    EXPECT_TRUE(unsavedFiles().empty());
    EXPECT_EQ(history().getSamplingCount(), 0);
    EXPECT_EQ(panel->soundNameLabel()->text(), Panel::kNoSampleTitle);
}

TEST_F(SampleRecordTest, FiveTakesDisableRecordAndErasingWalksBack)
{
    openInput();
    open();
    // Each pass relies on the take before it having ended, since a tap during a capture would stop
    // that one instead of arming a new one.
    for (int i = 0; i < 5; ++i) recordTake();
    ASSERT_EQ(history().getSamplingCount(), 5);
    EXPECT_EQ(panel->waveformPreviewStrip()->usedButtons(), 5);
    EXPECT_FALSE(panel->recordButton()->isEnabled());
    EXPECT_FALSE(panel->recordButton()->isSelected());

    // Erasing the last take selects the one before it, and recording is possible again.
    const std::string last = history().getSamplingPathAtPos(4);
    // Positions count from 0: of five takes the last is 4, so after the erase both the history and
    // the strip must select 3.
    stage->host.tap(*panel->deleteButton());
    EXPECT_EQ(history().getSamplingCount(), 4);
    EXPECT_EQ(history().getSamplingPos(), 3);
    EXPECT_EQ(panel->waveformPreviewStrip()->currentSelection(), 3);
    EXPECT_FALSE(fs::exists(root() / last));
    EXPECT_TRUE(panel->recordButton()->isEnabled());
    EXPECT_EQ(channel().getLoadState(), MidiChannel::kLoaded);

    // Down to the only take: erasing it leaves the pad empty.
    for (int i = 0; i < 3; ++i) stage->host.tap(*panel->deleteButton());
    ASSERT_EQ(history().getSamplingCount(), 1);
    stage->host.tap(*panel->deleteButton());
    EXPECT_EQ(history().getSamplingCount(), 0);
    // An empty history has position -1, as 0 would name a take that is not there.
    EXPECT_EQ(history().getSamplingPos(), -1);
    EXPECT_EQ(panel->soundNameLabel()->text(), Panel::kNoSampleTitle);
    EXPECT_NE(channel().getLoadState(), MidiChannel::kLoaded);
    EXPECT_FALSE(panel->deleteButton()->isEnabled());
    EXPECT_TRUE(unsavedFiles().empty());
}

TEST_F(SampleRecordTest, ALoadedHistoryOfSevenShowsFiveAndKeepsRecordingOff)
{
    std::vector<std::string> paths;
    for (int i = 1; i <= 7; ++i) paths.push_back(registerTake("Take " + std::to_string(i)));
    history().setSamplingHistory(paths);
    history().setSamplingPos(1);
    openInput();
    open();
    // The limit of five applies to what the strip shows; the history must still hold all seven
    // entries, so opening the page does not shorten a loaded project's list.
    EXPECT_EQ(panel->waveformPreviewStrip()->usedButtons(), 5);
    EXPECT_EQ(panel->waveformPreviewStrip()->currentSelection(), 1);
    EXPECT_EQ(history().getSamplingCount(), 7);
    EXPECT_FALSE(panel->recordButton()->isEnabled());
}

TEST_F(SampleRecordTest, TakesWhoseSampleIsGoneLeaveTheHistoryWhenTheStripIsBuilt)
{
    const std::string kept = registerTake("Kept");
    // unsavedRel() only builds a path, so the two gone entries have neither file nor library row,
    // while registerTake() made both for the kept one. They stand on either side of it, so the
    // removal has to cope with an entry before the selected one as well as after it.
    history().setSamplingHistory({unsavedRel("Gone"), kept, unsavedRel("Also Gone")});
    history().setSamplingPos(1);
    openInput();
    open();
    EXPECT_EQ(history().getSamplingHistory(), std::vector<std::string>{kept});
    EXPECT_EQ(panel->waveformPreviewStrip()->usedButtons(), 1);
}

TEST_F(SampleRecordTest, ErasingHostileHistoryEntriesDeletesNothingOutsideUnsavedRecordings)
{
    // Each entry names a real, playable WAV outside the folder, with a library row, as a crafted project
    // could: the take loads and shows, and erasing it only drops it from the history.
    const fs::path outside = dvtest::sandboxFile("sample-outside");
    fs::remove_all(outside);
    fs::create_directories(outside);
    const std::string wav = dvtest::toneWavBytes(44100, 1, 4410, -1, 12000, 220);
    std::ofstream(outside / "victim.wav", std::ios::binary) << wav;
    std::ofstream(root() / "x.wav", std::ios::binary) << wav;
    std::ofstream(root().parent_path() / "x.wav", std::ios::binary) << wav;
    const std::string folder = ConstStrings::sharedString().unsavedRecordingsPath();
    fs::create_directories(root() / folder);
    // The link lies inside the folder while its target lies outside. Both are listed as victims,
    // so the erase may remove neither.
    fs::create_symlink(outside / "victim.wav", root() / folder / "Link.wav");
    const std::vector<fs::path> victims = {outside / "victim.wav", root() / "x.wav",
                                           root().parent_path() / "x.wav", root() / folder / "Link.wav"};
    const std::string kept = registerTake("Kept");
    for (const std::string& entry :
         {std::string("../x.wav"), std::string("x.wav"), (outside / "victim.wav").string(),
          folder + "/Link.wav", folder + "/../../x.wav"}) {
        SCOPED_TRACE(entry);
        CoreDataManager& data = CoreDataManager::sharedInstance();
        // The row carries the entry unchanged as its path. Without a row the entry could count as
        // a gone sample and leave the history before any erase was tried.
        ASSERT_TRUE(context->store().saveWithBlockAndWait([&](data::Context& c) {
            auto* lib = CDExpansion::expansionByProductId("userlibrary", c);
            data.createUserSample("Hostile", entry, lib, data.userUnsavedRecordingsNodeInContext(c), c);
        }));
        history().clearSamplingHistory();
        history().setSamplingHistory({kept, entry});
        // Position 1 selects the hostile entry, so the delete tap falls on it and not on the kept
        // take.
        history().setSamplingPos(1);
        open();
        // If the strip drops the entry while it is built, there is nothing to tap, and the history
        // must already hold the kept take alone.
        const bool shown = panel->waveformPreviewStrip()->usedButtons() == 2;
        if (shown) {
            ASSERT_EQ(panel->waveformPreviewStrip()->currentSelection(), 1);
            stage->host.tap(*panel->deleteButton());
        }
        EXPECT_EQ(history().getSamplingHistory(), std::vector<std::string>{kept});
        // symlink_status() looks at the link itself, where a plain exists() would follow Link.wav
        // and report on its target.
        for (const fs::path& victim : victims) EXPECT_TRUE(fs::exists(fs::symlink_status(victim))) << victim;
        EXPECT_TRUE(fs::exists(root() / kept));
        closeScreen();
    }
}

TEST_F(SampleRecordTest, SaveNeedsMoreFreeSpaceThanOneFullTake)
{
    struct Case
    {
        std::uint64_t free;
        bool opens;
    };
    openInput();
    // The limit is strict: with exactly 352844 free the save is refused, and with one more the
    // dialog opens.
    for (const Case& c : {Case{352844, false}, Case{352845, true}}) {
        SCOPED_TRACE(c.free);
        open();
        // The first pass records the take; the second finds it in the channel's history, because
        // only the page was closed in between.
        if (history().getSamplingCount() == 0) recordTake();
        // open() makes a new panel on each pass, so the free space has to be replaced after it and
        // before the tap.
        panel->setFreeSpace([&] { return c.free; });
        stage->host.tap(*panel->saveButton());
        DVAlertView* alert = shownAlert();
        EXPECT_EQ(alert != nullptr, !c.opens);
        EXPECT_EQ(panel->saveSampleDialog() != nullptr, c.opens);
        if (alert) {
            EXPECT_EQ(alert->message(), Panel::kDiskFullMessage);
            stage->host.tap(*alert->alertView()->okButton());
        }
        EXPECT_EQ(history().getSamplingCount(), 1);
        closeScreen();
    }
}

TEST_F(SampleRecordTest, PadChangesLockThePanelUntilAFifteenthOfASecondAfterTheLast)
{
    openInput();
    open();
    recordTake();
    auto& centre = foundation::NotificationCenter::defaultCenter();
    // The selection changes between the two posts, so whoever handles the second one already finds
    // the new pad selected.
    const auto padChange = [&](int pad) {
        centre.post(padsnote::kCurrentNoteWillChange);
        session->SetSelectedPad(0, pad);
        centre.post(padsnote::kCurrentNoteDidChange, nullptr, {},
                    foundation::Dictionary{{"padIndex", foundation::Value(pad)}});
    };
    padChange(1);
    EXPECT_FALSE(panel->lockView()->isHidden());
    stage->host.advance(0.1);
    padChange(2);
    // Now 0.2 seconds have passed since the first change but only 0.1 since the second, so a wait
    // still counted from the first would be over.
    stage->host.advance(0.1);
    EXPECT_TRUE(panel->isLocked()) << "the second change restarted the wait";
    stage->host.tap(*panel->recordButton(), true);
    EXPECT_EQ(SamplerEngine::get().getSamplingState(), SamplerEngine::kStateIdle)
        << "record refused while locked";
    // This makes 0.16 seconds since the second change: the lock must outlast 0.1 seconds and be
    // gone by 0.16.
    stage->host.advance(0.06);
    EXPECT_FALSE(panel->isLocked());
    EXPECT_TRUE(panel->lockView()->isHidden());
    EXPECT_EQ(panel->soundNameLabel()->text(), Panel::kNoSampleTitle) << "pad 2 is empty";
    EXPECT_EQ(panel->waveformPreviewStrip()->usedButtons(), 0);
}

TEST_F(SampleRecordTest, APressedTakeReleasesOnTheChannelItPlayedAfterAPadSwitch)
{
    openInput();
    open();
    recordTake();
    const int played = dvsamplepanel::currentChannelIndex();
    panel->sampleDidPress(0);
    EXPECT_EQ(panel->absChannel(), played);
    EXPECT_EQ(postedCount(padsnote::kPreviewStripDidStartPlay), 1);
    // No pad-change notification is posted here, so the page is not locked and the release itself
    // is what gets tested.
    session->SetSelectedPad(0, 7);
    // If pad 7 led to the same channel, the last check would hold even for a page that looked the
    // channel up again on release.
    ASSERT_NE(dvsamplepanel::currentChannelIndex(), played);
    panel->sampleDidLeave();
    EXPECT_EQ(panel->absChannel(), played);
}

TEST_F(SampleRecordTest, WithoutAnInputRecordIsOffAndComesOnWithTheInput)
{
    // Set before the page is built, so its first state is tested; the flag then flips under the
    // open page, which must follow within 0.05 seconds.
    ProjectInfo::get().setMicrophoneAvailable(false);
    open();
    EXPECT_FALSE(panel->recordButton()->isEnabled());
    ProjectInfo::get().setMicrophoneAvailable(true);
    stage->host.advance(0.05);
    EXPECT_TRUE(panel->recordButton()->isEnabled());
}

// The large tablet's waveform reaches 16 points further down, with Play centred on it and the controls under
// it; another layout pass (a rotation, a sheet closing) must leave every frame where the first one put it.
TEST_F(SampleRecordTest, LayoutPassesPlaceTheWaveformAndControlsAlikeOnEveryDevice)
{
    // Filled on the ipad pass and read on the ipadpro pass, so ipad must stay ahead of it in the
    // list.
    double tabletControlsTop = 0;
    for (const auto& [profile, waveHeight] :
         {std::pair{"ipad", 150.0}, {"ipadpro", 166.0}, {"iphone6", 110.0}}) {
        SCOPED_TRACE(profile);
        TearDown();
        SetUp();
        open(profile);
        const ui::View& controls = *panel->recordButton()->superview();
        const auto frames = [&] {
            return std::vector<ui::Rect>{controls.frame(), panel->waveformView()->view().frame(),
                                         panel->playButton()->frame(), panel->infoLabel()->frame()};
        };
        const std::vector<ui::Rect> first = frames();
        EXPECT_EQ(first[1].height(), waveHeight);
        // Centred means minY = (H - h) / 2, written here without the division: a 50-point button
        // in a 150-point waveform starts at 50, and 2 * 50 + 50 = 150.
        EXPECT_EQ(2 * first[2].minY() + first[2].height(), waveHeight);
        // The profile is a C string, and == between two of those would compare addresses, not
        // text.
        if (std::string(profile) == "ipad") tabletControlsTop = controls.frame().minY();
        if (std::string(profile) == "ipadpro") EXPECT_EQ(controls.frame().minY(), tabletControlsTop + 16);
        // A layout that added its offset to the current frame would drift further on every pass.
        // The direct viewDidLayoutSubviews() call repeats that step even without a new layout.
        for (int pass = 0; pass < 3; ++pass) {
            panel->view().setNeedsLayout();
            panel->view().layoutIfNeeded();
            panel->viewDidLayoutSubviews();
        }
        EXPECT_EQ(frames(), first);
    }
}

// The sound's name, the multisample mark and the strip of takes lie under the waveform and its backdrop on
// every device, the large tablet's taller waveform included, and Erase, Record and Save under them.
TEST_F(SampleRecordTest, TheNameAndTheTakesLieUnderTheWaveformAndItsBackdrop)
{
    for (const char* profile : {"ipad", "ipadpro", "iphone4s", "iphone5", "iphone6", "iphone6plus"}) {
        SCOPED_TRACE(profile);
        TearDown();
        SetUp();
        open(profile);
        const ui::View& page = panel->view();
        // Frames are relative to each view's own parent, so they are converted to the page's
        // coordinates before being compared.
        const auto inPage = [&](const ui::View& v) { return v.convert(v.bounds(), &page); };
        // The backdrop and the waveform may end at different heights, so the lower edge of the two
        // is the one to clear; touching it is allowed.
        const double band =
            std::max(inPage(*panel->background()).maxY(), inPage(panel->waveformView()->view()).maxY());
        const ui::Rect name = inPage(*panel->soundNameLabel());
        EXPECT_GE(name.minY(), band);
        const ui::Rect mark = inPage(*panel->multisampleLabel());
        EXPECT_GE(mark.minY(), name.maxY());
        const ui::Rect takes = inPage(panel->waveformPreviewStrip()->view());
        EXPECT_GE(takes.minY(), mark.maxY());
        for (const ui::Button* b : {panel->deleteButton(), panel->recordButton(), panel->saveButton()})
            EXPECT_GE(inPage(*b).minY(), takes.maxY()) << b->accessibilityLabel;
        EXPECT_LE(inPage(*panel->thresholdSlider()).maxY(), page.bounds().maxY());
    }
}

TEST_F(SampleRecordTest, FixturePagesShowThreeTakes)
{
    for (const char* profile : {"ipad", "ipadpro", "iphone6"}) {
        SCOPED_TRACE(profile);
        TearDown();
        SetUp();
        openInput();
        open(profile);
        for (int i = 0; i < 3; ++i) recordTake();
        stage->host.frame();
        // Only the writing of the picture is checked, not its content. The profile in the name
        // keeps one device's file from replacing another's.
        EXPECT_TRUE(
            stage->host.renderPNG(uiprobe::fixturePath(std::string("sample-record-") + profile + ".png")));
    }
}

} // namespace
