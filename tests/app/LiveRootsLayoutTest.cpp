// The device roots as the program starts them, on every profile, with each tool panel, the mixer with
// both effects, the menu and the tempo panel opened by tapping the buttons a user taps: no visible control
// or label lies outside what its panels show, no label or title is cut with an ellipsis, and none that is
// meant to be seen lies wholly or partly under an opaque view, but for the few judged fine below.
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Views/Sample/DVSampleEditScrollView.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/Layouts.h"
#include "tests/support/DeviceRoot.h"
#include "tests/support/GlobalQueueWait.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The sound input the screens find: none, or the built-in microphone (the record page needs one).
constexpr int kNoInput = 1;
constexpr int kBuiltInMic = 2;

struct Opened
{
    const char* name;
    std::vector<const char*> taps; // accessibility labels, tapped in turn
    int input = kNoInput;
    // The button that closes the dialog the taps opened (the sample screen's kNoInputButton: its header
    // and the delegates' both declare the sample pages, so it is not included here).
    const char* answer = nullptr;
};

// What a user opens on each device, by the buttons' labels.
const Opened kTablet[] = {
    {"performance", {}},
    {"pattern edit", {"Pattern"}},
    {"velocity", {"Velocity"}},
    {"sample edit", {"Sample", "Edit Tab"}},
    {"sample record", {"Sample", "Record Tab"}, kBuiltInMic},
    {"no input question", {"Sample", "Record Tab"}, kNoInput, "Dismiss"},
    {"browser", {"Browse"}},
    {"tempo", {"Tempo"}},
    {"mixer FX1", {"Mixer", "FX1"}},
    {"mixer FX2", {"Mixer", "FX2"}},
    {"menu", {"Menu"}},
};
const Opened kPhone[] = {
    {"performance", {}},
    {"pattern edit", {"Edit"}},
    {"velocity", {"Velocity"}},
    {"note repeat", {"Repeat"}},
    {"sample edit", {"Sample", "Edit Tab"}},
    {"sample record", {"Sample", "Record Tab"}, kBuiltInMic},
    {"no input question", {"Sample", "Record Tab"}, kNoInput, "Dismiss"},
    {"browser", {"Browse"}},
    {"tempo", {"Tempo"}},
    {"mixer", {"Mixer"}},
    {"mixer FX1", {"Mixer", "FX1"}},
    {"mixer FX2", {"Mixer", "FX2"}},
    {"menu", {"Menu"}},
};

const char* const kProfiles[] = {"ipad", "ipadpro", "iphone4s", "iphone5", "iphone6", "iphone6plus"};
// Room for the longer of the two lists; a number past a device's list is skipped.
constexpr int kMostOpened = 13;
static_assert(std::size(kTablet) <= kMostOpened && std::size(kPhone) <= kMostOpened);

