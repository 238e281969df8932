// The scale and chord panel: the lists' names per device width, counts, offsets and modes; wheels that
// write the selected group's root, scale, chord mode and chord type and tell the keys page; the harmonizer
// switching family when the scale goes on; a chord set dimming the scale wheel; and stored chord types one
// past their family showing the family's last row.
#include "Common/Views/Controls/ScaleChord/DVScaleChordViewController.h"
#include "Common/Views/Controls/ScaleChord/DVScaleChordConsts.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/ViewController.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace ui;

namespace {

// Writes each call of the panel as a short text in one list, so the tests can compare order and
// value together. The number after "chord" is the chord type, such as 304, although the call is
// named after the mode.
struct Heard : DVScaleChordSettingsDelegate
{
    std::vector<std::string> calls;
    void modeWillChange() override { calls.push_back("will"); }
    void scaleRootDidChange(int v) override { calls.push_back("root " + std::to_string(v)); }
    void scaleTypeDidChange(int v) override { calls.push_back("scale " + std::to_string(v)); }
    void chordModeDidChange(int v) override { calls.push_back("chord " + std::to_string(v)); }
};

// The panel on a page of its own with a new session behind it. The session is created and
// destroyed through free functions and not owned as a member, and the tests keep just one stage
// alive at a time.
struct Stage
{
    test::HeadlessHost host;
    SessionMgr& session;
    Ref<ViewController> page = make<ViewController>();
    Ref<DVScaleChordViewController> panel = make<DVScaleChordViewController>();
    Heard heard;

    explicit Stage(const char* profile = "ipad", int rows = 5)
        : host(DeviceProfile::named(profile)), session(createSessionMgr())
    {
        // The tests write to group 0 by number but read through getters that take no group, so
        // group 0 has to be the selected one.
        session.SetSelectedGroup(0);
        page->view().setBackgroundColor(Color::fromWhite(0.08));
        const double w = page->view().bounds().width();
        page->addChild(panel);
        // The height is given in rows of 44 points: 5 rows make 220 and 7 make 308.
        panel->view().setFrame({0, 80, w, 44.0 * rows});
        page->view().addSubview(panel->viewRef());
        panel->setDelegate(&heard);
        host.setRoot(page);
        host.runUntilIdle();
        // Loads the session's values into the wheels once the page is laid out. This tells the
        // delegate nothing, so the list of calls is still empty when a test makes its first
        // choice.
        panel->refresh();
        host.runUntilIdle();
    }
    ~Stage() { destroySessionMgr(); }

    // Taps a wheel's row (on the page that shows it) and lets it come to rest.
    void choose(DVPriceIsRightPicker& wheel, int row)
    {
        DVPriceIsRightPickerCell* cell = wheel.cellForRow(row);
        // A failed assertion here leaves only this helper, and the calling test carries on.
        ASSERT_NE(cell, nullptr) << "row " << row;
        // The neighbouring row keeps the target in view: row 5 is approached from row 4, and row 0
        // from row 1. A selection set in code is not reported, so only the tap shows up in the
        // calls.
        wheel.setSelectedIndex(row > 0 ? row - 1 : row + 1); // one row off, so the tap moves it
        host.runUntilIdle();
        host.tap(*cell);
        host.flushAnimations();
    }
};

} // namespace

