// The audio-input page against the application's session on the headless host: what activation and
// deactivation switch in the engine, the recording ring and beat flash at 120 BPM (also during the
// count-in), the threshold round trip, monitoring that the route change cuts before any poll, and fixture
// pages of the page while recording.
#include "Common/Views/Input/Streaming/DVStreamingViewController.h"

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVLiveInput.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/Image.h"
#include "tests/support/TestFiles.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace ui;

namespace {

// The fixture builds a complete session for each test in start() and takes it down in stop(). Both
// are callable from a test body, so one test can rebuild everything for another device. Group 2 is
// the recorder group and also the page's group. Music time moves through renderer->renderCycle()
// followed by session->RunLoop(), while UI time moves through host->advance(), so a test steps the
// two clocks separately.
struct AudioInputPage : testing::Test
{
    std::unique_ptr<foundation::UserDefaults> defaults;
    std::unique_ptr<test::HeadlessHost> host;
    std::unique_ptr<OfflineRenderer> renderer;
    Ref<ViewController> screen;
    Ref<DVStreamingViewController> page;
    SessionMgr* session = nullptr;
    // Holds the names of the page's activation notes in order of arrival. start() does not clear
    // it, so entries from before a restart would remain.
    std::vector<std::string> posted;

    void SetUp() override { start("ipad"); }
    void start(const std::string& profile)
    {
        foundation::markMainThread();
        // The counter gives each start() its own settings file, so a threshold stored by one test
        // is not read back by the next.
        static int n = 0;
        defaults = std::make_unique<foundation::UserDefaults>(
            dvtest::sandboxFile("audio-input-" + std::to_string(++n) + ".plist"));
        host = std::make_unique<test::HeadlessHost>(DeviceProfile::named(profile));
        // ProjectInfo borrows the defaults; the fixture's member keeps owning them, so they have
        // to stay alive while ProjectInfo is in use.
        ProjectInfo::resetForTesting(&AudioEngine::get(), defaults.get());
        ProjectInfo::get().getMetronome().setMetronome(false);
        session = &createSessionMgr();
        session->Initialize();
        ProjectInfo::get().bindEngineChannels();
        // The selection below asks for the scene ID at position 0, so a scene has to be appended
        // first.
        session->GetProjectData().GetSceneList().AddSceneAtEnd(SceneItem());
        session->SetSelectedScene(SelectedScene(session->GetProjectData().GetSceneList().GetSceneIDForPos(0)),
                                  false);
        session->RefreshChannelSetup();
        session->SetGroupMode(2, eGroupDataModeRecorder);
        session->SetSelectedGroup(2);
        // At 120 BPM a beat lasts 0.5 s and a sixteenth note 0.125 s. The timings in the tests
        // rest on this tempo.
        session->SetBpm(120, false);
        renderer = std::make_unique<OfflineRenderer>(session->GetAudioControl());
        auto& centre = foundation::NotificationCenter::defaultCenter();
        // Both observers are registered under this fixture as the owner, so the single
        // removeObserver() call in stop() drops them together.
        for (const char* name :
             {streamingnote::kStreamingViewDidActivate, streamingnote::kStreamingViewDidDeactivate})
            centre.addObserver(
                name, [this](const foundation::Notification& note) { posted.push_back(note.name); }, this);

        screen = make<ViewController>();
        host->setRoot(screen);
        page = make<DVStreamingViewController>();
        page->setGroupIndex(2);
        screen->addChild(page);
        screen->view().addSubview(page->viewRef());
        host->runUntilIdle();
    }
    // The order matters: the page is deactivated while the session still exists, the UI objects
    // and the renderer are released next, and the session goes last.
    void stop()
    {
        // Removed first, so the deactivation below does not add to the posted names.
        foundation::NotificationCenter::defaultCenter().removeObserver(this);
        // This also runs when the test never activated the page or has already deactivated it, so
        // both calls have to tolerate a page that is not active.
        page->willDeactivateView();
        page->deactivateView();
        if (session->IsPlaying()) session->StopPlaying();
        host.reset();
        page.reset();
        screen.reset();
        renderer.reset();
        // Some tests set the external route; this puts the built-in speaker back before the
        // session is destroyed.
        ProjectInfo::get().setSpeakerState(Audio::kSpeakerBuiltIn);
        destroySessionMgr();
    }
    void TearDown() override { stop(); }

