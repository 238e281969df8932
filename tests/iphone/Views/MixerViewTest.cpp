// The phone mixer on the offscreen host with the application's session: the effect units' choices through
// the FX tabs, the list over the whole root, the "Reverb" toggle and the activation that must leave a
// ringing effect alone, the tabs' strips and panels, the meters that playback started on another screen
// does not start; the mixer inside the real root, opened from the top toolbar and given "Delay" on FX1;
// and fixture pages on a phone.
#include "iphone/Views/MixerView.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "iphone/Views/RootViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/Common/Views/Mixer/MixerScreenChecks.h"
#include "tests/support/FixturePage.h"
#include "tests/support/TestAppShell.h"

#include <gtest/gtest.h>

namespace MixerViewTesttest {

using namespace ui;

struct PhoneApp : ApplicationDelegate
{
    View* root = nullptr;
    Window* window() const override { return nullptr; }
    View* phoneRootView() const override { return root; }
};

class PhoneMixer : public mixertest::MixerScreenSession
{
protected:
    void show(const char* profile = "iphone6")
    {
        host = std::make_unique<test::HeadlessHost>(DeviceProfile::named(profile));
        holder = make<ViewController>();
        host->setRoot(holder);
        app.root = &holder->view();
        Application::shared().setDelegate(&app);
        shell = std::make_unique<dvtest::TestAppShell>(*session);
        shell->root = holder.get();
        mixer = make<MixerView>(*shell);
        shell->screen = DVScreenPerformance;
        // As the root places it: the screen's width, the height of its own layout.
        mixer->view().setFrame({0, 0, host->window().bounds().width(), mixer->view().frame().height()});
        holder->addChild(mixer);
        holder->view().addSubview(mixer->viewRef());
        host->runUntilIdle();
        m.host = host.get();
        m.units = &mixer->units();
        m.activate = [this] {
            shell->screen = DVScreenMixer;
            mixer->activateView();
            mixer->refresh();
        };
        m.showUnit = [this](int unit) { host->tap(unit == 0 ? "FX1" : "FX2"); };
        m.strip = [this](int g) -> DVFXFaderViewController& { return mixer->fxFaderView(g); };
    }
    void TearDown() override
    {
        Application::shared().setDelegate(nullptr);
        if (host) host->setRoot(nullptr);
        mixer.reset();
        holder.reset();
        host.reset();
        mixertest::MixerScreenSession::TearDown();
    }

    PhoneApp app;
    std::unique_ptr<test::HeadlessHost> host;
    Ref<ViewController> holder;
    std::unique_ptr<dvtest::TestAppShell> shell;
    Ref<MixerView> mixer;
    mixertest::MixerUnderTest m;
};

TEST_F(PhoneMixer, EffectChoicesGreyTheirPanelAndCloseTheListOnlyWhileStopped)
{
    show();
    m.activate();
    checkEffectChoices(m);
}

TEST_F(PhoneMixer, TheListCoversTheWholeRootAndASecondTapOpensNothingMore)
{
    show();
    checkTapWhileSlidingIn(m);
    EXPECT_EQ(mixer->fxSelection()->fxTitle(), "FX1 Select");
    EXPECT_EQ(mixer->fxSelection()->view().superview(), &holder->view());
    EXPECT_EQ(mixer->fxSelection()->view().frame().size, holder->view().bounds().size);
}

TEST_F(PhoneMixer, TheReverbToggleRebuildsBothLists)
{
    show();
    checkReverbToggle(m);
}

TEST_F(PhoneMixer, AnActivationLeavesTheProjectAndARingingDelayAlone)
{
    show();
    checkActivationLeavesTheEffectRunning(m);
}

TEST_F(PhoneMixer, AMuteRedrawsTheGroupButtons)
{
    show();
    checkMuteRefreshesGroupButtons(m);
}

// Mixer shows the four strips whole; FX1 and FX2 show their panel with the strips reduced to their sends;
// one tab is selected at a time.
TEST_F(PhoneMixer, TheTabsShowStripsOrOnePanel)
{
    for (const char* profile : {"iphone4s", "iphone5", "iphone6", "iphone6plus"}) {
        SCOPED_TRACE(profile);
        show(profile);
        const struct
        {
            const char* tab;
            int mode;
        } cases[] = {{"FX1", 1}, {"FX2", 2}, {"Mixer", 0}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.tab);
            host->tap(c.tab);
            host->runUntilIdle();
            EXPECT_EQ(mixer->mode(), c.mode);
            EXPECT_EQ(mixer->btnMixer()->isSelected(), c.mode == 0);
            EXPECT_EQ(mixer->btnFX1()->isSelected(), c.mode == 1);
            EXPECT_EQ(mixer->btnFX2()->isSelected(), c.mode == 2);
            EXPECT_EQ(mixer->fxView1()->view().isHidden(), c.mode != 1);
            EXPECT_EQ(mixer->fxView2()->view().isHidden(), c.mode != 2);
            for (int g = 0; g < 4; ++g) {
                EXPECT_EQ(mixer->fxFaderView(g).fader()->isHidden(), c.mode != 0);
                EXPECT_FALSE(mixer->fxFaderView(g).fx1Button()->isHidden());
            }
            // What is shown lies inside the part of the mixer the user sees, above the tab bar.
            const double tabTop = mixer->btnMixer()->frame().y();
            if (c.mode == 0) {
                for (int g = 0; g < 4; ++g) EXPECT_LE(mixer->fader(g)->frame().maxY(), tabTop);
            } else {
                DVFXViewController& panel = c.mode == 1 ? *mixer->fxView1() : *mixer->fxView2();
                const View& box = c.mode == 1 ? *mixer->fx1() : *mixer->fx2();
                const Rect f = box.convert(panel.view().frame(), &mixer->view());
                EXPECT_LE(f.maxY(), tabTop + 0.5);
                EXPECT_GE(f.y(), mixer->fxFaderView(0).fxBackground()->frame().maxY() - 0.5)
                    << "the panel covers the send buttons";
            }
        }
        TearDown();
        SetUp();
    }
}

