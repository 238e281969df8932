// The level meter's shaping, smoothing, clip light and peak marker; the developer overlay's readout, limiter
// lamp, memory breakdown and processor lines, with its four meters polling the engine; and the save-sample
// dialog object's name, overwrite question and overwrite that keeps the old sample until the new one is
// written. On the headless host with the application's session, rendered offline.
#include "Common/Consts/ConstStrings.h"
#include "Common/Main/DVSaveITunesView.h"
#include "Common/Main/DebugView.h"
#include "Common/Main/LevelMeterView.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/Common/Views/Dialogs/DialogStage.h"
#include "tests/Common/Views/Mixer/MixerSession.h"
#include "tests/support/FixturePage.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace DeveloperOverlayTesttest {

using namespace ui;
namespace fs = std::filesystem;

// Adds nothing to the session fixture; it names the suite. Tests built straight on it make their
// own host, while OverlayOnScreen below adds a host and an overlay that is cleaned up after each
// test.
class Overlay : public mixertest::MixerSession
{};

// The root controller goes back through the reference so that the caller holds it for as long as
// the meter is used. The frame is 120 points high, and the bar and marker tests work out their
// positions from that height.
Ref<LevelMeterView> meterOnScreen(test::HeadlessHost& host, Ref<ViewController>& root)
{
    root = make<ViewController>();
    host.setRoot(root);
    auto meter = make<LevelMeterView>();
    root->view().addSubview(meter->viewRef());
    meter->setFrame({20, 20, 12, 120});
    return meter;
}

// With shaping on, setValue clamps the input to 0..1 and takes its fourth root. The smoothed level
// then covers 70 % of the distance when rising and 10 % when falling.
TEST_F(Overlay, TheMeterShapesClampsAndSmoothsFastUpSlowDown)
{
    test::HeadlessHost host(DeviceProfile::named("iphone6"));
    Ref<ViewController> root;
    auto meter = meterOnScreen(host, root);
    // Each row: the input, the shaped level and the smoothed level after it.
    const struct
    {
        float input, shaped, smooth;
    } polls[] = {
        {0.0625f, 0.5f, 0.35f}, // fourth root; 70 % of the way up from 0
        {1.5f, 1.0f, 0.805f},   // above 1 draws like 1: 0.35 + 0.7 × 0.65
        {-0.2f, 0.0f, 0.7245f}, // negative like 0: 10 % of the way down
        {0.0f, 0.0f, 0.65205f}, // again 10 %
        {0.65205f * 0.65205f * 0.65205f * 0.65205f, 0.65205f, 0.65205f}, // equal: the fast factor holds it
    };
    // The rows share one meter, so each smoothed level starts from the row before: 0.805 × 0.9 =
    // 0.7245, then × 0.9 = 0.65205. Changing the order changes the expected figures. The last
    // input is 0.65205 to the fourth power, so its root lands on the smoothed level.
    for (const auto& p : polls) {
        SCOPED_TRACE(p.input);
        meter->setValue(p.input);
        EXPECT_NEAR(meter->oldLevel(), p.shaped, 1e-5);
        EXPECT_NEAR(meter->oldLevelSmooth(), p.smooth, 1e-5);
    }
    // Without shaping the level goes in as it is.
    meter->setSmoothingEnabled(false);
    // The same input as the first row, which was shaped to 0.5. Switching smoothing off also skips
    // the fourth root.
    meter->setValue(0.0625f);
    EXPECT_FLOAT_EQ(meter->oldLevel(), 0.0625f);
}

