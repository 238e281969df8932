// The velocity page against the application's session and the offline renderer, beside the active pads or
// keys page of group A on the offscreen host: the Live Play bar plays the selected sound through that page
// and steers the note-repeat velocity, the Default bar sets the default velocity, the lines show the notes;
// the page's layout per device, and its fixture pages on the tablet and a phone.
#include "Common/Views/Input/Velocity/DVVelocityComplexViewController.h"

#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Views/Input/Keys/DVKeysScrollViewController.h"
#include "Common/Views/Input/Keys/DVKeysViewController.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/Input/Pads/DVVelocityEventPackage.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/Common/Views/Input/Velocity/VelocitySession.h"
#include "tests/support/FixturePage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;
using velocitytest::VelocitySession;

namespace {

// One press or unpress notification from the velocity page, kept in order of arrival so that a
// test can pair them.
struct Posted
{
    bool press;
    int velocity;
};

} // namespace

// Adds the two pages to the shared session. A test calls open() once the session is started;
// close() must run before stop(), because the pages live on that session and host.
class VelocityPageTest : public VelocitySession
{
protected:
    void TearDown() override
    {
        close();
        VelocitySession::TearDown();
    }

    // The input page of group A in the mode, at the right, and the velocity page at the left.
    void open(bool keys)
    {
        // The session starts group A in pads mode, so only the keys branch has to switch the mode,
        // and it does so before it makes its page.
        const Size s = host->profile().screen;
        const bool pad = host->profile().isPad();
        if (keys) {
            session->SetGroupMode(0, eGroupDataModeKeys);
            auto page = make<DVKeysScrollViewController>(DVKeysScrollViewController::layoutNameForDevice());
            page->setGroupIndex(0);
            input = page;
        } else {
            auto page = make<DVPadsViewController>();
            page->setGroupIndex(0);
            input = page;
        }
        session->SetSelectedGroup(0);
        screen->addChild(input);
        velocity = make<DVVelocityComplexViewController>();
        screen->addChild(velocity);
        // The velocity page keeps its own width on the tablet, where the input page takes the rest
        // beside it after a 10-point gap. On a phone it keeps its own height and the input page
        // fills what lies below.
        const Size own = velocity->view().frame().size;
        if (pad) {
            input->view().setFrame({own.width + 10, 100, s.width - own.width - 10, s.height - 100});
            velocity->view().setFrame({0, 60, own.width, s.height - 60});
        } else {
            input->view().setFrame({0, own.height, s.width, s.height - own.height});
            velocity->view().setFrame({0, 0, s.width, own.height});
        }
        screen->view().addSubview(input->viewRef());
        screen->view().addSubview(velocity->viewRef());
        // The input page has to be active before a test touches the Live Play bar, since the bar's
        // presses reach the sound through that page. close() undoes this with deactivateView().
        input->willActivateView();
        input->activateView();
        pump(0.1);
        // The handlers capture this, and this is also the observer key by which close() removes
        // both of them. Without that removal they would write into a destroyed fixture.
        foundation::NotificationCenter::defaultCenter().addObserver(
            std::string(kDVVelocityDidPressNotification),
            [this](const foundation::Notification& n) {
                posted.push_back({true, DVVelocityEventPackage::eventForNotification(&n)->velocity});
            },
            this);
        foundation::NotificationCenter::defaultCenter().addObserver(
            std::string(kDVVelocityDidUnpressNotification),
            [this](const foundation::Notification& n) {
                posted.push_back({false, DVVelocityEventPackage::eventForNotification(&n)->velocity});
            },
            this);
    }
    // Can be called with nothing open, and more than once: tests that restart the session call it
    // before their first open(), when input is still null, and TearDown calls it again at the end.
    void close()
    {
        foundation::NotificationCenter::defaultCenter().removeObserver(this);
        if (input) input->deactivateView();
        velocity.reset();
        input.reset();
    }
    DVVelocityViewController& view() { return *velocity->velocityView(); }
    DVVelocityLiveBarView& live() { return *view().liveVelocityBar(); }
    // A window point on the Live Play bar at the velocity, at the bar's horizontal fraction.
    Point liveAt(int v, double across = 0.5)
    {
        // The inverse of the bar's mapping gives a height in the touch area, and converting to
        // nullptr turns it into the window coordinates that the host's touches take.
        View& area = live().touchArea();
        return area.convert(Point{area.bounds().width() * across, live().yCoordInTouchArea(v)}, nullptr);
    }
    MidiChannel& selected() { return *ProjectInfo::get().getGroup(0)->getMidiChannel(-1); }
    int countShownLines()
    {
        // Counts what is visible on screen, not the target alpha: a flashed line's target is 0
        // from the start, although it still shows. The 0.01 threshold leaves out lines that have
        // all but faded.
        int n = 0;
        for (int i = 0; i < DVVelocityViewController::kLiveLines; ++i)
            if (live().line(i)->presentationAlpha() > 0.01) ++n;
        return n;
    }

    void livePlay(bool keys);

    Ref<DVBaseInputViewController> input;
    Ref<DVVelocityComplexViewController> velocity;
    std::vector<Posted> posted;
};

// A finger on the Live Play bar plays the selected sound through the active input page.
void VelocityPageTest::livePlay(bool keys)
{
    {
        open(keys);
        // A default of 50 differs from the finger's 100, so the checks can tell which of the two
        // velocities the sequencer holds.
        selected().setVelocity(50);
        posted.clear();

        const int finger = host->touchDown(liveAt(100));
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_TRUE(posted[0].press);
        EXPECT_EQ(posted[0].velocity, 100);
        EXPECT_EQ(repeatVelocity(), 100);
        // The notification and the repeat velocity are set during the touch itself, but the note
        // starts only when the engine renders, here for ten cycles of 10 ms.
        pump(0.1);
        EXPECT_TRUE(selected().getNoteOn()) << "the page played the selected sound";
        EXPECT_EQ(selected().getLastVelocity(), 100) << "at the finger's velocity";

        // Sideways: the same height sends nothing, to the sequencer or to the page.
        session->GetSequencer()->GetArpPlayer(0).SetVelocity(33);
        host->move(finger, liveAt(100, 0.8));
        EXPECT_EQ(repeatVelocity(), 33);
        EXPECT_EQ(posted.size(), 1u);

        host->up(finger);
        ASSERT_EQ(posted.size(), 2u);
        EXPECT_FALSE(posted[1].press);
        EXPECT_EQ(repeatVelocity(), 50) << "the default velocity again";
        pump(1.0); // the voice's release
        EXPECT_FALSE(selected().getNoteOn()) << "lifting ends the note";
        host->flushAnimations();
    }
}

TEST_F(VelocityPageTest, LivePlayPlaysThroughThePadsPage)
{
    livePlay(false);
}

TEST_F(VelocityPageTest, LivePlayPlaysThroughTheKeysPage)
{
    livePlay(true);
}

TEST_F(VelocityPageTest, TheBarTakesSeveralFingersOnlyWithoutNoteRepeat)
{
    // Pads mode is enough here, because the number of fingers is decided by the velocity view and
    // not by the input page.
    open(false);
    const struct
    {
        bool repeat;
        std::size_t presses;
    } cases[] = {{false, 3}, {true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.repeat);
        // The settings tell the velocity view when the user switches note repeat.
        host->tap(c.repeat ? "1/16" : "off");
        EXPECT_EQ(view().noteRepeat(), c.repeat);
        posted.clear();
        std::vector<int> fingers;
        // Three fingers go down at velocities 40, 70 and 100, at 0.3, 0.5 and 0.7 of the width.
        // With note repeat on, the second and third are turned away and post nothing, neither on
        // the way down nor on lifting.
        for (int i = 0; i < 3; ++i) fingers.push_back(host->touchDown(liveAt(40 + 30 * i, 0.3 + 0.2 * i)));
        EXPECT_EQ(posted.size(), c.presses);
        for (int f : fingers) host->up(f);
        EXPECT_EQ(posted.size(), 2 * c.presses) << "every press has its unpress";
        host->flushAnimations();
    }

    // A group switch and a group-mode change lift the resting fingers, each with an unpress.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const int resting = host->touchDown(liveAt(60));
        // Cleared after the touch, so that the single entry expected below is the unpress and not
        // the finger's own press.
        posted.clear();
        if (pass == 0)
            velocity->willActivateGroupIndex(1);
        else
            foundation::NotificationCenter::defaultCenter().post(sessionnote::kGroupModeWillChange);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_FALSE(posted[0].press);
        host->up(resting);
        EXPECT_EQ(posted.size(), 1u) << "the lifted finger has no slot left";
    }

    // Switching note repeat off under a resting finger drops its slot without an unpress.
    const int finger = host->touchDown(liveAt(90));
    posted.clear();
    host->tap("off");
    EXPECT_EQ(view().touchEvents()->touchCount(), 0u);
    host->up(finger);
    EXPECT_TRUE(posted.empty());
}

TEST_F(VelocityPageTest, PadHitsFlashALineAtOnceAndThePollAnotherAtTheEnginesVelocity)
{
    open(false);
    auto& pads = dynamic_cast<DVPadsViewController&>(*input);
    // Pad 5 is made the selected sound, so selected() below reads the velocity of the note that
    // the pad plays.
    ProjectInfo::get().getGroup(0)->setCurrentChannel(5);
    channel(0, 5).setVelocity(90);
    host->flushAnimations();
    ASSERT_EQ(countShownLines(), 0);

    const int finger = host->touchDown(host->center(*pads.padButtonForIndex(5)));
    // Draws a frame without rendering sound, so the engine has no note to report yet and the one
    // line can only come from the pad itself.
    host->frame();
    EXPECT_EQ(countShownLines(), 1) << "the pad's own line, at once";
    EXPECT_EQ(live().line(0)->frame(), live().lineFrameForVeclocity(90));
    pump(0.06);
    EXPECT_EQ(countShownLines(), 2) << "and the engine's note, from the poll";
    EXPECT_EQ(live().line(1)->frame(), live().lineFrameForVeclocity(selected().getLastVelocity()));
    host->up(finger);
    host->flushAnimations();
}

