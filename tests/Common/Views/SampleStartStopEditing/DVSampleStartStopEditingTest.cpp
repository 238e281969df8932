/*
 * Drives the sample start/stop editor through a headless host, with real WAV files and simulated
 * touches, and checks times, cursor positions, labels and the effects on the engine. The fixture
 * builds a fresh session and project for each test; open() then gives every editor its own stage
 * and a preview device that is stepped by hand. A recording save dialog and a finish delegate
 * capture what the editor reports, so a test can play the dialog's part and answer back. Times are
 * in seconds, positions in points and sound lengths in frames at 44100 per second.
 */
#include "Common/Views/SampleStartStopEditing/DVSampleStartStopEditingViewController.h"

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannelController.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/SampleData.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/iTunesImporter/DViTunesSongData.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ToneWav.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Editor = DVSampleStartStopEditingViewController;

// The stream is a temporary, so it is flushed and closed when its statement ends, and the file is
// complete before the path is returned.
std::string writeWav(const fs::path& path, int frames, int channels = 1)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << dvtest::toneWavBytes(44100, channels, frames, -1, 14000, 220);
    return path.string();
}

// An unreadable file counts as 0 frames. No caller expects 0, so a missing copy fails the
// comparison.
std::uint64_t framesOf(const std::string& path)
{
    audio::AudioFileReader reader;
    return reader.open(path) ? reader.info().frames : 0;
}

// Kept outside the dialog so that the record outlives it. The -1 defaults tell "never called"
// apart from a real position of 0.
struct SaveLog
{
    std::int64_t start = -1, end = -1;
    double durationMs = -1;
    std::string name, source;
    int shown = 0, closed = 0;
    // The receiver the editor registered. Tests call it to act out a finished or a failed save.
    DVSaveCroppedSampleDelegate* delegate = nullptr;
};

// Stands in for the save-cropped-sample dialog: records what the editor hands it.
struct RecordingSaveDialog : DVSaveCroppedSampleDialog
{
    // Not owned: it points into the fixture.
    SaveLog* log;
    explicit RecordingSaveDialog(SaveLog* l) : log(l) {}
    void setDelegate(DVSaveCroppedSampleDelegate* d) override { log->delegate = d; }
    void setData(std::int64_t s, std::int64_t e, double ms) override
    {
        log->start = s;
        log->end = e;
        log->durationMs = ms;
    }
    void setSaveFileName(const std::string& n) override { log->name = n; }
    void setSourcePath(const std::string& p) override { log->source = p; }
    void show() override { ++log->shown; }
    void close() override { ++log->closed; }
};

// An empty entry means the editor ended without a new file, a name means a sample was saved.
// Entries pile up over several openings in one test, so their order and number can be checked.
struct FinishLog : DVSampleStartStopEditingViewDelegate
{
    std::vector<std::optional<std::string>> names;
    void didFinishEditFile(const std::optional<std::string>& name) override { names.push_back(name); }
};

class SampleEditor : public testing::Test
{
protected:
    // ProjectInfo is handed a raw pointer to the defaults, so they are made first, and the session
    // is created on top of the reset project.
    void SetUp() override
    {
        foundation::markMainThread();
        // The counter gives each test its own settings file (editor-1.plist, editor-2.plist), so
        // stored values do not leak from one test to the next.
        static int n = 0;
        defaults = std::make_unique<foundation::UserDefaults>(
            dvtest::sandboxFile("editor-" + std::to_string(++n) + ".plist"));
        ProjectInfo::resetForTesting(&AudioEngine::get(), defaults.get());
        session = &createSessionMgr();
        session->Initialize();
        session->SetCurrentProjectEdited(false);
        // Every dialog made during the test writes into the one saveLog. The factory captures the
        // fixture, which is why TearDown removes it.
        DVSaveCroppedSampleDialog::setFactory(
            [this] { return std::make_shared<RecordingSaveDialog>(&saveLog); });
    }
    // Takes things down from the user inwards: the editor before the stage it is shown on, then
    // the session, then the project. The defaults are still alive here, since members are
    // destroyed after TearDown.
    void TearDown() override
    {
        DVSaveCroppedSampleDialog::setFactory({});
        editor.reset();
        stage.reset();
        destroySessionMgr();
        ProjectInfo::resetForTesting();
    }

