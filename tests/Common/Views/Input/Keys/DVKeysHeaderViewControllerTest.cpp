// The keys header and its octave scroller: what a tap, a drag and a set octave tell the delegate, the
// button limits, the sizes per device, and the scale and chord toggles.
#include "Common/Views/Input/Keys/DVKeysHeaderViewController.h"

#include "platform/ui/HeadlessHost.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace ui;

namespace {

// One object serves as delegate of both the header and its scroller, so a single list keeps their
// calls in the order they were made.
struct Log : DVOctaveScrollDelegate, DVKeysHeaderDelegate
{
    std::vector<std::string> calls;
    void didScroll(int change) override { calls.push_back("scroll " + std::to_string(change)); }
    void didOctaveChange(int octave) override { calls.push_back("octave " + std::to_string(octave)); }
    void didFinishOctaveChange(int change) override { calls.push_back("finish " + std::to_string(change)); }
    void showScaleView() override { calls.push_back("show scale"); }
    void showChordView() override { calls.push_back("show chord"); }
    void scaleChordViewShouldClose() override { calls.push_back("close"); }
};

struct Header
{
    // Members are built in the order they are declared, so the host with its device profile exists
    // before the screen's controller is made.
    test::HeadlessHost host;
    Ref<ViewController> screen = make<ViewController>();
    Ref<DVKeysHeaderViewController> header;
    Log log;

    explicit Header(const char* profile = "ipad") : host(DeviceProfile::named(profile))
    {
        host.setRoot(screen);
        header = make<DVKeysHeaderViewController>();
        screen->addChild(header);
        // The header takes the full width of the screen and the height it asks for itself, so the
        // expected sizes depend on the device alone.
        const double w = screen->view().bounds().width();
        header->view().setFrame({0, 0, w, header->preferredHeight()});
        screen->view().addSubview(header->viewRef());
        header->setDelegate(&log);
        header->octave()->setDelegate(&log);
        host.runUntilIdle();
    }
    DVOctaveScrollViewController& scroller() { return *header->octave(); }
    // The slider's own events as a finger produces them: down, a value event per position, up.
    void drag(const std::vector<double>& values, ControlEvents up = kTouchUpInside)
    {
        // The positions are set and reported by hand, one value event for each. The last event is
        // a parameter, so a test can also let go outside the slider.
        Slider& slider = *scroller().octaveSlider();
        slider.sendActions(kTouchDown);
        for (double v : values) {
            slider.setValue(v);
            slider.sendActions(kValueChanged);
        }
        slider.sendActions(up);
        // Runs the movement after the release to its end, so the callers read the slider's resting
        // value.
        host.flushAnimations();
    }
};

using Calls = std::vector<std::string>;

} // namespace

TEST(DVOctaveScroll, TapsDragsAndSetOctaveReportAsDesigned)
{
    struct Case
    {
        const char* name;
        int startOctave;
        void (*act)(Header&);
        Calls calls;
        int octave;
    };
    // A button reports the step, the new octave and the finish. Setting the octave in code reports
    // only the octave, and a button pressed at its limit reports nothing.
    for (const Case& c : std::to_array<Case>({
             {"a tap on the right button", 5, [](Header& h) { h.host.tap("Octave Up"); },
              Calls{"scroll 1", "octave 6", "finish 1"}, 6},
             {"a tap on the left button", 5, [](Header& h) { h.host.tap("Octave Down"); },
              Calls{"scroll -1", "octave 4", "finish -1"}, 4},
             {"a slow drag from 5 to 7", 5,
              [](Header& h) {
                  // Each position counts as its nearest octave: 5.3 is still 5, 5.6 becomes 6, 6.1
                  // stays 6, 6.6 becomes 7 and 7.0 changes nothing. That makes two scrolls, and
                  // the finish reports 7 - 5 = 2.
                  h.drag({5.3, 5.6, 6.1, 6.6, 7.0});
              },
              Calls{"scroll 1", "octave 6", "scroll 1", "octave 7", "finish 2"}, 7},
             {"a drag there and back", 5,
              [](Header& h) {
                  // 5.6 goes up to 6 and 4.9 back to 5, so the finish reports 0: a drag is closed
                  // with a report even if it ends where it began. Letting go outside the slider
                  // finishes it as well.
                  h.drag({5.6, 4.9}, kTouchUpOutside);
              },
              Calls{"scroll 1", "octave 6", "scroll -1", "octave 5", "finish 0"}, 5},
             {"set in code", 5, [](Header& h) { h.scroller().setCurrentOctave(2); }, Calls{"octave 2"}, 2},
             {"left at octave 0", 0, [](Header& h) { h.scroller().clickLeft(); }, Calls{}, 0},
             {"right at octave 8", 8, [](Header& h) { h.scroller().clickRight(); }, Calls{}, 8},
         })) {
        SCOPED_TRACE(c.name);
        Header h;
        h.scroller().setCurrentOctave(c.startOctave);
        // Setting the start octave can itself log an octave call, so the log is emptied before the
        // action under test.
        h.log.calls.clear();
        c.act(h);
        EXPECT_EQ(h.log.calls, c.calls);
        EXPECT_EQ(h.scroller().currentOctave(), c.octave);
        // The slider has to rest exactly on the whole octave, even where the drag last left it at
        // 4.9.
        EXPECT_DOUBLE_EQ(h.scroller().octaveSlider()->value(), c.octave);
    }
}

