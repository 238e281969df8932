// The waveform view on the offscreen host at a screen scale of 2 (and 3): what a channel shows and
// reports, braces, a drag and a pinch in columns, the fling, and a music-library song imported on the
// importer's own queue (or fed by a thread of the test) while the main thread draws, cached, and opened
// again with its zoom and selection.
#include "Common/Views/Waveform/WaveformView.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/Waveform/CacheStorage.h"
#include "Common/Views/Waveform/AutoScroll.h"
#include "Common/Views/Waveform/WaveformDrawingView.h"
#include "platform/ui/Image.h"
#include "tests/Common/Views/Waveform/WaveformTestSupport.h"
#include "tests/support/FixturePage.h"
#include "tests/support/ToneWav.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace wavetest;
namespace fs = std::filesystem;

namespace {

// 400 points wide, so 800 columns at scale 2. The origin is off zero, so a mix-up of view and
// window coordinates shows up in the touch tests.
constexpr ui::Rect kFrame{100, 200, 400, 120};

// The stream is a temporary, so the file is flushed and closed by the end of that statement,
// before the path reaches an importer. A file of the same name is overwritten, so each test uses
// its own name.
std::string writeSong(const std::string& name, int frames)
{
    const fs::path path = fs::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary) << dvtest::toneWavBytes(44100, 2, frames, -1, 14000, 3);
    return path.string();
}

// The base class is built first, so the host exists before the view is made. The recorder becomes
// the delegate after the view is shown and before a test loads data, so its log starts with what
// the test causes.
struct ViewStage : Stage
{
    ui::Ref<WaveformView> wave = ui::make<WaveformView>();
    Recorder recorder;
    explicit ViewStage(const char* profile = "ipad", ui::Rect frame = kFrame) : Stage(profile)
    {
        show(*wave, frame);
        wave->setDelegate(&recorder);
    }
    // Turns points from the view's left edge into a window position at half height: at(100) is
    // {200, 260}. It reads kFrame, so it fits only stages made with the default frame.
    ui::Point at(double x) const { return {kFrame.origin.x + x, kFrame.origin.y + kFrame.size.height / 2}; }
};

struct AutoScrollLog : AutoScrollDelegate
{
    std::vector<int> positions;
    void autoScrollScrollTo(AutoScroll*, int position) override { positions.push_back(position); }
};

} // namespace

TEST(WaveformView, ChannelsShowTheirSampleOnlyWhenLoadedFromOneFile)
{
    SampleData sample;
    fillSample(sample, 44100, 0, 44100);
    struct Case
    {
        const char* what;
        int zones;
        std::int32_t state;
        bool shown;
    };
    // The second and third cases each change one thing from the first, the zone count or the
    // state, so a failure names the condition that broke.
    for (const Case& c : std::to_array<Case>({{"loaded, one zone", 1, MidiChannel::kLoaded, true},
                                              {"two zones", 2, MidiChannel::kLoaded, false},
                                              {"held", 1, MidiChannel::kHeld, false},
                                              {"empty", 0, MidiChannel::kEmpty, false}})) {
        SCOPED_TRACE(c.what);
        ViewStage stage;
        PadChannel pad(&sample, c.zones, c.state);
        stage.wave->setDataFromChannel(&pad.channel);
        EXPECT_EQ(stage.wave->dataAvailable(), c.shown);
        EXPECT_EQ(stage.wave->drawingView()->isCleared(), !c.shown);
        // A load is reported once even when there is nothing to show; the delegate has to ask
        // dataAvailable() to tell the two apart.
        EXPECT_EQ(stage.recorder.log, std::vector<std::string>{"load"});
        EXPECT_EQ(stage.wave->viewWidth(), 800) << "the model has a column per pixel";
    }
    ViewStage stage;
    stage.wave->setDataFromChannel(nullptr);
    EXPECT_FALSE(stage.wave->dataAvailable());
    EXPECT_EQ(stage.recorder.log, std::vector<std::string>{"load"});
}

