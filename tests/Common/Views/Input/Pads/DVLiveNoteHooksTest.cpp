/*
 * Checks how live notes and pressure-driven note repeat travel through the default notification
 * centre. A velocity event is packed by value into a notification, and an active receiver unpacks
 * it, keeps a copy and calls its note-on or note-off block. The note repeat helper turns touch
 * pressure into a rate, sets it in the session and announces the widget's new look in a
 * notification of its own. The tests post or call, then check what arrived on the very next lines,
 * so they rely on delivery within the call. Since the centre is shared, receivers and fixtures
 * have to stop observing when they go.
 */
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Views/Input/Pads/DVNoteRepeatWidgetHelper.h"
#include "Common/Views/Input/Pads/DVVelocityEventPackage.h"
#include "Common/Views/Input/Pads/DVVelocityEventReceiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One call of either block, where on tells which of the two it was. The values are copied out of
// the event, so a check does not depend on the event still existing.
struct Played
{
    bool on;
    int channel, velocity, note;
};

// A receiver wired as the pads page wires it, recording what its blocks were called with.
struct ReceiverRig
{
    DVVelocityEventReceiver receiver;
    std::vector<Played> played;
    // Both blocks capture this, so a rig has to stay at the address where it was built for as long
    // as its receiver is active.
    ReceiverRig()
    {
        receiver.setNoteOn([this](const DVVelocityEvent* e) {
            played.push_back({true, e->channel, e->velocity, e->note});
        });
        receiver.setNoteOff([this](const DVVelocityEvent* e) {
            played.push_back({false, e->channel, e->velocity, e->note});
        });
    }
};

DVVelocityEvent slot(int channel, int velocity, int note)
{
    DVVelocityEvent e;
    e.isUser = true;
    e.isFilled = true;
    // Channel numbers run through the whole session, 18 to a group: channel 20 lies in group 1,
    // channel 37 in group 2. The index and time below are fixed so that the package test can
    // recognise them afterwards.
    e.group = channel / 18;
    e.channel = channel;
    e.velocity = velocity;
    e.note = note;
    e.index = 7;
    e.time = 12.5;
    return e;
}

void post(const foundation::Notification& n)
{
    foundation::NotificationCenter::defaultCenter().post(n);
}

} // namespace

TEST(VelocityEventReceiver, PlaysCopiesOfThePressedAndReleasedEvents)
{
    ReceiverRig rig;
    rig.receiver.activate();
    rig.receiver.activate(); // a second activation does not double the notes

    DVVelocityEvent pool = slot(20, 99, 62);
    post(DVVelocityEventPackage::notification(kDVVelocityDidPressNotification, pool));
    // With a second observer from the repeated activation, this single press would have been
    // recorded twice.
    ASSERT_EQ(rig.played.size(), 1u);
    EXPECT_TRUE(rig.played[0].on);
    EXPECT_EQ(rig.played[0].channel, 20);
    EXPECT_EQ(rig.played[0].velocity, 99);
    EXPECT_TRUE(rig.receiver.isNoteOn());
    EXPECT_EQ(rig.receiver.noteNumber(), 62);

    // The page packs the unpress, then frees and reuses the slot before the notification is delivered.
    const auto unpress = DVVelocityEventPackage::notification(kDVVelocityDidUnpressNotification, pool);
    // The slot now holds other values, but the packed notification must still deliver channel 20
    // and velocity 99. A package that only pointed at the slot would release channel 40 and leave
    // the real note sounding.
    pool = slot(40, 10, 48);
    post(unpress);
    ASSERT_EQ(rig.played.size(), 2u);
    EXPECT_FALSE(rig.played[1].on);
    EXPECT_EQ(rig.played[1].channel, 20);
    EXPECT_EQ(rig.played[1].velocity, 99);
    EXPECT_FALSE(rig.receiver.isNoteOn());

    // The keyboard's key up ends the note with the copy kept from the last notification.
    post(DVVelocityEventPackage::notification(kDVVelocityDidPressNotification, slot(52, 64, 60)));
    // No event is passed in, so channel 52 and velocity 64 can come only from the copy kept at the
    // press. That press is played[2], which makes this release played[3].
    rig.receiver.fireNoteOff();
    ASSERT_EQ(rig.played.size(), 4u);
    EXPECT_FALSE(rig.played[3].on);
    EXPECT_EQ(rig.played[3].channel, 52);
    EXPECT_EQ(rig.played[3].velocity, 64);
    EXPECT_FALSE(rig.receiver.isNoteOn());
}

