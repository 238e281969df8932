// Layouts built in code: every registered layout builds under all six device profiles with its outlets set;
// variants are chosen by the device; unknown names are errors naming them.
#include "platform/ui/Layouts.h"
#include "platform/ui/Button.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

struct TransportMetrics
{
    double buttonSize;
};
constexpr TransportMetrics kTransport320{44}, kTransport375{50}, kTransport414{56}, kTransportPad{64};

class ToyTransportController : public ViewController
{
public:
    using ViewController::ViewController;
    Ref<Button> playButton;
    Ref<Label> tempoLabel;
    std::vector<Ref<Button>> groupButtons;
};

// Fills the owner's outlets and puts the same views under the context's root. Each outlet is
// registered before its addSubview call, because that call passes the owner's field, which the
// registration has to have filled by then. A name listed at registration has to be set here under
// the same spelling.
void buildTransport(LayoutContext& ctx, ToyTransportController& owner, const TransportMetrics& m)
{
    auto& play =
        ctx.outlet("playButton", owner.playButton, make<Button>(Rect{0, 0, m.buttonSize, m.buttonSize}));
    play.accessibilityLabel = "Play";
    ctx.root().addSubview(owner.playButton);
    auto& label = ctx.outlet("tempoLabel", owner.tempoLabel, make<Label>(Rect{m.buttonSize, 0, 80, 20}));
    label.setText("120.00");
    ctx.root().addSubview(owner.tempoLabel);
    std::vector<Ref<Button>> groups;
    for (int i = 0; i < 4; ++i) {
        // The row sits directly under the play button and steps by one button width: at size 50
        // the four left edges are 0, 50, 100 and 150, with the top at 50.
        groups.push_back(make<Button>(Rect{i * m.buttonSize, m.buttonSize, m.buttonSize, m.buttonSize}));
        ctx.root().addSubview(groups.back());
    }
    ctx.outletCollection("groupButtons", owner.groupButtons, groups);
}

Ref<View> buildCheckedCell(LayoutContext&)
{
    auto cell = make<View>(Rect{0, 0, 320, 44});
    cell->addSubview(make<Label>(Rect{10, 0, 200, 44}));
    return cell;
}

void registerToyLayouts()
{
    // The registry behind layouts() is shared by the tests, and this function runs once per
    // profile and again in the variant test. The flag keeps the names from being added a second
    // time, and since each of those tests calls it, either can run alone.
    static bool done = false;
    if (done) return;
    done = true;
    // Each suffix is appended to the base name and carries its own metrics, so
    // DVToyTransportViewController6 builds with 50-point buttons. The empty suffix is the plain
    // name, with the tablet size.
    layouts().add<ToyTransportController, TransportMetrics>("DVToyTransportViewController",
                                                            {{"", kTransportPad},
                                                             {"5", kTransport320},
                                                             {"6", kTransport375},
                                                             {"6Plus", kTransport414},
                                                             {"Pro", kTransportPad}},
                                                            &buildTransport,
                                                            {"playButton", "tempoLabel", "groupButtons"});
    layouts().addCell<View>("DVToyCheckedCell", &buildCheckedCell);
}

} // namespace

class EveryLayout : public testing::TestWithParam<std::string>
{};