// Playback started on another screen starts no meter; on the mixer it starts all four, and the Mixer tab
// restarts only meters that were running.
TEST_F(PhoneMixer, PlaybackStartedOnAnotherScreenStartsNoMeter)
{
    show();
    EXPECT_EQ(meteringCount(m), 0) << "a mixer just made";
    shell->screen = DVScreenPerformance;
    session->StartPlaying();
    EXPECT_EQ(meteringCount(m), 0);
    session->StopPlaying();
    shell->screen = DVScreenMixer;
    session->StartPlaying();
    EXPECT_EQ(meteringCount(m), 4);
    host->tap("FX1");
    EXPECT_EQ(meteringCount(m), 0);
    host->tap("Mixer");
    EXPECT_EQ(meteringCount(m), 4);
    session->StopPlaying();
    mixer->stopPlaying();
    host->advance(DVFXFaderViewController::kStopDelaySeconds + 0.1);
    EXPECT_EQ(meteringCount(m), 0);
    host->tap("FX2");
    host->tap("Mixer");
    EXPECT_EQ(meteringCount(m), 0) << "the Mixer tab while stopped";
}

TEST_F(PhoneMixer, FixturePage)
{
    for (const char* profile : {"iphone6", "iphone5"}) {
        SCOPED_TRACE(profile);
        show(profile);
        unit(0).setCurrentFX(Audio::kFXDelay);
        unit(0).setCurrentX(0.3f);
        m.activate();
        for (int g = 0; g < 4; ++g) m.strip(g).fader()->setLevelMeterValue(0.25 + 0.2 * g);
        host->runUntilIdle();
        std::vector<uiprobe::PageCell> cells{{"Mixer tab", host->render(mixer->view())}};
        host->tap("FX1");
        host->runUntilIdle();
        cells.push_back({"FX1 tab: Delay", host->render(mixer->view())});
        openList(m, 1);
        cells.push_back({"FX2's effect list", host->render(holder->view())});
        EXPECT_FALSE(uiprobe::writeFixturePage(std::string("iphone-mixer-") + profile + ".png",
                                               std::string("Phone mixer, ") + profile, cells, 3, 1)
                         .empty());
        TearDown();
        SetUp();
    }
}

// The mixer inside the real root: the top toolbar's mixer button, the FX1 tab, FX1's effect name, "Delay".
TEST_F(PhoneMixer, OpenTheMixerFromTheRootAndChooseDelayOnFX1)
{
    test::HeadlessHost h(DeviceProfile::named("iphone6"));
    dvtest::TestAppShell shell(*session);
    auto root = make<RootViewController>(*session, shell, nullptr, [] { return true; });
    shell.root = root.get();
    root->view().setFrame(h.window().bounds());
    h.setRoot(root);
    app.root = &root->rootView();
    Application::shared().setDelegate(&app);
    h.runUntilIdle();
    h.tap(root->topToolbar().mixButton());
    h.flushAnimations();
    MixerView& mixerView = root->mixerView();
    h.tap(*mixerView.btnFX1());
    h.runUntilIdle();
    h.up(h.touchDown(h.center(*mixerView.fxView1()->fxTitleLabel())));
    h.flushAnimations();
    ASSERT_NE(mixerView.fxSelection(), nullptr);
    EXPECT_EQ(mixerView.fxSelection()->view().superview(), &root->rootView());
    h.tap(*mixerView.fxSelection()->tableView()->cellForRow(IndexPath{0, 1}));
    h.flushAnimations();
    EXPECT_EQ(unit(0).getCurrentFX(), Audio::kFXDelay);
    EXPECT_EQ(mixerView.fxView1()->fxTitleLabel()->text(), "Delay");
    EXPECT_EQ(mixerView.fxSelection(), nullptr);
    EXPECT_FALSE(uiprobe::writeFixturePage("iphone-mixer-in-root.png", "Phone root on the mixer, FX1 Delay",
                                           {{"root", h.render()}}, 1, 1)
                     .empty());
    Application::shared().setDelegate(nullptr);
    h.setRoot(nullptr);
}

} // namespace MixerViewTesttest
