// The hint bubble on the headless host: where each shape puts the bubble (its arrow at the point, the
// automatic shape kept 4 points inside the screen), the unknown orientation placed automatically, the
// 3 s autofade, taps, and a second show of a fading bubble.
#include "Common/Utils/ToolTipManager/DVToolTipView.h"

#include "platform/ui/HeadlessHost.h"
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

struct ToolTipStage
{
    test::HeadlessHost host;
    Ref<ViewController> vc = make<ViewController>();
    Ref<DVToolTipView> bubble = make<DVToolTipView>();

    ToolTipStage()
    {
        vc->view().addSubview(bubble);
        host.setRoot(vc);
        host.runUntilIdle();
    }
};

std::shared_ptr<DVToolTipItem> item(int orientation, double xOffset = 0)
{
    auto it = std::make_shared<DVToolTipItem>();
    it->bodyText = "Tap a pad to hear it, hold it to edit";
    it->preferredOrientation = orientation;
    it->xOffset = xOffset;
    return it;
}

} // namespace

TEST(DVToolTipView, PlacementsOfEveryShape)
{
    using S = ToolTipDrawing::Shape;
    const struct
    {
        int orientation;
        double x, xOffset;
        S shape;
        bool tipAtPoint; // else: held 4 points inside the screen
    } cases[] = {
        {0, 500, 0, S::Center, true},   {1, 500, 0, S::Center, true},    {2, 500, 1, S::Left, true},
        {3, 500, 0, S::Right, true},    {4, 500, 0, S::TopCenter, true}, {5, 500, 0, S::TopLeft, true},
        {6, 500, 0, S::TopRight, true}, {9, 500, 0, S::Center, true},    {-1, 500, 0, S::Center, true},
        {0, 10, 0, S::Left, false},     {0, -1, 0, S::Right, false},
    };
    for (const auto& c : cases) {
        ToolTipStage s;
        const double screen = Screen::main().bounds.width;
        const double x = c.x < 0 ? screen - 10 : c.x;
        const Point p{x, 300};
        s.bubble->showToolTipAtPoint(p, item(c.orientation, c.xOffset));
        const Size size = DVToolTipView::sizeForText(item(0)->bodyText);
        const Rect f = s.bubble->frame();
        EXPECT_EQ(f.size, size) << c.orientation;
        EXPECT_TRUE(s.bubble->isShowing()) << c.orientation;
        const auto g = ToolTipDrawing::geometry(c.shape, {0, 0, size.width, size.height});
        if (c.tipAtPoint) {
            EXPECT_NEAR(f.x() + g.tip.x, x + c.xOffset, 1.5) << c.orientation;
            EXPECT_NEAR(f.y() + g.tip.y, g.arrowOnTop ? p.y + 7 : p.y - 1, 1.0) << c.orientation;
        } else if (c.shape == S::Left) {
            EXPECT_EQ(f.x(), 4) << c.x;
        } else {
            EXPECT_EQ(f.maxX(), screen - 4) << c.x;
        }
    }
    // An empty text gets a bubble 52 wide (and 38 plus the empty line's doubled height).
    EXPECT_EQ(DVToolTipView::sizeForText("").width, 52);
    EXPECT_EQ(DVToolTipView(Rect()).frame().size, Size(112, 65));
}

TEST(DVToolTipView, FadeTapAndReshow)
{
    {
        ToolTipStage s;
        auto it = item(1);
        it->shouldAutofade = true;
        s.bubble->showToolTipAtPoint({500, 300}, it);
        EXPECT_TRUE(s.bubble->isFadePending());
        s.host.advance(DVToolTipView::kFadeDelay + 0.1);
        EXPECT_TRUE(s.bubble->isShowing()); // fading still counts as showing
        EXPECT_LT(s.bubble->alpha(), 1);
        // A second show while fading: full opacity again, no fade pending for an item that does not autofade.
        s.bubble->showToolTipAtPoint({500, 300}, item(1));
        EXPECT_EQ(s.bubble->alpha(), 1);
        EXPECT_FALSE(s.bubble->isFadePending());
        s.host.advance(5);
        EXPECT_TRUE(s.bubble->isShowing());
        EXPECT_EQ(s.bubble->alpha(), 1);
    }
    for (bool cancels : {true, false}) {
        ToolTipStage s;
        int completed = 0;
        auto it = item(1);
        it->cancelsWhenTapped = cancels;
        it->onComplete = [&] { ++completed; };
        s.bubble->showToolTipAtPoint({500, 300}, it);
        s.host.advance(0.5);
        s.host.tap(*s.bubble, true);
        s.host.advance(1);
        EXPECT_EQ(completed, cancels ? 1 : 0);
        EXPECT_EQ(s.bubble->isShowing(), !cancels);
    }
    ToolTipStage s;
    s.bubble->cancelToolTip(); // hidden: nothing
    s.host.advance(1);
    EXPECT_TRUE(s.bubble->isHidden());
    EXPECT_FALSE(s.bubble->isShowing());
}
