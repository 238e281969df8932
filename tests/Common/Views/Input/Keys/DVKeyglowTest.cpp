// The key light strip: its light frames per device family (the family the keyboard's numbers give each
// device), which lights redraw for a batch and for repeated values, the scale states from scale and root, and
// the grey drawings without a sound.
#include "Common/Views/Input/Keys/DVKeyglow.h"

#include "Common/Views/Input/Keys/DVKeysViewController.h"

#include "platform/ui/HeadlessHost.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace ui;

namespace {

// One entry per light, from C upwards. The counts only grow, so the tests compare the numbers
// before and after a change.
std::vector<int> drawCounts(const DVKeyglow& strip)
{
    std::vector<int> counts;
    for (int i = 0; i < DVKeyglow::kLightCount; ++i) counts.push_back(strip.lightAtIndex(i)->drawCount());
    return counts;
}

// Here 0 stands for a note outside the scale, 1 for a note in it and 2 for the root.
std::vector<int> scaleStates(const DVKeyglow& strip)
{
    std::vector<int> states;
    for (int i = 0; i < DVKeyglow::kLightCount; ++i) states.push_back(strip.lightAtIndex(i)->scaleState());
    return states;
}

// Compares neighbouring channels with a small tolerance for rounding. Black, and a fully
// transparent pixel without colour, also pass as grey, which is why the caller checks alpha and
// brightness too.
bool isGrey(const Color& c)
{
    return std::abs(c.red - c.green) < 0.03 && std::abs(c.green - c.blue) < 0.03;
}

} // namespace

TEST(DVKeyglow, LightsOverhangTheirSlotsAndFollowTheFamilysWidths)
{
    struct Case
    {
        const char* profile;
        int family;
        int light;
        Rect frame;
    };
    // On the tablet the first light begins 2 points before the row, and the last ends at 504 + 42
    // = 546, 2 points past the row width of 544. The lights' height of 10 is that of the strip.
    for (const Case& c : std::to_array<Case>({
             {"ipad", 0, 0, {-2, 0, 48, 10}},
             {"ipad", 0, 1, {47, 0, 45, 10}},
             {"ipad", 0, 2, {93, 0, 47, 10}},
             {"ipad", 0, 11, {504, 0, 42, 10}},
             {"iphone6plus", 2, 4, {134, 0, 36, 10}},
             // One more point between E and F on the wide phones.
             {"iphone6plus", 2, 5, {170, 0, 33, 10}},
             {"iphone6", 1, 1, {31, 0, 30, 10}},
             {"iphone4s", 3, 1, {26, 0, 26, 10}},
             {"ipadpro", 4, 1, {66, 0, 70, 10}},
         })) {
        SCOPED_TRACE(std::string(c.profile) + " light " + std::to_string(c.light));
        test::HeadlessHost host(DeviceProfile::named(c.profile));
        // The family comes from the keyboard's own metrics and not from the table, so the test
        // also fails if keyboard and strip stop agreeing about a device.
        const int family = DVKeysViewController::metrics(host.profile()).family;
        EXPECT_EQ(family, c.family);
        auto strip = make<DVKeyglow>(family, Rect(0, 0, 600, 10));
        EXPECT_EQ(strip->currentDeviceFamily(), c.family);
        EXPECT_EQ(strip->lightAtIndex(c.light)->frame(), c.frame);
    }
    test::HeadlessHost host(DeviceProfile::named("ipad"));
    EXPECT_EQ(DVKeyglow::rowWidth(0), 544);
    auto strip = make<DVKeyglow>(0, Rect(0, 0, 600, 10));
    // The valid indices are 0 to 11; one step beyond either end gives null, not a neighbouring
    // light.
    EXPECT_EQ(strip->lightAtIndex(-1), nullptr);
    EXPECT_EQ(strip->lightAtIndex(12), nullptr);
}

