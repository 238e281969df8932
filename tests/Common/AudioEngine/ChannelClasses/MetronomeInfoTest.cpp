/*
 * Checks when the metronome is on, usable and planning clicks, given its two stored switches, the
 * recording state, the group's mode and the audio route. The fixture gives each test its own
 * preferences path, a fake session whose mode and recording fields the tests write directly, and
 * an observer that keeps the payload of each change notification. The main run loop delivers those
 * notifications, so a test drains the loop before it counts them, while the getters can be read
 * straight after a setter.
 */
#include "Common/AudioEngine/ChannelClasses/MetronomeInfo.h"
#include "Common/AudioEngine/ChannelClasses/ILiveSession.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/Common/AudioEngine/ChannelClasses/LiveSetupFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

class MetronomeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        foundation::markMainThread();
        // The counter puts a new number in the file name for each test in the process, so switches
        // stored by one test are not the starting state of the next.
        static int counter = 0;
        const std::filesystem::path root = std::getenv("DRUMVALE_ROOT");
        path = (root / ("metronome-" + std::to_string(++counter) + ".plist")).string();
        defaults = std::make_unique<foundation::UserDefaults>(path);
        setLiveSession(&session);
        token = foundation::NotificationCenter::defaultCenter().addObserver(
            std::string(MetronomeInfo::kChangedNotification),
            [this](const foundation::Notification& n) { posted.push_back(n.userInfo); });
    }
    void TearDown() override
    {
        // Drain before removing the observer: its lambda captures this fixture, so queued
        // notifications are delivered while the fixture still exists and none are left for the
        // next test.
        drain();
        foundation::NotificationCenter::defaultCenter().removeObserver(token);
        setLiveSession(nullptr);
    }
    static void drain()
    {
        while (foundation::RunLoop::main().runOnce() > 0) {}
    }

    std::string path;
    std::unique_ptr<foundation::UserDefaults> defaults;
    RecordingSession session;
    foundation::ObserverToken token = foundation::kInvalidObserverToken;
    std::vector<foundation::Dictionary> posted;
};

} // namespace

TEST_F(MetronomeTest, StartsFromTheStoredSwitches)
{
    {
        MetronomeInfo m(defaults.get());
        EXPECT_FALSE(m.isMetronomeOn());
        EXPECT_FALSE(m.isAutoenableOn());
        EXPECT_TRUE(m.isMetronomeEnabled());
        m.setMetronome(true);
        EXPECT_TRUE(posted.empty()) << "the notification arrives one run-loop turn later";
        m.setAutoEnable(true);
    }
    foundation::UserDefaults reread(path); // written and synchronised before the setters returned
    EXPECT_TRUE(reread.boolForKey("MetronomeOn"));
    EXPECT_TRUE(reread.boolForKey("DVAutoEnableMetronomeOn"));
    MetronomeInfo again(&reread);
    EXPECT_TRUE(again.isMetronomeOn());
    EXPECT_TRUE(again.isAutoenableOn());

    // Two notifications for two setter calls, so constructing either object posted nothing. The
    // first payload still has auto-enable false because it holds the state at the time of
    // setMetronome, not at delivery.
    drain();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].getBool("MetronomeOn"), true);
    EXPECT_EQ(posted[0].getBool("DVMetronomeEnabled"), true);
    EXPECT_EQ(posted[0].getBool("DVAutoEnableMetronomeOn"), false);
    EXPECT_EQ(posted[1].getBool("DVAutoEnableMetronomeOn"), true);
}