TEST_F(Overlay, TheBarFollowsTheSmoothedLevelAndDisappearsInSilence)
{
    test::HeadlessHost host(DeviceProfile::named("iphone6"));
    Ref<ViewController> root;
    auto meter = meterOnScreen(host, root);
    EXPECT_TRUE(meter->curValue()->isHidden()) << "a new meter shows no bar";
    meter->setSmoothingEnabled(false);
    // With the value at 0 nothing remains of the previous level, so each row below can be checked
    // without regard to the one before it.
    meter->setSmoothingValue(0); // each level straight through
    const struct
    {
        float level;
        bool shown;
        double bodyHeight; // whole points of 120 × level − 10
    } cases[] = {
        {0.5f, true, 50}, {1.0f, true, 110}, {0.05f, true, 0}, {0.00005f, false, 0}, {0.0f, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        meter->setValue(c.level);
        for (View* v : {static_cast<View*>(meter->curValue()), static_cast<View*>(meter->curValueTop()),
                        static_cast<View*>(meter->curValueBottom())})
            EXPECT_EQ(!v->isHidden(), c.shown);
        if (!c.shown) continue;
        const Rect body = meter->curValue()->frame();
        EXPECT_EQ(body.height(), c.bodyHeight);
        // The body ends 5 points above the bottom of the view. At level 0.5 it is 50 high and runs
        // from y 65 to 115.
        EXPECT_EQ(body.y(), 120 - c.bodyHeight - 5);
        // The top cap starts 6 points above the body: y 59 at level 0.5. At 0.05 the formula gives
        // 6 − 10 = −4, which is held at 0, so the bar shrinks to its caps at 109 and 115 and is
        // still shown.
        EXPECT_EQ(meter->curValueTop()->frame().y(), body.y() - 6);
        EXPECT_EQ(meter->curValueBottom()->frame().y(), 115) << "the bottom cap keeps its place";
    }
}

TEST_F(Overlay, TheClipLightGoesOffOnTheEleventhPollAfterTheLastClip)
{
    test::HeadlessHost host(DeviceProfile::named("iphone6"));
    Ref<ViewController> root;
    auto meter = meterOnScreen(host, root);
    // A full-scale level sent before the indicator is enabled must not light it.
    meter->setValue(1.0f);
    EXPECT_TRUE(meter->clip()->isHidden()) << "the light is off until enabled";
    meter->setClipIndicatorEnabled(true);
    // 1 clips; 0.9 shapes to 0.974 and clips too; then quiet polls.
    std::vector<float> inputs{1.0f, 0.0f, 0.0f, 0.9f};
    // The first ten of these polls keep the light on and the eleventh puts it out. The 0.9 has to
    // restart the count: counted from the first clip, the light would go out at index 11 of the
    // inputs, not at the last one, index 14.
    for (int i = 0; i < 11; ++i) inputs.push_back(0.0f);
    std::vector<bool> lit;
    for (float v : inputs) {
        meter->setValue(v);
        lit.push_back(!meter->clip()->isHidden());
    }
    std::vector<bool> want(inputs.size(), true);
    want.back() = false; // the 11th poll after the 0.9
    EXPECT_EQ(lit, want);
    // The counter rests at −1 once the light is out, which tells the idle state from a count still
    // running.
    EXPECT_EQ(meter->clipIndicatorOnCounter(), -1);
}

TEST_F(Overlay, TheMarkerHoldsFor17PollsThenFallsInGrowingSteps)
{
    test::HeadlessHost host(DeviceProfile::named("iphone6"));
    Ref<ViewController> root;
    auto meter = meterOnScreen(host, root);
    meter->setPeakIndicatorEnabled(true);
    EXPECT_FALSE(meter->maxValue()->isHidden());
    meter->setSmoothingEnabled(false);
    meter->setSmoothingValue(0);
    meter->setValue(0.9f);
    ASSERT_NEAR(meter->oldLevelMax(), 0.9f, 1e-6);
    // The marker's y is measured from the top of the view, so a level of 0.9 lies 0.1 × 120 = 12
    // points down.
    EXPECT_NEAR(meter->maxValue()->frame().y(), 0.1 * 120, 1e-4);
    float expected = 0.9f;
    // The polls carry 0.1, below the marker, so they count towards the hold and do not lift it.
    for (int poll = 1; poll <= 17; ++poll) {
        meter->setValue(0.1f);
        ASSERT_NEAR(meter->oldLevelMax(), 0.9f, 1e-6) << "poll " << poll << " holds";
    }
    // From the 18th poll: 0.001, 0.002, ... per poll, never more than 0.06, down to 0.
    int polls = 0;
    // The input is 0 here, as a level above the marker would push it up again and it would not
    // reach the bottom. Falls of 0.001, 0.002 and so on up to 0.042 add up to 0.903, so a marker
    // at 0.9 is down after 42 polls.
    for (int step = 1; expected > 0; ++step, ++polls) {
        meter->setValue(0.0f);
        expected = std::max(0.0f, expected - std::min(0.001f * static_cast<float>(step), 0.06f));
        ASSERT_NEAR(meter->oldLevelMax(), expected, 1e-4) << "fall " << step;
        if (step > 60) {
            ASSERT_NEAR(meter->decayValue(), 0.06f, 1e-6);
        }
    }
    EXPECT_GT(polls, 40);
    EXPECT_EQ(meter->maxLevelCounter(), 0) << "reaching 0 starts the hold again";
    // The step goes back to its smallest size together with the hold counter, so the next peak is
    // held and falls as this one did.
    EXPECT_NEAR(meter->decayValue(), 0.001f, 1e-7);
    // From full scale the marker is down before its steps reach their largest; they stop growing there.
    for (int i = 0; i < 70; ++i) meter->decayMaxLevel();
    EXPECT_NEAR(meter->decayValue(), 0.06f, 1e-6);
    // A new rise above the marker moves it up at once.
    meter->setValue(0.5f);
    EXPECT_NEAR(meter->oldLevelMax(), 0.5f, 1e-6);
}

TEST_F(Overlay, TheMeterPollsItsGroupEvery50ms)
{
    test::HeadlessHost host(DeviceProfile::named("iphone6"));
    Ref<ViewController> root;
    auto meter = meterOnScreen(host, root);
    meter->startWithGroup(1);
    // The second call changes the group of the running meter. The poll below must therefore read
    // group 0, the one that plays the click.
    meter->startWithGroup(0); // moves the one timer
    EXPECT_TRUE(meter->isRunning());
    EXPECT_EQ(meter->group(), 0);
    // The click has to be rendered before the clock moves, because the poll reads the peak of the
    // latest buffer.
    playClick(256); // the latest buffer holds the click of group A
    host.advance(LevelMeterView::kPollInterval);
    EXPECT_GT(meter->oldLevel(), 0.0f);
    // The scaled peak goes through the same fourth root as setValue, written as two square roots.
    // This formula has no clamp, so it matches only while the scaled peak of the click is at most
    // 1.
    EXPECT_NEAR(meter->oldLevel(),
                std::sqrt(std::sqrt(static_cast<double>(ProjectInfo::get().getGroup(0)->getOutputPeak()) *
                                    LevelMeterView::kPeakScale)),
                1e-5);
    // Unloading the view must end the polling, so that no timer goes on driving a meter whose view
    // is gone.
    meter->viewDidUnload();
    EXPECT_FALSE(meter->isRunning());
}

// --- The overlay -----------------------------------------------------------------------------------------

class OverlayOnScreen : public Overlay
{
protected:
    // The order matters: the overlay is toggled away while its root view still exists, then the
    // host and the fixture let go of the root, and the session that the meters poll goes last. The
    // shown overlay is shared state, so one left behind would make the toggle in the next test's
    // open() remove it and return null.
    void TearDown() override
    {
        if (DebugView::shownOverlay() != nullptr && root) DebugView::toggleOverlay(root->view());
        host.setRoot(nullptr);
        root.reset();
        Overlay::TearDown();
    }
    // Expects that no overlay is showing, since the toggle would then remove it and return null.
    // The check is EXPECT_NE because gtest's ASSERT macros need a function returning void.
    DebugView& open()
    {
        root = make<ViewController>();
        host.setRoot(root);
        host.runUntilIdle();
        DebugView* overlay = DebugView::toggleOverlay(root->view());
        EXPECT_NE(overlay, nullptr);
        return *overlay;
    }

    // The one-line form's top: 430 on a 480-point host.
    double line() const { return root->view().bounds().height() - 50; }

    test::HeadlessHost host{DeviceProfile::named("iphone4s")};
    Ref<ViewController> root;
};

TEST_F(OverlayOnScreen, TheReadoutShowsTheEnginesFigures)
{
    DebugView& overlay = open();
    EXPECT_EQ(overlay.view().frame(), Rect(0, line(), 320, 20)) << "the one-line form, 50 points up";
    playClick(256);
    host.advance(DebugView::kTick);
    const std::string text = overlay.cpuLabel()->text();
    float cpu = -1, peak = -1, mem = -1;
    int voices = -1, events = -1, loads = -1;
    // The return value 6 shows that every figure was found in this order. Spaces in a scanf format
    // match any run of blanks, so this step cannot check the padding.
    ASSERT_EQ(std::sscanf(text.c_str(), "CPU:%f%% (%f%%)  Voice:%d  Mem: %f  Events:%d  Loads:%d", &cpu,
                          &peak, &voices, &mem, &events, &loads),
              6)
        << text;
    // Printed again with the figures read back, the line is the same: widths, precisions and spacing.
    char again[160];
    // Printing the parsed figures again checks what sscanf skipped. A load of 7.5, for example,
    // must appear as \" 7.50\", padded to five characters.
    std::snprintf(again, sizeof again, "CPU:%5.02f%% (%.0f%%)  Voice:%2i  Mem: %.2f  Events:%i  Loads:%i",
                  static_cast<double>(cpu), static_cast<double>(peak), voices, static_cast<double>(mem),
                  events, loads);
    EXPECT_EQ(text, again);
    // Nothing is rendered between the tick and this line, so the engine still reports the number
    // of voices the label printed.
    EXPECT_EQ(voices, AudioEngine::get().getNumVoicesActive(-1));
    EXPECT_EQ(loads, ProjectInfo::get().getNumberOfUsedEntriesInSampleData());
    EXPECT_GT(mem, 0.0f);
    // The four meters, one per group, poll with the overlay.
    for (int g = 0; g < 4; ++g) {
        EXPECT_TRUE(overlay.meter(g).isRunning());
        EXPECT_EQ(overlay.meter(g).group(), g);
    }
    EXPECT_GT(overlay.meter(0).oldLevel(), 0.0f);
    EXPECT_EQ(DebugView::toggleOverlay(root->view()), nullptr) << "the key again takes it away";
    EXPECT_EQ(DebugView::shownOverlay(), nullptr);
}

TEST_F(OverlayOnScreen, TheLimiterLampLightsOnlyAbove214748)
{
    DebugView& overlay = open();
    host.advance(DebugView::kTick);
    EXPECT_FALSE(overlay.limiter()->isHighlighted()) << "the engine's limiter is idle in silence";
    std::array<std::int32_t, 2> reduction{};
    // The reader captures the array by reference, so each row below changes what the next tick
    // sees without setting the reader again.
    overlay.setLimiterReader([&] { return reduction; });
    const struct
    {
        std::int32_t left, right;
        bool lit;
    } cases[] = {{0, 0, false},          {214748, 214748, false}, {214749, 0, true},
                 {0, 214749, true},      {214748, 0, false},      {2000000000, 2000000000, true},
                 {214748, 214748, false}};
    // 214748 is the last value that leaves the lamp dark and 214749 the first that lights it, and
    // either channel is enough. The closing row follows a lit one, to show that the lamp also goes
    // out again. Each row needs its own tick, because the lamp changes only when the overlay
    // polls.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.right);
        reduction = {c.left, c.right};
        host.advance(DebugView::kTick);
        EXPECT_EQ(overlay.limiter()->isHighlighted(), c.lit);
    }
}