TEST(VelocityEventReceiver, IgnoresNotificationsWithoutAnEventAndWhenInactive)
{
    ReceiverRig rig;
    rig.receiver.activate();
    // A live note is started first, so the test can also see whether an unpress without an event
    // would wrongly end it.
    post(DVVelocityEventPackage::notification(kDVVelocityDidPressNotification, slot(3, 80, 60)));
    ASSERT_EQ(rig.played.size(), 1u);

    // The right key with a value of the wrong type: the lookup has to check what it finds and not
    // merely that something is there. The empty dictionary in the loop covers the absent key.
    foundation::Dictionary notAPackage;
    notAPackage.set("package", "text");
    for (const foundation::Dictionary& info : {foundation::Dictionary{}, notAPackage}) {
        post({std::string(kDVVelocityDidPressNotification), nullptr, {}, info});
        post({std::string(kDVVelocityDidUnpressNotification), nullptr, {}, info});
    }
    EXPECT_EQ(rig.played.size(), 1u) << "no event, no block";
    EXPECT_TRUE(rig.receiver.isNoteOn()) << "and the live note stays on";
    EXPECT_FALSE(DVVelocityEventPackage::eventForNotification(nullptr));

    rig.receiver.deactivate();
    post(DVVelocityEventPackage::notification(kDVVelocityDidPressNotification, slot(4, 80, 60)));
    post(DVVelocityEventPackage::notification(kDVVelocityDidUnpressNotification, slot(4, 80, 60)));
    EXPECT_EQ(rig.played.size(), 1u) << "a deactivated receiver calls nothing";

    {
        // The inner rig goes out of scope while still active, so only its destructor can remove
        // the observer. The outer one was deactivated above, which is why the count must be
        // exactly 0.
        ReceiverRig gone;
        gone.receiver.activate();
    }
    EXPECT_EQ(foundation::NotificationCenter::defaultCenter().observerCount(kDVVelocityDidPressNotification),
              0u)
        << "a destroyed receiver stops observing";
}

TEST(VelocityEventPackage, CarriesEveryFieldButTheFinger)
{
    DVVelocityEvent e = slot(37, 127, 71);
    e.isFlash = true;
    // Any address will do, as it is never followed. It has to differ from null so that the null
    // read back at the end proves the touch was left out of the package.
    e.touch = reinterpret_cast<const ui::Touch*>(&e);
    const auto n = DVVelocityEventPackage::notification(kDVVelocityDidPressNotification, e);
    EXPECT_EQ(n.name, kDVVelocityDidPressNotification);
    EXPECT_EQ(n.sender, nullptr);
    const auto back = DVVelocityEventPackage::eventForNotification(&n);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isUser && back->isFilled && back->isFlash);
    EXPECT_EQ(back->group, 2);
    EXPECT_EQ(back->channel, 37);
    EXPECT_EQ(back->velocity, 127);
    EXPECT_EQ(back->note, 71);
    EXPECT_EQ(back->index, 7);
    EXPECT_EQ(back->time, 12.5);
    EXPECT_EQ(back->touch, nullptr);
}

struct NoteRepeat : testing::Test
{
    NoteRepeat() { foundation::markMainThread(); }
    ~NoteRepeat() override
    {
        // The observer captures this and must be gone before the fixture is. The session is
        // destroyed after it, so nothing posted on the way down can reach the list.
        foundation::NotificationCenter::defaultCenter().removeObserver(this);
        destroySessionMgr();
    }
    void SetUp() override
    {
        foundation::NotificationCenter::defaultCenter().addObserver(
            "",
            [this](const foundation::Notification& n) {
                // The rfind call with position 0 tests for the prefix only. The filter keeps other
                // notifications out of the list, so the tests can count exactly one entry per
                // widget change.
                if (n.name.rfind("DV", 0) == 0 && n.name.find("NoteRepeatWidget") != std::string::npos)
                    seen.push_back(n);
            },
            this);
    }
    SessionMgr& session = createSessionMgr();
    std::vector<foundation::Notification> seen;
};

