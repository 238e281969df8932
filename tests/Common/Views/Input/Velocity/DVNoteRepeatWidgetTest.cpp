// The note-repeat widget and a host that keeps widgets the way the phone's main view does: placed above the
// finger, faded in and out, one per held channel, updated by the pressure helper's notifications. Writes the
// widget's fixture page on the tablet and a phone.
#include "Common/Views/Input/Velocity/DVNoteRepeatWidget.h"

#include "Common/Views/Input/Pads/DVNoteRepeatWidgetHelper.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/support/FixturePage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace ui;

namespace {

// Keeps the widgets in its view: creates them on first need, reuses those not in use, never destroys them.
class WidgetHost
{
public:
    // The handlers capture this object, so it has to stay where it is until the destructor removes
    // them. Show and hide arrive under one notification name, updates under another.
    explicit WidgetHost(View& view) : m_view(view)
    {
        auto& centre = foundation::NotificationCenter::defaultCenter();
        centre.addObserver(
            std::string(kDVShowNoteRepeatWidgetNotification),
            [this](const foundation::Notification& n) { show(n.userInfo); }, this);
        centre.addObserver(
            std::string(kDVUpdateNoteRepeatWidgetNotification),
            [this](const foundation::Notification& n) { update(n.userInfo); }, this);
    }
    ~WidgetHost() { foundation::NotificationCenter::defaultCenter().removeObserver(this); }

    // Entries are never removed, so a pointer or reference to a widget stays valid as long as this
    // host lives, even while the vector grows.
    std::vector<Ref<DVNoteRepeatWidget>> widgets;

private:
    // Handles both directions, chosen by "Show". A missing flag counts as a hide and a missing
    // channel as -1.
    void show(const foundation::Dictionary& info)
    {
        const int channel = static_cast<int>(info.get("Channel").integerOr(-1));
        if (!info.get("Show").boolOr(false)) {
            for (const auto& w : widgets) {
                if (!w->inUse() || w->channel() != channel) continue;
                DVNoteRepeatWidget* widget = w.get();
                // The channel is given up at once but the widget stays in use until the fade ends.
                // Updates for the old channel therefore no longer reach it, and a show during the
                // fade cannot take it; that show gets another widget.
                widget->setChannel(-1);
                animate(
                    0.15, [widget] { widget->setAlpha(0); }, [widget](bool) { widget->setInUse(false); });
            }
            return;
        }
        // A repeated show for a held channel is dropped, so the widget keeps its first position
        // even if the new one differs.
        for (const auto& w : widgets)
            if (w->inUse() && w->channel() == channel) return;
        Ref<DVNoteRepeatWidget> widget;
        // The loop does not stop at the first match, so the last free widget is taken.
        for (const auto& w : widgets)
            if (!w->inUse()) widget = w;
        if (!widget) {
            widget = make<DVNoteRepeatWidget>(Rect({0, 0}, DVNoteRepeatWidget::kSize));
            // A new widget starts transparent, as a reused one is after its fade-out, so both fade
            // in from 0.
            widget->setAlpha(0);
            m_view.addSubview(widget);
            widgets.push_back(widget);
        }
        widget->setChannel(channel);
        // The lift is 157 on screens 375 points wide and 170 on the others.
        const double lift = DeviceProfile::current().screen.width == 375 ? 157 : 170;
        const Size size = widget->frame().size;
        // Centres the widget on PosX with its bottom edge at PosY plus the lift. For (100, 200) on
        // the iPhone 6 a 62 by 63 widget starts at (69, 294), and the animation below raises it by
        // its height to y = 231.
        const double x = info.get("PosX").doubleOr(0) - size.width / 2;
        const double y = info.get("PosY").doubleOr(0) + lift - size.height;
        widget->setFrame({{x, y}, size});
        // Set before the animation starts, so a second show arriving during the fade-in finds the
        // channel taken.
        widget->setInUse(true);
        DVNoteRepeatWidget* w = widget.get();
        animate(0.15, [w, x, y, size] {
            w->setAlpha(1);
            w->setFrame({{x, y - size.height}, size});
        });
    }
    // Only a widget in use on the same channel is touched. Missing values fall back to beat 4 and
    // transparent highlights.
    void update(const foundation::Dictionary& info)
    {
        const int channel = static_cast<int>(info.get("Channel").integerOr(-1));
        for (const auto& w : widgets)
            if (w->inUse() && w->channel() == channel)
                w->setBeats(static_cast<int>(info.get("Beat").integerOr(4)),
                            static_cast<float>(info.get("LAlpha").doubleOr(0)),
                            static_cast<float>(info.get("RAlpha").doubleOr(0)));
    }

