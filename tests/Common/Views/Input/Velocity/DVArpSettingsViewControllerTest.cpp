// The note-repeat and arpeggiator settings against the application's session on the offscreen host: the
// options and what each tells the engine, the live switches while the settings are on screen, the pages
// remembered per group on phones, the rows per device and mode, the defaults shown for stored values no
// button carries; and the settings' fixture pages on the tablet and a phone.
#include "Common/Views/Input/Velocity/DVArpSettingsViewController.h"

#include "tests/Common/Views/Input/Velocity/VelocitySession.h"
#include "tests/support/FixturePage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;
using velocitytest::VelocitySession;

namespace {

// Records what the settings report to their delegate, in order.
struct Listener : DVArpSettingsDelegate
{
    // Never cleared, so a test compares the whole history so far and a superfluous call shows up
    // as an extra entry.
    std::vector<bool> heard;
    void arpEnabledWillChange(bool enabled) override { heard.push_back(enabled); }
};

// Returns the buttons' accessibility labels in row order, so a whole row can be compared at once.
std::vector<std::string> labels(const DVRadioButtonGroupViewController& group)
{
    std::vector<std::string> out;
    for (const auto& b : group.radioButtons()) out.push_back(b->accessibilityLabel);
    return out;
}

} // namespace

// Creating, showing and hiding the settings are separate helpers, because several tests check the
// engine between those steps. A test picks the device and the group's mode first, then calls
// makeSettings(), then show().
class ArpSettingsTest : public VelocitySession
{
protected:
    void SetUp() override
    {
        // The remembered pages are static and outlive any one controller, so they would otherwise
        // carry over from the previous test.
        DVArpSettingsViewController::resetRememberedPages();
        VelocitySession::SetUp();
    }
    void TearDown() override
    {
        // The settings leave the screen and are released while the session they talk to still
        // exists.
        hide();
        settings.reset();
        VelocitySession::TearDown();
    }
    // Rebuilds the session on another device. The settings are dropped first because they belong
    // to the old screen; the caller makes new ones afterwards.
    void restart(const std::string& profile, bool forceTouch)
    {
        hide();
        settings.reset();
        stop();
        start(profile);
        if (forceTouch) {
            // Force touch is switched on in a copy of the profile, which then becomes the current
            // one. The session is told separately. Both happen before makeSettings(), so new
            // settings find them in place.
            DeviceProfile p = host->profile();
            p.forceTouch = true;
            DeviceProfile::setCurrent(p);
            session->Enable3DTouch(true);
        }
    }
    void makeSettings(bool disable3D = false)
    {
        settings = make<DVArpSettingsViewController>();
        // The option and the delegate are set before the view is first asked for below, so they
        // are in place when it loads.
        settings->setDisable3DTouch(disable3D);
        settings->setDelegate(&listener);
        (void)settings->view();
    }
    void show()
    {
        screen->addChild(settings);
        const Size s = host->profile().screen;
        const Size own = settings->view().frame().size;
        // Places the settings along the bottom edge at full screen width, keeping the height the
        // view came with.
        settings->view().setFrame({0, s.height - own.height, s.width, own.height});
        screen->view().addSubview(settings->viewRef());
        host->runUntilIdle();
    }
    void hide()
    {
        // Does nothing when the settings were never made or are not on screen, which lets teardown
        // and restart() call it unconditionally.
        if (!settings || !settings->view().superview()) return;
        settings->view().removeFromSuperview();
        settings->removeFromParent();
        host->runUntilIdle();
    }
    void keysGroup(int group) { session->SetGroupMode(group, eGroupDataModeKeys); }

    // Declared before the settings, so it is destroyed after them and the delegate pointer they
    // hold does not dangle.
    Listener listener;
    Ref<DVArpSettingsViewController> settings;
};