// Counts the calls, so the test can tell a single opening from a repeated one.
struct Opens : DebugViewDelegate
{
    int opened = 0;
    void debugViewOpensDetails(DebugView&) override { ++opened; }
};

TEST_F(OverlayOnScreen, TheLampOpensTheMemoryBreakdown)
{
    DebugView& overlay = open();
    Opens opens;
    overlay.setDelegate(&opens);
    host.tap("Limiter");
    EXPECT_EQ(opens.opened, 1);
    // The details form is 168 points high and sits on the bottom edge: on the 480-point host it
    // starts at y 312.
    EXPECT_EQ(overlay.view().frame(), Rect(0, root->view().bounds().height() - 168, 320, 168));
    const struct
    {
        Label* label;
        const char* format;
    } rows[] = {{overlay.lblWired(), "Wired: \t\t\t%lf MB \t (%d %%)"},
                {overlay.lblActive(), "Active: \t\t\t%lf MB \t (%d %%)"},
                {overlay.lblInactive(), "Inactive: \t%lf MB \t (%d %%)"},
                {overlay.lblFree(), "Free: \t\t\t\t%lf MB \t (%d %%)"}};
    for (const auto& r : rows) {
        double mb = -1;
        int percent = -1;
        // sscanf returns 2 as soon as both numbers are read, even if the text after the percentage
        // differs. The closing bracket is therefore checked separately below.
        ASSERT_EQ(std::sscanf(r.label->text().c_str(), r.format, &mb, &percent), 2) << r.label->text();
        EXPECT_GE(mb, 0);
        EXPECT_TRUE(percent >= 0 && percent <= 100) << r.label->text();
        EXPECT_EQ(r.label->text().back(), ')');
    }
    double user = -1;
    ASSERT_EQ(std::sscanf(overlay.lblTotal()->text().c_str(), "User Memory: %lf MB", &user), 1);
    EXPECT_NEAR(user, overlay.userMemory(), 0.005);
    EXPECT_GT(overlay.userMemory(), 0);
    const DebugView::Breakdown& b = overlay.breakdown();
    // The percentages are shares of the sum of the four lists, so they must add up to 100 whatever
    // the machine reports.
    EXPECT_NEAR(b.wiredPercent + b.activePercent + b.inactivePercent + b.freePercent, 100, 1e-6);
    EXPECT_FALSE(uiprobe::writeFixturePage("developer-overlay.png", "Developer overlay, details",
                                           {{"iphone4s", host.render()}}, 1)
                     .empty());
    overlay.closeDetails();
    EXPECT_EQ(overlay.view().frame(), Rect(0, line(), 320, 20));
}

