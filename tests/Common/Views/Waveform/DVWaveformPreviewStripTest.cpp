// The take strip on the offscreen host: up to five takes, removal with and without auto-selection, the
// messages its host hears, and the fixture pages of the waveform view and the strip on a tablet and a phone.
#include "Common/Views/Waveform/DVWaveformPreviewStripViewController.h"
#include "Common/Views/Waveform/WaveformDrawingView.h"
#include "Common/Views/Waveform/WaveformView.h"
#include "platform/ui/Image.h"
#include "tests/Common/Views/Waveform/WaveformTestSupport.h"
#include "tests/support/FixturePage.h"
#include "tests/support/ToneWav.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

using namespace wavetest;
namespace fs = std::filesystem;

namespace {

struct StripLog : DVWaveformPreviewStripDelegate
{
    std::vector<std::string> log;
    void sampleDidPress(int index) override { log.push_back("press " + std::to_string(index)); }
    void sampleDidLeave() override { log.push_back("leave"); }
    void sampleIndexDidChange(int index) override { log.push_back("index " + std::to_string(index)); }
};

struct Takes
{
    std::array<SampleData, 6> samples;
    std::vector<std::unique_ptr<PadChannel>> pads;
    Takes()
    {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const int frames = 22050 + 11025 * static_cast<int>(i);
            fillSample(samples[i], frames, 0, static_cast<std::uint32_t>(frames));
            pads.push_back(std::make_unique<PadChannel>(&samples[i]));
        }
    }
};

struct StripStage : Stage
{
    ui::Ref<DVWaveformPreviewStripViewController> strip = ui::make<DVWaveformPreviewStripViewController>();
    StripLog log;
    Takes takes;
    explicit StripStage(const char* profile = "ipad") : Stage(profile)
    {
        show(*strip, {{10, 300}, strip->view().bounds().size});
        strip->setDelegate(&log);
    }
    void add(int n, bool autoselect)
    {
        for (int i = 0; i < n; ++i)
            strip->addSamplePreview(&takes.pads[static_cast<std::size_t>(strip->usedButtons())]->channel,
                                    autoselect);
    }
    std::vector<bool> visible() const
    {
        std::vector<bool> v;
        for (int i = 0; i < DVWaveformPreviewStripViewController::kMaxTakes; ++i)
            v.push_back(!strip->button(i)->isHidden());
        return v;
    }
};

} // namespace

TEST(DVWaveformPreviewStrip, ASixthTakeIsIgnored)
{
    StripStage stage;
    stage.add(5, true);
    WaveformView* fifth = stage.strip->waveform(4);
    stage.strip->addSamplePreview(&stage.takes.pads[5]->channel, true);
    EXPECT_EQ(stage.strip->usedButtons(), 5);
    EXPECT_EQ(stage.strip->waveform(4), fifth);
    EXPECT_EQ(stage.strip->currentSelection(), 4);
    EXPECT_EQ(stage.visible(), std::vector<bool>(5, true));
    // Auto-selection never tells the host of a press.
    for (const std::string& line : stage.log.log)
        EXPECT_EQ(line.rfind("press", 0), std::string::npos) << line;
}

