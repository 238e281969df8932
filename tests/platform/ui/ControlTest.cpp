// Controls: the events a touch sequence produces, target-action that dies with its controller, the
// button's per-state fallbacks, the slider's values, and a 4 x 4 toy pad grid played with several fingers
// and pressure.
#include "platform/ui/Button.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/ImageContext.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiConstants.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace ui;

namespace {

// Turns control events into words, so that a whole touch sequence can be compared with one
// expected string. recordAll attaches the recorder to a control, the headless host plays the
// fingers, and the control under test decides which events come out. Further tests use the same
// host to check target lifetime, slider values and a grid of pads that log touch force, while
// button states are checked on a bare Button. Order counts throughout, since the logs are compared
// as a whole.
std::string eventName(unsigned e)
{
    switch (e) {
    case kTouchDown:
        return "down";
    case kTouchDragInside:
        return "dragInside";
    case kTouchDragOutside:
        return "dragOutside";
    case kTouchDragEnter:
        return "enter";
    case kTouchDragExit:
        return "exit";
    case kTouchUpInside:
        return "upInside";
    case kTouchUpOutside:
        return "upOutside";
    case kTouchCancel:
        return "cancel";
    case kValueChanged:
        return "valueChanged";
    }
    // Reached for a value outside the list, including several event bits combined, because the
    // switch matches single events.
    return "?";
}

// Records every event of a control as a space-separated string.
void recordAll(Control& c, std::string& log)
{
    // Registers one handler per event, since a handler is not told which event it was called for.
    // The event is captured by value and the log by reference, so the log must be alive whenever
    // the control sends something.
    for (unsigned e : {kTouchDown, kTouchDragInside, kTouchDragOutside, kTouchDragEnter, kTouchDragExit,
                       kTouchUpInside, kTouchUpOutside, kTouchCancel, kValueChanged})
        c.addTarget([&log, e](Control&, const Event*) { log += (log.empty() ? "" : " ") + eventName(e); }, e);
}

// Every call makes a new image, and the tests compare the references, so two swatches count as
// different whatever their pixels.
Ref<Image> swatch(Color c, Size size = {20, 20})
{
    ImageContext ic(size, false, 2);
    ic.context().setFillColor(c);
    ic.context().fillRect({{0, 0}, size});
    return ic.image();
}

} // namespace