    // Starts recording and runs one audio cycle, then one session tick, so that the sequencer has
    // entered the count-in. Music time is still negative when this returns.
    void startRecording()
    {
        session->StartRecording();
        std::vector<tStereo16bit> out(64);
        renderer->renderCycle(out.data(), 64);
        session->RunLoop();
        // A failed ASSERT leaves this helper only; the calling test carries on.
        ASSERT_TRUE(session->GetSequencer()->getIsCountIn());
    }
    // Renders and ticks the session until the music time reaches `beats`.
    void playUntil(double beats)
    {
        std::vector<tStereo16bit> out(64);
        // The bound of 60000 cycles of 64 frames, 3.84 million frames in all, turns a stalled
        // transport into a failure instead of an endless loop.
        for (int cycle = 0; cycle < 60000; ++cycle) {
            // A beat is 4096 units of music time, so 2.6 beats means 10649.6 units. The test comes
            // before the render, so a target already reached returns at once, and time never moves
            // backwards to meet an earlier one.
            if (static_cast<double>(session->GetCurrMusicTime().Get()) >= beats * 4096) return;
            renderer->renderCycle(out.data(), 64);
            session->RunLoop();
        }
        FAIL() << "the music time did not reach " << beats << " beats";
    }
};

} // namespace

TEST_F(AudioInputPage, ActivationArmsTheInputAndDeactivationUndoesIt)
{
    // The threshold and the group are set before activation, so the checks below show that
    // activation picks them up.
    ProjectInfo::get().setRecordingThreshold(0.42f);
    ProjectInfo::get().setCurrentGroup(2);
    page->activateView();
    EXPECT_TRUE(dvliveinput::isCapturingInput());
    EXPECT_EQ(dvliveinput::samplerMode(), dvliveinput::kSamplerRecorderGate);
    EXPECT_FLOAT_EQ(static_cast<float>(page->thresholdSlider()->value()), 0.42f);
    EXPECT_EQ(dvliveinput::monitorGroup(), 2);
    EXPECT_TRUE(page->timersRunning());
    EXPECT_EQ(posted, (std::vector<std::string>{streamingnote::kStreamingViewDidActivate}));

    page->activateView();
    EXPECT_EQ(posted.size(), 1u) << "activation runs once";

    // Deactivation has two steps: the first stops the timers, the second switches the engine off
    // and posts the note. The timers are checked between them to pin down which step stops them.
    page->willDeactivateView();
    EXPECT_FALSE(page->timersRunning());
    page->deactivateView();
    EXPECT_FALSE(dvliveinput::isCapturingInput());
    EXPECT_EQ(dvliveinput::samplerMode(), dvliveinput::kSamplerOff);
    EXPECT_FALSE(dvliveinput::isMonitorOn());
    EXPECT_EQ(posted, (std::vector<std::string>{streamingnote::kStreamingViewDidActivate,
                                                streamingnote::kStreamingViewDidDeactivate}));
}

TEST_F(AudioInputPage, AThresholdChangeIsStoredAndShown)
{
    page->activateView();
    // Calls the slider's callback directly, without a drag. The stored value is a float, hence the
    // float comparisons with 0.7.
    page->sliderValueChangedShouldAnimate(*page->thresholdSlider(), 0.7, false);
    EXPECT_FLOAT_EQ(ProjectInfo::get().getRecordingThreshold(), 0.7f);
    EXPECT_FLOAT_EQ(static_cast<float>(page->thresholdSlider()->value()), 0.7f);
}

TEST_F(AudioInputPage, At120BpmTheRingFillsOncePerBarAndTheCentreFlashesEveryBeat)
{
    page->activateView();
    startRecording();
    // Music time in beats (negative: the count-in), the ring's fill and the beat of the bar then.
    struct Case
    {
        double beats;
        double progress;
        int beat;
    };
    // The fill is the position within a bar of four beats, divided by four. At -3.5 the position
    // is 0.5, giving 0.125 and beat 1; at 4.25 the bar has wrapped to 0.25, giving 0.0625. The
    // rows must ascend because playUntil() can only go forward.
    const Case cases[] = {
        {-3.5, 0.125, 1}, {-1.0, 0.75, 4}, {0.0, 0.0, 1},     {1.0, 0.25, 2},
        {2.0, 0.5, 3},    {3.5, 0.875, 4}, {4.25, 0.0625, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beats);
        playUntil(c.beats);
        page->runLoop();
        // The tolerance is 0.04 of a beat, which leaves room for the part of a render cycle by
        // which playUntil() overshoots its target.
        EXPECT_NEAR(page->streamProgress()->progress(), c.progress, 0.01);
        EXPECT_EQ(page->metronome(), c.beat);
        EXPECT_FALSE(page->progressCenterImageView()->isHidden());
    }
    EXPECT_FLOAT_EQ(page->recordingAnimationTime(), 0.125f) << "a sixteenth note at 120 BPM";
    EXPECT_TRUE(page->isRecording());

    // A new beat lights the centre and it fades out within 0.125 s.
    playUntil(5.0);
    // The last row left the page in beat 1 of the second bar; beat 5.0 is the start of beat 2, so
    // this call sees a beat change and starts the flash.
    page->runLoop();
    // 0.07 s is a little over half of the 0.125 s fade. The wide bounds allow for the frame at
    // which the animation starts.
    host->advance(0.07);
    const double mid = page->progressCenterImageView()->presentationAlpha();
    EXPECT_GT(mid, 0.2);
    EXPECT_LT(mid, 0.8);
    host->advance(0.08); // the animation starts with the next frame
    EXPECT_NEAR(page->progressCenterImageView()->presentationAlpha(), 0.0, 1e-6);

    // The page learns of the stop at its next runLoop(), which clears the beat to -1, empties the
    // ring and hides the centre.
    session->StopRecording(false);
    page->runLoop();
    EXPECT_EQ(page->metronome(), -1);
    EXPECT_DOUBLE_EQ(page->streamProgress()->progress(), 0.0);
    EXPECT_TRUE(page->progressCenterImageView()->isHidden());
}