TEST_F(ArpSettingsTest, EachRateOptionTellsTheEngine)
{
    restart("iphone6", true);
    makeSettings();
    show();
    ASSERT_TRUE(settings->is3DTouchOptionPresent());
    // A known starting rate, so the first step can show that choosing 3D leaves 16 as it was.
    session->SetArpRate(0, 16, -1);

    // The steps run in sequence on one controller, so each row expects the state the previous one
    // left. "live" is the engine's switch for group 0, "user" the stored choice, and "heard" the
    // delegate's full history: choosing 1/8 while already on reports true again, whereas a second
    // off reports nothing.
    const struct
    {
        const char* tap;
        int pressureMode;
        int rate;
        bool live, user;
        std::vector<bool> heard;
    } steps[] = {
        {"3D", 2, 16, true, true, {true}},       // keeps the rate, pressure chooses it
        {"1/8", 1, 8, true, true, {true, true}}, // pressure back to velocity, the rate set
        {"off", 1, 8, false, false, {true, true, false}},
        {"off", 1, 8, false, false, {true, true, false}}, // off while off: nothing more
        {"1/32", 1, 32, true, true, {true, true, false, true}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.tap);
        host->tap(s.tap);
        EXPECT_EQ(session->GetPressureMode(), s.pressureMode);
        EXPECT_EQ(session->GetArpRate(), s.rate);
        EXPECT_EQ(session->GetArpEnabled(0), s.live);
        EXPECT_EQ(session->GetArpEnabledUser(), s.user);
        EXPECT_EQ(listener.heard, s.heard);
        // A rate button's tag is the rate itself, for example 8 for 1/8. The two others have tags
        // of their own: 1 for off and 99 for 3D.
        EXPECT_EQ(settings->noteRepeatGroup()->selectedTag(),
                  std::string(s.tap) == "off" ? 1 : (std::string(s.tap) == "3D" ? 99 : s.rate));
    }
}

TEST_F(ArpSettingsTest, ModeAndRangeButtonsSetTheArpeggiator)
{
    keysGroup(0);
    makeSettings();
    show();
    // Each tap changes one of the two values and must leave the other as the previous row set it:
    // "3 octaves" keeps mode 4, and "up-down" then keeps the 3 octaves.
    const struct
    {
        const char* tap;
        int mode, octaves;
    } taps[] = {{"down", 2, 1},    {"chord", 5, 1}, {"as played", 4, 1}, {"3 octaves", 4, 3},
                {"up-down", 3, 3}, {"up", 1, 3},    {"4 octaves", 1, 4}};
    for (const auto& t : taps) {
        SCOPED_TRACE(t.tap);
        // Off-screen pages are laid out beside the first; tap the button wherever it is.
        for (auto* group : {settings->playModeGroup(), settings->rangeGroup()})
            for (const auto& b : group->radioButtons())
                if (b->accessibilityLabel == t.tap) b->sendActions(kTouchUpInside);
        EXPECT_EQ(session->GetArpMode(), t.mode);
        EXPECT_EQ(session->GetArpNumOctaves(), t.octaves);
    }
}

TEST_F(ArpSettingsTest, TheLiveSwitchesFollowTheUserOnlyWhileOnScreen)
{
    keysGroup(0);
    session->SetArpEnabledUser(0, true);
    // The other groups' switches are turned on directly, so that hiding has something to clear
    // beyond the selected group.
    for (int g = 1; g < 4; ++g) session->SetArpEnabled(g, true);
    makeSettings();
    // Loading the view is not enough to switch the arpeggiator on; it takes the appearance below.
    EXPECT_FALSE(session->GetArpEnabled(0));
    show();
    EXPECT_TRUE(session->GetArpEnabled(0)) << "the stored switch is applied on appearance";
    hide();
    // Hiding clears the live switch of all four groups, not just of the one whose settings were
    // shown.
    for (int g = 0; g < 4; ++g) EXPECT_FALSE(session->GetArpEnabled(g)) << g;
    EXPECT_TRUE(session->GetArpEnabledUser()) << "the choice stays stored";
    show();
    EXPECT_TRUE(session->GetArpEnabled(0)) << "and returns with the settings";

    // The stored choice changes while the settings are visible, and the next appearance has to
    // pick it up, both in the engine and in the selected button.
    session->SetArpEnabledUser(0, false);
    hide();
    show();
    EXPECT_FALSE(session->GetArpEnabled(0));
    EXPECT_EQ(settings->noteRepeatGroup()->selectedTag(), 1);
}