// Uses the plain fixture because each pass needs a host with its own device profile.
TEST_F(Overlay, FixturePageOnTheTabletAndAPhone)
{
    std::vector<uiprobe::PageCell> cells;
    for (const char* profile : {"ipad", "iphone6"}) {
        SCOPED_TRACE(profile);
        test::HeadlessHost host(DeviceProfile::named(profile));
        auto root = make<ViewController>();
        host.setRoot(root);
        host.runUntilIdle();
        DebugView* overlay = DebugView::toggleOverlay(root->view());
        ASSERT_NE(overlay, nullptr);
        overlay->meter(1).setValue(0.3f);
        overlay->meter(2).setValue(1.0f);
        host.advance(DebugView::kTick);
        cells.push_back({std::string(profile) + ", one line", host.render(overlay->view())});
        overlay->clickLimiter();
        host.runUntilIdle();
        const Rect f = overlay->view().frame();
        EXPECT_TRUE(root->view().bounds().contains(f.origin) && f.maxY() <= root->view().bounds().maxY());
        cells.push_back({std::string(profile) + ", details", host.render(overlay->view())});
        // The overlay must be gone before the next pass, whose toggle would otherwise take it away
        // and return null.
        DebugView::toggleOverlay(root->view());
        host.setRoot(nullptr);
    }
    EXPECT_FALSE(
        uiprobe::writeFixturePage("developer-overlay-devices.png", "Developer overlay", cells, 2).empty());
}