TEST(DVScaleChordConsts, NamesCountsAndNumbering)
{
    // The names follow the profile asked about, not the device the process stands in for (a phone).
    const test::HeadlessHost host(DeviceProfile::named("iphone6"));
    {
        const DeviceProfile& ipad = DeviceProfile::named("ipad");
        EXPECT_EQ(DVScaleChordConsts::getNameForScaleType(ipad, 13), "Half-Whole Diminished");
        EXPECT_EQ(DVScaleChordConsts::getNameForScaleType(ipad, 14), "Whole-Half Diminished");
    }
    // Phones of these widths get the shortened names where one exists. "Major" is the same on
    // both, so only the long names differ.
    for (const char* phone : {"iphone4s", "iphone5", "iphone6"}) {
        const DeviceProfile& profile = DeviceProfile::named(phone);
        EXPECT_EQ(DVScaleChordConsts::getNameForScaleType(profile, 13), "Half-Whole Dim.") << phone;
        EXPECT_EQ(DVScaleChordConsts::getNameForScaleType(profile, 1), "Major") << phone;
    }
    for (const char* wide : {"iphone6plus", "ipadpro"})
        EXPECT_EQ(DVScaleChordConsts::getNameForScaleType(DeviceProfile::named(wide), 13),
                  "Half-Whole Diminished")
            << wide;
    // The short name can also be asked for directly, without a profile.
    EXPECT_EQ(DVScaleChordConsts::getShortNameForScaleType(14), "Whole-Half Dim.");

    const struct
    {
        // Optional on both sides, so that having no name is a result of its own and not an empty
        // text. The rows probe the edges of the lists: 214, 306 and 415 end their families, while
        // 215 and 307 have no name.
        std::optional<std::string> got, want;
    } names[] = {
        {DVScaleChordConsts::getNameForScaleRoot(0), "C"},
        {DVScaleChordConsts::getNameForScaleRoot(11), "B"},
        {DVScaleChordConsts::getNameForScaleRoot(12), std::nullopt},
        {DVScaleChordConsts::getNameForScaleRoot(-1), std::nullopt},
        {DVScaleChordConsts::getNameForScaleType(DeviceProfile::named("ipad"), 0), "Off (Chromatic)"},
        {DVScaleChordConsts::getNameForScaleType(DeviceProfile::named("ipad"), 15), std::nullopt},
        {DVScaleChordConsts::getNameForChordMode(2), "Chord Set"},
        {DVScaleChordConsts::getNameForChordMode(3), std::nullopt},
        {DVScaleChordConsts::getNameForChordType(0), "-"},
        {DVScaleChordConsts::getNameForChordType(214), "Trichord"},
        {DVScaleChordConsts::getNameForChordType(306), "1 - 4 - 7"},
        {DVScaleChordConsts::getNameForChordType(400), "Major 1"},
        {DVScaleChordConsts::getNameForChordType(415), "Minor 8"},
        {DVScaleChordConsts::getNameForChordType(215), std::nullopt},
        {DVScaleChordConsts::getNameForChordType(307), std::nullopt},
        {DVScaleChordConsts::getNameForChordType(1), std::nullopt},
    };
    for (const auto& n : names) EXPECT_EQ(n.got, n.want) << n.want.value_or("(none)");

    EXPECT_EQ(DVScaleChordConsts::getCountForScaleRoot(), 12);
    EXPECT_EQ(DVScaleChordConsts::getCountForScaleType(), 15);
    EXPECT_EQ(DVScaleChordConsts::getCountForChordMode(), 3);
    const struct
    {
        int mode;
        bool scaleOn;
        // A type is the offset plus the row, so the harmonizer without a scale covers 200 to 200 +
        // 15 - 1 = 214, and with one 300 to 306. The chord set ignores the scale, and an unknown
        // mode has no rows.
        int count, offset;
    } families[] = {{0, false, 1, 0},    {0, true, 1, 0},    {1, false, 15, 200}, {1, true, 7, 300},
                    {2, false, 16, 400}, {2, true, 16, 400}, {3, false, 0, 0},    {-1, true, 0, 0}};
    for (const auto& f : families) {
        SCOPED_TRACE(testing::Message() << "mode " << f.mode << " scale " << f.scaleOn);
        EXPECT_EQ(DVScaleChordConsts::getCountForChordTypeForMode(f.mode, f.scaleOn), f.count);
        EXPECT_EQ(DVScaleChordConsts::getIndexOffsetForChordMode(f.mode, f.scaleOn), f.offset);
    }
    // The way back from a type to its mode goes by wider ranges than the names do: 250 lies
    // outside both harmonizer families and still gives mode 1. Numbers between 307 and 399, or
    // past 415, count as off.
    const std::pair<int, int> modes[] = {{250, 1}, {416, 0}, {0, 0},   {199, 0}, {200, 1},
                                         {306, 1}, {307, 0}, {399, 0}, {400, 2}, {415, 2}};
    for (const auto& [type, mode] : modes)
        EXPECT_EQ(DVScaleChordConsts::getChordModeForType(type), mode) << type;
}