TEST_P(EveryLayout, BuildsWithItsOutletsUnderTheProfile)
{
    registerToyLayouts();
    // check takes just the name, so the profile reaches the builders through the host, which has
    // to exist before the loop starts.
    test::HeadlessHost host(DeviceProfile::named(GetParam()));
    for (const std::string& name : layouts().names()) {
        SCOPED_TRACE(name);
        const LayoutReport report = layouts().check(name);
        EXPECT_TRUE(report.missing().empty()) << "first missing outlet: " << report.missing().front();
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, EveryLayout,
                         testing::Values("ipad", "ipadpro", "iphone4s", "iphone5", "iphone6", "iphone6plus"));

TEST(Layouts, VariantsFollowTheDeviceAndUnknownNamesAreNamedInTheError)
{
    registerToyLayouts();
    const std::vector<std::string> all = {"5", "6", "6Plus", "Pro"};
    struct Case
    {
        const char* profile;
        // The suffixes offered to variantSuffix. When the device's own suffix is not among them,
        // the result is the plain name: iphone6plus offered just 6 gets the empty suffix and
        // 64-point buttons, not the 50 of the 6 variant.
        std::vector<std::string> allowed;
        const char* suffix;
        double buttonSize;
    };
    const Case cases[] = {
        {"ipad", all, "", 64},
        {"ipadpro", all, "Pro", 64},
        {"ipadpro", {"6"}, "", 64},
        {"iphone4s", all, "5", 44},
        {"iphone5", all, "5", 44},
        {"iphone6", all, "6", 50},
        {"iphone6plus", all, "6Plus", 56},
        {"iphone6plus", {"6"}, "", 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.suffix);
        test::HeadlessHost host(DeviceProfile::named(c.profile));
        const std::string suffix = variantSuffix(host.profile(), c.allowed);
        EXPECT_EQ(suffix, c.suffix);
        auto vc = std::dynamic_pointer_cast<ToyTransportController>(
            layouts().instantiate("DVToyTransportViewController" + suffix));
        ASSERT_TRUE(vc);
        host.setRoot(vc);
        EXPECT_EQ(vc->playButton->bounds().width(), c.buttonSize);
        EXPECT_EQ(vc->view().viewWithAccessibilityLabel("Play"), vc->playButton.get());
        EXPECT_EQ(vc->groupButtons.size(), 4u);
    }

    // Making a controller with an unknown name is expected to succeed; the error comes when its
    // view is asked for. The construction stands outside the try block, so a throw there would
    // fail the test instead of being caught.
    auto missing = make<ViewController>("DVNoSuchViewController6Plus");
    try {
        missing->view();
        FAIL() << "an unknown layout must not build";
    } catch (const LayoutError& e) {
        EXPECT_NE(std::string(e.what()).find("DVNoSuchViewController6Plus"), std::string::npos);
    }
    EXPECT_THROW(layouts().loadCell("DVNoSuchCell"), LayoutError);
    EXPECT_THROW(DeviceProfile::named("iphone3g"), std::invalid_argument);
    // A controller built by its class's default layout.
    auto byDefault = make<ToyTransportController>();
    EXPECT_NE(byDefault->view().viewWithAccessibilityLabel("Play"), nullptr);
}

namespace {

// Layouts with one fault each, for the check itself (in a registry of their own).
class ToyDialogController : public ViewController
{
public:
    using ViewController::ViewController;
    Ref<Button> okButton;
    Ref<ImageView> icon;
    // A raw pointer beside the owning references, for the weak outlet: buildUnsetOutlet registers
    // a null for it under okButton, the name its registration lists.
    Button* unsetButton = nullptr;
};

void buildUnsetOutlet(LayoutContext& ctx, ToyDialogController& owner)
{
    ctx.weakOutlet("okButton", owner.unsetButton, static_cast<Button*>(nullptr));
}

void buildMissingImage(LayoutContext& ctx, ToyDialogController& owner)
{
    auto& icon = ctx.outlet("icon", owner.icon, make<ImageView>(Rect{10, 10, 24, 24}));
    icon.setImage(Image::named("ToyIconThatWasNeverDrawn"));
    ctx.root().addSubview(owner.icon);
}

// A 420-point box: fits a tablet, runs off a 320-point phone.
void buildWideBox(LayoutContext& ctx, ToyDialogController& owner)
{
    auto box = make<View>(Rect{0, 0, 420, 200});
    ctx.outlet("okButton", owner.okButton, make<Button>(Rect{20, 140, 380, 44}));
    box->addSubview(owner.okButton);
    // The box becomes the controller's view in place of the context's root. On a 320-point screen
    // the button inside it ends at 20 + 380 = 400 and overruns too, yet the test expects one
    // entry, so a view inside one already reported adds none.
    owner.setView(box);
}

// A screen-sized root whose button sits past the right edge of a phone.
void buildButtonPastTheEdge(LayoutContext& ctx, ToyDialogController& owner)
{
    // The button spans 250 to 350: inside the 375 points of an iphone6, but 30 points past the
    // edge of a 320-point phone.
    auto& ok = ctx.outlet("okButton", owner.okButton, make<Button>(Rect{250, 100, 100, 44}));
    ok.accessibilityLabel = "OK";
    ctx.root().addSubview(owner.okButton);
}

} // namespace

TEST(Layouts, TheCheckReportsAnUnsetOutletAMissingImageAndAViewOutsideTheScreen)
{
    // Faulty layouts added to the shared registry would be picked up by EveryLayout, which checks
    // each name it holds and expects no missing outlets.
    LayoutRegistry registry;
    registry.add<ToyDialogController>("ToyUnsetOutlet", &buildUnsetOutlet, {"okButton"});
    registry.add<ToyDialogController>("ToyMissingImage", &buildMissingImage, {"icon"});
    registry.add<ToyDialogController>("ToyWideBox", &buildWideBox, {"okButton"});
    registry.add<ToyDialogController>("ToyButtonPastTheEdge", &buildButtonPastTheEdge, {"okButton"});
    struct Case
    {
        const char* name;
        const char* profile;
        std::vector<std::string> missingOutlets, missingImages;
        std::size_t outside;
        const char* outsideText;
    };
    const Case cases[] = {
        {"ToyUnsetOutlet", "ipad", {"okButton"}, {}, 0, ""},
        {"ToyMissingImage", "ipad", {}, {"ToyIconThatWasNeverDrawn"}, 0, ""},
        {"ToyWideBox", "ipad", {}, {}, 0, ""},
        {"ToyWideBox", "iphone4s", {}, {}, 1, "on a 320 x 480 screen"},
        {"ToyButtonPastTheEdge", "iphone6", {}, {}, 0, ""},
        {"ToyButtonPastTheEdge", "iphone4s", {}, {}, 1, "OK (250, 100, 100 x 44)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " on " + c.profile);
        test::HeadlessHost host(DeviceProfile::named(c.profile));
        const LayoutReport report = registry.check(c.name);
        EXPECT_EQ(report.missing(), c.missingOutlets);
        EXPECT_EQ(report.missingImages, c.missingImages);
        ASSERT_EQ(report.outside.size(), c.outside) << testing::PrintToString(report.outside);
        // A row that expects no entry has no first one to look at, so the text is compared just
        // where an entry is expected.
        if (c.outside) {
            EXPECT_NE(report.outside.front().find(c.outsideText), std::string::npos)
                << report.outside.front();
        }
        EXPECT_EQ(report.ok(), c.missingOutlets.empty() && c.missingImages.empty() && c.outside == 0);
    }
    // The missing image's name would otherwise stay in the process-wide record and trip other
    // tests that expect no misses.
    Image::clearMissingNames();
}

// A layout whose numbers follow the device: whichever of its names is built, on whichever profile, the
// build gets the profile's entry, including the entries that have no name of their own (the narrow
// phones here share the tablet's name but not its numbers). A plain variant registration, beside it,
// keeps the numbers of the name asked for.
TEST(Layouts, ALayoutFollowingTheDeviceGetsTheProfilesNumbersWhicheverNameWasAskedFor)
{
    LayoutRegistry registry;
    // The first list makes the names, the second holds the numbers, and the two need not match.
    // There is no ToyKeys5, yet an iphone5 gets the 5 entry, 44, under ToyKeys and ToyKeys6 alike;
    // ToyKeysPro exists without a Pro entry and gets the tablet's 64 on an ipadpro.
    registry.addFollowingDevice<ToyTransportController, TransportMetrics>(
        "ToyKeys", {"", "6", "Pro"},
        {{"", kTransportPad}, {"5", kTransport320}, {"6", kTransport375}, {"6Plus", kTransport414}},
        &buildTransport, {"playButton"});
    registry.add<ToyTransportController, TransportMetrics>(
        "ToyNamed", {{"", kTransportPad}, {"6", kTransport375}}, &buildTransport, {"playButton"});
    EXPECT_EQ(registry.names(),
              (std::vector<std::string>{"ToyKeys", "ToyKeys6", "ToyKeysPro", "ToyNamed", "ToyNamed6"}));
    struct Case
    {
        const char* name;
        const char* profile;
        double buttonSize;
    };
    const Case cases[] = {
        {"ToyKeys", "ipad", 64},     {"ToyKeys6", "ipad", 64},          {"ToyKeysPro", "ipadpro", 64},
        {"ToyKeys", "iphone4s", 44}, {"ToyKeys", "iphone5", 44},        {"ToyKeys6", "iphone5", 44},
        {"ToyKeys", "iphone6", 50},  {"ToyKeysPro", "iphone6plus", 56}, {"ToyNamed6", "ipad", 50},
        {"ToyNamed", "iphone6", 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " on " + c.profile);
        test::HeadlessHost host(DeviceProfile::named(c.profile));
        auto vc = std::dynamic_pointer_cast<ToyTransportController>(registry.instantiate(c.name));
        ASSERT_TRUE(vc);
        // The names were added to this local registry, so the test supplies a screen-sized view
        // and runs the build through registry by hand. The view comes first because buildTransport
        // adds its subviews under the root.
        vc->setView(make<View>(Rect{{0, 0}, host.profile().screen}));
        registry.buildController(c.name, *vc);
        EXPECT_EQ(vc->playButton->bounds().width(), c.buttonSize);
    }
}

TEST(Layouts, TheTabletAndPhonesTableGivesTheTabletsOneEntryAndEveryPhoneTheOther)
{
    for (const DeviceProfile& profile : DeviceProfile::all()) {
        SCOPED_TRACE(profile.name);
        // tabletAndPhones takes the tablet's value first: an ipad yields 1 and an iphone5 yields
        // 2. Plain ints serve as metrics here, since the choice of entry is what is tested.
        EXPECT_EQ(variantMetrics<int>(profile, tabletAndPhones(1, 2)), profile.isPad() ? 1 : 2);
        // The one 480-point phone closes its layouts up, though it shares the "5" entry.
        EXPECT_EQ(profile.isShortPhone(), profile.name == "iphone4s");
    }
}