    // Only a reference, so the view has to outlive this host; the test declares the root
    // controller first for that reason of order.
    View& m_view;
};

// Posts an update directly instead of going through the helper, so a test can choose the beat and
// both alphas itself.
void postUpdate(int channel, int beat, double left, double right)
{
    foundation::Dictionary info;
    info.set("Channel", channel);
    info.set("Beat", beat);
    info.set("LAlpha", left);
    info.set("RAlpha", right);
    foundation::NotificationCenter::defaultCenter().post(std::string(kDVUpdateNoteRepeatWidgetNotification),
                                                         nullptr, {}, std::move(info));
}

} // namespace

TEST(NoteRepeatWidget, PlacesTheRateSymbolAndTheNeighbouringHighlights)
{
    test::HeadlessHost host(DeviceProfile::named("iphone6"));
    DVNoteRepeatWidget widget(Rect({0, 0}, DVNoteRepeatWidget::kSize));
    EXPECT_FALSE(widget.isUserInteractionEnabled());
    // The highlights sit on the neighbours of the shown rate. Rates 4, 8, 16, 24 and 32 have
    // places at x = 9, 19, 29, 39 and 49, so rate 16 lights 19 and 39. Rate 4 has no left
    // neighbour and 32 no right one, and that highlight stays where it was. Rate 12 is not among
    // them and shows as 4.
    const struct
    {
        int rate, shown;
        double leftX, rightX; // negative: where it was
    } cases[] = {
        {4, 4, -1, 19}, {8, 8, 9, 29}, {16, 16, 19, 39}, {24, 24, 29, 49}, {32, 32, 39, -1}, {12, 4, -1, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        // The positions are copied before setBeats(), because the cases at either end compare
        // against where the highlight was.
        const Point leftBefore = widget.leftIndicator().frame().origin;
        const Point rightBefore = widget.rightIndicator().frame().origin;
        // 0.25 and 0.5 are exact in binary, so the alphas can be compared without a tolerance.
        widget.setBeats(c.rate, 0.25f, 0.5f);
        EXPECT_EQ(widget.shownRate(), c.shown);
        EXPECT_EQ(widget.leftIndicator().frame().origin,
                  c.leftX < 0 ? leftBefore : Point(c.leftX, DVNoteRepeatWidget::kHighlightY));
        EXPECT_EQ(widget.rightIndicator().frame().origin,
                  c.rightX < 0 ? rightBefore : Point(c.rightX, DVNoteRepeatWidget::kHighlightY));
        EXPECT_EQ(widget.leftIndicator().alpha(), 0.25);
        EXPECT_EQ(widget.rightIndicator().alpha(), 0.5);
        EXPECT_TRUE(widget.beatImage().image());
    }
}

TEST(NoteRepeatWidget, TheHostPlacesFadesAndUpdatesOneWidgetPerChannel)
{
    const struct
    {
        const char* profile;
        double lift;
    } devices[] = {{"iphone6", 157}, {"iphone6plus", 170}, {"iphone5", 170}};
    for (const auto& d : devices) {
        SCOPED_TRACE(d.profile);
        test::HeadlessHost host(DeviceProfile::named(d.profile));
        auto root = make<ViewController>();
        host.setRoot(root);
        WidgetHost widgets(root->view());

        DVNoteRepeatWidgetHelper::showWidget(19, {100, 200});
        // The second position differs on purpose: the frame checked below still derives from (100,
        // 200), which shows that the repeated show moved nothing.
        DVNoteRepeatWidgetHelper::showWidget(19, {150, 260});
        ASSERT_EQ(widgets.widgets.size(), 1u) << "a second show of the channel makes no second widget";
        DVNoteRepeatWidget& w = *widgets.widgets[0];
        EXPECT_TRUE(w.inUse());
        EXPECT_EQ(w.channel(), 19);
        host.flushAnimations();
        EXPECT_EQ(w.presentationAlpha(), 1);
        // On the iPhone 6 this is x = 69 and y = 200 + 157 - 126 = 231; with a lift of 170 it is y
        // = 244.
        EXPECT_EQ(w.frame(), Rect(100 - 31, 200 + d.lift - 2 * 63, 62, 63)) << "risen by its own height";

        DVNoteRepeatWidgetHelper::updateNoteRepeat(19, 0.7);
        EXPECT_EQ(w.shownRate(), 16);
        EXPECT_NEAR(w.leftIndicator().alpha(), 0.369, 0.001);
        EXPECT_NEAR(w.rightIndicator().alpha(), 0.431, 0.001);
        postUpdate(20, 32, 0.9, 0.9);
        EXPECT_EQ(w.shownRate(), 16) << "another channel's update leaves the widget alone";

        // The first widget is still held by channel 19, so a second one has to be created.
        DVNoteRepeatWidgetHelper::showWidget(20, {300, 200});
        ASSERT_EQ(widgets.widgets.size(), 2u);
        DVNoteRepeatWidgetHelper::hideWidget(19);
        EXPECT_EQ(w.channel(), -1);
        EXPECT_TRUE(w.inUse()) << "until the fade ends";
        // Finishing the animations runs the completion handler, and that is what frees the widget
        // for reuse.
        host.flushAnimations();
        EXPECT_FALSE(w.inUse());
        EXPECT_EQ(w.presentationAlpha(), 0);

        // Channel 20 still holds the second widget, so the one freed by channel 19 is the only
        // candidate.
        DVNoteRepeatWidgetHelper::showWidget(21, {50, 100});
        EXPECT_EQ(widgets.widgets.size(), 2u) << "the free widget is reused";
        EXPECT_EQ(w.channel(), 21);
        // The fade-in closures hold plain pointers to the widgets, so they are finished before the
        // widgets go out of scope at the end of the pass.
        host.flushAnimations();
    }
}

TEST(NoteRepeatWidget, FixturePage)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        test::HeadlessHost host(DeviceProfile::named(profile));
        std::vector<uiprobe::PageCell> cells;
        // One look per rate. The alpha is 0 on the side without a neighbour: left for 4, right for
        // 32.
        const struct
        {
            int rate;
            float left, right;
        } looks[] = {{4, 0, 0.6f}, {8, 0.3f, 0.5f}, {16, 0.369f, 0.431f}, {24, 0.6f, 0.2f}, {32, 0.7f, 0}};
        for (const auto& l : looks) {
            auto widget = make<DVNoteRepeatWidget>(Rect({0, 0}, DVNoteRepeatWidget::kSize));
            widget->setBeats(l.rate, l.left, l.right);
            // Each widget is rendered on its own, without being added to a window, and is released
            // at the end of the pass; only the picture is kept.
            cells.push_back({"rate " + std::to_string(l.rate), host.render(*widget)});
        }
        EXPECT_FALSE(uiprobe::writeFixturePage(std::string("DVNoteRepeatWidget-") + profile + ".png",
                                               "Note-repeat widget", cells, 5)
                         .empty());
    }
}
