// The scene brick and its group bars: colours by selection and focus, the first pass and repeats of a
// repeating bar with its bar lines by pixel probes, empty and single bars, the bar heights of a brick, a
// muted group, the selected outline and the queued pulse on "borderColor", and the fixture page of bricks
// and loop switches.
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/DVColorConsts.h"
#include "Common/Views/SceneTimeline/DVSceneTimelineBrickView.h"
#include "Common/Views/SceneTimeline/DVSceneTimelineLoopButton.h"
#include "Common/Views/SceneTimeline/DVSceneTimelineMetrics.h"
#include "Common/Views/SceneTimeline/DVSceneTimelinePattern.h"
#include "platform/ui/Animation.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/Image.h"
#include "tests/support/FixturePage.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;

namespace {

// Draws single bars and whole bricks off screen and compares their pixels, colours and layer state
// with worked-out values. The bar tests build a pattern directly and need no session. The brick
// tests use this fixture, because a brick's bar colours are checked against the session manager's
// group colours and mutes, which have to be set before the brick is filled. Outline and pulse
// checks also need a host window whose clock the test moves by hand. The last test mainly produces
// a picture page for the eye.
class SceneBrick : public testing::Test
{
protected:
    // Each test gets a session manager of its own, so a group muted in one test is not still muted
    // in the next.
    void SetUp() override { createSessionMgr(); }
    void TearDown() override { destroySessionMgr(); }
};

// The levels come in pairs, the even one for the first pass and the next odd one for the repeats:
// 0 and 1 selected with focus, 2 and 3 selected only, 4 and 5 unselected.
Color level(int colour, int lvl)
{
    return DVColorConsts::getColorSaturation(colour, lvl);
}

// A bar drawn alone at scale 1 on a clear ground.
Ref<Image> drawnBar(const DVSceneTimelinePattern& bar, double width, double height)
{
    // At scale 1 a pixel column equals an x in points, so the probes below can use bar coordinates
    // as they are. The clear ground is what lets the alpha checks see the rounded corners.
    return uiprobe::render({width, height}, 1,
                           [&](GraphicsContext& ctx) { bar.drawPattern(0, 0, width, height, ctx); });
}

Color px(const Ref<Image>& image, int x, int y)
{
    return image->pixel(x, y);
}

// The columns of a row that differ from the bar's own colour there (first pass up to `firstPass`, repeats
// after it): the bar lines.
std::vector<int> lineColumns(const Ref<Image>& image, int y, int from, int to, const Color& first,
                             const Color& repeats, int firstPass)
{
    std::vector<int> out;
    for (int x = from; x < to; ++x) {
        // The ground changes at the end of the first pass, so each column is compared with its own
        // side's colour. With a first pass of 95, column 94 is held against the first colour and
        // column 95 against the repeats.
        const Color base = x < firstPass ? first : repeats;
        if (!uiprobe::near(px(image, x, y), base, 0.02)) out.push_back(x);
    }
    return out;
}

} // namespace