TEST(DebugViewBreakdown, PagesOfTheFourListsInMBAndPercent)
{
    const std::string meminfo =
        "MemTotal:        8000000 kB\nMemFree:         1000 kB\nActive:          3000 kB\n"
        "Inactive:        4000 kB\nUnevictable:     2000 kB\n";
    // The parser takes the text and the page size as arguments, so the expected figures do not
    // depend on the machine running the test.
    const auto b = DebugView::breakdownFromMeminfo(meminfo, 4096);
    ASSERT_TRUE(b);
    // 1000 kB = 250 pages of 4096 bytes = 1.024 MB; the sum is 10000 kB.
    EXPECT_NEAR(b->free, 1.024, 1e-9);
    EXPECT_NEAR(b->active, 3.072, 1e-9);
    EXPECT_NEAR(b->inactive, 4.096, 1e-9);
    // The wired figure comes from the Unevictable row: 2000 kB are 500 pages of 4096 bytes, or
    // 2.048 MB, which is 20 % of the 10000 kB sum.
    EXPECT_NEAR(b->wired, 2.048, 1e-9);
    // The total is the sum of the four lists. The much larger MemTotal row plays no part in it.
    EXPECT_NEAR(b->total, 10.24, 1e-9);
    EXPECT_NEAR(b->freePercent, 10, 1e-9);
    EXPECT_NEAR(b->wiredPercent, 20, 1e-9);
    // In turn: a text without the Unevictable row, an empty text, and a row whose figure is not a
    // number. Each must give no result, not a breakdown with zeros in it.
    for (const char* broken :
         {"MemFree: 1000 kB\nActive: 3000 kB\nInactive: 4000 kB\n", "", "Active: x kB\n"})
        EXPECT_FALSE(DebugView::breakdownFromMeminfo(broken, 4096)) << broken;
    // Without a page size the kB figures cannot be turned into pages, so the answer is again
    // empty.
    EXPECT_FALSE(DebugView::breakdownFromMeminfo(meminfo, 0));
}