TEST_F(AudioInputPage, TheRouteChangeCutsSpeakerMonitoringBeforeAnyPoll)
{
    // The headphone button is enabled only with an external route, so this has to precede the
    // click.
    ProjectInfo::get().setSpeakerState(Audio::kSpeakerExternal);
    page->activateView();
    ASSERT_TRUE(page->headphoneButton()->isEnabled());
    page->clickHeadphone();
    ASSERT_TRUE(dvliveinput::isMonitorOn());
    ASSERT_TRUE(page->headphoneButton()->isSelected());

    // The device now plays through its speaker; the audio layer reports the change on the main loop.
    ASSERT_EQ(audio::AudioSession::shared().currentRoute().outputs.front().kind,
              audio::PortKind::BuiltInSpeaker);
    // Nothing advances the host between this post and the checks, so the page's route timer has no
    // chance to run and the cut has to come from the notification itself.
    foundation::NotificationCenter::defaultCenter().post(audio::kRouteChangeNotification);
    EXPECT_FALSE(dvliveinput::isMonitorOn());
    EXPECT_FALSE(page->isMonitor());
    EXPECT_FALSE(page->headphoneButton()->isEnabled());
    EXPECT_FALSE(page->headphoneButton()->isSelected());
}

TEST_F(AudioInputPage, ThePollAppliesTheProjectsRouteToo)
{
    ProjectInfo::get().setSpeakerState(Audio::kSpeakerExternal);
    page->activateView();
    page->clickHeadphone();
    ProjectInfo::get().setSpeakerState(Audio::kSpeakerBuiltIn);
    // Advancing by one poll interval is what lets the page notice the project's new state; this
    // test posts no route notification.
    host->advance(DVStreamingViewController::kRouteInterval);
    EXPECT_FALSE(dvliveinput::isMonitorOn());
    EXPECT_FALSE(page->headphoneButton()->isEnabled());
}

TEST_F(AudioInputPage, FixturePagesWhileRecording)
{
    for (const char* profile : {"ipad", "iphone4s"}) {
        SCOPED_TRACE(profile);
        // SetUp() has already started a session, so it is stopped before each profile starts its
        // own. TearDown() stops the last one.
        stop();
        start(profile);
        ProjectInfo::get().setSpeakerState(Audio::kSpeakerExternal);
        page->activateView();
        page->clickHeadphone();
        startRecording();
        playUntil(2.6);
        page->runLoop();
        // This stays within the 0.125 s fade, so the picture catches the centre while it is still
        // partly lit.
        host->advance(0.03);
        const Rect ring = page->streamProgress()->view().frame();
        EXPECT_GE(ring.x(), 0);
        EXPECT_LE(ring.x() + ring.width(), page->view().bounds().width());
        EXPECT_LE(ring.y() + ring.height(), page->view().bounds().height());
        EXPECT_TRUE(host->renderPNG(
            uiprobe::fixturePath(std::string("audio-input-page-recording-") + profile + ".png")));
    }
}

// The microphone glows in the group's palette colour; a group with no colour of the palette (a song that
// never set one reads -1) shows no glow rather than asking for an image that cannot exist.
TEST_F(AudioInputPage, TheGlowFollowsThePaletteColourAndNoneOutsideIt)
{
    struct Case
    {
        std::int32_t colour;
        bool glows;
    };
    // 0 and 17 are the two ends of the palette; -1 and 18 lie just outside it.
    for (const Case c : {Case{0, true}, Case{17, true}, Case{-1, false}, Case{18, false}}) {
        SCOPED_TRACE(c.colour);
        session->GetProjectData().SetGroupColor(2, c.colour);
        page->updateColors();
        EXPECT_EQ(page->glowBackImageView()->image() != nullptr, c.glows);
        EXPECT_EQ(page->glowFrontImageView()->image() != nullptr, c.glows);
    }
    // An image requested under an unknown name would be listed here, so an empty list shows that
    // the colours outside the palette led to no request.
    EXPECT_EQ(ui::Image::missingNames(), std::vector<std::string>{});
}