TEST_F(ArpSettingsTest, PhonesRestoreThePageOfEachGroup)
{
    const struct
    {
        const char* profile;
        bool restores;
    } devices[] = {{"iphone6", true}, {"ipad", false}};
    for (const auto& d : devices) {
        SCOPED_TRACE(d.profile);
        DVArpSettingsViewController::resetRememberedPages();
        restart(d.profile, false);
        // Both are keys groups, which have three pages on the phone, so page 2 exists to scroll
        // to.
        keysGroup(1);
        keysGroup(2);
        session->SetSelectedGroup(1);
        // One controller serves both groups through every hide and show below, so a change of page
        // comes from the appearance and not from a new object.
        makeSettings();
        show();
        settings->scrollToPage(2, false);
        hide();
        show();
        EXPECT_EQ(settings->currentPage(), 2);
        if (d.restores) {
            EXPECT_EQ(settings->scrollView()->contentOffset().x,
                      2 * settings->scrollView()->bounds().width());
        }
        hide();
        session->SetSelectedGroup(2);
        show();
        // On the phone group 2 has no page stored yet and starts at 0. The tablet does not restore
        // by group, so the controller simply stays on page 2.
        EXPECT_EQ(settings->currentPage(), d.restores ? 0 : 2) << "group C's own page, 0 at first";
        hide();
        session->SetSelectedGroup(1);
        show();
        EXPECT_EQ(settings->currentPage(), 2);
    }
}