TEST_F(VelocityPageTest, TheDefaultBarSetsTheSelectedSoundsDefaultVelocity)
{
    open(false);
    ProjectInfo::get().getGroup(0)->setCurrentChannel(3);
    // The edited flag is cleared first, so that finding it set afterwards is the work of the
    // touch.
    session->SetCurrentProjectEdited(false);
    DVVelocityBarView& bar = *view().defaultBar();
    View& area = bar.touchArea();
    auto at = [&](double y) { return area.convert(Point{area.bounds().width() / 2, y}, nullptr); };
    const int finger = host->touchDown(at(bar.yCoordInTouchArea(80)));
    EXPECT_EQ(channel(0, 3).getVelocity(), 80);
    EXPECT_TRUE(session->IsCurrentProjectEdited());
    EXPECT_EQ(bar.velocityIndicator().frame(), bar.lineFrameForVeclocity(80));
    EXPECT_EQ(repeatVelocity(), 80);
    // The first and last heights lie within the 10-point margins and still count as on the bar, so
    // they give the full 127 and 0. The middle one goes through the mapping both ways.
    const struct
    {
        double y;
        int velocity;
    } drags[] = {{5, 127}, {bar.yCoordInTouchArea(20), 20}, {area.bounds().height() - 3, 0}};
    for (const auto& d : drags) {
        host->move(finger, at(d.y));
        EXPECT_EQ(channel(0, 3).getVelocity(), d.velocity) << d.y;
    }
    host->move(finger, at(area.bounds().height() + 30));
    EXPECT_EQ(channel(0, 3).getVelocity(), 0) << "leaving the bar vertically changes nothing";
    // Above the bar the mapping itself would clamp to 127, so a velocity that is still 0 shows
    // that the move was ignored and not clamped.
    host->move(finger, at(-30));
    EXPECT_EQ(channel(0, 3).getVelocity(), 0);
    host->up(finger);
}

TEST_F(VelocityPageTest, TheTabletLeavesRoomForTheSettingsOfTheGroupsMode)
{
    // The velocity view ends 2 points above the divider, and the divider sits at the top of the
    // reserved strip: for pads the view is h - 83 high, for keys h - 212.
    const struct
    {
        bool keys;
        double reserved;
    } modes[] = {{false, 81}, {true, 210}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.keys);
        // SetUp has already started a session, so each round takes everything down and starts
        // again. That puts the group back in pads mode before open() chooses the round's mode.
        close();
        stop();
        start("ipad");
        open(m.keys);
        const double h = velocity->view().bounds().height();
        EXPECT_EQ(view().view().frame(), Rect(0, 0, velocity->view().bounds().width(), h - m.reserved - 2));
        EXPECT_EQ(velocity->arpSettingsDivider()->frame().minY(), h - m.reserved);
        EXPECT_FALSE(velocity->arpSettingsView()->is3DTouchOptionPresent());
    }
}

TEST_F(VelocityPageTest, FixturePages)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        std::vector<uiprobe::PageCell> cells;
        for (bool keys : {false, true}) {
            close();
            stop();
            start(profile);
            open(keys);
            // The arpeggiator is switched together with the mode, so the two cells of a device
            // show it off with pads and on with keys. The setting is changed on the session
            // directly, hence the refresh.
            session->SetArpEnabledUser(0, keys);
            velocity->refresh();
            // The settings' other pages lie beside the first, in its scroll view.
            uiprobe::expectButtonsShownWhole(velocity->velocityView()->view(), host->window());
            uiprobe::expectButtonsShownWhole(*velocity->arpSettingsView()->noteRepeatFrame(), host->window());
            // Lines of live events: held notes, fingers and fading flashes.
            for (int v : {20, 45, 70, 95, 120}) view().touchEvents()->addFlashEvent(v);
            // A quarter of a second catches the flashes partway through their fade; the finger
            // goes down after that, and the picture is taken before it lifts.
            host->advance(0.25);
            const int finger = host->touchDown(liveAt(keys ? 110 : 80));
            host->advance(0.05);
            cells.push_back({keys ? "keys mode" : "pads mode", host->render(velocity->view())});
            host->up(finger);
            host->flushAnimations();
        }
        // An empty result stands for a page that was not written. Each profile gets its own file,
        // with both modes side by side in it.
        EXPECT_FALSE(
            uiprobe::writeFixturePage(std::string("DVVelocityComplexViewController-") + profile + ".png",
                                      "Velocity page", cells, 2)
                .empty());
    }
}
