#pragma once
// What both mixers must do with their effect units and strips, checked the same way on the tablet mixer
// and the phone mixer: each screen's test supplies its mixer through MixerUnderTest and calls these. The
// session is the mixer controls' session (offline render, a click on pad 1 of group A).
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Views/Mixer/DVFXFaderViewController.h"
#include "Common/Views/Mixer/DVMixerEffectUnits.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/Common/Views/Mixer/FeatureToggles.h"
#include "tests/Common/Views/Mixer/MixerSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace mixertest {

struct MixerUnderTest
{
    ui::test::HeadlessHost* host = nullptr;
    DVMixerEffectUnits* units = nullptr;
    // What the root does when it moves to the mixer.
    std::function<void()> activate;
    // Brings the unit's panel on screen (the phone's FX tabs).
    std::function<void(int unit)> showUnit;
    std::function<DVFXFaderViewController&(int group)> strip;
};

class MixerScreenSession : public MixerSession
{
protected:
    void TearDown() override
    {
        setReverbToggle(false);
        foundation::NotificationCenter::defaultCenter().removeObserver(this);
        MixerSession::TearDown();
    }

    static bool metering(DVFXFaderViewController& s)
    {
        return s.fader()->levelMeter() != nullptr && s.fader()->levelMeter()->isPolling();
    }
    static int meteringCount(MixerUnderTest& m)
    {
        int n = 0;
        for (int g = 0; g < 4; ++g) n += metering(m.strip(g)) ? 1 : 0;
        return n;
    }

    // Taps the unit's effect name and lets the list slide in.
    static void openList(MixerUnderTest& m, int unit)
    {
        if (m.showUnit) m.showUnit(unit);
        m.host->runUntilIdle();
        DVFXViewController& panel = *m.units->panel(unit);
        m.host->up(m.host->touchDown(m.host->center(*panel.fxTitleLabel())));
        m.host->flushAnimations();
    }
    static void choose(MixerUnderTest& m, int row)
    {
        ASSERT_NE(m.units->fxSelection(), nullptr);
        m.host->tap(*m.units->fxSelection()->tableView()->cellForRow(ui::IndexPath{0, row}));
        m.host->flushAnimations();
    }

    // "No Effect" greys its unit's panel and any other effect brings it back; the list stays open while
    // the transport plays and closes while it is stopped; the same choice again changes nothing.
    void checkEffectChoices(MixerUnderTest& m)
    {
        const struct
        {
            int unit;
            int row;
            bool playing;
            Audio::eFX engine;
            bool stillEdited; // the project counts as changed after the choice
        } cases[] = {
            {1, 0, false, Audio::kFXNone, false},  {1, 1, false, Audio::kFXDelay, true},
            {1, 1, false, Audio::kFXDelay, false}, {0, 5, true, Audio::kFXLowPass, true},
            {0, 0, true, Audio::kFXNone, true},    {0, 2, false, Audio::kFXChorus, true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "unit " << c.unit << " row " << c.row << " playing " << c.playing);
            if (c.playing)
                session->StartPlaying();
            else if (session->IsPlaying())
                session->StopPlaying();
            session->SetCurrentProjectEdited(false);
            openList(m, c.unit);
            ASSERT_NE(m.units->fxSelection(), nullptr);
            EXPECT_EQ(m.units->fxSelection()->effectList(), m.units->fxList(c.unit));
            choose(m, c.row);
            EXPECT_EQ(unit(c.unit).getCurrentFX(), c.engine);
            EXPECT_EQ(m.units->selectedFxIndex(c.unit), c.engine);
            EXPECT_EQ(m.units->panel(c.unit)->enabled(), c.engine != Audio::kFXNone);
            EXPECT_EQ(m.units->panel(c.unit)->xEffectLabel()->isHidden(), c.engine == Audio::kFXNone);
            EXPECT_EQ(session->IsCurrentProjectEdited(), c.stillEdited);
            EXPECT_EQ(m.units->fxSelection() != nullptr, c.playing);
            if (m.units->fxSelection() != nullptr) {
                m.host->tap("Back");
                m.host->flushAnimations();
                EXPECT_EQ(m.units->fxSelection(), nullptr);
            }
        }
        if (session->IsPlaying()) session->StopPlaying();
    }