TEST(DVKeyglow, ImagesAreMadeOnlyWhenColourLoadedStateOrScaleStateChange)
{
    test::HeadlessHost host(DeviceProfile::named("ipad"));
    auto strip = make<DVKeyglow>(0, Rect(0, 0, 549, 12));
    // This first update brings every light to one drawing, the baseline for the differences below.
    strip->updateScale(0, 0); // every light gets its first images
    const std::vector<int> once(12, 1);
    ASSERT_EQ(drawCounts(*strip), once);

    struct Case
    {
        const char* name;
        void (*change)(DVKeyglow&);
        int drawsPerLight;
    };
    // The cases run in order on one strip and build on each other: the strip begins unloaded, so
    // setting false changes nothing, and the later batches meet the colour and scale left by the
    // earlier ones.
    for (const Case& c : std::to_array<Case>({
             {"a new colour", [](DVKeyglow& s) { s.setColor(5); }, 1},
             {"the same colour again", [](DVKeyglow& s) { s.setColor(5); }, 0},
             {"the same loaded state again", [](DVKeyglow& s) { s.setInstrumentIsLoaded(false); }, 0},
             {"playing", [](DVKeyglow& s) { s.lightAtIndex(3)->setIsPlaying(true); }, 0},
             {"a batch: loaded, colour, scale",
              [](DVKeyglow& s) {
                  // Three changes cost one drawing per light, because the lights wait until
                  // updateScale, which has to come last as it ends the batch.
                  s.setWaitForMultipleUpdate(true);
                  s.setInstrumentIsLoaded(true);
                  s.setColor(7);
                  s.updateScale(1, 2);
              },
              1},
             {"a batch that changes nothing",
              [](DVKeyglow& s) {
                  // Colour 7 and scale 1 with root 2 are already set, yet the end of a batch draws
                  // each light once regardless.
                  s.setWaitForMultipleUpdate(true);
                  s.setColor(7);
                  s.updateScale(1, 2);
              },
              1},
             {"the same scale outside a batch", [](DVKeyglow& s) { s.updateScale(1, 2); }, 0},
         })) {
        SCOPED_TRACE(c.name);
        const std::vector<int> before = drawCounts(*strip);
        c.change(*strip);
        const std::vector<int> after = drawCounts(*strip);
        // Each light is checked by itself, so one drawn twice cannot make up for one that was
        // missed.
        for (int i = 0; i < 12; ++i) EXPECT_EQ(after[i] - before[i], c.drawsPerLight) << "light " << i;
        EXPECT_FALSE(strip->waitForMultipleUpdate());
    }

    // A colour change inside a batch waits for the batch's end.
    strip->setWaitForMultipleUpdate(true);
    // The strip has colour 7 here, so colour 2 is a real change, and only the open batch holds the
    // drawing back.
    const std::vector<int> before = drawCounts(*strip);
    strip->setColor(2);
    EXPECT_EQ(drawCounts(*strip), before);
}

TEST(DVKeyglow, ScaleStatesMarkRootAndScaleNotes)
{
    test::HeadlessHost host(DeviceProfile::named("ipad"));
    auto strip = make<DVKeyglow>(0, Rect(0, 0, 549, 12));
    struct Case
    {
        const char* name;
        int scale, root;
        std::vector<int> states;
    };
    // The index is the number of semitones above C. D major has D, E, F sharp, G, A, B and C
    // sharp, which gives 2 at index 2 and 1 at 4, 6, 7, 9, 11 and 1.
    for (const Case& c : std::to_array<Case>({
             {"off: all in scale, C the root", 0, 0, {2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
             {"off with root E", 0, 4, {1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1}},
             {"major in D", 1, 2, {0, 1, 2, 0, 1, 0, 1, 1, 0, 1, 0, 1}},
         })) {
        SCOPED_TRACE(c.name);
        strip->updateScale(c.scale, c.root);
        EXPECT_EQ(scaleStates(*strip), c.states);
    }
    // Disabling differs from scale 0, which still marks a root with 2: here all twelve lights are
    // plain scale notes.
    strip->disableScale();
    EXPECT_EQ(scaleStates(*strip), std::vector<int>(12, 1));
}

TEST(DVKeyglow, WithoutASoundLightsAreGreyAndStillLightUp)
{
    test::HeadlessHost host(DeviceProfile::named("ipad"));
    auto strip = make<DVKeyglow>(0, Rect(0, 0, 549, 12));
    // A colour is set before either case, so the grey of the empty case comes from the missing
    // sound and not from a missing colour.
    strip->setColor(3);
    struct Case
    {
        bool loaded;
        bool grey;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.loaded ? "loaded" : "empty");
        strip->setInstrumentIsLoaded(c.loaded);
        strip->updateScale(0, 0);
        DVKeyglowLED& light = *strip->lightAtIndex(1); // in the scale
        light.setIsPlaying(true);
        EXPECT_TRUE(light.isHighlighted());
        ASSERT_NE(light.image(), nullptr);
        ASSERT_NE(light.highlightedImage(), nullptr);
        // Both images are read at the same point, the middle of the highlighted one, so the
        // brightness comparison looks at the same spot of the light.
        const Point mid{light.highlightedImage()->size().width / 2,
                        light.highlightedImage()->size().height / 2};
        const Color lit = light.highlightedImage()->colorAt(mid);
        const Color dark = light.image()->colorAt(mid);
        EXPECT_GT(lit.alpha, 0.1) << "the playing drawing shows";
        EXPECT_EQ(isGrey(lit), c.grey) << lit.red << " " << lit.green << " " << lit.blue;
        EXPECT_GT(lit.red + lit.green + lit.blue, dark.red + dark.green + dark.blue) << "playing is brighter";
        light.setIsPlaying(false);
        EXPECT_FALSE(light.isHighlighted());
    }
}
