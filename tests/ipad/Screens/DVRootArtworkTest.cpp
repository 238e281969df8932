// The tablet root's toolbar and left panel as they look: every button shows its artwork in each state it
// takes (no titles), the metronome follows the engine's switch, the main menu sits in the mixer's shadow,
// the back button names the input page, and a count-in pulses the transport's own images.
#include "Common/AudioEngine/ChannelClasses/MetronomeInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Views/Performance/DVTempoViewController.h"
#include "ipad/Screens/DVRootViewController.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/Common/Views/Timeline/TimelineSession.h"
#include "tests/support/OnOffStates.h"
#include "tests/support/ShownRoot.h"
#include "tests/support/TestAppShell.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A pressed button that is also selected; it has artwork of its own, apart from either single
// state.
constexpr unsigned kSelectedHighlighted = ui::kStateSelected | ui::kStateHighlighted;

class DVRootArtworkTest : public testing::Test
{
protected:
    // The lambda reads defaults through this, so defaults is declared before stage. The host,
    // session and root references bind to fields of stage and therefore come after it.
    explicit DVRootArtworkTest(const char* profile = "ipad")
        : stage(profile, [this]() -> SessionMgr& {
              return timelinetest::startSession(defaults, "ipad-artwork", false);
          })
    {
        // Registered before the root is shown, so the layout is in place by the time the toolbar
        // can need it.
        DVTempoViewController::registerLayout();
        stage.show(nullptr);
    }

    DVLeftControlPanelViewController& panel() { return root->leftControlPanelView(); }
    DVTopToolbarViewController& toolbar() { return root->topToolbarView(); }

    std::unique_ptr<foundation::UserDefaults> defaults;
    dvtest::ShownRoot<DVRootViewController> stage;
    ui::test::HeadlessHost& host = stage.host;
    SessionMgr& session = stage.session;
    ui::Ref<DVRootViewController>& root = stage.root;
};

// Returns a bare pointer used only for comparing identity. The checks rely on a name giving the
// same Image object at each lookup.
ui::Image* named(const std::string& name)
{
    return ui::Image::named(name).get();
}

// The on/off names of a foreground or background for the five states they cover.
void expectOnOffImages(const ui::Button& b, const std::string& icon, const std::string& tile)
{
    // One suffix completes both names, so each turn checks the icon and the background of the same
    // state together.
    for (const auto& s : dvtest::kOnOffStates) {
        SCOPED_TRACE(icon + s.suffix);
        // Without this check a missing picture would pass unnoticed: the lookup and the button
        // could both give null, and null equals null.
        ASSERT_NE(named(icon + s.suffix), nullptr);
        EXPECT_EQ(b.imageForState(s.state).get(), named(icon + s.suffix));
        // The background is not compared with the named picture itself. It is enough that the
        // picture exists, that the button has a background for the state and that this one can
        // stretch.
        ASSERT_NE(named(tile + s.suffix), nullptr);
        ASSERT_NE(b.backgroundImageForState(s.state), nullptr);
        EXPECT_TRUE(b.backgroundImageForState(s.state)->isResizable());
    }
    EXPECT_EQ(b.titleForState(ui::kStateNormal), "");
}

// The name and its "Touch", "Down", "DownTouch", "Disabled" forms.
void expectAllStateImages(const ui::Button& b, const std::string& base)
{
    // The suffix is appended to the base, so "MenuLeftMain" in the selected and highlighted state
    // must show "MenuLeftMainDownTouch".
    const struct
    {
        unsigned state;
        const char* suffix;
    } states[] = {{ui::kStateNormal, ""},
                  {ui::kStateHighlighted, "Touch"},
                  {ui::kStateSelected, "Down"},
                  {kSelectedHighlighted, "DownTouch"},
                  {ui::kStateDisabled, "Disabled"}};
    for (const auto& s : states) {
        SCOPED_TRACE(base + s.suffix);
        // Guards the comparison below against two nulls being taken as a match.
        ASSERT_NE(named(base + s.suffix), nullptr);
        EXPECT_EQ(b.imageForState(s.state).get(), named(base + s.suffix));
    }
    EXPECT_EQ(b.titleForState(ui::kStateNormal), "");
}

} // namespace

TEST_F(DVRootArtworkTest, TransportAndPanelButtonsShowTheirArtworkInEveryState)
{
    expectOnOffImages(*toolbar().playButton(), "play_button_icon", "play_button_bg");
    expectOnOffImages(*toolbar().recordButton(), "record_button_icon", "record_button_bg");
    // The indices come from two places, the panel's own constants and the tool values, but
    // button() takes both.
    const struct
    {
        int index;
        const char* base;
    } panelButtons[] = {{DVLeftControlPanelViewController::kMainMenu, "MenuLeftMain"},
                        {DVLeftToolViewSoundBrowser, "MenuLeftSoundBrowser"},
                        {DVLeftToolViewVelocity, "MenuLeftVelocity"},
                        {DVLeftToolViewSampleEdit, "MenuLeftSampleEdit"},
                        {DVLeftToolViewPatternEdit, "MenuLeftPatternEdit"},
                        {DVLeftControlPanelViewController::kMixer, "MenuLeftMixer"}};
    for (const auto& p : panelButtons) {
        SCOPED_TRACE(p.base);
        expectAllStateImages(panel().button(p.index), p.base);
    }
    // The selected tool is drawn lit: its pixels differ from the same tile unselected.
    ui::Button& pattern = panel().button(DVLeftToolViewPatternEdit);
    // The same button is rendered twice with nothing but the selection changed, so a difference in
    // colour can come only from that.
    pattern.setSelected(true);
    const ui::Ref<ui::Image> lit = host.render(pattern);
    pattern.setSelected(false);
    const ui::Ref<ui::Image> plain = host.render(pattern);
    // The sample point lies 1.5 from the left edge at half the height. The two colours there have
    // to differ by more than the tolerance of 0.1.
    const ui::Point accent{1.5, pattern.bounds().height() / 2};
    EXPECT_FALSE(uiprobe::near(lit->colorAt(accent), plain->colorAt(accent), 0.1));
}