    // A second tap on an effect name while the list slides in opens nothing more.
    void checkTapWhileSlidingIn(MixerUnderTest& m)
    {
        if (m.showUnit) m.showUnit(0);
        m.host->runUntilIdle();
        m.units->showEffectsForController(*m.units->panel(0));
        ASSERT_TRUE(m.units->isSelectionShowing());
        DVFXSelection* first = m.units->fxSelection();
        m.units->showEffectsForController(*m.units->panel(1));
        EXPECT_EQ(m.units->fxSelection(), first);
        EXPECT_EQ(m.units->activeFxChannel(), 0);
        m.host->flushAnimations();
        EXPECT_FALSE(m.units->isSelectionShowing());
        EXPECT_EQ(m.units->fxSelection()->view().frame().x(), 0);
    }

    // The "Reverb" toggle gives 9 entries and its absence 8; a unit running the reverb when it goes is
    // switched off, and only then does the project change.
    void checkReverbToggle(MixerUnderTest& m)
    {
        setReverbToggle(true);
        ASSERT_EQ(m.units->fxList(0).size(), 9u);
        EXPECT_EQ(m.units->fxList(1).back(), "Reverb");
        unit(1).setCurrentFX(Audio::kFXReverb);
        m.activate();
        EXPECT_EQ(m.units->selectedFxIndex(1), Audio::kFXReverb);
        session->SetCurrentProjectEdited(false);
        setReverbToggle(true);
        EXPECT_FALSE(session->IsCurrentProjectEdited());
        EXPECT_EQ(unit(1).getCurrentFX(), Audio::kFXReverb);

        setReverbToggle(false);
        EXPECT_EQ(m.units->fxList(0).size(), 8u);
        EXPECT_EQ(m.units->fxList(1).size(), 8u);
        EXPECT_EQ(unit(1).getCurrentFX(), Audio::kFXNone);
        EXPECT_EQ(m.units->selectedFxIndex(1), 0);
        EXPECT_FALSE(m.units->panel(1)->enabled());
        EXPECT_TRUE(session->IsCurrentProjectEdited());
    }

    // Returning to the program reads the toggles again and activates the mixer: a ringing delay keeps
    // ringing and the project stays unchanged.
    void checkActivationLeavesTheEffectRunning(MixerUnderTest& m)
    {
        unit(0).setCurrentFX(Audio::kFXDelay);
        unit(0).setCurrentMix(1);
        unit(0).setCurrentX(0.2f);
        unit(0).setCurrentY(0.8f); // long feedback: the tail rings for seconds
        m.activate();
        render(44100);
        ASSERT_GT(peak(playClick(8192)), 0) << "the click did not sound";
        session->SetCurrentProjectEdited(false);
        setReverbToggle(false);
        m.activate();
        const auto after = render(44100);
        EXPECT_GT(peak(after, 2048), 0) << "the delay's tail was cut";
        EXPECT_FALSE(session->IsCurrentProjectEdited());
        EXPECT_EQ(unit(0).getCurrentFX(), Audio::kFXDelay);
        EXPECT_TRUE(m.units->panel(0)->enabled());
        unit(0).setCurrentFX(Audio::kFXNone);
        render(44100 * 3);
    }

    // A mute on a strip makes the group buttons redraw at once.
    void checkMuteRefreshesGroupButtons(MixerUnderTest& m)
    {
        int refreshes = 0;
        foundation::NotificationCenter::defaultCenter().addObserver(
            sessionnote::kShouldRefreshGroupButtons, [&](const foundation::Notification&) { ++refreshes; },
            this);
        m.strip(2).clickMute();
        EXPECT_EQ(refreshes, 1);
        EXPECT_TRUE(session->GetGroupMute(2));
        foundation::NotificationCenter::defaultCenter().removeObserver(this);
    }
};

} // namespace mixertest
