// The time-line strip built from a test layout and polled against a real session: the labels for each
// pattern length, the count-in, recording, rendering and empty-pattern texts, and the play cursor, with the
// transport moved by rendering the engine offline.
#include "Common/Views/Timeline/DVTimelineViewController.h"

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/Layouts.h"
#include "tests/Common/Views/Timeline/TimelineSession.h"
#include "tests/support/FixturePage.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace ui;

namespace {

constexpr const char* kLayout = "TestTimelineStrip";
constexpr double kCursorWidth = 6;

// The strip as a device screen lays it out: eight label cells across, a divider at the left edge of each
// cell but the first, the status title over the whole strip and a narrow cursor.
void buildStrip(LayoutContext& ctx, DVTimelineViewController& owner)
{
    const double width = ctx.profile().screen.width;
    const double height =
        ctx.profile().idiom == Idiom::Pad ? 30 : (ctx.profile().screen.height > 480 ? 32 : 18);
    // The short phones' file places the texts lower; the controller raises them into the 18-point strip.
    const double labelDrop = height == 18 ? 4 : 0;
    const double titleDrop = height == 18 ? 8 : 0;
    auto root = make<View>(Rect{0, 0, width, height});
    root->setBackgroundColor(Color{0.12, 0.12, 0.13, 1});
    auto& bkg = ctx.outlet("bkgImageView", owner.bkgImageView, make<ImageView>(Rect{0, 0, width, height}));
    bkg.setContentMode(ContentMode::ScaleToFill);
    root->addSubview(owner.bkgImageView);
    const double cell = width / DVTimelineViewController::kLabelCount;
    for (int i = 0; i < DVTimelineViewController::kLabelCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        auto& label = ctx.outlet("beatLabel" + std::to_string(i), owner.beatLabels[slot],
                                 make<Label>(Rect{cell * i + 4, labelDrop, cell - 8, height}));
        label.setFont(Font::bold(12));
        label.setTextColor(Color{0.85, 0.85, 0.87, 1});
        root->addSubview(owner.beatLabels[slot]);
        if (i == 0) continue;
        ctx.outlet("beatImage" + std::to_string(i), owner.beatImages[slot],
                   make<ImageView>(Rect{cell * i, 4, 1, height - 8}))
            .setBackgroundColor(Color{0.35, 0.35, 0.37, 1});
        root->addSubview(owner.beatImages[slot]);
    }
    auto& title = ctx.outlet("titleLabel", owner.titleLabel, make<Label>(Rect{0, titleDrop, width, height}));
    title.setFont(Font::bold(12));
    title.setTextColor(Color{0.95, 0.75, 0.3, 1});
    title.setTextAlignment(TextAlignment::Center);
    root->addSubview(owner.titleLabel);
    auto& cursor = ctx.outlet("timelineCursor", owner.timelineCursor,
                              make<ImageView>(Rect{0, 3, kCursorWidth, height - 6}));
    cursor.setBackgroundColor(Color{0.95, 0.95, 0.97, 0.85});
    root->addSubview(owner.timelineCursor);
    owner.setProfile(ctx.profile());
    owner.setView(root);
}

void registerStrip()
{
    static const bool registered = [] {
        std::vector<std::string> outlets{"bkgImageView", "titleLabel", "timelineCursor"};
        for (int i = 0; i < 8; ++i) outlets.push_back("beatLabel" + std::to_string(i));
        for (int i = 1; i < 8; ++i) outlets.push_back("beatImage" + std::to_string(i));
        layouts().add<DVTimelineViewController>(kLayout, &buildStrip, outlets);
        return true;
    }();
    (void)registered;
}

class Strip : public testing::Test
{
public:
    explicit Strip(const char* profile = "ipad") : host(DeviceProfile::named(profile)) {}