// What the checks find that is judged fine, each with why. An entry names the profiles (separated by
// spaces), the opened panels and the controls (each separated by "|"; a control's name ending in "*"
// stands for every name that starts so) and the start of what was found past the control's frame ("partly
// hidden under <view>", "wholly hidden under <view>", "partly outside the area its panel shows"); an entry
// that no longer matches a finding fails, so that a mended overlap leaves the list with its mend.
struct Allowed
{
    const char* profiles;
    const char* panels;
    const char* control;
    const char* what;
    const char* why;
};
const Allowed kAllowed[] = {
    // The tablets' stacked repeat settings keep the rows shown only for an arpeggio (play mode, range)
    // above the note-repeat row, under the velocity bars: the pages draw nothing in that band, where the
    // bars' Min label lies over it.
    {"ipad ipadpro", "velocity", "Arpeggiator pages", "partly hidden under \"Min\"",
     "the pages' empty band for the arpeggio rows lies under the velocity bars"},
    // The undo strip is a swipe area laid over the pager's lower band: at rest it draws nothing (its panels
    // wait beyond its edges, which clip them, and slide in only under a drag). The repeat settings open
    // over the pads and over part of the strip with them; the mixer scrolls the pads, and the strip
    // above the group buttons with them, out of sight.
    {"iphone4s iphone5 iphone6 iphone6plus", "note repeat", "Undo Strip", "partly hidden under ui::View",
     "the repeat settings the user opened over the pads cover part of the strip, which draws nothing"},
    {"iphone4s iphone5 iphone6 iphone6plus", "mixer|mixer FX1|mixer FX2", "Undo Strip",
     "partly outside the area its panel shows",
     "the mixer scrolls the pads and the strip over them, which draws nothing, out of sight"},
    // The velocity panel opens over the pads, the strip laid on them and the group buttons; the swipe
    // waits for it to close, as the pads do. (On the 480-point phone the panel hides the whole main view,
    // which the check already takes as waiting.)
    {"iphone5 iphone6 iphone6plus", "velocity", "Undo Strip", "wholly hidden under ui::View",
     "a panel the user opened over the pads covers the strip with them"},
    // The browser tucks a point under the bottom toolbar, as every panel over the pads does, so that no
    // seam shows between them, and its list runs a point further: only the lowest two points of the
    // list's last row lie there when it is scrolled to its end.
    {"iphone4s iphone5 iphone6 iphone6plus", "browser", "Sound List", "partly hidden under ui::View",
     "the list's foot tucks two points under the bottom toolbar; its rows scroll clear of it"},
    // The menu, like every panel between the toolbars, tucks a point under the bottom one: the row the
    // short screen cuts there scrolls into sight, all but its lowest point.
    {"iphone4s", "menu", "MenuMainExpansionStoreText", "partly hidden under ui::View",
     "the menu's foot tucks one point under the bottom toolbar; the row scrolls clear of it"},
    // An effect's panel opens over the middle of the strips, below their send buttons, which stay in reach
    // to switch to the other effect; the strips' faders show again when it closes.
    {"iphone4s iphone5 iphone6 iphone6plus", "mixer FX1|mixer FX2", "Group *",
     "partly hidden under ui::ImageView", "the effect panel the user opened lies over the strips' faders"},
};

bool listed(const char* list, char separator, const std::string& name)
{
    std::istringstream names(list);
    for (std::string item; std::getline(names, item, separator);)
        if (item == name) return true;
    return false;
}

// "<control> (<x>, <y>, <w> x <h>): <what>..."
bool allows(const Allowed& allowed, const std::string& finding)
{
    if (finding.find(std::string("): ") + allowed.what) == std::string::npos) return false;
    std::istringstream names(allowed.control);
    for (std::string name; std::getline(names, name, '|');) {
        const bool prefix = !name.empty() && name.back() == '*';
        if (prefix) name.pop_back();
        if (finding.rfind(prefix ? name : name + " (", 0) == 0) return true;
    }
    return false;
}

// What was found on the screen that no entry for this profile and panel allows, then each entry for
// them that allows none of it.
std::vector<std::string> unjudged(const std::vector<std::string>& found, const std::string& profile,
                                  const std::string& panel)
{
    std::vector<std::string> out;
    std::vector<const Allowed*> entries;
    for (const Allowed& allowed : kAllowed)
        if (listed(allowed.profiles, ' ', profile) && listed(allowed.panels, '|', panel))
            entries.push_back(&allowed);
    std::vector<bool> used(entries.size(), false);
    for (const std::string& finding : found) {
        bool ok = false;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (allows(*entries[i], finding)) ok = used[i] = true;
        if (!ok) out.push_back(finding);
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!used[i])
            out.push_back(std::string("no longer found, drop its entry: ") + entries[i]->control + " " +
                          entries[i]->what + " (" + entries[i]->why + ")");
    return out;
}

int g_stores = 0; // each test's content store is a new file

// The device roots over a content store of their own.
template <class Param> class LiveRootTest : public testing::TestWithParam<Param>
{
protected:
    void SetUp() override
    {
        foundation::markMainThread();
        const fs::path root = std::getenv("DRUMVALE_ROOT");
        ASSERT_TRUE(CoreDataManager::sharedInstance().setupCoreDataStackWithStoreURL(
            root / "stores" / ("live-roots-" + std::to_string(++g_stores) + ".sqlite")));
    }
    void TearDown() override { CoreDataManager::sharedInstance().shutDown(); }
};

// One opened panel on one profile per test, so each stays short.
class LiveRootLayout : public LiveRootTest<std::tuple<const char*, int>>
{};

} // namespace