TEST_F(DVRootArtworkTest, MetronomeFollowsTheEngineAndShowsOffWhileDisabled)
{
    ui::Button& click = *toolbar().metronomeButton();
    EXPECT_EQ(click.titleForState(ui::kStateNormal), "");
    // Each row starts from the state the one before it left. The third keeps the metronome on but
    // disables it and expects the off image; the fourth enables it again and expects the on image
    // back.
    const struct
    {
        bool on, enabled;
        const char* shown;
    } cases[] = {{true, true, DVTopToolbarViewController::kMetronomeOnImage},
                 {false, true, DVTopToolbarViewController::kMetronomeOffImage},
                 {true, false, DVTopToolbarViewController::kMetronomeOffImage},
                 {true, true, DVTopToolbarViewController::kMetronomeOnImage}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "on " << c.on << " enabled " << c.enabled);
        // The button is driven by the values carried in the notification, so the test sends both
        // keys and does not touch the engine's switch.
        foundation::Dictionary info;
        info.set(std::string(MetronomeInfo::kOnKey), c.on);
        info.set(std::string(MetronomeInfo::kEnabledKey), c.enabled);
        foundation::NotificationCenter::defaultCenter().post(std::string(MetronomeInfo::kChangedNotification),
                                                             nullptr, {}, info);
        // Finishes work the post may have queued before the button is read.
        host.runUntilIdle();
        EXPECT_EQ(click.isEnabled(), c.enabled);
        ASSERT_NE(named(c.shown), nullptr);
        // currentImage is the picture for the state the button is in now, so the disabled row also
        // checks what a disabled button shows.
        EXPECT_EQ(click.currentImage().get(), named(c.shown));
    }
}

TEST_F(DVRootArtworkTest, MainMenuTakesTheMixersShadowAndTheBackButtonNamesTheInputPage)
{
    // The shadowed artwork replaces all five state images, not just the normal one, and going back
    // must restore all five.
    panel().clickMixer();
    host.flushAnimations();
    expectAllStateImages(panel().button(DVLeftControlPanelViewController::kMainMenu), "MenuLeftMainShadow");
    panel().clickBack();
    host.flushAnimations();
    expectAllStateImages(panel().button(DVLeftControlPanelViewController::kMainMenu), "MenuLeftMain");

    const struct
    {
        eGroupDataMode mode;
        const char* icon;
    } modes[] = {{eGroupDataModePads, "MenuLeftPads"},
                 {eGroupDataModeKeys, "MenuLeftKeys"},
                 {eGroupDataModeRecorder, "MenuLeftMic"}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.icon);
        // The mode is set first because showBackButton picks the icon from the mode of the
        // selected group. Calling it again for each row makes it choose anew.
        session.SetGroupMode(session.GetSelectedGroup(), m.mode);
        panel().showBackButton();
        const ui::Button& back = panel().backButton();
        EXPECT_FALSE(back.isHidden());
        EXPECT_EQ(back.titleForState(ui::kStateNormal), "");
        ASSERT_NE(named(m.icon), nullptr);
        EXPECT_EQ(back.imageForState(ui::kStateNormal).get(), named(m.icon));
        // The pressed form adds "Touch" to the same name, for example "MenuLeftPadsTouch".
        EXPECT_EQ(back.imageForState(ui::kStateHighlighted).get(), named(std::string(m.icon) + "Touch"));
    }
}

TEST_F(DVRootArtworkTest, ACountInPulsesThePlainTransportImages)
{
    // Recording onto the empty pattern counts in: both buttons show their plain image while selected.
    toolbar().startRecording();
    host.runUntilIdle();
    const ui::Button& play = *toolbar().playButton();
    const ui::Button& record = *toolbar().recordButton();
    // Both buttons stay selected during the count-in. What changes is the picture assigned to the
    // selected state, which is the off form for now.
    ASSERT_TRUE(play.isSelected() && record.isSelected());
    EXPECT_EQ(play.imageForState(ui::kStateSelected).get(), named("play_button_icon_off"));
    EXPECT_EQ(play.imageForState(kSelectedHighlighted).get(), named("play_button_icon_off_pressed"));
    EXPECT_EQ(record.imageForState(ui::kStateSelected).get(), named("record_button_icon_off"));
    EXPECT_NE(named("play_button_icon_off"), named("play_button_icon_on"))
        << "the pulse would not show on an image equal to the lit one";
    toolbar().stopRecording();
    toolbar().stopPlaying();
    host.runUntilIdle();
    // imageForState reads the picture assigned to a state whatever state the button is in, so the
    // restored lit images can be checked after stopping.
    EXPECT_EQ(play.imageForState(ui::kStateSelected).get(), named("play_button_icon_on"));
    EXPECT_EQ(record.imageForState(ui::kStateSelected).get(), named("record_button_icon_on"));
}