    void SetUp() override
    {
        session = &timelinetest::startSession(defaults, "timeline", false);
        renderer = std::make_unique<OfflineRenderer>(session->GetAudioControl());
        registerStrip();
        strip = make<DVTimelineViewController>(kLayout);
        strip->view();
        strip->viewWillAppear(false);
    }
    void TearDown() override
    {
        strip.reset();
        if (session->IsPlaying()) session->StopPlaying();
        renderer.reset();
        destroySessionMgr();
        for (int turn = 0; turn < 100 && foundation::RunLoop::main().runOnce() > 0; ++turn) {}
    }

    // A pattern of `bars` bars in the first slot of `group`, selected with its group; 0 bars leaves a new
    // pattern empty.
    void selectPattern(int bars, int group = 0)
    {
        session->SetSelectedGroup(group);
        const SelectedPattern pattern(group, 0);
        session->SetSelectedPattern(pattern, false);
        if (bars > 0) session->SetPatternLength(pattern, bars);
        ASSERT_EQ(session->GetPatternLength(pattern), bars);
    }
    // One poll of the strip, as its timer makes it.
    void poll() { host.advance(DVTimelineViewController::kPollInterval); }
    // Starts recording from the stopped transport; the count-in begins with the engine's next cycle.
    void startRecording()
    {
        session->StartRecording();
        std::vector<tStereo16bit> out(64);
        renderer->renderCycle(out.data(), 64);
        session->RunLoop();
        ASSERT_TRUE(session->GetSequencer()->getIsCountIn());
    }
    // Renders and ticks the session until the music time reaches `beats` (at most a minute of audio).
    void playUntil(double beats)
    {
        std::vector<tStereo16bit> out(512);
        for (int cycle = 0; cycle < 6000; ++cycle) {
            if (static_cast<double>(static_cast<std::int64_t>(session->GetCurrMusicTime())) >= beats * 4096)
                return;
            renderer->renderCycle(out.data(), 512);
            session->RunLoop();
        }
        FAIL() << "the music time did not reach " << beats << " beats";
    }
    std::vector<std::string> shownLabels() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < DVTimelineViewController::kLabelCount; ++i) {
            const auto& label = strip->beatLabels[static_cast<std::size_t>(i)];
            texts.push_back(label->isHidden() ? "-" : label->text());
            const auto& divider = strip->beatImages[static_cast<std::size_t>(i)];
            if (divider) {
                EXPECT_EQ(divider->isHidden(), label->isHidden()) << "divider " << i;
            }
        }
        return texts;
    }
    bool titleShows(const std::string& text) const
    {
        return !strip->titleLabel->isHidden() && strip->titleLabel->text() == text;
    }

    test::HeadlessHost host;
    std::unique_ptr<foundation::UserDefaults> defaults;
    SessionMgr* session = nullptr;
    std::unique_ptr<OfflineRenderer> renderer;
    Ref<DVTimelineViewController> strip;
};

using S = std::vector<std::string>;

} // namespace

TEST_F(Strip, LabelsNameTheBarEachCellStartsIn)
{
    const struct
    {
        int bars;
        S labels;
    } cases[] = {
        {1, {"1", "-", "1.2", "-", "1.3", "-", "1.4", "-"}},
        {2, {"1", "-", "1.3", "-", "2", "-", "2.3", "-"}},
        {4, {"1", "-", "2", "-", "3", "-", "4", "-"}},
        {8, {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {16, {"1", "3", "5", "7", "9", "11", "13", "15"}},
        {32, {"1", "5", "9", "13", "17", "21", "25", "29"}},
        // Lengths that are not a multiple of eight: each cell names the bar it starts in.
        {3, {"1", "1", "1", "2", "2", "2", "3", "3"}},
        {6, {"1", "1", "2", "3", "4", "4", "5", "6"}},
        {12, {"1", "2", "4", "5", "7", "8", "10", "11"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bars) + " bars");
        selectPattern(c.bars);
        poll();
        EXPECT_EQ(strip->stripeStatus(), DVTimelineViewController::kStripeMetronome);
        EXPECT_TRUE(strip->titleLabel->isHidden());
        EXPECT_EQ(shownLabels(), c.labels);
        EXPECT_TRUE(strip->timelineCursor->isHidden()) << "stopped: no cursor";
    }
}

TEST_F(Strip, EmptyPatternRecordingAndCountInTexts)
{
    selectPattern(0);
    poll();
    EXPECT_TRUE(titleShows("No Recording"));
    EXPECT_EQ(shownLabels(), S(8, "-"));
    EXPECT_TRUE(strip->timelineCursor->isHidden());

    // Recording from a stopped transport counts in first, without a cursor.
    startRecording();
    poll();
    EXPECT_TRUE(titleShows("Count-In"));
    EXPECT_TRUE(strip->timelineCursor->isHidden());
    EXPECT_EQ(strip->currentText(), DVTimelineViewController::kTextCountIn);

    // After the count-in the empty pattern shows the bar being recorded, counted from 1.
    playUntil(0.5);
    poll();
    EXPECT_TRUE(titleShows("Recording: 1 Bar...")) << strip->titleLabel->text();
    // The engine doubles a growing pattern at each pass, so the strip turns to the labels of its length.
    playUntil(9);
    poll();
    const int grown = session->GetPatternLength(SelectedPattern(0, 0));
    ASSERT_GT(grown, 0);
    EXPECT_TRUE(strip->titleLabel->isHidden());
    EXPECT_EQ(shownLabels()[0], "1");
    // A pattern still empty 9 beats after the origin reads the third bar.
    session->GetProjectData().SetPatternLength(SelectedPattern(0, 0), 0);
    poll();
    EXPECT_TRUE(titleShows("Recording: 3 Bar...")) << strip->titleLabel->text();
    EXPECT_TRUE(strip->timelineCursor->isHidden());
    EXPECT_EQ(shownLabels(), S(8, "-"));
}

TEST_F(Strip, CountInOverAPatternWithNotesShowsTheLabels)
{
    selectPattern(2);
    startRecording();
    poll();
    EXPECT_TRUE(titleShows("Count-In"));
    EXPECT_EQ(shownLabels(), S(8, "-"));
    EXPECT_TRUE(strip->timelineCursor->isHidden());
    playUntil(0.25);
    poll();
    EXPECT_TRUE(strip->titleLabel->isHidden());
    EXPECT_EQ(shownLabels(), (S{"1", "-", "1.3", "-", "2", "-", "2.3", "-"}));
    EXPECT_FALSE(strip->timelineCursor->isHidden());
}

TEST_F(Strip, CursorFollowsThePhaseAndHidesWhenStopped)
{
    selectPattern(2);
    poll();
    session->StartPlaying();
    const float travel = static_cast<float>(host.profile().screen.width - kCursorWidth);
    for (const double beats : {1.0, 3.0, 7.5, 9.25}) {
        SCOPED_TRACE(std::to_string(beats) + " beats");
        playUntil(beats);
        poll();
        const float t = static_cast<float>(static_cast<std::int64_t>(session->GetCurrMusicTime())) / 4096.0f;
        const float phase = (t - 8.0f * std::trunc(t / 8.0f)) / 8.0f;
        ASSERT_FALSE(strip->timelineCursor->isHidden());
        EXPECT_EQ(strip->timelineCursor->frame().x(), std::trunc(travel * phase));
        EXPECT_EQ(strip->timelineCursor->frame().width(), kCursorWidth);
        EXPECT_GT(strip->timelineCursor->frame().x(), 0);
    }

    // A length change while playing relabels on the next step.
    session->SetPatternLength(SelectedPattern(0, 0), 8);
    poll();
    EXPECT_EQ(shownLabels(), (S{"1", "2", "3", "4", "5", "6", "7", "8"}));

    session->StopPlaying();
    poll();
    EXPECT_TRUE(strip->timelineCursor->isHidden());
    EXPECT_EQ(strip->timelineCursor->frame().x(), 0);
    EXPECT_EQ(shownLabels(), (S{"1", "2", "3", "4", "5", "6", "7", "8"})) << "the labels stay";
}

TEST_F(Strip, PollsInTheCommonModesUntilItGoesAway)
{
    EXPECT_TRUE(strip->isPolling());
    selectPattern(4);
    // The timer, not a direct call, brings the labels up.
    host.advance(0.031);
    EXPECT_EQ(shownLabels(), (S{"1", "-", "2", "-", "3", "-", "4", "-"}));
    strip.reset();
    host.advance(0.1); // a timer left behind would call into the freed controller
}

namespace {

Ref<Image> stripImage(test::HeadlessHost& host, DVTimelineViewController& strip)
{
    host.frame();
    return host.render(strip.view());
}

} // namespace

class StripPage : public testing::TestWithParam<const char*>
{};

TEST_P(StripPage, FixturePageShowsLabelsAndTexts)
{
    struct Page : Strip
    {
        explicit Page(const char* profile) : Strip(profile) {}
        void TestBody() override {}
    } page(GetParam());
    page.SetUp();
    std::vector<uiprobe::PageCell> cells;
    page.host.window().addSubview(page.strip->viewRef());
    for (const int bars : {1, 2, 12, 16}) {
        page.selectPattern(bars);
        page.poll();
        cells.push_back(
            {std::to_string(bars) + (bars == 1 ? " bar" : " bars"), stripImage(page.host, *page.strip)});
    }
    page.session->StartPlaying();
    page.playUntil(34);
    page.poll();
    cells.push_back({"16 bars, playing at beat 34", stripImage(page.host, *page.strip)});
    page.session->StopPlaying();
    page.selectPattern(0, 1);
    page.poll();
    cells.push_back({"empty pattern", stripImage(page.host, *page.strip)});
    page.startRecording();
    page.poll();
    cells.push_back({"count-in", stripImage(page.host, *page.strip)});
    page.playUntil(2);
    page.poll();
    cells.push_back({"recording into an empty pattern", stripImage(page.host, *page.strip)});
    const std::string path =
        uiprobe::writeFixturePage(std::string("DVTimelineViewController-") + GetParam() + ".png",
                                  std::string("Time-line strip, ") + GetParam(), cells, 1);
    EXPECT_FALSE(path.empty());
    page.TearDown();
}

INSTANTIATE_TEST_SUITE_P(Profiles, StripPage, testing::Values("ipad", "iphone6", "iphone4s"));

TEST_F(Strip, RenderingShowsItsTextUntilTheMixdownEnds)
{
    selectPattern(4);
    poll();
    ASSERT_EQ(shownLabels(), (S{"1", "-", "2", "-", "3", "-", "4", "-"}));
    ASSERT_TRUE(session->RenderCurrentSceneToFile(dvtest::sandboxFile("strip-mixdown.wav"), false));
    ASSERT_TRUE(session->IsRendering());
    poll();
    EXPECT_TRUE(titleShows("Rendering Audio..."));
    EXPECT_EQ(shownLabels(), S(8, "-"));
    EXPECT_TRUE(strip->timelineCursor->isHidden());
    session->CancelRender();
    // The mixdown thread has to start, see the cancel and give the engine back, however long a loaded
    // machine keeps it waiting: the render cycles go on until then, up to a minute.
    std::vector<tStereo16bit> out(512);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (session->IsRendering() && std::chrono::steady_clock::now() < until) {
        renderer->renderCycle(out.data(), 512);
        session->RunLoop();
        host.advance(0.01);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(session->IsRendering()) << "the cancelled mixdown did not end";
    session->RenderCleanup();
    poll();
    EXPECT_TRUE(strip->titleLabel->isHidden());
    EXPECT_EQ(shownLabels(), (S{"1", "-", "2", "-", "3", "-", "4", "-"})) << "the labels come back";
}
