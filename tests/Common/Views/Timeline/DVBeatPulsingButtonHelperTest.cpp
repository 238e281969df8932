// The count-in pulsing of the play and record buttons against a real session whose transport is moved by
// rendering the engine offline: which buttons take the pulsing look and when they get their own images
// back, when the display link runs, and the alpha curve over a beat.
#include "Common/Views/Timeline/DVBeatPulsingButtonHelper.h"

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/ImageContext.h"
#include "tests/Common/Views/Timeline/TimelineSession.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace ui;

namespace {

// Makes a new image on each call, so the tests can tell a button's images apart by reference and
// need not compare pixels.
Ref<Image> swatch(Color color)
{
    ImageContext ic({20, 20}, false, 2);
    ic.context().setFillColor(color);
    ic.context().fillRect({0, 0, 20, 20});
    return ic.image();
}

// The order matters: TransportButton stores its images by these indexes, and pulsingLook relies on
// 0 being normal and 1 highlighted.
constexpr std::array<unsigned, 4> kStates{kStateNormal, kStateHighlighted, kStateSelected,
                                          kStateSelected | kStateHighlighted};

// A transport button with its own image for each of the four states.
struct TransportButton
{
    Ref<Button> button = make<Button>(Rect{0, 0, 40, 40});
    std::array<Ref<Image>, 4> images;
    explicit TransportButton(double hue)
    {
        for (std::size_t i = 0; i < 4; ++i) {
            // The second colour component runs 0.2, 0.4, 0.6, 0.8, which gives the four states
            // different pictures.
            images[i] = swatch(Color{hue, 0.2 + 0.2 * static_cast<double>(i), 0.5, 1});
            button->setImage(images[i], kStates[i]);
        }
    }
    // While pulsing, the selected states borrow the images of the unselected ones: selected shows
    // the normal image, and selected with highlighted shows the highlighted one.
    bool pulsingLook() const
    {
        return button->imageForState(kStateSelected) == images[0] &&
               button->imageForState(kStateSelected | kStateHighlighted) == images[1];
    }
    // All four states must be back, so one borrowed image left behind is enough to fail.
    bool ownLook() const
    {
        for (std::size_t i = 0; i < 4; ++i)
            if (button->imageForState(kStates[i]) != images[i]) return false;
        return true;
    }
};

// Joins a session, an offline renderer and the helper under test. The helper is given bare button
// pointers, so the buttons are declared before it and outlive it.
class Pulsing : public testing::Test
{
public:
    void SetUp() override
    {
        session = &timelinetest::startSession(defaults, "pulsing", false);
        session->SetSelectedPattern(SelectedPattern(0, 0), false);
        renderer = std::make_unique<OfflineRenderer>(session->GetAudioControl());
        helper = std::make_unique<DVBeatPulsingButtonHelper>();
        helper->setPlayButton(play.button.get());
        helper->setRecordButton(record.button.get());
        // The last argument is the key by which TearDown removes this observer; the callback
        // writes to the fixture and must not outlive it.
        foundation::NotificationCenter::defaultCenter().addObserver(
            sessionnote::kBeatReset, [this](const foundation::Notification&) { ++beatResets; }, this);
    }
    // The order is the reverse of the setup: the observer and helper go first, then playback
    // stops, and the renderer is released before the session whose audio control it uses.
    void TearDown() override
    {
        foundation::NotificationCenter::defaultCenter().removeObserver(this);
        helper.reset();
        if (session->IsPlaying()) session->StopPlaying();
        renderer.reset();
        destroySessionMgr();
        // Runs what is still queued on the main loop so that it does not reach the next test. It
        // ends at the first turn with nothing to do, or after 100 turns.
        for (int turn = 0; turn < 100 && foundation::RunLoop::main().runOnce() > 0; ++turn) {}
    }

    // One engine cycle, the session's tick, then a display frame.
    void step()
    {
        // The order matters: rendering moves the transport, the session's tick picks that up, and
        // only then does the display frame let the helper see the new beat.
        std::vector<tStereo16bit> out(256);
        renderer->renderCycle(out.data(), 256);
        session->RunLoop();
        host.advance(1.0 / 60);
    }
    // Steps until the engine has reset the beat (at most ten seconds of audio).
    void stepUntilBeatReset()
    {
        // The counter is not cleared between calls, so a second call in the same test returns at
        // once. The limit of 2000 steps is 512,000 rendered frames.
        for (int i = 0; i < 2000 && beatResets == 0; ++i) step();
        ASSERT_GT(beatResets, 0) << "the engine never reset the beat";
    }

    test::HeadlessHost host;
    std::unique_ptr<foundation::UserDefaults> defaults;
    SessionMgr* session = nullptr;
    std::unique_ptr<OfflineRenderer> renderer;
    TransportButton play{0.3};
    TransportButton record{0.0};
    std::unique_ptr<DVBeatPulsingButtonHelper> helper;
    int beatResets = 0;
};

} // namespace