TEST(DVOctaveScroll, AReleaseBetweenStepsSnapsToTheNearerOctave)
{
    Header h;
    struct Case
    {
        double releasedAt;
        int octave;
    };
    // The same header goes through all the cases, so each drag starts from the octave the previous
    // one left. Exactly half, 5.5, goes up to 6.
    for (const Case c : {Case{5.4, 5}, Case{5.5, 6}, Case{3.2, 3}, Case{7.8, 8}}) {
        SCOPED_TRACE(c.releasedAt);
        h.drag({c.releasedAt});
        EXPECT_EQ(h.scroller().currentOctave(), c.octave);
        EXPECT_DOUBLE_EQ(h.scroller().octaveSlider()->value(), c.octave);
    }
}

TEST(DVOctaveScroll, ButtonsStopAtTheEndsAndTheThumbShowsTheMusiciansOctave)
{
    Header h;
    struct Case
    {
        int octave;
        bool left, right;
        const char* thumb;
    };
    // The number in the thumb's name is the octave minus 2, so octave 0 shows -2, 5 shows 3 and 8
    // shows 6. The left button is off only at 0 and the right one only at 8.
    for (const Case& c : std::to_array<Case>({{0, false, true, "OctaveSliderTrack-2"},
                                              {1, true, true, "OctaveSliderTrack-1"},
                                              {5, true, true, "OctaveSliderTrack3"},
                                              {8, true, false, "OctaveSliderTrack6"}})) {
        SCOPED_TRACE(c.octave);
        h.scroller().setCurrentOctave(c.octave);
        EXPECT_EQ(h.scroller().leftButton()->isEnabled(), c.left);
        EXPECT_EQ(h.scroller().rightButton()->isEnabled(), c.right);
        EXPECT_EQ(h.scroller().octaveSlider()->thumbImageForState(kStateNormal), Image::named(c.thumb));
    }
}

TEST(DVKeysHeader, SizesAndAssetsPerDevice)
{
    struct Case
    {
        const char* profile;
        double height, button;
        const char* suffix;
    };
    // Only the short phone has its own set of images, marked by the suffix; the taller phones
    // share the smaller sizes but use the plain names.
    for (const Case& c : std::to_array<Case>({{"ipad", 80, 50, ""},
                                              {"ipadpro", 80, 50, ""},
                                              {"iphone6", 66, 42, ""},
                                              {"iphone5", 66, 42, ""},
                                              {"iphone4s", 46, 33, "4s"}})) {
        SCOPED_TRACE(c.profile);
        Header h(c.profile);
        EXPECT_EQ(h.header->preferredHeight(), c.height);
        EXPECT_EQ(h.header->scaleButton()->frame().height(), c.button);
        EXPECT_EQ(h.header->chordButton()->frame().height(), c.button);
        EXPECT_EQ(h.scroller().assetSuffix(), c.suffix);
        // A new header stands at octave 5, so its thumb is the one for 3, with the device's suffix
        // added.
        EXPECT_EQ(h.scroller().octaveSlider()->thumbImageForState(kStateNormal),
                  Image::named(std::string("OctaveSliderTrack3") + c.suffix));
        // Scale, chord, then the scroller two cells wide, all in one row.
        const Rect scale = h.header->scaleButton()->frame();
        const Rect chord = h.header->chordButton()->frame();
        const Rect octave = h.scroller().view().frame();
        EXPECT_LT(scale.maxX(), chord.x());
        EXPECT_LT(chord.maxX(), octave.x());
        EXPECT_EQ(scale.y(), chord.y());
        EXPECT_GT(octave.width(), 2 * scale.width());
        EXPECT_LE(octave.maxX(), h.header->view().bounds().width());
        // The divider runs along the header's bottom edge.
        EXPECT_EQ(h.header->dividerLine()->frame().maxY(), c.height);
    }
}

TEST(DVKeysHeader, TheTogglesOpenMoveAndCloseThePanel)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> taps;
        Calls calls;
        bool scaleRing, chordRing, dividerShown;
    };
    // Tapping the button whose page is open closes the panel. Tapping the other one moves the ring
    // and asks for the other page, with no close in between.
    for (const Case& c : std::to_array<Case>({
             {"scale", {"Scale"}, Calls{"show scale"}, true, false, false},
             {"scale twice", {"Scale", "Scale"}, Calls{"show scale", "close"}, false, false, false},
             {"scale then chord", {"Scale", "Chord"}, Calls{"show scale", "show chord"}, false, true, false},
             {"chord, scale, scale",
              {"Chord", "Scale", "Scale"},
              Calls{"show chord", "show scale", "close"},
              false,
              false,
              false},
         })) {
        SCOPED_TRACE(c.name);
        Header h;
        for (const char* tap : c.taps) h.host.tap(tap);
        EXPECT_EQ(h.log.calls, c.calls);
        EXPECT_EQ(h.header->scaleButton()->modeEditing(), c.scaleRing);
        EXPECT_EQ(h.header->chordButton()->modeEditing(), c.chordRing);
        EXPECT_EQ(h.header->scaleButton()->selectionRing()->isHidden(), !c.scaleRing);
        EXPECT_EQ(h.header->chordButton()->selectionRing()->isHidden(), !c.chordRing);
        // The divider stays hidden even in the rows that end with a close. A closing tap only asks
        // the delegate, and the log here does nothing about it.
        EXPECT_EQ(h.header->dividerLine()->isHidden(), !c.dividerShown);
        h.log.calls.clear();
        // triggerClose brings the divider back. It also tells the delegate to close when a second
        // tap has already done so, as in the rows without a ring.
        h.header->triggerClose();
        EXPECT_EQ(h.log.calls, Calls{"close"});
        EXPECT_FALSE(h.header->dividerLine()->isHidden());
    }
    Header h;
    // A mode that is on selects the button; the ring is kept for the button whose page is open in
    // the panel.
    h.header->scaleButton()->setModeActive(true);
    EXPECT_TRUE(h.header->scaleButton()->isSelected());
    EXPECT_TRUE(h.header->scaleButton()->selectionRing()->isHidden()) << "active is not editing";
}