TEST(DVScaleChordViewController, WheelsWriteTheEngineAndTellTheKeysPage)
{
    Stage s;
    auto& p = *s.panel;
    // The second number is the padding, two blank rows at each end with five rows visible.
    EXPECT_EQ(p.scaleLeftPicker->cellCount(), 12 + 4);
    EXPECT_EQ(p.scaleRightPicker->cellForRow(13)->mainTitleLabel()->text(), "Half-Whole Diminished");

    // The row number is the value of the root: row 2 is D, and the delegate hears "root 2".
    s.choose(*p.scaleLeftPicker, 2);
    EXPECT_EQ(s.session.GetRootKey(), DVScaleRootD);
    s.choose(*p.scaleRightPicker, 5);
    EXPECT_EQ(s.session.GetScale(), DVScaleTypeMinorPentatonic);
    // Each choice is announced with one "will" before its change is told.
    EXPECT_EQ(s.heard.calls, (std::vector<std::string>{"will", "root 2", "will", "scale 5"}));

    // The chord wheels are on the other page, which has to be showing before they can be tapped.
    p.showChordMode(false);
    s.host.runUntilIdle();
    s.heard.calls.clear();
    // Picks the harmonizer while scale 5, chosen above, is still on.
    s.choose(*p.chordLeftPicker, 1);
    EXPECT_EQ(s.session.GetChordMode(), DVChordModeHarmonizer);
    // With a scale the harmonizer offers the 300 family.
    EXPECT_EQ(p.numberOfRowsInPicker(*p.chordRightPicker), 7);
    // The mode wheel does not say which type comes with it, so the test only asks for one of the
    // family and then checks the wheel and the call against it.
    const int type = s.session.GetChordType();
    EXPECT_GE(type, 300);
    EXPECT_LE(type, 306);
    EXPECT_EQ(p.chordRightPicker->selectedIndex(), type - 300);
    EXPECT_EQ(s.heard.calls, (std::vector<std::string>{"will", "chord " + std::to_string(type)}));

    s.heard.calls.clear();
    s.choose(*p.chordRightPicker, 4);
    EXPECT_EQ(s.session.GetChordType(), 304);
    // The relative index is the row within the family: 304 - 300 = 4.
    EXPECT_EQ(s.session.GetChordTypeRelativeIndex(), 4);
    EXPECT_EQ(s.heard.calls, (std::vector<std::string>{"will", "chord 304"}));
    EXPECT_EQ(p.chordRightPicker->cellForRow(4)->mainTitleLabel()->text(), "1 - 4 - 5");

    // The facade's getters hold what the wheels show.
    EXPECT_EQ(s.session.GetRootKey(), p.scaleLeftPicker->selectedIndex());
    EXPECT_EQ(s.session.GetScale(), p.scaleRightPicker->selectedIndex());
    EXPECT_EQ(s.session.GetChordMode(), p.chordLeftPicker->selectedIndex());
}

TEST(DVScaleChordViewController, TurningTheScaleOnSwitchesTheHarmonizerFamily)
{
    Stage s;
    auto& p = *s.panel;
    // Turns the scale off before the type is set, because 209 belongs to the family offered
    // without a scale.
    s.session.SetScale(0, DVScaleTypeChromatic);
    s.session.SetChordType(0, static_cast<DVChordTypeEnum>(209));
    p.refresh();
    s.host.runUntilIdle();
    EXPECT_EQ(p.numberOfRowsInPicker(*p.chordRightPicker), 15);
    // 209 - 200 = 9.
    EXPECT_EQ(p.chordRightPicker->selectedIndex(), 9);

    s.choose(*p.scaleRightPicker, 1);
    EXPECT_EQ(s.session.GetScale(), DVScaleTypeMajor);
    EXPECT_EQ(p.numberOfRowsInPicker(*p.chordRightPicker), 7);
    // The row count comes from the panel and the cell count from the wheel itself, so this shows
    // the wheel was reloaded after the switch.
    EXPECT_EQ(p.chordRightPicker->cellCount(), 7 + 4);
    const int type = s.session.GetChordType();
    ASSERT_GE(type, 300);
    ASSERT_LE(type, 306);
    EXPECT_EQ(p.chordRightPicker->selectedIndex(), type - 300);
    // One choice changes two things: a single "will", then the new chord type, and the scale last.
    EXPECT_EQ(s.heard.calls, (std::vector<std::string>{"will", "chord " + std::to_string(type), "scale 1"}));

    // Between two scales the family stays.
    s.heard.calls.clear();
    s.choose(*p.scaleRightPicker, 3);
    EXPECT_EQ(s.heard.calls, (std::vector<std::string>{"will", "scale 3"}));
    // Off again: back to the remembered 200 family type.
    s.heard.calls.clear();
    s.choose(*p.scaleRightPicker, 0);
    EXPECT_EQ(p.numberOfRowsInPicker(*p.chordRightPicker), 15);
    // The types of the two families are remembered apart, so 209 survived the time the scale was
    // on.
    EXPECT_EQ(p.chordRightPicker->selectedIndex(), 9);
    EXPECT_EQ(s.heard.calls, (std::vector<std::string>{"will", "chord 209", "scale 0"}));
}