TEST(DVBeatPulsingButtonHelperAlpha, FallsFromBrightToDimOverEachBeat)
{
    // The values fit 0.2 + 0.6 * (1 + cos(pi * p)) / 2, with p the part of the beat that has
    // passed. At -1.75, p is 0.25 and the factor 0.8535534; at -0.5 the cosine is 0 and alpha 0.5.
    // A whole beat counts as the end of the one before, so -1.0 is dim while -0.999 is almost
    // fully bright.
    const struct
    {
        double beat, alpha, tolerance;
    } cases[] = {
        {-1.0, 0.2, 1e-6},
        {-2.0, 0.2, 1e-6},
        {-0.999, 0.8, 1e-4},
        {-0.5, 0.5, 1e-6},
        {-1.75, 0.2 + 0.6 * 0.8535534, 1e-5},
        {-3.25, 0.2 + 0.6 * 0.1464466, 1e-5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.beat);
        EXPECT_NEAR(DVBeatPulsingButtonHelper::alphaForBeat(c.beat), c.alpha, c.tolerance);
    }
    EXPECT_LT(DVBeatPulsingButtonHelper::alphaForBeat(-0.999), 0.8) << "just under the flash";
    EXPECT_GT(DVBeatPulsingButtonHelper::alphaForBeat(-0.999), 0.7999);
}

TEST_F(Pulsing, PlainPlaybackPulsesUntilTheBeatResetWithoutTheDisplayLink)
{
    ASSERT_TRUE(play.ownLook() && record.ownLook());
    session->StartPlaying();
    host.runUntilIdle();
    // The pulsing look is a swap of images, so it is already there before the engine has rendered
    // a cycle.
    EXPECT_TRUE(helper->isPlayAnimated());
    EXPECT_TRUE(play.pulsingLook());
    EXPECT_FALSE(helper->isRecordAnimated());
    EXPECT_TRUE(record.ownLook());
    stepUntilBeatReset();
    EXPECT_FALSE(helper->isPlayAnimated());
    EXPECT_TRUE(play.ownLook());
    EXPECT_FALSE(helper->isAnimating()) << "no count-in: the display link never starts";
    EXPECT_FALSE(helper->isExpectingBeatReset());
    // With no display link running, nothing has dimmed the button.
    EXPECT_EQ(play.button->imageAlpha(), 1);
    session->StopPlaying();
    host.runUntilIdle();
    EXPECT_TRUE(play.ownLook() && record.ownLook());
}

TEST_F(Pulsing, RecordingFromStopPulsesBothButtonsUntilTheFirstBeat)
{
    session->StartRecording();
    host.runUntilIdle();
    EXPECT_TRUE(helper->isPlayAnimated());
    EXPECT_TRUE(helper->isRecordAnimated());
    EXPECT_TRUE(play.pulsingLook() && record.pulsingLook());
    stepUntilBeatReset();
    // Here the reset begins the count-in instead of ending the pulsing: the beat count is negative
    // and climbs to 0.
    ASSERT_LT(session->GetCurrentBeatCount(), 0) << "the count-in runs";
    EXPECT_TRUE(helper->isAnimating());
    // Every frame of the count-in dims both buttons by the beat position.
    int frames = 0;
    // Both start at the opposite extreme, so the first frame replaces them.
    double dimmest = 1, brightest = 0;
    // Stops slightly before beat 0, where the buttons get their own images back and the checks in
    // the loop would no longer hold.
    while (session->GetCurrentBeatCount() < -0.01 && frames < 2000) {
        step();
        ++frames;
        const double beat = session->GetCurrentBeatCount();
        // The step may have crossed the limit since the loop condition was tested, so the beat is
        // checked again.
        if (beat >= -0.01) break;
        ASSERT_TRUE(play.pulsingLook() && record.pulsingLook()) << "beat " << beat;
        EXPECT_GE(play.button->imageAlpha(), 0.2 - 1e-6);
        EXPECT_LE(play.button->imageAlpha(), 0.8 + 1e-6);
        EXPECT_EQ(record.button->imageAlpha(), play.button->imageAlpha());
        dimmest = std::min(dimmest, play.button->imageAlpha());
        brightest = std::max(brightest, play.button->imageAlpha());
    }
    ASSERT_LT(frames, 2000);
    EXPECT_GT(frames, 100) << "a bar of count-in at the project tempo";
    // Staying within the bounds would also hold for a constant alpha; reaching near both ends
    // shows that it really sweeps.
    EXPECT_LT(dimmest, 0.25);
    EXPECT_GT(brightest, 0.75);
    // Covers the last hundredth of a beat, with a few frames to spare for the link to stop.
    for (int i = 0; i < 20 && helper->isAnimating(); ++i) step();
    EXPECT_GE(session->GetCurrentBeatCount(), 0);
    EXPECT_FALSE(helper->isAnimating()) << "the link stops at the first beat";
    EXPECT_TRUE(play.ownLook() && record.ownLook());
    EXPECT_EQ(play.button->imageAlpha(), 1);
    EXPECT_EQ(record.button->imageAlpha(), 1);
}

TEST_F(Pulsing, StoppingDuringTheCountInRestoresTheRecordButtonAtOnce)
{
    session->StartRecording();
    host.runUntilIdle();
    stepUntilBeatReset();
    // Goes some way into the count-in, so that the buttons are dimmed when recording stops.
    for (int i = 0; i < 30; ++i) step();
    ASSERT_LT(session->GetCurrentBeatCount(), 0);
    // Without this, an alpha of 1 at the end would not prove that anything was restored.
    ASSERT_LT(record.button->imageAlpha(), 1);
    session->StopRecording(false);
    // No engine cycle is rendered after the stop, so the restoring cannot depend on the transport
    // reaching another beat.
    host.runUntilIdle();
    EXPECT_FALSE(helper->isRecordAnimated());
    EXPECT_TRUE(record.ownLook());
    EXPECT_EQ(record.button->imageAlpha(), 1);
}