TEST(DVSceneTimelinePattern, ColoursFollowSelectionAndFocus)
{
    constexpr int kColour = 3;
    struct Case
    {
        const char* name;
        bool selected, focused;
        // These are saturation levels for level(), not colours.
        int first, repeats;
    } cases[] = {
        {"selected and focused", true, true, 0, 1},
        {"selected, not focused", true, false, 2, 3},
        {"not selected", false, false, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DVSceneTimelinePattern bar;
        bar.setColorEnum(kColour);
        bar.setSelected(c.selected);
        bar.setFocused(c.focused);
        EXPECT_EQ(bar.mainColor(), level(kColour, c.first));
        EXPECT_EQ(bar.repeatingColor(), level(kColour, c.repeats));
    }
    // Unselecting also unfocuses; a muted group's colour 17 is used at every level.
    DVSceneTimelinePattern bar;
    bar.setSelected(true);
    bar.setFocused(true);
    // Focus has to be set before this call, or the check that unselecting clears it would show
    // nothing.
    bar.setSelected(false);
    EXPECT_FALSE(bar.focused());
    bar.setColorEnum(DVSceneTimelinePattern::kMutedColorEnum);
    EXPECT_EQ(bar.mainColor(), level(17, 4));
    EXPECT_EQ(bar.repeatingColor(), level(17, 5));
    // Both sides of the two checks above use the same lookup, so they would still pass if 17 fell
    // back to colour 0. This shows that 17 has a grey of its own.
    EXPECT_NE(level(17, 4), level(0, 4));
}

TEST(DVSceneTimelinePattern, RepeatingBarShowsFirstPassRepeatsAndBarLines)
{
    // 378 points, 4 passes in 8 bars: the first pass is 94.5 rounded away from zero = 95 points; bar lines
    // at floor(47.25 * k) for k = 1..7.
    DVSceneTimelinePattern bar;
    bar.setColorEnum(5);
    bar.setSelected(true);
    bar.setLoopCount(4, 8);
    EXPECT_EQ(bar.firstPassWidth(378), 95);
    const Ref<Image> image = drawnBar(bar, 378, 18);
    // Column 94 is the last of the first pass but carries a bar line, so the probe steps back to
    // 93. Column 95 is the first one in the repeating colour.
    EXPECT_TRUE(uiprobe::near(px(image, 93, 9), bar.mainColor()));
    EXPECT_TRUE(uiprobe::near(px(image, 95, 9), bar.repeatingColor()));
    EXPECT_TRUE(uiprobe::near(px(image, 200, 9), bar.repeatingColor()));
    // Row 9 is mid-height, away from the rounded corners, and the outermost columns are left out
    // because the ends curve there. Two bar lines, 47 and 94, lie in the first pass and the other
    // five in the repeats.
    EXPECT_EQ(lineColumns(image, 9, 1, 377, bar.mainColor(), bar.repeatingColor(), 95),
              (std::vector<int>{47, 94, 141, 189, 236, 283, 330}));
}

TEST(DVSceneTimelinePattern, SingleEmptyAndNumberedBars)
{
    struct Case
    {
        const char* name;
        float loops;
        int bars;
        // Lines stand only between bars, so n bars give n - 1 of them, and a bar without a pattern
        // has none. `endsInside` tells whether the rounded right end falls within the 120 points
        // drawn.
        std::size_t lines;
        bool grey, endsInside;
    } cases[] = {
        {"one pass, one bar", 1, 1, 0, false, true},
        {"one pass, 4 bars", 1, 4, 3, false, true},
        {"no pattern in 4 bars", 0, 4, 0, true, true},
        // A pattern longer than the scene: its one pass runs on past the bar's end (the brick clips it).
        {"half a pass", 0.5f, 2, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DVSceneTimelinePattern bar;
        bar.setColorEnum(2);
        bar.setLoopCount(c.loops, c.bars);
        const Ref<Image> image = drawnBar(bar, 120, 18);
        const Color want = c.grey ? DVSceneTimelinePattern::emptyColor() : bar.mainColor();
        // Column 20 lies before the first bar line in every case; the nearest is at 120 / 4 = 30.
        EXPECT_TRUE(uiprobe::near(px(image, 20, 9), want));
        EXPECT_TRUE(uiprobe::near(px(image, 119, 9), want)) << "one colour to the right end";
        EXPECT_EQ(lineColumns(image, 9, 1, 119, want, want, 120).size(), c.lines);
        // Fully rounded: the corners stay (partly) clear.
        EXPECT_LT(px(image, 0, 0).alpha, 0.9);
        // At half a pass the single pass is 120 / 0.5 = 240 points wide, so its rounded end lies
        // outside the picture and this corner is filled. In the other cases the curve cuts it.
        EXPECT_EQ(px(image, 119, 17).alpha < 0.9, c.endsInside);
    }
    // A number is drawn in its 8 x 10 box at x + 3 and nowhere else.
    DVSceneTimelinePattern numbered;
    numbered.setColorEnum(2);
    numbered.setLoopCount(1, 1);
    numbered.setPatternDisplayIndex(8);
    // `plain` is the bar that carries the number, and `none` is the same bar at index 0. All else
    // is equal, so any pixel that differs belongs to the number.
    const Ref<Image> plain = drawnBar(DVSceneTimelinePattern(numbered), 60, 18);
    numbered.setPatternDisplayIndex(0);
    const Ref<Image> none = drawnBar(numbered, 60, 18);
    int changedInBox = 0, changedOutside = 0;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 60; ++x)
            if (!uiprobe::near(px(plain, x, y), px(none, x, y), 0.02))
                ++((x >= 3 && x < 11 && y < 10) ? changedInBox : changedOutside);
    EXPECT_GT(changedInBox, 4);
    EXPECT_EQ(changedOutside, 0);
}

TEST_F(SceneBrick, BarsStandAtTheirHeightsAndMutedGroupsDrawGrey)
{
    g_sessionMgr->SetGroupMute(2, true);
    DVSceneTimelineBrickView brick({0, 0, 200, 80});
    // One pass with pattern -1: the loop count keeps the bar in its group colour instead of the
    // empty grey, while the -1 leaves the display index at 0, as checked below.
    for (int g = 0; g < 4; ++g) brick.setLoopCountAndPatternForIndex(1, -1, g, 1);
    brick.setLoopCountAndPatternForIndex(3, 5, 7, 4); // ignored
    EXPECT_EQ(DVSceneTimelineBrickView::barHeight(80), 18);
    const Ref<Image> image =
        uiprobe::render({200, 80}, 1, [&](GraphicsContext& ctx) { brick.draw(ctx, brick.bounds()); });
    // The body covers rows 2 to 77. Three bars show the full 18 rows with one black row between
    // them; the last shows 17, rows 60 to 76, so that row 77 stays black beneath it.
    struct Bar
    {
        int top, bottom; // first and last row
    } bars[] = {{3, 20}, {22, 39}, {41, 58}, {60, 76}};
    for (int g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        const Bar b = bars[g];
        const int colour = g == 2 ? DVSceneTimelinePattern::kMutedColorEnum : g_sessionMgr->GetGroupColor(g);
        EXPECT_EQ(brick.patternArray()[static_cast<std::size_t>(g)].colorEnum(), colour);
        // One bar has no inner bar lines, so column 100 is plain colour from the top row to the
        // bottom. The brick was never selected, hence level 4.
        EXPECT_TRUE(uiprobe::near(px(image, 100, b.top), level(colour, 4)));
        EXPECT_TRUE(uiprobe::near(px(image, 100, b.bottom), level(colour, 4)));
        EXPECT_TRUE(uiprobe::near(px(image, 100, b.top - 1), Color::black())) << "the gap above";
        EXPECT_TRUE(uiprobe::near(px(image, 100, b.bottom + 1), Color::black())) << "the gap below";
        EXPECT_EQ(brick.patternArray()[static_cast<std::size_t>(g)].displayIndex(), 0);
    }
    EXPECT_EQ(brick.patternArray()[3].loopCount(), 1) << "index 7 was ignored";
    EXPECT_LT(px(image, 0, 0).alpha, 0.01) << "the body leaves a 2-point margin";
}

TEST_F(SceneBrick, SelectedOutlineQueuedPulseAndSongMode)
{
    test::HeadlessHost host;
    auto brick = make<DVSceneTimelineBrickView>(Rect(10, 10, 146, 80));
    host.window().addSubview(brick);

    brick->setSelected(true);
    EXPECT_EQ(brick->layer().borderWidth, 2);
    EXPECT_EQ(brick->layer().borderColor, DVSceneTimelineBrickView::selectedOutlineColor());
    for (const auto& bar : brick->patternArray()) EXPECT_TRUE(bar.selected());
    // Focus belongs to one group, unlike selection, which has just reached every bar.
    brick->setFocusedForGroupIndex(1);
    EXPECT_TRUE(brick->patternArray()[1].focused());
    EXPECT_FALSE(brick->patternArray()[0].focused());

    brick->setSelected(false);
    EXPECT_EQ(brick->layer().borderWidth, 0);
    EXPECT_FALSE(brick->patternArray()[1].focused());

    // Queued: song-mode colours, a transparent 2-point outline that pulses to opaque in 0.5 s and back.
    brick->setOnDeck(true);
    EXPECT_TRUE(hasAnimation(*brick, "borderColor"));
    EXPECT_EQ(brick->layer().borderWidth, 2);
    for (const auto& bar : brick->patternArray())
        EXPECT_TRUE(bar.selected()) << "song mode shows selected colours";
    // The samples fall at 0.01, 0.5 and 1.0 s: just after the start, at the peak, and at the end
    // of one full pulse. The wide limits of 0.2 and 0.8 leave room for the curve and for the first
    // 0.01 s.
    host.advance(0.01);
    const double start = brick->presentationLayer().borderColor.alpha;
    host.advance(0.49);
    const double top = brick->presentationLayer().borderColor.alpha;
    host.advance(0.5);
    const double back = brick->presentationLayer().borderColor.alpha;
    EXPECT_LT(start, 0.2);
    EXPECT_GT(top, 0.8);
    EXPECT_LT(back, 0.2);
    // Read while the outline is almost transparent, so it also shows that the colour keeps its red
    // as the alpha falls.
    EXPECT_NEAR(brick->presentationLayer().borderColor.red, 193.0 / 255.0, 0.01);
    // This reaches 4.25 s, past four full pulses, so an animation that ran just once would be gone
    // by now.
    host.advance(3.25);
    EXPECT_TRUE(hasAnimation(*brick, "borderColor")) << "it repeats";

    // Unqueued: the pulse stops, the outline stays until the next selection or song mode.
    brick->setOnDeck(false);
    EXPECT_FALSE(hasAnimation(*brick, "borderColor"));
    EXPECT_EQ(brick->layer().borderWidth, 2);
    // Leaving song mode clears both things that queuing switched on and unqueuing left: the
    // outline and the selected look of the bars.
    brick->setSongMode(false);
    EXPECT_EQ(brick->layer().borderWidth, 0);
    for (const auto& bar : brick->patternArray()) EXPECT_FALSE(bar.selected());
}

TEST_F(SceneBrick, FixturePage)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        test::HeadlessHost host(DeviceProfile::named(profile));
        const bool phone = std::string(profile) != "ipad";
        // `bar` is the width of one musical bar, so a brick's width follows its length: 2 bars on
        // the tablet make 97.5 points.
        const double h = phone ? 52 : 80, bar = phone ? 39 : 48.75;
        g_sessionMgr->SetGroupMute(1, false);
        std::vector<uiprobe::PageCell> cells;
        auto add = [&](const std::string& label, int bars, const std::vector<float>& loops,
                       const std::function<void(DVSceneTimelineBrickView&)>& look) {
            auto brick = make<DVSceneTimelineBrickView>(Rect(0, 0, bar * bars, h));
            for (int g = 0; g < 4; ++g) {
                const float l = loops[static_cast<std::size_t>(g)];
                // A loop count of 0 stands for a group without a pattern and goes with -1. The
                // others get patterns 1, 4, 7 and 10 by group, so no two bars of a brick share a
                // number.
                brick->setLoopCountAndPatternForIndex(l, l == 0 ? -1 : g * 3 + 1, g, bars);
            }
            host.window().addSubview(brick);
            look(*brick);
            // Lets state changes settle, and catches the queued brick on the way up, 0.3 s into
            // its 0.5 s rise; with no time passed its outline would still be transparent.
            host.advance(0.3);
            cells.push_back({label, host.render(*brick)});
            brick->removeFromSuperview();
        };
        add("unselected", 2, {1, 2, 0, 1}, [](auto& b) { b.setSelected(false); });
        add("selected, B focused", 4, {2, 4, 1, 0}, [](auto& b) {
            b.setSelected(true);
            b.setFocusedForGroupIndex(1);
        });
        // 1.5 passes in 3 bars make a pass two bars long, followed by half a repeat.
        add("queued (pulsing)", 3, {3, 1, 1.5f, 3}, [](auto& b) {
            b.setSelected(false);
            b.setOnDeck(true);
        });
        // The mute has to be set before `add`, which builds, fills and draws the brick in one go.
        // It is lifted right after so that the next cell shows B in its own colour.
        g_sessionMgr->SetGroupMute(1, true);
        add("B muted", 2, {1, 2, 2, 1}, [](auto& b) { b.setSelected(true); });
        g_sessionMgr->SetGroupMute(1, false);
        add("8 bars, 4 passes", 8, {4, 8, 2, 1}, [](auto& b) {
            b.setSelected(true);
            b.setFocusedForGroupIndex(0);
        });
        for (const int state : {DVSceneTimelineLoopButton::kLoopOn, DVSceneTimelineLoopButton::kLoopOff}) {
            const double side = phone ? 32 : 44;
            auto loop = make<DVSceneTimelineLoopButton>(Rect(0, 0, side, side),
                                                        sceneTimelineMetrics(host.profile()).loopImagePrefix);
            loop->setState(state);
            host.window().addSubview(loop);
            host.advance(0.05);
            cells.push_back({state == 0 ? "loop on" : "loop off", host.render(*loop)});
            loop->removeFromSuperview();
        }
        // An empty result counts as a failed write. The look of the page is not judged here, only
        // that it was produced.
        EXPECT_FALSE(uiprobe::writeFixturePage(std::string("scene-bricks-") + profile + ".png",
                                               std::string("Scene bricks, ") + profile, cells, 2)
                         .empty());
    }
}