TEST(DVScaleChordViewController, AChordSetDimsTheScaleWheelAndOffLeavesOneRow)
{
    Stage s;
    auto& p = *s.panel;
    p.showChordMode(false);
    s.host.runUntilIdle();
    s.choose(*p.chordLeftPicker, 2);
    EXPECT_EQ(s.session.GetChordMode(), DVChordModeChordSet);
    // The chord page is showing, yet the wheel on the scale page is already switched off.
    EXPECT_FALSE(p.scaleRightPicker->enabled());
    ASSERT_TRUE(p.scaleDisabledOverlay());
    EXPECT_FALSE(p.scaleDisabledOverlay()->isHidden());
    EXPECT_DOUBLE_EQ(p.scaleDisabledOverlay()->frame().center().x, p.scaleRightPicker->frame().center().x);
    // The rows themselves are dimmed as well, to the same 0.3 a disabled picker uses.
    EXPECT_DOUBLE_EQ(p.scaleRightPicker->cellForRow(0)->alpha(), 0.3);
    EXPECT_EQ(p.numberOfRowsInPicker(*p.chordRightPicker), 16);
    // Choosing a mode is told as the type it brings, here one from 400 up.
    EXPECT_EQ(s.heard.calls.back(), "chord " + std::to_string(s.session.GetChordType()));
    EXPECT_GE(s.session.GetChordType(), 400);

    s.choose(*p.chordLeftPicker, 0);
    EXPECT_TRUE(p.scaleRightPicker->enabled());
    EXPECT_TRUE(p.scaleDisabledOverlay()->isHidden());
    // Off is a family of one row, "-", which stands for type 0. The scale wheel comes back at the
    // same time.
    EXPECT_EQ(p.numberOfRowsInPicker(*p.chordRightPicker), 1);
    EXPECT_EQ(p.chordRightPicker->cellForRow(0)->mainTitleLabel()->text(), "-");
    EXPECT_EQ(s.heard.calls.back(), "chord 0");
}

TEST(DVScaleChordViewController, AStoredTypePastItsFamilyShowsTheFamilysLastRow)
{
    const struct
    {
        DVScaleTypeEnum scale;
        // One past the end of each family: 307 - 300 is row 7 of a list that ends at 6, and 215 -
        // 200 is row 15 of one that ends at 14.
        int stored, row;
    } cases[] = {{DVScaleTypeMajor, 307, 6}, {DVScaleTypeChromatic, 215, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Stage s;
        s.session.SetScale(0, c.scale);
        // As a project file from an older version leaves it.
        s.session.GetRunTimeData().SetChordType(0, c.scale, DVChordModeHarmonizer,
                                                static_cast<DVChordTypeEnum>(c.stored));
        // The active mode is kept apart from the type, so both have to be set for the harmonizer
        // to show.
        s.session.GetRunTimeData().SetActiveChordMode(0, DVChordModeHarmonizer);
        s.panel->refresh();
        s.host.runUntilIdle();
        EXPECT_EQ(s.panel->chordRightPicker->selectedIndex(), c.row);
        EXPECT_TRUE(s.panel->chordRightPicker->cellForRow(c.row)->isSelected());
        // The engine takes it into the family too.
        s.session.SetChordType(0, static_cast<DVChordTypeEnum>(c.stored));
        // Sets the same number through the session this time: 307 becomes 306 and 215 becomes 214.
        EXPECT_EQ(s.session.GetChordType(), c.stored - 1);
        EXPECT_EQ(s.session.GetChordMode(), DVChordModeHarmonizer);
    }
}

TEST(DVScaleChordViewController, TheLargeTabletShowsSevenRows)
{
    Stage s("ipadpro", 7);
    const double h = s.panel->view().bounds().height();
    // Seven visible rows need 7 / 2 = 3 blanks at each end, so 12 roots make 18 cells.
    EXPECT_EQ(s.panel->scaleLeftPicker->cellCount(), 12 + 6);
    // The bar is as high as one row, 308 / 7 = 44.
    EXPECT_DOUBLE_EQ(s.panel->barView->frame().height(), std::floor(h / 7));
    EXPECT_EQ(s.panel->scaleLeftPicker->cellHeight(), static_cast<int>(std::floor(h / 7)));
}

// Pictures of the scale page, of the chord page with a chord set, and of the scale page that set
// has dimmed. The inner blocks end one stage, and with it its session, before the next begins.
TEST(DVScaleChordViewController, FixturePages)
{
    for (const char* profile : {"ipad", "iphone5"}) {
        SCOPED_TRACE(profile);
        {
            Stage s(profile);
            s.session.SetRootKey(0, DVScaleRootA);
            s.session.SetScale(0, DVScaleTypeHalfWholeDiminished);
            s.panel->refresh();
            s.host.runUntilIdle();
            EXPECT_TRUE(
                s.host.renderPNG(uiprobe::fixturePath(std::string("scale-chord-scale-") + profile + ".png")));
        }
        {
            Stage s(profile);
            // 403 lies in the chord set family, so setting the type alone also selects that mode.
            s.session.SetChordType(0, static_cast<DVChordTypeEnum>(403));
            s.panel->refresh();
            s.panel->showChordMode(false);
            s.host.runUntilIdle();
            EXPECT_TRUE(s.host.renderPNG(
                uiprobe::fixturePath(std::string("scale-chord-chordset-") + profile + ".png")));
            s.panel->showScaleMode(false);
            s.host.runUntilIdle();
            EXPECT_TRUE(s.host.renderPNG(
                uiprobe::fixturePath(std::string("scale-chord-scale-disabled-") + profile + ".png")));
        }
    }
}