TEST_F(ArpSettingsTest, TheRateRowHasThePressureOptionOnlyWhereAllowed)
{
    const std::vector<std::string> six = {"off", "1/4", "1/8", "1/16", "1/16T", "1/32"};
    std::vector<std::string> seven = six;
    seven.push_back("3D");
    // Only the first case meets all three conditions for the 3D option: force touch present, not
    // disabled by the embedding page, and no keys group. Each other case breaks one of them.
    const struct
    {
        const char* name;
        bool forceTouch, disable3D, keys;
        std::vector<std::string> row;
        const char* lastBackground;
    } cases[] = {
        {"alone, force touch", true, false, false, seven, "grey_btn_right"},
        {"embedded in the velocity page", true, true, false, six, "grey_btn_right"},
        {"no force touch", false, false, false, six, "grey_btn_right"},
        {"keys group", true, false, true, six, "grey_btn_right"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart("iphone6", c.forceTouch);
        // The mode is set before the settings are made, so the row is built for a keys group.
        if (c.keys) keysGroup(0);
        makeSettings(c.disable3D);
        EXPECT_EQ(labels(*settings->noteRepeatGroup()), c.row);
        // The last index is 6 with the 3D option and 5 without. The right-hand background has to
        // move to whichever button ends the row.
        const int last = static_cast<int>(c.row.size()) - 1;
        EXPECT_EQ(settings->bgAssetForCategoryOption(0, last), c.lastBackground);
        EXPECT_EQ(settings->bgAssetForCategoryOption(0, 0), "grey_btn_full") << "off stands alone";
    }
    // Categories and options count from 0: option 2 of the modes is up-down, and option 4 of the
    // rates is 1/16T. The phone's assets have their own prefix, the tablet's do not.
    EXPECT_EQ(DVArpSettingsViewController::fgAssetForCategoryOption(host->profile(), 1, 2),
              "arp_iph6_mode_up_down");
    restart("ipad", false);
    EXPECT_EQ(DVArpSettingsViewController::fgAssetForCategoryOption(host->profile(), 0, 4), "arp_rate_1_16T");
}

TEST_F(ArpSettingsTest, StoredValuesNoButtonCarriesShowTheEngineDefaults)
{
    keysGroup(0);
    // With the stored choice on, the rate row selects a rate; otherwise it would show off for
    // every case.
    session->SetArpEnabledUser(0, true);
    // Each value falls back on its own: in the first case only mode 0 is replaced, by 1, while
    // rate 8 and 2 octaves are shown as stored. In the second, rate 12 shows as 4 and 9 octaves as
    // 1, but mode 3 stays.
    const struct
    {
        const char* name;
        int rate, mode, octaves;
        std::int64_t shownRate, shownMode, shownOctaves;
    } cases[] = {
        {"first-generation mode 0", 8, 0, 2, 8, 1, 2},
        {"damaged rate and range", 12, 3, 9, 4, 3, 1},
        {"all carried", 24, 5, 4, 24, 5, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session->SetArpRate(0, c.rate, -1);
        session->SetArpMode(0, static_cast<DVArpModeEnum>(c.mode));
        session->SetArpNumOctaves(0, c.octaves);
        // These confirm that the session took the odd values unchanged. Had it corrected them
        // itself, the checks of the display would prove nothing.
        ASSERT_EQ(session->GetArpRate(), c.rate);
        ASSERT_EQ(session->GetArpMode(), c.mode);
        ASSERT_EQ(session->GetArpNumOctaves(), c.octaves);
        makeSettings();
        show();
        EXPECT_EQ(settings->noteRepeatGroup()->selectedTag(), c.shownRate);
        EXPECT_EQ(settings->playModeGroup()->selectedTag(), c.shownMode);
        EXPECT_EQ(settings->rangeGroup()->selectedTag(), c.shownOctaves);
        // Showing a default must not write it back to the session.
        EXPECT_EQ(session->GetArpRate(), c.rate) << "what is stored stays";
        EXPECT_EQ(session->GetArpMode(), c.mode);
        EXPECT_EQ(session->GetArpNumOctaves(), c.octaves);
        hide();
    }
}

TEST_F(ArpSettingsTest, ThePageOfAnOffsetIsTheNearestAndTheFirstBeforeLayout)
{
    // A page is 1125 / 3 = 375 wide, so the switch from page 1 to page 2 lies at 562.5: 560 still
    // gives 1 and 570 gives 2.
    const struct
    {
        double offset, contentWidth;
        int pages, page;
    } cases[] = {
        {0, 1125, 3, 0},   {375, 1125, 3, 1}, {560, 1125, 3, 1},
        {570, 1125, 3, 2}, {750, 1125, 3, 2}, {40, 0, 3, 0}, // no content width yet: 0 / 0 without the guard
        {40, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " of " << c.contentWidth);
        EXPECT_EQ(DVArpSettingsViewController::pageForOffset(c.offset, c.contentWidth, c.pages), c.page);
    }
}

TEST_F(ArpSettingsTest, PageDotsAreCentredWithTheCurrentOneLit)
{
    DVPageControl dots(Rect(0, 0, 100, 4));
    dots.setNumberOfPages(3);
    dots.setCurrentPage(1);
    dots.layoutSubviews();
    // (100 - (3 * 4 + 2 * 9)) / 2 = 35
    const double xs[] = {35, 48, 61};
    for (int i = 0; i < 3; ++i) {
        // Each dot is 4 wide with a gap of 9, so they start 13 apart: 35, 48, 61.
        EXPECT_EQ(dots.dot(i)->frame(), Rect(xs[i], 0, 4, 4));
        EXPECT_EQ(dots.dot(i)->layer().cornerRadius, 2);
        EXPECT_EQ(*dots.dot(i)->backgroundColor(), i == 1 ? dots.dotActiveColor() : dots.dotColor());
    }
    // No layoutSubviews() call follows, so the setters themselves have to hide the remaining dot.
    dots.setHidesForSinglePage(true);
    dots.setNumberOfPages(1);
    EXPECT_TRUE(dots.dot(0)->isHidden());
}

TEST_F(ArpSettingsTest, FixturePages)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        restart(profile, true);
        std::vector<uiprobe::PageCell> cells;
        DVArpSettingsViewController::precacheImages();
        session->SetArpEnabledUser(0, true);
        session->SetArpRate(0, 16, -1);
        makeSettings();
        show();
        uiprobe::expectButtonsShownWhole(settings->view(), host->window());
        cells.push_back({"pads: rate", host->render(settings->view())});
        hide();
        // The rows depend on the group's mode, so the settings are hidden, the mode is changed and
        // a new controller is made for the remaining pictures.
        keysGroup(0);
        session->SetArpMode(0, DVArpModeUpDown);
        session->SetArpNumOctaves(0, 2);
        makeSettings();
        show();
        // The tablet is pictured as one page; the phone needs three to show the rate, mode and
        // range.
        const int pages = std::string(profile) == "ipad" ? 1 : 3;
        for (int page = 0; page < pages; ++page) {
            settings->scrollToPage(page, false);
            host->runUntilIdle();
            cells.push_back({"keys: page " + std::to_string(page + 1), host->render(settings->view())});
        }
        EXPECT_FALSE(uiprobe::writeFixturePage(std::string("DVArpSettingsViewController-") + profile + ".png",
                                               "Note repeat and arpeggiator settings", cells,
                                               pages == 1 ? 2 : 2)
                         .empty());
    }
}