TEST(WaveformView, BracesMarkStartAndEndInColumns)
{
    struct Case
    {
        std::uint32_t start, end;
        int startColumn, endColumn;
    };
    // A column is frame * 800 / 44100: 11025 gives 200, 33075 gives 600 and 4410 gives 80. An end
    // at the sample's length gives 800, one past the last column.
    for (const Case& c :
         std::to_array<Case>({{0, 44100, 0, 800}, {11025, 33075, 200, 600}, {4410, 44100, 80, 800}})) {
        SCOPED_TRACE(c.start);
        SampleData sample;
        fillSample(sample, 44100, c.start, c.end);
        ViewStage stage;
        stage.wave->setDataFromSampleData(&sample);
        stage.wave->showBraces();
        EXPECT_TRUE(stage.wave->drawingView()->hasBraces());
        EXPECT_EQ(stage.wave->drawingView()->braceStart(), c.startColumn);
        EXPECT_EQ(stage.wave->drawingView()->braceEnd(), c.endColumn);
    }
    // An empty sample has no length to place braces in.
    ViewStage stage;
    stage.wave->setDataFromSampleData(nullptr);
    stage.wave->showBraces();
    EXPECT_FALSE(stage.wave->drawingView()->hasBraces());
}

TEST(WaveformView, RemovingBackingDataKeepsThePicture)
{
    SampleData sample;
    fillSample(sample, 44100, 0, 44100);
    ViewStage stage;
    stage.wave->setDataFromSampleData(&sample);
    // A copy, not a reference, so that a redraw after the resize would make the comparison below
    // fail.
    const std::vector<float> before = stage.wave->drawingView()->vertices();
    stage.wave->removeBackingData();
    // With its data still there the view would redraw at 600 columns for 300 points. Neither the
    // layout nor refresh() may replace the picture once the data is gone.
    stage.wave->view().setFrame({kFrame.origin, {300, 120}});
    stage.host.frame();
    stage.wave->refresh();
    EXPECT_TRUE(stage.wave->dataAvailable());
    EXPECT_EQ(stage.wave->drawingView()->vertices(), before);
}

TEST(WaveformView, LayoutAndTheApplicationsStateDecideWhatIsDrawn)
{
    SampleData sample;
    fillSample(sample, 44100, 0, 44100);
    ViewStage stage;
    stage.wave->setDataFromSampleData(&sample);
    stage.wave->view().setFrame({kFrame.origin, {250, 120}});
    stage.host.frame();
    EXPECT_EQ(stage.wave->viewWidth(), 500);
    // Each column takes four floats, and 250 points at scale 2 make 500 columns.
    EXPECT_EQ(stage.wave->drawingView()->vertices().size(), 500u * 4) << "redrawn at the new width";

    // In the background nothing is drawn; back in front the current picture is.
    stage.host.enterForeground(); // active first: only an active application resigns
    stage.host.enterBackground();
    EXPECT_FALSE(stage.wave->drawingView()->isActive());
    // The data is swapped and braces are asked for while drawing is off. The view has to remember
    // the request, as nothing asks again before the braces are expected in front.
    stage.wave->setDataFromSampleData(nullptr);
    stage.wave->setDataFromSampleData(&sample);
    stage.wave->showBraces();
    EXPECT_FALSE(stage.wave->drawingView()->hasBraces());
    stage.host.enterForeground();
    EXPECT_TRUE(stage.wave->drawingView()->isActive());
    EXPECT_TRUE(stage.wave->drawingView()->hasBraces());
}

TEST(WaveformView, DragMovesColumnsAtTheScreenScale)
{
    SampleData sample;
    fillSample(sample, 441000, 0, 441000);
    for (const char* profile : {"ipad", "iphone6plus"}) {
        SCOPED_TRACE(profile);
        ViewStage stage(profile, {10, 100, 300, 120});
        stage.wave->setDataFromSampleData(&sample);
        stage.wave->setAllowInteraction(true);
        stage.wave->setVisibleDuration(1000); // a tenth of the sample across the view
        const int scale = static_cast<int>(stage.host.profile().scale);
        // Times are in milliseconds: 4000 of the sample's 10000 leaves room on both sides, so the
        // drag is not stopped at an end.
        stage.wave->setWaveOffset(4000);
        const int before = stage.wave->scaledOffset();
        // Plain window coordinates, because this stage has its own frame. The finger goes 10
        // points left in two moves, which is 20 columns at scale 2 and 30 at scale 3; moving left
        // raises the offset.
        const int finger = stage.host.touchDown({200, 160});
        stage.host.move(finger, {195, 160});
        stage.host.move(finger, {190, 160});
        stage.host.up(finger);
        EXPECT_EQ(stage.wave->scaledOffset(), before + 10 * scale);
        EXPECT_TRUE(stage.recorder.heard("scroll"));
    }
}