    // A host with a dialog stack, the device as named.
    struct Stage
    {
        // Members are destroyed in reverse order, so the dialog manager goes before the root view
        // it asks for, and the host goes last.
        ui::test::HeadlessHost host;
        ui::Ref<ui::ViewController> root = ui::make<ui::ViewController>();
        std::unique_ptr<DVDialogManager> manager;
        explicit Stage(const char* device) : host(ui::DeviceProfile::named(device))
        {
            host.setRoot(root);
            DVDialogManager::Environment env;
            // Captures this Stage, so a Stage must stay at one address; the fixture holds it by
            // unique_ptr.
            env.rootView = [this] { return &root->view(); };
            env.isPad = host.profile().isPad();
            manager = std::make_unique<DVDialogManager>(env);
        }
    };

    // Replaces whatever editor and stage a previous round left, which lets a test open several
    // editors in turn. The new editor is already built when the old stage goes, because it arrives
    // as an argument.
    void open(ui::Ref<Editor> e, const char* device = "ipad")
    {
        editor.reset();
        stage.reset(); // the first dialog stack alive is the shared one
        stage = std::make_unique<Stage>(device);
        editor = std::move(e);
        // Set before show(), so that a preview never reaches a real audio device.
        editor->setPlayerFactory([this] {
            audio::NullDeviceOptions options;
            options.mode = audio::NullDeviceOptions::Mode::Stepped;
            auto null = std::make_unique<audio::NullAudioDevice>(options);
            // The raw pointer is taken before ownership moves into the player. It lets a test step
            // the audio itself and is valid while that player lives.
            previewDevice = null.get();
            return std::make_unique<media::LocalFilePlayer>(std::move(null));
        });
        editor->show();
        // One frame lays the views out; without it the cursor positions and touch points would not
        // be meaningful yet.
        stage->host.frame();
    }
    // For work that needs real time, such as a song import. Polls the condition between runs of
    // the loop and gives up with false after a minute, so a hung import fails the test instead of
    // blocking it.
    bool runUntil(const std::function<bool()>& done)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            stage->host.runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stage->host.frame();
        return true;
    }

    // One finger on a cursor's visible handle, moved by dx points and lifted.
    void dragCursor(DVUserInteractionView& cursor, bool start, double dx)
    {
        const ui::Rect f = cursor.frame();
        // The handles lie on the outer sides: 10 points in from the right edge for the start
        // cursor, 10 from the left edge for the end cursor. In a frame 60 wide the finger lands at
        // x = 50 or x = 10, at half height.
        dragFrom(cursor.convert(ui::Point{start ? f.size.width - 10 : 10, f.size.height / 2}, nullptr), dx);
    }
    void dragFrom(ui::Point at, double dx)
    {
        ui::test::HeadlessHost& host = stage->host;
        const int finger = host.touchDown(at);
        // Eight equal steps, the last exactly at dx: for 120 points the finger passes 15, 30 and
        // so on up to 120.
        for (int i = 1; i <= 8; ++i) host.move(finger, {at.x + dx * i / 8, at.y});
        host.up(finger);
        host.frame();
    }
    // Two quick taps (the host's tap idles the loop in between, which ends a double tap's wait).
    void doubleTap()
    {
        // Between the cursors' handles, where nothing covers the waveform.
        ui::test::HeadlessHost& host = stage->host;
        const ui::View& placeholder = *editor->waveformPlaceholder();
        // The selection runs from the start position plus the margin to the end position, and the
        // tap goes to its middle. With start 100, margin 40 and end 300 that is (140 + 300) / 2 =
        // 220.
        const double x =
            static_cast<double>(editor->startXPosition() + editor->margin() + editor->endXPosition()) / 2;
        const ui::Point p = editor->dialogView()->convert(ui::Point{x, placeholder.frame().midY()}, nullptr);
        for (int i = 0; i < 2; ++i) host.up(host.touchDown(p));
        host.frame();
    }
    void dragBar(double dx) { dragFrom(stage->host.center(*editor->infoBarControl()->barImageView()), dx); }
    // The cursors stand where their times are.
    void expectCursorsAtTimes()
    {
        // Within a point: a dragged cursor's time comes from its position, and back through truncation.
        EXPECT_LE(std::llabs(editor->startXPosition() -
                             (editor->xPosByTime(editor->startTime()) - editor->margin())),
                  1);
        // The end position is compared without the margin: its time sits at the position itself,
        // while the start cursor's time sits one margin to the right of its position.
        EXPECT_LE(std::llabs(editor->endXPosition() - editor->xPosByTime(editor->endTime())), 1);
    }

    // Writes into the temporary folder, where the editor deletes its source on closing, so a test
    // that opens the same name again has to paste it again. Rounding keeps whole lengths exact: 4
    // s gives 176400 frames.
    std::string pasted(const std::string& name, double seconds)
    {
        return writeWav(fs::path(ConstStrings::sharedString().tmpPath()) / name,
                        static_cast<int>(std::lround(seconds * 44100)));
    }

    // Declared first and so destroyed last, because ProjectInfo was given its address.
    std::unique_ptr<foundation::UserDefaults> defaults;
    SessionMgr* session = nullptr;
    std::unique_ptr<Stage> stage;
    ui::Ref<Editor> editor;
    audio::NullAudioDevice* previewDevice = nullptr;
    SaveLog saveLog;
    FinishLog finish;
};