// The recording rules: what the button shows, whether it can be used, and whether clicks are planned.
TEST_F(MetronomeTest, RecordingStateTable)
{
    // The rows follow three rules. Enabled means the group is not a recorder or the speaker is
    // external; on means the user's switch, or auto-enable when enabled; clicks need both. For
    // "off, auto, recorder, built-in speaker" enabled is false, so auto-enable has no effect and
    // all three are false.
    struct Case
    {
        const char* name;
        bool on, autoEnable;
        eGroupDataMode mode;
        Audio::eSpeakerState speaker;
        bool wantOn, wantEnabled, wantClicks; // while recording
    };
    const Case cases[] = {
        {"off, auto, pads", false, true, eGroupDataModePads, Audio::kSpeakerBuiltIn, true, true, true},
        {"off, no auto, pads", false, false, eGroupDataModePads, Audio::kSpeakerBuiltIn, false, true, false},
        {"on, pads", true, false, eGroupDataModePads, Audio::kSpeakerBuiltIn, true, true, true},
        {"on, recorder, built-in speaker", true, false, eGroupDataModeRecorder, Audio::kSpeakerBuiltIn, true,
         false, false},
        {"off, auto, recorder, built-in speaker", false, true, eGroupDataModeRecorder, Audio::kSpeakerBuiltIn,
         false, false, false},
        {"on, recorder, receiver", true, true, eGroupDataModeRecorder, Audio::kSpeakerReceiver, true, false,
         false},
        {"off, auto, recorder, headphones", false, true, eGroupDataModeRecorder, Audio::kSpeakerExternal,
         true, true, true},
        {"on, recorder, headphones", true, false, eGroupDataModeRecorder, Audio::kSpeakerExternal, true, true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row builds a new object on the same defaults, so both switches are set explicitly
        // to replace what the previous row stored.
        MetronomeInfo m(defaults.get());
        Audio::eSpeakerState route = c.speaker;
        m.bindRouteSpeakerState(&route);
        m.setMetronome(c.on);
        m.setAutoEnable(c.autoEnable);
        session.modes[0] = c.mode;
        session.recording = true;
        m.startRecord();
        EXPECT_EQ(m.isMetronomeOn(), c.wantOn);
        EXPECT_EQ(m.isMetronomeEnabled(), c.wantEnabled);
        EXPECT_EQ(m.shouldPlanClicks(), c.wantClicks);

        session.recording = false;
        m.stopRecord();
        EXPECT_EQ(m.isMetronomeOn(), c.on) << "back to the user's switch";
        // The speaker restriction applies only during a recording, so even the recorder rows on
        // the built-in speaker are usable again here.
        EXPECT_TRUE(m.isMetronomeEnabled());
        EXPECT_EQ(m.shouldPlanClicks(), c.on);
    }
}

TEST_F(MetronomeTest, SpeakerAndGroupChangesWhileRecording)
{
    MetronomeInfo m(defaults.get());
    Audio::eSpeakerState route = Audio::kSpeakerExternal;
    m.bindRouteSpeakerState(&route);
    m.changeSpeaker(Audio::kSpeakerExternal);
    m.setAutoEnable(true);
    session.modes[0] = eGroupDataModeRecorder;
    session.recording = true;
    m.startRecord();
    EXPECT_TRUE(m.shouldPlanClicks());
    // Deliver and discard what the setup posted, so that the count below covers the speaker change
    // alone.
    drain();
    posted.clear();

    // Headphones unplugged: the click must not reach the microphone.
    route = Audio::kSpeakerBuiltIn;
    m.changeSpeaker(Audio::kSpeakerBuiltIn);
    m.changeSpeaker(Audio::kSpeakerBuiltIn); // the same state again posts nothing
    EXPECT_FALSE(m.isMetronomeEnabled());
    EXPECT_FALSE(m.shouldPlanClicks());
    drain();
    EXPECT_EQ(posted.size(), 1u);

    // Plugged in again: auto-enable switches it on for the recording.
    route = Audio::kSpeakerExternal;
    m.changeSpeaker(Audio::kSpeakerExternal);
    EXPECT_TRUE(m.isMetronomeEnabled());
    // The user's switch was not set in this test, so the on state comes from auto-enable, applied
    // in the middle of a recording and not just at its start.
    EXPECT_TRUE(m.isMetronomeOn());

    // Selecting a pads group makes the click accessible whatever the output.
    route = Audio::kSpeakerBuiltIn;
    session.modes[0] = eGroupDataModePads;
    m.changeGroup(0);
    EXPECT_TRUE(m.isMetronomeEnabled());
}