TEST_F(NoteRepeat, PressureBandsSetTheRateInTheEngineAndAnnounceTheWidget)
{
    struct Case
    {
        double pressure;
        int rate;
        float left, right;
    };
    // The bands end at 0.43, 0.63, 0.76, 0.9 and 1, and each upper edge still belongs to the lower
    // band. Inside a band the right value grows to 0.8 while the left one falls from 0.8: at 0.7
    // the right is 0.07 / 0.13 * 0.8 = 0.4308 and the left is the rest, 0.3692. The first band
    // keeps its left at 0, the last its right.
    const Case cases[] = {
        {0, 4, 0, 0},        {0.2, 4, 0, 0.2f * 0.8f / 0.43f},
        {0.43, 4, 0, 0.8f},  {0.431, 8, 0.796f, 0.004f},
        {0.63, 8, 0, 0.8f},  {0.7, 16, 0.369231f, 0.430769f},
        {0.76, 16, 0, 0.8f}, {0.9, 24, 0, 0.8f},
        {0.95, 32, 0.4f, 0}, {1.0, 32, 0, 0},
    };
    const int group = 2;
    const int channel = group * 18 + 5;
    // Read before the loop, as the reference for the last check. Passing -1 as the channel asks
    // for the rate of the group as a whole.
    const int otherGroupRate = session.GetArpRate(1, -1);
    for (const Case& c : cases) {
        SCOPED_TRACE("pressure " + std::to_string(c.pressure));
        const DVNoteRepeatBand band = DVNoteRepeatWidgetHelper::bandForPressure(c.pressure);
        EXPECT_EQ(band.rate, c.rate);
        EXPECT_NEAR(band.left, c.left, 1e-4);
        EXPECT_NEAR(band.right, c.right, 1e-4);

        // Without this the count of one below would also include the updates of earlier cases.
        seen.clear();
        DVNoteRepeatWidgetHelper::updateNoteRepeat(channel, c.pressure);
        EXPECT_EQ(session.GetArpRate(group, channel), c.rate) << "the rate reaches the engine";
        EXPECT_EQ(session.GetArpRate(group, -1), c.rate) << "and the group's note repeat plays at it";
        ASSERT_EQ(seen.size(), 1u);
        const foundation::Notification& n = seen[0];
        EXPECT_EQ(n.name, kDVUpdateNoteRepeatWidgetNotification);
        EXPECT_EQ(n.userInfo.getInteger("Channel"), channel);
        EXPECT_EQ(n.userInfo.getInteger("Beat"), c.rate);
        EXPECT_NEAR(*n.userInfo.getDouble("LAlpha"), c.left, 1e-4);
        EXPECT_NEAR(*n.userInfo.getDouble("RAlpha"), c.right, 1e-4);
    }
    EXPECT_EQ(session.GetArpRate(1, -1), otherGroupRate) << "another group's rate is left alone";
}

TEST_F(NoteRepeat, ShowAndHideAnnounceTheWidgetForTheChannel)
{
    DVNoteRepeatWidgetHelper::showWidget(16, {120.5, 64});
    DVNoteRepeatWidgetHelper::hideWidget(16);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, kDVShowNoteRepeatWidgetNotification);
    EXPECT_EQ(seen[0].userInfo.getDouble("PosX"), 120.5);
    EXPECT_EQ(seen[0].userInfo.getDouble("PosY"), 64.0);
    EXPECT_EQ(seen[0].userInfo.getInteger("Channel"), 16);
    EXPECT_EQ(seen[0].userInfo.getBool("Show"), true);
    EXPECT_EQ(seen[1].name, kDVShowNoteRepeatWidgetNotification);
    EXPECT_EQ(seen[1].userInfo.getInteger("Channel"), 16);
    EXPECT_EQ(seen[1].userInfo.getBool("Show"), false);
    // Showing and hiding share one notification name and differ in the Show flag. Only showing
    // carries a position, so an observer has to look at the flag before it reads PosX or PosY.
    EXPECT_FALSE(seen[1].userInfo.contains("PosX"));
}