TEST_F(SampleEditor, CursorDragsKeepTheirLimits)
{
    struct Case
    {
        const char* what;
        double seconds;
        std::vector<std::pair<bool, double>> drags; // (start cursor?, points)
        double expectStart, expectEnd;              // < 0: checked by the case's own rule
    };
    // Negative values cannot be real times, so they select a rule instead. The branches below test
    // these marks before the plain "start is 0 or more" check, since two marked rows also have a
    // start of 0. The last row's -3 matches no mark and falls through to the length check.
    const double kOnePoint = -1, kTrackEnd = -2;
    const std::vector<Case> cases = {
        // Fingers stay on the screen: the drags end at its edges.
        {"end past the start stops one point after it", 4, {{false, -990}}, 0, kOnePoint},
        {"start past the end stops one point before it", 4, {{true, 990}}, kOnePoint, 4},
        {"end past the sound's end stops at its duration", 4, {{false, -300}, {false, 305}}, 0, kTrackEnd},
        {"end beyond 10 s stops at 10 s", 30, {{false, -100}, {false, 700}}, 0, 10},
        {"start beyond 10 s stops at 10 s",
         30,
         {{false, -100}, {true, 200}, {false, 200}, {true, -210}},
         -3,
         -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(Editor::initWithAudioFile(pasted("drag.wav", c.seconds), "Mail", "Take", &finish));
        ASSERT_TRUE(editor->isLoaded());
        // The drags of a row build on each other. In the last row the end moves left, the start
        // right, the end right again, and then the start is pulled left until the limit stops it.
        for (const auto& [start, dx] : c.drags)
            dragCursor(start ? *editor->startInteractionView() : *editor->endInteractionView(), start, dx);
        const double step = editor->minStep();
        // One point apart; in time that is one point's time, or two where a position was truncated.
        if (c.expectEnd == kOnePoint) {
            // With a margin of 40 and the start at 0, the nearest the end can come is 41.
            EXPECT_EQ(editor->endXPosition(), editor->startXPosition() + editor->margin() + 1);
            EXPECT_LE(editor->endTime() - editor->startTime(), 2 * step + 1e-9);
        } else if (c.expectStart == kOnePoint) {
            EXPECT_EQ(editor->startXPosition(), editor->endXPosition() - editor->margin() - 1);
            EXPECT_LE(editor->endTime() - editor->startTime(), 2 * step + 1e-9);
        } else if (c.expectEnd == kTrackEnd) {
            EXPECT_DOUBLE_EQ(editor->endTime(), editor->trackDuration());
        } else if (c.expectStart >= 0) {
            EXPECT_NEAR(editor->startTime(), c.expectStart, 1e-9);
            EXPECT_NEAR(editor->endTime(), c.expectEnd, 1e-9);
        } else {
            // Where the selection lies depends on the layout, so just its length is fixed here.
            EXPECT_NEAR(editor->endTime() - editor->startTime(), 10, 1e-9);
        }
        // Holds for every row: the selection is never empty and never longer than 10 s, and the
        // bar shows its maximum state exactly when the limit is reached.
        const double length = editor->endTime() - editor->startTime();
        EXPECT_GT(length, 0);
        EXPECT_LE(length, 10 + 1e-9);
        const bool atMax = length >= 10 - 1e-9;
        EXPECT_EQ(editor->infoBarControl()->isMaxSize(), atMax);
        if (atMax) {
            EXPECT_EQ(editor->selectionDurationLabel()->text(), "10.00s");
        }
        expectCursorsAtTimes();
        editor->close();
    }
}

TEST_F(SampleEditor, BarPinsTheSelectionAtBothEndsKeepingItsLength)
{
    open(Editor::initWithAudioFile(pasted("bar.wav", 4), "Mail", "Take", &finish));
    // Shortens the selection from both sides first, so the bar has room to travel either way.
    dragCursor(*editor->endInteractionView(), false, -400);
    dragCursor(*editor->startInteractionView(), true, 100);
    const double length = editor->endTime() - editor->startTime();
    // Makes sure the start really left 0; otherwise pinning it there would prove nothing.
    ASSERT_GT(editor->startTime(), 0.2);
    struct Case
    {
        double dx, start;
    };
    // The cases run in order on one editor: pinned at 0, then pinned with the end at 4 s, then 30
    // points back from there. A start of -1 marks the free move, checked against the time before
    // it to within one point.
    for (const Case& c : {Case{-900, 0}, Case{2000, 4 - length}, Case{-30, -1}}) {
        SCOPED_TRACE(c.dx);
        const double before = editor->startTime();
        dragBar(c.dx);
        if (c.start >= 0)
            EXPECT_NEAR(editor->startTime(), c.start, 1e-6);
        else
            EXPECT_NEAR(editor->startTime(), before + c.dx * editor->minStep(), editor->minStep());
        EXPECT_NEAR(editor->endTime() - editor->startTime(), length, 1e-6);
        expectCursorsAtTimes();
    }
}

TEST_F(SampleEditor, DoubleTapZoomsToTheSelectionOrTheWholeSoundAndScrollingCarriesTheCursors)
{
    open(Editor::initWithAudioFile(pasted("zoom.wav", 4), "Mail", "Take", &finish));
    dragCursor(*editor->endInteractionView(), false, -500);
    dragCursor(*editor->startInteractionView(), true, 200);
    const double start = editor->startTime(), end = editor->endTime();
    doubleTap();
    EXPECT_NEAR(editor->visibleDuration(), end - start, 1e-3);
    EXPECT_NEAR(editor->zeroPointTime(), start, 1e-3);
    // The selection now fills the view: the start cursor is at 0 and the end cursor one margin
    // short of the view's length.
    EXPECT_LE(std::llabs(editor->startXPosition()), 1);
    EXPECT_LE(std::llabs(editor->endXPosition() - (editor->viewLength() - editor->margin())), 1);

    // Scrolling moves both cursors with their times.
    editor->waveformView()->setWaveOffset(static_cast<float>((start + (end - start) / 4) * 1000));
    EXPECT_DOUBLE_EQ(editor->startTime(), start);
    EXPECT_DOUBLE_EQ(editor->endTime(), end);
    EXPECT_LT(editor->startXPosition(), -100);
    expectCursorsAtTimes();
    // Scrolls back so that the selection fills the view again, the state from which the next
    // double tap shows the whole sound.
    editor->waveformView()->setWaveOffset(static_cast<float>(start * 1000));

    doubleTap();
    EXPECT_NEAR(editor->visibleDuration(), 4, 1e-3);
    EXPECT_NEAR(editor->zeroPointTime(), 0, 1e-6);
    expectCursorsAtTimes();
}

TEST_F(SampleEditor, NoVisibleDurationLeavesTheCursorsWhereTheyAre)
{
    open(Editor::initWithAudioFile(pasted("still.wav", 4), "Mail", "Take", &finish));
    const std::int64_t start = editor->startXPosition(), end = editor->endXPosition();
    // With no positive visible duration there is no time per point, so a time cannot be turned
    // into a position or a drag into a time.
    for (float duration : {0.0f, -1.0f}) {
        editor->waveDidZoom(0, duration);
        // The second argument is a length, so the times become 0.5 and 1.5. They are stored
        // although the cursors cannot follow, and the drag after it changes neither.
        editor->setEditPosition(0.5f, 1.0f, 0);
        dragCursor(*editor->endInteractionView(), false, -50);
        EXPECT_EQ(editor->startXPosition(), start);
        EXPECT_EQ(editor->endXPosition(), end);
        EXPECT_DOUBLE_EQ(editor->startTime(), 0.5);
        EXPECT_DOUBLE_EQ(editor->endTime(), 1.5);
    }
    // An editor never laid out places nothing either.
    auto unshown = Editor::initWithAudioFile(pasted("unshown.wav", 2), std::nullopt, std::nullopt, nullptr);
    // Loads the sound without show(), so the start position still equals the origin its view was
    // built with.
    unshown->startImportWave();
    EXPECT_EQ(unshown->startXPosition(),
              static_cast<std::int64_t>(unshown->startInteractionView()->frame().origin.x));
    unshown->close();
}

TEST_F(SampleEditor, ChannelOpensWithItsTrimAndApplyMovesItInTheEngine)
{
    ProjectInfo& project = ProjectInfo::get();
    project.bindEngineChannels();
    const std::string file = writeWav(fs::path(dvtest::sandboxFile("sounds")) / "kick.wav", 44100 * 3);
    MidiChannel& pad = *project.getGroup(0)->getMidiChannel(0);
    MidiChannelController loader(&pad);
    ASSERT_TRUE(loader.setAudioDataFromFile(file));
    // Frames 22050 to 66150 are 0.5 s to 1.5 s, the times the editor must open with.
    pad.changeStartStopPosition(22050, 66150);

    open(Editor::initWithChannel(&pad, &finish));
    EXPECT_EQ(editor->screenTitleLabel()->text(), "Edit Sample");
    EXPECT_DOUBLE_EQ(editor->startTime(), 0.5);
    EXPECT_DOUBLE_EQ(editor->endTime(), 1.5);
    EXPECT_DOUBLE_EQ(editor->trackDuration(), 3.0);
    expectCursorsAtTimes();
    dragCursor(*editor->endInteractionView(), false, 120);
    const double start = editor->startTime(), end = editor->endTime();

    // The temporary folder is made on first use; when this test runs first it does not exist yet.
    fs::create_directories(ConstStrings::sharedString().tmpPath());
    // A listing of the temporary folder before and after applying shows that a channel's trim is
    // changed in place, with no new file.
    std::set<fs::path> before;
    for (const auto& entry : fs::recursive_directory_iterator(ConstStrings::sharedString().tmpPath()))
        before.insert(entry.path());
    // Cleared after the sound was loaded, so the edited flag seen below comes from the apply
    // button.
    session->SetCurrentProjectEdited(false);
    stage->host.tap(*editor->applyButton());
    const auto& entry = pad.getAUSampleData().front();
    // The time is narrowed to float before it is multiplied and truncated. The expectation follows
    // the same steps, as a calculation in double could differ by a frame.
    EXPECT_EQ(entry.sampleStart, static_cast<std::uint32_t>(static_cast<float>(start) * 44100.0f));
    EXPECT_EQ(entry.sampleEnd, static_cast<std::uint32_t>(static_cast<float>(end) * 44100.0f));
    EXPECT_TRUE(session->IsCurrentProjectEdited());
    EXPECT_EQ(session->HasCurrentGroupChanged(), GroupDirtyLevelSampleSettings);
    EXPECT_FALSE(project.getGroup(0)->isOriginal());
    std::set<fs::path> after;
    for (const auto& e : fs::recursive_directory_iterator(ConstStrings::sharedString().tmpPath()))
        after.insert(e.path());
    EXPECT_EQ(before, after) << "applying writes nothing";
    EXPECT_FALSE(editor->isShown());
    // Nothing new was saved, so the delegate gets no name.
    EXPECT_EQ(finish.names, std::vector<std::optional<std::string>>{std::nullopt});
}

TEST_F(SampleEditor, PastedFileOpensWithTenSecondsAndGivesItsSlotBack)
{
    open(Editor::initWithAudioFile(pasted("long.wav", 30), std::nullopt, std::nullopt, &finish));
    EXPECT_EQ(editor->screenTitleLabel()->text(), "Import Sample");
    EXPECT_TRUE(editor->cancelButton()->isEnabled());
    EXPECT_TRUE(editor->backButton()->isHidden());
    EXPECT_DOUBLE_EQ(editor->startTime(), 0);
    EXPECT_DOUBLE_EQ(editor->endTime(), 10);
    EXPECT_DOUBLE_EQ(editor->trackDuration(), 30);
    EXPECT_EQ(editor->selectionDurationLabel()->text(), "10.00s");
    EXPECT_EQ(editor->sampleDurationLabel()->text(), "00:30.00");
    // rfind from position 0 returns 0 just when the text begins with the label; what follows it is
    // left open.
    EXPECT_EQ(editor->exportFileName().rfind(std::string(Editor::kPastedAudioLabel) + " - ", 0), 0u);
    SampleDataPool& pool = ProjectInfo::get().getSamplePool();
    // Counted while the editor holds its slot. After cancelling and the clean-up of unused
    // samples, exactly that one slot must be free.
    const int used = pool.getNumberOfUsedEntriesInSampleData();
    stage->host.tap(*editor->cancelButton());
    EXPECT_FALSE(editor->isShown());
    ProjectInfo::get().deleteUnusedSamples();
    EXPECT_EQ(pool.getNumberOfUsedEntriesInSampleData(), used - 1);
}

TEST_F(SampleEditor, ShortSelectionPlaysItsOwnCopyToItsEnd)
{
    struct Case
    {
        float start, duration;
        // The first case: 1.04 in single precision is about 1.03999996, which is about frame
        // 45863.998, truncated to 45863. Less the start at 44100 that leaves 1763, not 1764. An
        // empty selection still gets one frame, so there is something to play.
        std::uint64_t frames;
    };
    // Frames are the times (as the waveform reports them, in single precision) times the rate, truncated.
    for (const Case& c : {Case{1.0f, 0.04f, 1763}, Case{0.0f, 0.0f, 1}, Case{1.0f, 0.0f, 1}}) {
        SCOPED_TRACE(c.start + c.duration);
        // Closing deletes the pasted copy: each case pastes its own.
        open(Editor::initWithAudioFile(pasted("short.wav", 4), "Mail", "Short", &finish));
        editor->setEditPosition(c.start, c.duration, 0);
        editor->playButtonPressed();
        ASSERT_TRUE(editor->isPlaying());
        EXPECT_TRUE(editor->isTooSmallPart());
        const std::string copy = ConstStrings::sharedString().samplePreviewTempPath();
        EXPECT_EQ(fs::path(copy).filename(), "tempPreviewSample.wav");
        EXPECT_EQ(framesOf(copy), c.frames);
        // The timer passes the selection's end, but the copy is still playing.
        stage->host.advance(0.2);
        EXPECT_TRUE(editor->isPlaying());
        ASSERT_NE(previewDevice, nullptr);
        // Two samples for each frame, as the device writes stereo.
        std::vector<std::int16_t> out(previewDevice->periodFrames() * 2);
        while (editor->player()->isPlaying()) ASSERT_TRUE(previewDevice->step(nullptr, out.data()));
        // Gives the editor's timer a turn to notice that the player has finished.
        stage->host.advance(0.02);
        EXPECT_FALSE(editor->isPlaying());
        EXPECT_FALSE(editor->stopButton()->isEnabled());
        // Going to the background stops a preview.
        editor->play();
        stage->host.enterBackground();
        EXPECT_FALSE(editor->isPlaying());
        stage->host.enterForeground();
        editor->close();
    }
}

TEST_F(SampleEditor, ImportHandsTheSaveDialogTheFramesAndACleanedName)
{
    const std::string file = pasted("import.wav", 4);
    const std::string name =
        "  Bad:Name/With*Chars\x01?and a very long tail that goes well past fifty characters";
    int posted = -1;
    // The handler writes to a local variable, so the observer is removed before the test returns.
    // The -1 stands for no report or one without a number.
    const auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        sessionnote::kSampleDidLoadNotification, [&](const foundation::Notification& n) {
            posted = static_cast<int>(n.object.toInteger().value_or(-1));
        });
    GroupInfo& group = *ProjectInfo::get().getGroup(0);
    group.setChannelGroupMode(eGroupDataModePads);
    // The channel number the load notification must carry.
    group.setCurrentChannel(3);
    open(Editor::initWithAudioFile(file, "Mail", name, &finish));
    editor->setEditPosition(0.5f, 1.25f, 0);
    stage->host.tap(*editor->applyButton());
    EXPECT_EQ(saveLog.shown, 1);
    EXPECT_EQ(saveLog.start, 22050);
    // The start of 0.5 s plus 1.25 s is 1.75 s, and 1.75 × 44100 = 77175.
    EXPECT_EQ(saveLog.end, 77175);
    EXPECT_NEAR(saveLog.durationMs, 1250, 1e-3);
    // Leading spaces are gone, and each colon, slash, asterisk, question mark and control
    // character became a space, hence the double space after "Chars". The result is cut at 50
    // characters.
    EXPECT_EQ(saveLog.name, "Bad Name With Chars  and a very long tail that goe");
    EXPECT_EQ(saveLog.source, file);
    ASSERT_NE(saveLog.delegate, nullptr);
    // A failed save shows the dialog's text and leaves the editor open.
    saveLog.delegate->didFailWithError("The disk is full");
    DVAlertView* alert = DVAlertView::alertShowing(stage->manager->currentView());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), Editor::kErrorTitle);
    EXPECT_EQ(alert->message(), "The disk is full");
    stage->host.tap("OK");
    EXPECT_TRUE(editor->isShown());
    // The same delegate now reports success, so a failed save can be followed by another try. The
    // finish log below holds one entry: the failure was not reported as an end.
    saveLog.delegate->didSaveCroppedSample("Saved take");
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(posted, 3) << "the selected group's current channel";
    EXPECT_EQ(finish.names, std::vector<std::optional<std::string>>{std::string("Saved take")});
    EXPECT_FALSE(editor->isShown()) << "pasted audio closes after its import";
}

TEST_F(SampleEditor, PastedFileIsDeletedOnlyFromTheTemporaryFolder)
{
    struct Case
    {
        fs::path file;
        bool deleted;
    };
    // Both files are cancelled the same way; just their folder differs. A file the user keeps
    // elsewhere must survive.
    for (const Case& c : {Case{fs::path(ConstStrings::sharedString().tmpPath()) / "paste.wav", true},
                          Case{fs::path(dvtest::sandboxFile("Documents")) / "mine.wav", false}}) {
        SCOPED_TRACE(c.file.string());
        writeWav(c.file, 44100);
        open(Editor::initWithAudioFile(c.file.string(), std::nullopt, std::nullopt, &finish));
        stage->host.tap(*editor->cancelButton());
        EXPECT_EQ(fs::exists(c.file), !c.deleted);
    }
}

TEST_F(SampleEditor, SongRestoresItsSelectionAndZoomAndBackAbortsAnImport)
{
    const std::string songFile = writeWav(fs::path(dvtest::sandboxFile("Music")) / "song.wav", 44100 * 6, 2);
    // The songs share one sound file but differ in id, and the cache path is made from the id, so
    // each can be cached or not by itself.
    const auto song = [&](std::uint64_t id) {
        auto s = DViTunesSongData::create();
        media::MusicItem item;
        item.persistentId = id;
        item.path = songFile;
        s->setMediaItem(item);
        s->setTitle("Song");
        s->setArtist("Band");
        s->setDuration(6.0);
        return std::shared_ptr<const DViTunesSongData>(s);
    };
    // Removes a cache left by an earlier run, so the first opening really imports. Removing a file
    // that is not there is no error.
    fs::remove(WaveformView::cachePathForSong("5150", "wcd"));
    open(Editor::initWithiTunesSongData(song(5150), &finish));
    EXPECT_TRUE(editor->infoBarControl()->isHidden());
    ASSERT_TRUE(runUntil([&] { return editor->isLoaded(); }));
    EXPECT_EQ(editor->sampleNameLabel()->text(), "Band - Song");
    dragCursor(*editor->endInteractionView(), false, -300);
    dragCursor(*editor->startInteractionView(), true, 150);
    doubleTap();
    const double start = editor->startTime(), end = editor->endTime(), visible = editor->visibleDuration();
    // Leaving with the back button must keep the selection and zoom, which a new editor for the
    // same song is then expected to restore.
    stage->host.tap(*editor->backButton());
    EXPECT_FALSE(editor->isShown());

    open(Editor::initWithiTunesSongData(song(5150), &finish));
    // Checked without runUntil: with the cache in place no import has to be waited for.
    ASSERT_TRUE(editor->isLoaded()) << "the cached song opens at once";
    EXPECT_NEAR(editor->startTime(), start, 1e-5);
    EXPECT_NEAR(editor->endTime(), end, 1e-5);
    EXPECT_NEAR(editor->visibleDuration(), visible, 1e-2);
    expectCursorsAtTimes();
    editor->close();

    // Back while the song is still importing aborts it and closes.
    fs::remove(WaveformView::cachePathForSong("5151", "wcd"));
    // The closings above have already added entries; cleared so that the aborted import's single
    // report can be checked.
    finish.names.clear();
    open(Editor::initWithiTunesSongData(song(5151), &finish));
    // open() draws one frame without waiting for the import, so the back button is tapped while it
    // is still under way.
    ASSERT_FALSE(editor->isLoaded());
    EXPECT_FALSE(editor->applyButton()->isEnabled());
    EXPECT_FALSE(editor->playButton()->isEnabled());
    stage->host.tap(*editor->backButton());
    // The editor may close a little after the tap, once the import has stopped, so the loop is run
    // until it has.
    ASSERT_TRUE(runUntil([&] { return !editor->isShown(); }));
    EXPECT_EQ(finish.names, std::vector<std::optional<std::string>>{std::nullopt});

    // A song that cannot be imported reports the importer's text; confirming it closes the editor.
    auto gone = DViTunesSongData::create();
    media::MusicItem item;
    item.persistentId = 5152;
    // No file exists at this path, which makes the import fail at once; the alert is there right
    // after open().
    item.path = songFile + ".gone";
    gone->setMediaItem(item);
    gone->setDuration(6.0);
    open(Editor::initWithiTunesSongData(gone, &finish));
    DVAlertView* alert = DVAlertView::alertShowing(stage->manager->currentView());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), DViTunesImporter::kErrorNotLocal);
    stage->host.tap("OK");
    EXPECT_FALSE(editor->isShown());
}

// Draws the editor during a preview on a tablet and a phone layout and writes one image for each.
// The test checks that the image could be written, not what it looks like.
TEST_F(SampleEditor, FixturePages)
{
    GroupInfo& group = *ProjectInfo::get().getGroup(0);
    group.setChannelGroupMode(eGroupDataModePads);
    session->SetColorForPad(0, group.getCurrentChannel(), 4); // the waveform takes the selected pad's colour
    for (const char* device : {"ipad", "iphone6"}) {
        SCOPED_TRACE(device);
        open(Editor::initWithAudioFile(pasted("fixture.wav", 6), "Mail", "Fixture take", &finish), device);
        // Selects 1.2 s to 3.7 s of the 6 s sound, so both cursors stand away from the ends in the
        // picture.
        editor->setEditPosition(1.2f, 2.5f, 0);
        editor->play();
        stage->host.advance(0.5);
        stage->host.frame();
        const std::string path =
            uiprobe::fixturePath(std::string("DVSampleStartStopEditingViewController-") + device + ".png");
        EXPECT_TRUE(stage->host.renderPNG(path));
        editor->close();
    }
}

} // namespace