TEST(ControlEvents, TouchSequencesGiveThePlatformsEvents)
{
    // Button at (100, 100) 100 x 50; "far" lies beyond the tracking slop.
    const Point in{150, 125}, near{150 + 50 + kControlTrackingSlop / 2, 125},
        far{150 + 50 + kControlTrackingSlop + 10, 125};
    struct Step
    {
        char op; // d down, m move, u up, c cancel
        Point p;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        const char* events;
        // Defaults to true, so only the disabled case has to spell it out.
        bool enabled = true;
    };
    // Crossing the edge of the tracking area gives two events for one move, the crossing first:
    // "exit dragOutside" on the way out and "enter dragInside" on the way back.
    const Case cases[] = {
        {"tap", {{'d', in}, {'u', in}}, "down upInside"},
        {"drag out then up", {{'d', in}, {'m', far}, {'u', far}}, "down exit dragOutside upOutside"},
        {"out and back in",
         {{'d', in}, {'m', far}, {'m', in}, {'u', in}},
         "down exit dragOutside enter dragInside upInside"},
        {"within the slop stays inside", {{'d', in}, {'m', near}, {'u', near}}, "down dragInside upInside"},
        {"cancelled", {{'d', in}, {'m', in}, {'c', in}}, "down dragInside cancel"},
        {"disabled sends nothing", {{'d', in}, {'u', in}}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::HeadlessHost host;
        auto vc = make<ViewController>();
        auto button = make<Button>(Rect{100, 100, 100, 50});
        button->setEnabled(c.enabled);
        vc->view().addSubview(button);
        host.setRoot(vc);
        std::string log;
        recordAll(*button, log);
        int finger = 0;
        for (const Step& s : c.steps) {
            // The id returned here is what the later steps act on, so a script has to begin with
            // 'd'.
            if (s.op == 'd') finger = host.touchDown(s.p);
            if (s.op == 'm') host.move(finger, s.p);
            if (s.op == 'u') host.up(finger); // lifts where the last move left the finger
            if (s.op == 'c') host.cancel(finger);
            if (s.op == 'd') {
                // Checked right after the finger lands: an enabled button lights up at once, a
                // disabled one not at all.
                EXPECT_EQ(button->isHighlighted(), c.enabled);
            }
        }
        EXPECT_EQ(log, c.events);
        EXPECT_FALSE(button->isHighlighted());
    }
}

namespace {
struct Screen : ViewController
{
    // Has the signature that action() binds to; the counter shows whether the call arrived.
    void clickPlay(Control&) { ++plays; }
    int plays = 0;
};
} // namespace

TEST(ControlEvents, TargetActionIsANoOpOnceItsControllerIsGone)
{
    test::HeadlessHost host;
    auto holder = make<ViewController>();
    auto button = make<Button>(Rect{0, 0, 50, 50});
    holder->view().addSubview(button);
    host.setRoot(holder);
    // Kept apart from holder, which the host shows as its root. The local variable is then the
    // only owner, unless the button were to keep the controller alive.
    auto screen = make<Screen>();
    button->addTarget(action(screen, &Screen::clickPlay), kTouchUpInside);
    host.tap(*button);
    EXPECT_EQ(screen->plays, 1);
    std::weak_ptr<Screen> weak = screen;
    screen.reset();
    // Proves that the button's target holds no owning reference. Were it to hold one, the
    // controller would live on and the taps below would test nothing.
    EXPECT_TRUE(weak.expired());
    host.tap(*button); // must not call into the freed controller
    // Sends the event without a touch, so the dead target is also met on the direct path.
    button->sendActions(kTouchUpInside);
}

TEST(ButtonStates, MissingStatesFallBackToNormalAndSelectedHighlightedToSelected)
{
    Button b;
    const auto normal = swatch(Color::white()), selected = swatch(Color::black()),
               down = swatch(Color::purple());
    b.setImage(normal, kStateNormal);
    b.setImage(selected, kStateSelected);
    b.setImage(down, kStateHighlighted);
    struct Case
    {
        unsigned state;
        Ref<Image> want;
    };
    // Nothing is set for the combined state or for disabled. The combination must give the
    // selected image rather than the highlighted one, and disabled must give the normal one.
    for (const Case& c :
         {Case{kStateNormal, normal}, Case{kStateHighlighted, down}, Case{kStateSelected, selected},
          Case{kStateSelected | kStateHighlighted, selected}, Case{kStateDisabled, normal}})
        EXPECT_EQ(b.imageForState(c.state), c.want) << c.state;
    b.setTitle("Play", kStateNormal);
    b.setTitleColor(Color::purple(), kStateHighlighted);
    // Only the normal title was set, so the highlighted state borrows it, while the colour set for
    // that state is used as it is.
    EXPECT_EQ(b.titleForState(kStateHighlighted), "Play");
    EXPECT_EQ(b.titleColorForState(kStateHighlighted), Color::purple());
    b.setSelected(true);
    b.setHighlighted(true);
    // Both flags are kept together in the state, and currentImage follows the same fallback as
    // imageForState.
    EXPECT_EQ(b.state(), kStateSelected | kStateHighlighted);
    EXPECT_EQ(b.currentImage(), selected);
}

TEST(SliderTracking, DragMovesTheValueAndSendsValueChanged)
{
    test::HeadlessHost host;
    auto vc = make<ViewController>();
    auto slider = make<Slider>(Rect{100, 100, 228, 30}); // thumb 28 wide: 200 points of travel
    slider->setMinimumValue(0);
    slider->setMaximumValue(10);
    vc->view().addSubview(slider);
    host.setRoot(vc);
    int changes = 0;
    slider->addTarget([&](Control&, const Event*) { ++changes; }, kValueChanged);
    // The thumb's centre for value 0, converted from the slider's coordinates to the window's,
    // because the host places fingers in the window.
    const Point thumb = slider->convert(slider->thumbRect(0).center(), nullptr);
    // Travel of 200 points covers a range of 10, so 100 points move the value by 5. The drag is
    // made in four moves, and each one sends a change.
    host.drag(thumb, {thumb.x + 100, thumb.y}, 0.2, 4);
    EXPECT_NEAR(slider->value(), 5, 1e-9);
    EXPECT_EQ(changes, 4);
    // Clamped at the ends; setValue is silent.
    slider->setValue(42);
    // 42 lies above the maximum and is held at 10, and the count stays at the drag's 4.
    EXPECT_EQ(slider->value(), 10);
    EXPECT_EQ(changes, 4);
}

namespace {

// A toy pad: a control that logs its touches with their force, like the pads page does.
class ToyPad : public Control
{
public:
    ToyPad(int index, std::vector<std::string>& log) : m_index(index), m_log(log)
    {
        // Lets the pad receive further fingers while one already rests on it.
        setMultipleTouchEnabled(true);
    }
    void touchesBegan(const TouchSet& t, const Event& e) override
    {
        // Logged before the base class runs, because that is what sends the touch-down action;
        // "on" therefore stands ahead of "action". Just the first touch of the set is noted.
        note("on", *t.front());
        Control::touchesBegan(t, e);
    }
    void touchesMoved(const TouchSet& t, const Event& e) override
    {
        note("force", *t.front());
        Control::touchesMoved(t, e);
    }
    void touchesEnded(const TouchSet& t, const Event& e) override
    {
        // The finger has left the surface by now, so the force reads 0 whatever it was before.
        note("off", *t.front());
        Control::touchesEnded(t, e);
    }

private:
    void note(const char* what, const Touch& t)
    {
        std::ostringstream s;
        // Divides by the largest possible force, which gives a value from 0 to 1 that does not
        // depend on the unit.
        s << "pad" << m_index << ' ' << what << ' ' << t.force() / t.maximumPossibleForce();
        m_log.push_back(s.str());
    }
    int m_index;
    std::vector<std::string>& m_log;
};

} // namespace

TEST(PadGrid, MultiTouchWithForceGivesTheExpectedCallLog)
{
    test::HeadlessHost host(DeviceProfile::named("ipad"));
    auto vc = make<ViewController>();
    std::vector<std::string> log;
    std::vector<Ref<ToyPad>> pads;
    for (int i = 0; i < 16; ++i) {
        auto pad = make<ToyPad>(i, log);
        // Pads of 150 at steps of 160 leave gaps of 10. Pad 5 is in column 1 and row 1, at (260,
        // 220); the last pad ends at 730 by 690.
        pad->setFrame({100.0 + (i % 4) * 160, 60.0 + (i / 4) * 160, 150, 150});
        // The touches below find their pad by this label.
        pad->accessibilityLabel = "Pad " + std::to_string(i);
        pad->addTarget(
            [&log, i](Control&, const Event*) { log.push_back("pad" + std::to_string(i) + " action"); },
            kTouchDown);
        vc->view().addSubview(pad);
        pads.push_back(pad);
    }
    host.setRoot(vc);
    const double max = kMaximumPossibleForce;
    const int a = host.touchDown(host.center("Pad 5"), {.force = max * 0.5});
    const int b = host.touchDown(host.center("Pad 10"), {.force = max * 0.25});
    host.advance(0.1);
    // Pressing harder without moving arrives as touchesMoved and gives "pad5 force 1". No action
    // follows, as the target listens for touch-down alone.
    host.setForce(a, max);
    EXPECT_TRUE(pads[5]->isHighlighted());
    EXPECT_TRUE(pads[10]->isHighlighted());
    host.up(a);
    // Pad 5 is struck again while the finger on pad 10 is still down. The new touch must start its
    // own on, action and off without disturbing the one being held.
    const int c = host.touchDown(host.center("Pad 5"), {.force = max * 0.75});
    host.up(b);
    host.up(c);
    EXPECT_EQ(log, (std::vector<std::string>{"pad5 on 0.5", "pad5 action", "pad10 on 0.25", "pad10 action",
                                             "pad5 force 1", "pad5 off 0", "pad5 on 0.75", "pad5 action",
                                             "pad10 off 0", "pad5 off 0"}));
    for (const auto& p : pads) EXPECT_FALSE(p->isHighlighted());
}