TEST(WaveformView, AFlickCoastsAndAGentleReleaseStops)
{
    SampleData sample;
    fillSample(sample, 441000, 0, 441000);
    struct Case
    {
        const char* what;
        double distance, seconds;
        bool coasts;
    };
    // The flicks cover 120 points in 0.08 s, 1500 points a second; the gentle release makes 12
    // points in 0.4 s, 30 a second.
    for (const Case& c : std::to_array<Case>({{"flick to the left", -120, 0.08, true},
                                              {"flick to the right", 120, 0.08, true},
                                              {"gentle release", -12, 0.4, false}})) {
        SCOPED_TRACE(c.what);
        ViewStage stage;
        stage.wave->setDataFromSampleData(&sample);
        stage.wave->setAllowInteraction(true);
        stage.wave->setVisibleDuration(500);
        stage.wave->setWaveOffset(5000);
        // Starts on the side that leaves room for the whole stroke inside the 400-point view: 300
        // to 180, or 100 to 220.
        const double x = c.distance < 0 ? 300 : 100;
        stage.host.drag(stage.at(x), stage.at(x + c.distance), c.seconds);
        // Read after the finger is up, so that the difference below holds the coasting alone and
        // not the drag itself.
        const int released = stage.wave->scaledOffset();
        EXPECT_EQ(stage.wave->autoScroll().isRunning(), c.coasts);
        stage.host.advance(3);
        EXPECT_FALSE(stage.wave->autoScroll().isRunning());
        const int moved = stage.wave->scaledOffset() - released;
        if (!c.coasts)
            EXPECT_EQ(moved, 0);
        else
            EXPECT_GT(moved * (c.distance < 0 ? 1 : -1), 0) << "it coasts on the way the finger went";
    }
}

TEST(WaveformView, PinchKeepsTheColumnUnderTheFingersAndScrollsWhenOneLifts)
{
    SampleData sample;
    fillSample(sample, 441000, 0, 441000);
    ViewStage stage;
    stage.wave->setDataFromSampleData(&sample);
    stage.wave->setAllowInteraction(true);
    stage.wave->setVisibleDuration(2000);
    stage.wave->setWaveOffset(3000);
    const double centre = 150; // points from the view's left edge: column 300
    // Gives the sample frame shown at column 300. At the start, 2000 of 10000 ms across 800
    // columns make 4000 columns in all and an offset near 1200, so about (1200 + 300) * 110.25 =
    // 165375.
    const auto frameUnder = [&] {
        const double perColumn = 441000.0 / stage.wave->scaledPointsCount();
        return (stage.wave->scaledOffset() + 300) * perColumn;
    };
    const double before = frameUnder();
    const int startPoints = stage.wave->scaledPointsCount();
    const int a = stage.host.touchDown(stage.at(centre - 20));
    const int b = stage.host.touchDown(stage.at(centre + 20));
    // The fingers go from 40 to 160 points apart around the same centre, four times the distance.
    // They move one after the other, so there are 12 moves in all, which is the 12 columns of
    // tolerance below.
    for (int step = 1; step <= 6; ++step) {
        stage.host.move(a, stage.at(centre - 20 - 10 * step));
        stage.host.move(b, stage.at(centre + 20 + 10 * step));
    }
    EXPECT_GT(stage.wave->scaledPointsCount(), 2 * startPoints) << "zoomed in";
    // The model truncates each zoom step to whole columns: at most one column per finger move.
    EXPECT_NEAR(frameUnder(), before, 441000.0 / stage.wave->scaledPointsCount() * 12);
    EXPECT_TRUE(stage.recorder.heard("zoom"));

    // One finger lifts: the other scrolls, 2 columns per point.
    stage.host.up(b);
    const int zoomed = stage.wave->scaledPointsCount();
    const int offset = stage.wave->scaledOffset();
    stage.host.move(a, stage.at(centre - 80 + 2)); // first move after the lift only re-anchors
    // From centre - 78 to centre - 88 is 10 points, so 20 columns. Had the move before counted as
    // well, the sum from the lift would be 8 points and 16 columns.
    stage.host.move(a, stage.at(centre - 80 - 8));
    EXPECT_EQ(stage.wave->scaledPointsCount(), zoomed);
    EXPECT_EQ(stage.wave->scaledOffset(), offset + 20);
    stage.host.up(a);
}

TEST(WaveformView, FlingDecays)
{
    struct Case
    {
        float release;
        std::array<int, 3> firstPositions;
    };
    // Speed = release / -100 columns per tick; braked by 1 %, the brake itself growing 1 % per tick.
    for (const Case& c : std::to_array<Case>(
             {{-500, {1004, 1009, 1014}}, {500, {995, 990, 985}}, {-150, {1001, 1002, 1004}}})) {
        SCOPED_TRACE(c.release);
        ui::test::HeadlessHost host;
        AutoScrollLog log;
        AutoScroll scroll;
        scroll.setDelegate(&log);
        scroll.startWithPosition(1000, 0, c.release);
        host.advance(0.035);
        ASSERT_GE(log.positions.size(), 3u);
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::array<int, 3>{log.positions[0], log.positions[1], log.positions[2]}),
                  c.firstPositions);
        host.advance(5);
        EXPECT_FALSE(scroll.isRunning());
        EXPECT_LT(std::fabs(scroll.acceleration()), 1);
        // No step may be longer than the starting speed, plus one column for the cut to whole
        // columns: at 1.5 columns a tick, 1002 to 1004 is a step of 2.
        for (std::size_t i = 1; i < log.positions.size(); ++i)
            EXPECT_LE(std::abs(log.positions[i] - log.positions[i - 1]), std::abs(c.release) / 100 + 1);
    }
    // Too slow to start: nothing at all.
    ui::test::HeadlessHost host;
    AutoScrollLog log;
    AutoScroll scroll;
    scroll.setDelegate(&log);
    // 99 is 0.99 columns per tick, less than one column, while the 150 above does start.
    scroll.startWithPosition(0, 0, 99);
    host.advance(1);
    EXPECT_TRUE(log.positions.empty());
    EXPECT_FALSE(scroll.isRunning());
}

TEST(WaveformView, SongImportsThenOpensFromItsCacheWithZoomAndSelection)
{
    const int frames = 44100 * 3;
    const std::string songPath = writeSong("song.wav", frames);
    const DViTunesImporter::SongSource song{"4242", 3.0, songPath};
    const std::string wcd = WaveformView::cachePathForSong("4242", "wcd");
    // A cache left by an earlier run would be opened at once, and the import checked below would
    // never start.
    fs::remove(wcd);
    {
        // This stage ends with its block, so the second one can get zoom and selection only from
        // what was saved.
        ViewStage stage;
        stage.wave->setDataFromITunes(song);
        EXPECT_TRUE(stage.wave->isImporting());
        // The import finishes while the main loop runs, so the test has to drive the loop until
        // the load is reported.
        ASSERT_TRUE(stage.runUntil([&] { return stage.recorder.heard("load"); }));
        EXPECT_FALSE(stage.wave->isImporting());
        // The copy keeps every whole step but the last.
        EXPECT_EQ(CacheStorage::getHeader(wcd).pointCount, frames / 441 - 1);
        EXPECT_EQ(fs::file_size(wcd), 44u + 4u * static_cast<unsigned>(frames / 441 - 1));
        stage.wave->setVisibleDuration(500);
        stage.wave->setWaveOffset(1000);
        // The call passes just the selection, start 1.5 and duration 0.75; zoom and offset are
        // taken from the view, so they must be set before it.
        ASSERT_TRUE(stage.wave->saveEditingPosition(wcd, 1.5, 0.75));
    }
    ViewStage stage;
    stage.wave->setDataFromITunes(song);
    EXPECT_FALSE(stage.wave->isImporting()) << "a valid cache file never starts the importer";
    // The log is complete without running the loop: a cached song reports load, selection and
    // zoom, in that order, before the call returns.
    EXPECT_EQ(stage.recorder.log, (std::vector<std::string>{"load", "edit", "zoom"}));
    EXPECT_FLOAT_EQ(stage.recorder.editStart, 1.5f);
    EXPECT_FLOAT_EQ(stage.recorder.editDuration, 0.75f);
    EXPECT_NEAR(stage.wave->msWaveScreenDuration(), 500, 5);
    EXPECT_NEAR(stage.wave->msWaveOffset(), 1000, 5);
}

TEST(WaveformView, AbortAndFailureReachTheDelegate)
{
    const std::string songPath = writeSong("abort.wav", 44100 * 2);
    {
        ViewStage stage;
        stage.wave->setDataFromITunes(DViTunesImporter::SongSource{"77", 2.0, songPath});
        ASSERT_TRUE(stage.wave->isImporting());
        // Called before the main loop has run, so the import cannot have reported a load yet; the
        // abort itself arrives through the loop.
        stage.wave->abort();
        ASSERT_TRUE(stage.runUntil([&] { return stage.recorder.heard("abort"); }));
        EXPECT_FALSE(stage.wave->dataAvailable());
        EXPECT_TRUE(stage.wave->drawingView()->isCleared());
        EXPECT_FALSE(fs::exists(WaveformView::cachePathForSong("77", "wcd")));
    }
    struct Case
    {
        DViTunesImporter::SongSource song;
        const char* error;
    };
    // The first song has no path. The second claims 20000 s while its file holds 2, so it is the
    // stated duration that gets it refused.
    for (const Case& c : {Case{{"78", 2.0, std::nullopt}, DViTunesImporter::kErrorNotLocal},
                          Case{{"79", 20000.0, songPath}, DViTunesImporter::kErrorTooLong}}) {
        SCOPED_TRACE(c.error);
        ViewStage stage;
        stage.wave->setDataFromITunes(c.song);
        // Refused songs fail inside the call, with no load before or after.
        EXPECT_EQ(stage.recorder.log, std::vector<std::string>{"fail"});
        EXPECT_EQ(stage.recorder.error, c.error);
        EXPECT_FALSE(stage.wave->dataAvailable());
    }
    // Abort without an import is reported at once.
    ViewStage stage;
    stage.wave->abort();
    EXPECT_EQ(stage.recorder.log, std::vector<std::string>{"abort"});
}

TEST(WaveformView, ImportThreadAppendsWhileTheMainThreadDraws)
{
    ViewStage stage;
    // The test plays the importer and calls the view's delegate methods itself, with a null
    // importer. 20 s at 44100 are 882000 frames.
    stage.wave->importerWillLoadAudio(nullptr, 44100 * 20, 44100);
    // 4096 stereo frames, interleaved. Dividing the index by 2 below gives both channels the same
    // value, and 20000 of 32768 is a peak of about 0.61, above the 0.5 checked at the end.
    std::vector<std::int16_t> buffer(2 * 4096);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<std::int16_t>(20000 * std::sin(static_cast<double>(i / 2) * 0.01));
    std::atomic<bool> done{false};
    std::thread importer([&] {
        // 108 * 4096 = 442368 frames, just over half of the song, so the picture fills to about
        // column 401 of 800. The checked columns 300 and 500 lie well to either side.
        for (int i = 0; i < 108; ++i) // the first half of the song
            stage.wave->importerDidLoadSampleBuffer(nullptr, static_cast<std::int64_t>(buffer.size()) * 2, 2,
                                                    buffer.data());
        done = true;
    });
    while (!done) {
        // Drawing and asking for the duration read the model while the other thread appends to it,
        // which is the overlap this test is for.
        stage.wave->showCurrentView();
        (void)stage.wave->msWaveScreenDuration();
        stage.host.runUntilIdle();
    }
    // Joined before the first ASSERT: a failed one returns from the test, and destroying a thread
    // that is still joinable ends the program. After the join the last draw sees all the buffers.
    importer.join();
    stage.host.runUntilIdle();
    stage.wave->showCurrentView();
    stage.host.frame();
    const std::vector<float>& v = stage.wave->drawingView()->vertices();
    ASSERT_EQ(v.size(), 800u * 4);
    EXPECT_GT(v[4 * 300 + 3], 0.5f) << "the first half is drawn";
    EXPECT_LT(v[4 * 500 + 3], 0.01f) << "the second half is still to come";
}
