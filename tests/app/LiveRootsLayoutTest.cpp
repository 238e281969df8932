// The device roots as the program starts them, on every profile, with each tool panel, the mixer with
// both effects, the menu and the tempo panel opened by tapping the buttons a user taps: no visible control
// or label lies outside what its panels show, and no label or title is cut with an ellipsis; on the
// performance screen, pattern edit and velocity, none lies half hidden under another view.
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Views/Sample/DVSampleEditScrollView.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/Layouts.h"
#include "tests/support/DeviceRoot.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <filesystem>
#include <functional>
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

// The first entries of both lists, judged for controls hidden under others as well.
constexpr std::size_t kCheckedForHidden = 3;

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
    EXPECT_EQ(ui::findCutControls(device.host.window()), std::vector<std::string>{});
    // The performance screen, pattern edit and velocity: no control half hidden under another view.
    if (index < kCheckedForHidden)
        EXPECT_EQ(ui::findHiddenControls(device.host.window()), std::vector<std::string>{});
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