TEST(DVWaveformPreviewStrip, RemovalKeepsOrMovesTheSelection)
{
    struct Case
    {
        const char* what;
        int takes, selected, removed;
        bool autoselect;
        int wantSelectedButton; // -1: none selected
        std::vector<std::string> wantLog;
    };
    const std::vector<Case> cases = {
        {"only take", 1, 0, 0, true, -1, {"index -1"}},
        {"middle take", 3, 1, 1, true, 1, {}},
        {"last take", 3, 2, 2, true, 1, {"index 1"}},
        {"without auto-selection", 3, 1, 1, false, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StripStage stage;
        stage.add(c.takes, false);
        stage.strip->selectSample(c.selected);
        WaveformView* following = c.removed + 1 < c.takes ? stage.strip->waveform(c.removed + 1) : nullptr;
        const ui::Rect buttonFrame = stage.strip->button(c.removed)->frame();
        stage.log.log.clear();
        stage.strip->removeSamplePreviewAtPos(c.removed, c.autoselect);
        EXPECT_EQ(stage.log.log, c.wantLog);
        EXPECT_EQ(stage.strip->usedButtons(), c.takes - 1);
        for (int i = 0; i < DVWaveformPreviewStripViewController::kMaxTakes; ++i)
            EXPECT_EQ(stage.strip->button(i)->isSelected(), i == c.wantSelectedButton) << i;
        if (following) {
            EXPECT_EQ(stage.strip->waveform(c.removed), following);
            EXPECT_EQ(following->view().frame(), buttonFrame) << "the next take moved onto the freed button";
        }
        EXPECT_EQ(stage.visible()[static_cast<std::size_t>(c.takes - 1)], false);
    }
}

TEST(DVWaveformPreviewStrip, TapsSelectAndTellTheHost)
{
    StripStage stage;
    stage.add(3, false);
    stage.host.tap(*stage.strip->button(2));
    EXPECT_EQ(stage.log.log, (std::vector<std::string>{"index 2", "press 2"}));
    EXPECT_EQ(stage.strip->currentSelection(), 2);
    EXPECT_TRUE(stage.strip->button(2)->isSelected());
    // The other takes let go of their samples but keep their pictures.
    EXPECT_TRUE(stage.strip->waveform(0)->dataAvailable());
    EXPECT_FALSE(stage.strip->waveform(0)->drawingView()->vertices().empty());
    stage.log.log.clear();
    stage.strip->selectSample(0);
    EXPECT_EQ(stage.log.log, std::vector<std::string>{"index 0"});
    stage.strip->selectSample(3); // beyond the takes
    EXPECT_EQ(stage.strip->currentSelection(), 0);
    // A finger that slides off a take tells the host.
    stage.log.log.clear();
    const ui::Point on = stage.host.center(*stage.strip->button(1));
    const int finger = stage.host.touchDown(on);
    stage.host.move(finger, {on.x, on.y + 200});
    stage.host.up(finger);
    EXPECT_EQ(stage.log.log, std::vector<std::string>{"leave"});
    stage.strip->clearContent();
    EXPECT_EQ(stage.strip->usedButtons(), 0);
    EXPECT_EQ(stage.visible(), std::vector<bool>(5, false));
}

// Fixture pages: a channel with braces, a song half imported and loaded, and the strip, on the tablet and
// a phone.
TEST(DVWaveformPreviewStrip, FixturePages)
{
#if defined(__SANITIZE_THREAD__)
    // The page's labels go through Pango, whose font-matching thread is not instrumented.
    GTEST_SKIP() << "fixture pages are written by the other builds";
#endif
    const int frames = 44100 * 4;
    const fs::path songPath = fs::temp_directory_path() / "fixture-song.wav";
    std::ofstream(songPath, std::ios::binary) << dvtest::toneWavBytes(44100, 2, frames, -1, 16000, 2);
    for (const char* profile : {"ipad", "iphone6plus"}) {
        SCOPED_TRACE(profile);
        std::vector<uiprobe::PageCell> cells;
        const double width = std::string(profile) == "ipad" ? 600 : 400;
        {
            Stage stage(profile);
            SampleData sample;
            fillSample(sample, 88200, 15000, 70000);
            PadChannel pad(&sample);
            auto wave = ui::make<WaveformView>();
            stage.show(*wave, {10, 100, width, 120});
            wave->setDataFromChannel(&pad.channel);
            wave->showBraces();
            stage.host.frame();
            cells.push_back({"channel with braces", stage.host.render(wave->view())});
        }
        {
            Stage stage(profile);
            auto wave = ui::make<WaveformView>();
            stage.show(*wave, {10, 100, width, 120});
            wave->importerWillLoadAudio(nullptr, frames, 44100);
            std::vector<std::int16_t> song(static_cast<std::size_t>(frames) * 2);
            for (int i = 0; i < frames; ++i)
                song[static_cast<std::size_t>(2 * i)] = song[static_cast<std::size_t>(2 * i + 1)] =
                    static_cast<std::int16_t>(16000 * std::sin(i * 0.03) * std::fabs(std::sin(i / 20000.0)));
            std::thread feeder([&] {
                for (int f = 0; f < frames / 2; f += 4096)
                    wave->importerDidLoadSampleBuffer(nullptr, std::int64_t{4096} * 4, 2,
                                                      song.data() + 2 * f);
            });
            feeder.join();
            stage.host.runUntilIdle();
            wave->showCurrentView();
            stage.host.frame();
            cells.push_back({"song half imported", stage.host.render(wave->view())});
        }
        {
            Stage stage(profile);
            auto wave = ui::make<WaveformView>();
            Recorder recorder;
            wave->setDelegate(&recorder);
            stage.show(*wave, {10, 100, width, 120});
            fs::remove(WaveformView::cachePathForSong("31337", "wcd"));
            wave->setDataFromITunes(DViTunesImporter::SongSource{"31337", 4.0, songPath.string()});
            ASSERT_TRUE(stage.runUntil([&] { return recorder.heard("load"); }));
            stage.host.frame();
            cells.push_back({"song loaded", stage.host.render(wave->view())});
        }
        {
            StripStage stage(profile);
            stage.add(4, true);
            stage.strip->selectSample(1);
            stage.host.frame();
            cells.push_back({"take strip, 4 takes, second selected", stage.host.render(stage.strip->view())});
            uiprobe::expectButtonsShownWhole(stage.strip->view(), stage.host.window());
        }
        const std::string written = uiprobe::writeFixturePage(std::string("waveform-") + profile + ".png",
                                                              std::string("Waveform, ") + profile, cells, 1);
        EXPECT_FALSE(written.empty());
    }
}