TEST_P(LiveRootLayout, EveryOpenedPanelShowsItsControlsWhole)
{
    const std::string profile = std::get<0>(GetParam());
    const auto index = static_cast<std::size_t>(std::get<1>(GetParam()));
    const bool pad = ui::DeviceProfile::named(profile).isPad();
    if (index >= (pad ? std::size(kTablet) : std::size(kPhone))) GTEST_SKIP() << "nothing more to open";
    const Opened& opened = pad ? kTablet[index] : kPhone[index];
    SCOPED_TRACE(profile + ", " + opened.name);
    dvtest::DeviceRoot device(profile);
    ProjectInfo::get().setInputState(opened.input);
    ASSERT_EQ(device.tapInTurn(opened.taps), "") << "not shown";
    // A screen that prepares itself on a worker first (the browser reads its lists) shows once that ends.
    ASSERT_TRUE(dvtest::finishGlobalWork());
    device.host.advance(0.6);
    std::vector<std::string> found = ui::findCutControls(device.host.window());
    for (std::string& hidden : ui::findHiddenControls(device.host.window()))
        found.push_back(std::move(hidden));
    EXPECT_EQ(unjudged(found, profile, opened.name), std::vector<std::string>{});
    // For a person to look at: live-<profile>-<panel>.png.
    std::string stem = std::string("live-") + profile + "-" + opened.name;
    std::replace(stem.begin(), stem.end(), ' ', '-');
    EXPECT_TRUE(device.host.renderPNG(uiprobe::fixturePath(stem + ".png")));
    if (opened.answer) {
        ui::View* answer = device.shownView(opened.answer);
        ASSERT_NE(answer, nullptr) << opened.answer;
        device.host.tap(*answer);
        device.host.advance(0.6);
    }
    ProjectInfo::get().setInputState(kNoInput);
}

// Start-up registers every screen layout, the device roots' own among them: the root and each controller
// it has made are built from a registered layout of their name. Lists those that are not.
std::string demangled(const char* mangled)
{
    int status = 0;
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : mangled;
    std::free(name);
    return out;
}

std::vector<std::string> unregistered(const ui::ViewController& vc)
{
    std::vector<std::string> out;
    if (vc.layoutName().empty() || !ui::layouts().has(vc.layoutName()))
        out.push_back(demangled(typeid(vc).name()) + " \"" + vc.layoutName() + "\"");
    for (const auto& child : vc.children())
        for (std::string& name : unregistered(*child)) out.push_back(std::move(name));
    return out;
}

class LiveRootStartUp : public LiveRootTest<const char*>
{};

TEST_P(LiveRootStartUp, BuildsTheRootAndItsScreensFromRegisteredLayouts)
{
    dvtest::DeviceRoot device(GetParam());
    const ui::ViewController* root = device.host.window().rootViewController();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(unregistered(*root), std::vector<std::string>{});
}

// The sample screen's edit panel on a phone: its controls scroll in the whole panel below the waveform,
// down to the bottom toolbar, not in a band of the layout's first height above an empty one.
TEST_P(LiveRootStartUp, ThePhonesSampleEditControlsFillTheirPanel)
{
    const std::string profile = GetParam();
    if (ui::DeviceProfile::named(profile).isPad()) GTEST_SKIP() << "the phones' panel";
    dvtest::DeviceRoot device(profile);
    ASSERT_EQ(device.tapInTurn({"Sample", "Edit Tab"}), "") << "not shown";
    const DVSampleEditScrollView* scroll = nullptr;
    std::function<void(ui::View&)> find = [&](ui::View& v) {
        if (auto* s = dynamic_cast<DVSampleEditScrollView*>(&v); s && !s->isHidden()) scroll = s;
        for (const auto& sub : v.subviews()) find(*sub);
    };
    find(device.host.window());
    ASSERT_NE(scroll, nullptr);
    const ui::View& panel = *scroll->superview();
    EXPECT_NEAR(scroll->frame().maxY(), panel.bounds().maxY(), 0.5);
    EXPECT_GT(panel.bounds().height(), 300) << "the panel fills the screen between the bars";
}

INSTANTIATE_TEST_SUITE_P(Profiles, LiveRootStartUp, testing::ValuesIn(kProfiles));

INSTANTIATE_TEST_SUITE_P(Panels, LiveRootLayout,
                         testing::Combine(testing::ValuesIn(kProfiles), testing::Range(0, kMostOpened)),
                         [](const testing::TestParamInfo<LiveRootLayout::ParamType>& info) {
                             return std::string(std::get<0>(info.param)) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });
