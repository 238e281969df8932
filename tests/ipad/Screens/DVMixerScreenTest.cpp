// The tablet mixer on the offscreen host with the application's session: the effect units' choices, the
// sliding list, the "Reverb" toggle and the activation that must leave a ringing effect alone, the strips'
// meters with the transport, the mute's group-button refresh; the mixer inside the real root, opened from
// the left panel and given "Delay" on FX1; and a fixture page of the screen.
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Views/Performance/DVTempoViewController.h"
#include "ipad/Screens/DVMixerViewController.h"
#include "ipad/Screens/DVRootViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/Common/Views/Mixer/MixerScreenChecks.h"
#include "tests/support/FixturePage.h"
#include "tests/support/TestAppShell.h"

#include <gtest/gtest.h>

namespace DVMixerScreenTesttest {

using namespace ui;

struct App : ApplicationDelegate
{
    Window* win = nullptr;
    Window* window() const override { return win; }
};

class TabletMixer : public mixertest::MixerScreenSession
{
protected:
    void show(const char* profile = "ipad")
    {
        host = std::make_unique<test::HeadlessHost>(DeviceProfile::named(profile));
        app.win = &host->window();
        Application::shared().setDelegate(&app);
        auto root = make<ViewController>();
        host->setRoot(root);
        mixer = make<DVMixerViewController>();
        mixer->view().setFrame(
            {0, 0, host->window().bounds().width() - 80, host->window().bounds().height() - 64});
        root->addChild(mixer);
        root->view().addSubview(mixer->viewRef());
        host->runUntilIdle();
        m.host = host.get();
        m.units = &mixer->leftPanel().units();
        m.activate = [this] {
            mixer->willActivateView();
            mixer->reload();
        };
        m.strip = [this](int g) -> DVFXFaderViewController& { return mixer->rightPanel().fxFaderView(g); };
    }
    void TearDown() override
    {
        Application::shared().setDelegate(nullptr);
        if (host) host->setRoot(nullptr);
        mixer.reset();
        host.reset();
        mixertest::MixerScreenSession::TearDown();
    }

    App app;
    std::unique_ptr<test::HeadlessHost> host;
    Ref<DVMixerViewController> mixer;
    mixertest::MixerUnderTest m;
};

TEST_F(TabletMixer, EffectChoicesGreyTheirPanelAndCloseTheListOnlyWhileStopped)
{
    show();
    m.activate();
    checkEffectChoices(m);
}

TEST_F(TabletMixer, ASecondTapWhileTheListSlidesInOpensNothingMore)
{
    show();
    checkTapWhileSlidingIn(m);
    EXPECT_EQ(mixer->leftPanel().fxSelection()->fxTitle(), "FX1 SELECT");
    EXPECT_EQ(mixer->leftPanel().fxSelection()->view().superview(), &mixer->leftPanel().view());
    EXPECT_EQ(mixer->leftPanel().fxSelection()->view().frame().size, mixer->leftPanel().view().bounds().size);
}

TEST_F(TabletMixer, TheReverbToggleRebuildsBothLists)
{
    show();
    checkReverbToggle(m);
}

TEST_F(TabletMixer, AnActivationLeavesTheProjectAndARingingDelayAlone)
{
    show();
    checkActivationLeavesTheEffectRunning(m);
}

TEST_F(TabletMixer, AMuteRedrawsTheGroupButtons)
{
    show();
    mixer->reload();
    checkMuteRefreshesGroupButtons(m);
}

// The meters run while the transport plays and the mixer is shown: playback started on another screen
// starts none, opening the mixer during playback starts all four, leaving it or stopping stops them
// (after the strips' 8 s grace).
TEST_F(TabletMixer, TheMetersFollowTheTransportWhileTheMixerIsShown)
{
    show();
    session->StartPlaying();
    mixer->reload();
    EXPECT_EQ(meteringCount(m), 0) << "playback started on another screen";
    m.activate();
    EXPECT_EQ(meteringCount(m), 4);
    mixer->deactivateView();
    host->advance(DVFXFaderViewController::kStopDelaySeconds + 0.1);
    EXPECT_EQ(meteringCount(m), 0);
    session->StopPlaying();
    m.activate();
    EXPECT_EQ(meteringCount(m), 0);
    session->StartPlaying();
    EXPECT_EQ(meteringCount(m), 4) << "the transport started on the mixer";
    session->StopPlaying();
    mixer->rightPanel().stopPlaying();
    host->advance(DVFXFaderViewController::kStopDelaySeconds + 0.1);
    EXPECT_EQ(meteringCount(m), 0);
}

TEST_F(TabletMixer, TheLargeTabletSpacesItsStripsBy17)
{
    for (const char* profile : {"ipad", "ipadpro"}) {
        SCOPED_TRACE(profile);
        show(profile);
        DVMixerRightViewController& right = mixer->rightPanel();
        const double spacing = std::string(profile) == "ipadpro" ? 17 : 16;
        for (const auto& c : right.faderSpacing()) EXPECT_EQ(c.constant(), spacing);
        for (int g = 0; g < 3; ++g)
            EXPECT_EQ(right.fader(g + 1)->frame().x() - right.fader(g)->frame().maxX(), spacing);
        const Rect whole = mixer->view().bounds();
        EXPECT_EQ(right.view().frame().maxX(), whole.maxX());
        for (int g = 0; g < 4; ++g) {
            const Rect f = right.fader(g)->convert(right.fader(g)->bounds(), &mixer->view());
            EXPECT_TRUE(whole.contains(f.origin) && f.maxY() <= whole.maxY()) << g;
        }
        TearDown();
        SetUp();
    }
}

TEST_F(TabletMixer, FixturePage)
{
    show();
    unit(0).setCurrentFX(Audio::kFXDelay);
    unit(0).setCurrentX(0.3f);
    m.activate();
    for (int g = 0; g < 4; ++g) m.strip(g).fader()->setLevelMeterValue(0.25 + 0.2 * g);
    host->runUntilIdle();
    std::vector<uiprobe::PageCell> cells{{"FX1 Delay, FX2 off", host->render(mixer->view())}};
    openList(m, 1);
    cells.push_back({"FX2's effect list", host->render(mixer->view())});
    EXPECT_FALSE(uiprobe::writeFixturePage("ipad-mixer.png", "Tablet mixer", cells, 2, 1).empty());
}

// The mixer inside the real root: the left panel's mixer button, FX1's effect name, "Delay".
TEST_F(TabletMixer, OpenTheMixerFromTheRootAndChooseDelayOnFX1)
{
    DVTempoViewController::registerLayout();
    test::HeadlessHost h(DeviceProfile::named("ipad"));
    app.win = &h.window();
    Application::shared().setDelegate(&app);
    dvtest::TestAppShell shell(*session);
    auto root = make<DVRootViewController>(*session, shell, nullptr);
    shell.root = root.get();
    root->view().setFrame(h.window().bounds());
    h.setRoot(root);
    h.runUntilIdle();
    h.tap(root->leftControlPanelView().button(DVLeftControlPanelViewController::kMixer));
    h.flushAnimations();
    ASSERT_EQ(root->currentScreen(), DVScreenMixer);
    DVMixerLeftViewController& left = root->mixerView().leftPanel();
    h.up(h.touchDown(h.center(*left.fxView1()->fxTitleLabel())));
    h.flushAnimations();
    ASSERT_NE(left.fxSelection(), nullptr);
    h.tap(*left.fxSelection()->tableView()->cellForRow(IndexPath{0, 1}));
    h.flushAnimations();
    EXPECT_EQ(unit(0).getCurrentFX(), Audio::kFXDelay);
    EXPECT_EQ(left.fxView1()->fxTitleLabel()->text(), "Delay");
    EXPECT_EQ(left.fxSelection(), nullptr);
    // The group buttons are lent to the mixer's right half.
    EXPECT_EQ(root->groupButtonsPanel().superview(), &root->mixerView().rightPanel().view());
    // Playback on the mixer starts the strips' meters; the root's stop handling stops them.
    session->StartPlaying();
    DVMixerRightViewController& right = root->mixerView().rightPanel();
    EXPECT_TRUE(right.fxFaderView(3).fader()->levelMeter()->isPolling());
    session->StopPlaying();
    root->didStopPlaying();
    h.advance(DVFXFaderViewController::kStopDelaySeconds + 0.1);
    for (int g = 0; g < 4; ++g) EXPECT_FALSE(right.fxFaderView(g).fader()->levelMeter()->isPolling()) << g;
    EXPECT_FALSE(uiprobe::writeFixturePage("ipad-mixer-in-root.png", "Tablet root on the mixer, FX1 Delay",
                                           {{"root", h.render()}}, 1, 1)
                     .empty());
    Application::shared().setDelegate(nullptr);
    h.setRoot(nullptr);
}

} // namespace DVMixerScreenTesttest