TEST_F(OverlayOnScreen, TheProcessorLinesPrintTheBusFrequencysFailure)
{
    DebugView& overlay = open();
    // The capture has to exist before the call below, or the lines logged by it would be missed.
    dvtest::LogCapture log;
    const std::string out = overlay.updateProcessorInfo();
    EXPECT_EQ(out.rfind("Processor Info\n--------------\n", 0), 0u) << out;
    // Whether the CPU clock can be read depends on the machine, so either the figure or its error
    // line is accepted.
    EXPECT_TRUE(out.find("CPU Frequency = ") != std::string::npos ||
                out.find("getting cpu frequency: ") != std::string::npos)
        << out;
    // A signed 32-bit count of hertz ends at 2147483647. A faster clock stored that way would wrap
    // round and print with a minus sign.
    EXPECT_EQ(out.find("CPU Frequency = -"), std::string::npos) << "a clock above 2.1 GHz fits";
    EXPECT_NE(out.find("getting bus frequency: "), std::string::npos) << out;
    EXPECT_EQ(out.find("Bus Frequency ="), std::string::npos);
    EXPECT_TRUE(log.contains("getting bus frequency"));
}

// --- The save-sample dialog object -------------------------------------------------------------------------

struct Writer : DVSaveITunesDelegate
{
    // Each requested path is recorded before the outcome is decided, so a failing write can be
    // checked for its place too.
    std::vector<std::string> paths;
    std::string bytes = "new";
    bool fails = false;
    bool didSelectSaveiTunesSamplePath(const std::string& path) override
    {
        paths.push_back(path);
        if (fails) return false;
        // The stream is a temporary that closes at the end of this statement, so the bytes are
        // written out before the caller is told of success.
        std::ofstream(path, std::ios::binary) << bytes;
        return true;
    }
};

// A file that cannot be opened reads as an empty string, the same as an empty file, so callers
// that care must check that it exists.
std::string contents(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DVSaveITunesView, AnOverwriteKeepsTheOldSampleUntilTheNewOneIsWritten)
{
    // This test has no session fixture, so it marks its own thread as the main one before any
    // dialog is built.
    foundation::markMainThread();
    enum class Answer { None, Overwrite, CancelQuestion, CancelDialog };
    const struct
    {
        const char* what;
        bool exists;
        Answer answer;
        bool writeFails;
        const char* after; // the target's bytes afterwards, "" when absent
        bool besideTarget; // the delegate wrote beside the target, not to it
    } cases[] = {
        {"a new name is written at once", false, Answer::None, false, "new", false},
        {"an existing name, overwritten", true, Answer::Overwrite, false, "new", true},
        {"an overwrite whose write fails", true, Answer::Overwrite, true, "old", true},
        {"the question cancelled", true, Answer::CancelQuestion, false, "old", false},
        {"the dialog cancelled", false, Answer::CancelDialog, false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogStage stage("iphone6");
        auto save = DVSaveITunesView::initWithSampleUrl("file:///song.m4a", "Song Take", stage.manager.get());
        // The folder has to be set before fullName is asked, because it becomes part of the path.
        save->setRootDir("Samples/Imported");
        Writer writer;
        writer.fails = c.writeFails;
        save->setDelegate(&writer);
        const fs::path target = save->fullName("Take 1");
        EXPECT_EQ(target, fs::path(ConstStrings::sharedString().userContentPath()) /
                              ConstStrings::sharedString().userLibraryFolderName() /
                              "Samples/Imported/Take 1.wav");
        // Clears what an earlier row left, so the listing at the end shows only files made by this
        // row.
        fs::remove_all(target.parent_path());
        fs::create_directories(target.parent_path());
        if (c.exists) std::ofstream(target, std::ios::binary) << "old";
        save->show();
        stage.host.runUntilIdle();
        ASSERT_NE(save->saveFileView(), nullptr);
        EXPECT_EQ(save->saveFileView()->textField().text(), "Song Take");
        EXPECT_EQ(save->saveFileView()->header().text(), "Save Sample");
        if (c.answer == Answer::CancelDialog) {
            save->saveFileView()->clickCancel();
        } else {
            // The field starts with the song's title. The typed name is the one whose file may
            // already exist, and that brings up the question.
            save->saveFileView()->textField().setText("Take 1");
            save->saveFileView()->clickOk();
            stage.host.runUntilIdle();
            if (c.exists) {
                ASSERT_NE(save->overwriteAlert(), nullptr);
                EXPECT_EQ(save->overwriteAlert()->title(), "Sample already exists");
                EXPECT_EQ(save->overwriteAlert()->message(), "Do you want to overwrite the existing sample?");
                EXPECT_TRUE(writer.paths.empty()) << "nothing is written before the answer";
                EXPECT_EQ(contents(target), "old");
                auto* box = save->overwriteAlert()->alertView();
                stage.host.tap(c.answer == Answer::Overwrite ? *box->okButton() : *box->cancelButton());
                stage.host.runUntilIdle();
            }
        }
        EXPECT_EQ(fs::exists(target) ? contents(target) : std::string(), c.after);
        if (c.besideTarget) {
            // The overwrite must be written once, under another name in the same folder. Opening
            // the target itself would have emptied it, and the row with the failing write could
            // not find \"old\" there afterwards.
            ASSERT_EQ(writer.paths.size(), 1u);
            EXPECT_NE(fs::path(writer.paths[0]), target);
            EXPECT_EQ(fs::path(writer.paths[0]).parent_path(), target.parent_path());
        } else if (std::string(c.after) == "new") {
            EXPECT_EQ(writer.paths, std::vector<std::string>{target.string()});
        } else {
            EXPECT_TRUE(writer.paths.empty());
        }
        // Nothing is left beside the sample.
        std::vector<std::string> left;
        // Listing the whole folder also catches a temporary file that was not moved or removed
        // after an overwrite.
        for (const auto& e : fs::directory_iterator(target.parent_path()))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::string(c.after).empty() ? std::vector<std::string>{}
                                                     : std::vector<std::string>{"Take 1.wav"});
        // Only cancelling the question leads back to the name dialog. A failed write closes it
        // just as a successful one does.
        EXPECT_EQ(save->isOpen(), c.answer == Answer::CancelQuestion)
            << "the name dialog stays for another name";
        if (save->isOpen()) save->saveFileView()->clickCancel();
        EXPECT_FALSE(save->isOpen());
    }
}

} // namespace DeveloperOverlayTesttest
