// The undo and redo swipe strip on the offscreen host with a delegate that has the hosts' values (zones of
// 40, 180 and 180 points, the hosts' panel images) and undoes and redoes in a real session: the drag states
// and the offsets the delegate hears, releases in pending and armed zones, a second finger, interaction
// switched off mid-drag, a cancelled touch, and a swipe that undoes and redoes a step note.
#include "Common/Views/Timeline/DVUndoRedoView.h"

#include "Common/Additional/UIImage+DVAdditional.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/ViewController.h"
#include "tests/Common/Views/Timeline/TimelineSession.h"
#include "tests/support/FixturePage.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace ui;

namespace {

// The strip lies 100 points down and is 62 high, so a test finger at its middle touches y = 100 +
// 31 = 131.
constexpr double kStripY = 100;
constexpr double kStripHeight = 62;

// The hosts' delegate: their zone lengths and images, undo and redo through the session after checking
// again that a step exists. Every message is logged in order.
struct HostDelegate : DVUndoRedoViewDelegate
{
    // Both pointers are borrowed. SetUp fills them in before the strip gets this delegate, because
    // the answers below read the session without a null check.
    SessionMgr* session = nullptr;
    DVUndoRedoView* strip = nullptr;
    std::vector<std::string> log;
    // Every offset is kept here, while the log takes just the zeros. A test can then compare the
    // log exactly, whatever moves led up to the release.
    std::vector<std::int64_t> offsets;
    // Where the panels stood when the last undo or redo was asked for. The release test uses these
    // to tell that the action came before the panels' way home.
    double redoPanelXAtAction = 0, undoPanelXAtAction = 0;

    std::int64_t inactiveZoneLenght() override { return 40; }
    std::int64_t firstActionZoneLenght() override { return 180; }
    std::int64_t maxZoneLenght() override { return 180; }
    // Position 0 is the bottom of the history, with nothing below it to go back to.
    bool isActiveUndo() override { return session->GetCurrentUndoPos() > 0; }
    bool isActiveRedo() override
    {
        // A redo exists while an entry lies above the current one. With three entries, position 1
        // gives 2 < 3 and can redo, while position 2 gives 3 < 3 and cannot.
        return static_cast<std::size_t>(session->GetCurrentUndoPos() + 1) < session->GetUndoCount();
    }
    // Made once, as the hosts' cached stretchable images are, so a test can tell which one a panel shows.
    Ref<Image> undo = UIImageDVAdditional::stretchableImageNamed("UndoIco");
    Ref<Image> undoDisable = UIImageDVAdditional::stretchableImageNamed("UndoDisableIco");
    Ref<Image> redo = UIImageDVAdditional::stretchableImageNamed("RedoIco");
    Ref<Image> redoDisable = UIImageDVAdditional::stretchableImageNamed("RedoDisableIco");
    Ref<Image> undoImage() override { return undo; }
    Ref<Image> undoDisableImage() override { return undoDisable; }
    Ref<Image> redoImage() override { return redo; }
    Ref<Image> redoDisableImage() override { return redoDisable; }
    void performOffset(std::int64_t offset) override
    {
        offsets.push_back(offset);
        // A zero is sent when the panels are sent home and also when a drag falls back to the
        // touched state. The tests that compare the log drag straight into one zone, so they see a
        // single entry.
        if (offset == 0) log.push_back("offset 0");
    }
    void performUndo() override
    {
        // Logged before the check below, so a request that finds nothing to undo still shows up in
        // the log.
        log.push_back("undo");
        // Must come before the session acts, while the panels are still where the finger pulled
        // them.
        recordPanels();
        if (isActiveUndo()) session->Undo();
    }
    void performRedo() override
    {
        log.push_back("redo");
        recordPanels();
        if (isActiveRedo()) session->Redo();
    }
    void finalizeEditing() override { log.push_back("finalize"); }
    void recordPanels()
    {
        redoPanelXAtAction = strip->redoPanel()->frame().x();
        undoPanelXAtAction = strip->undoPanel()->frame().x();
    }
};

// Fixture with a real session, a strip across the full screen width and the logging delegate. The
// tests steer it with host fingers and read the strip's state, the panels' frames and the
// delegate's records. Animations stand still until a test flushes or advances the host, which lets
// it look between release and homecoming.
class UndoStrip : public testing::Test
{
public:
    // The default profile serves the TEST_F cases, whose fixtures are built without arguments. The
    // page test passes its own profile name.
    explicit UndoStrip(const char* profile = "ipad") : host(DeviceProfile::named(profile)) {}

    void SetUp() override
    {
        session = &timelinetest::startSession(defaults, "undo-strip", true);
        session->SetSelectedPattern(SelectedPattern(0, 0), false);
        session->SetPatternLength(SelectedPattern(0, 0), 1);
        // Gives the history a named entry below whatever a test adds. The swipe test expects its
        // text on the undo label once the note is undone.
        session->CaptureUndoPoint("Start", -1);
        drain();
        root = make<ViewController>();
        host.setRoot(root);
        const double width = host.profile().screen.width;
        strip = make<DVUndoRedoView>(Rect{0, kStripY, width, kStripHeight});
        root->view().addSubview(strip);
        // Session and strip go into the delegate before the strip learns of it, so a question
        // asked from setDelegate onwards finds both in place.
        delegate.session = session;
        delegate.strip = strip.get();
        strip->setDelegate(&delegate);
        host.runUntilIdle();
    }
    void TearDown() override
    {
        // The strip holds a plain pointer to the delegate, so the link is cut first. View and
        // controller go next and the session last, because the delegate's answers read the
        // session.
        strip->setDelegate(nullptr);
        strip.reset();
        root.reset();
        destroySessionMgr();
        drain();
    }
    static void drain()
    {
        // Runs queued main-loop work until a turn finds none. The limit of 100 turns ends the loop
        // even if work keeps queueing more work.
        for (int turn = 0; turn < 100 && foundation::RunLoop::main().runOnce() > 0; ++turn) {}
    }
    Point at(double x) const { return {x, kStripY + kStripHeight / 2}; }
    // 9999 stands for "nothing heard yet". It lies outside the -180 to 180 the tables expect, so a
    // missing message cannot pass for a right one.
    std::int64_t lastOffset() const { return delegate.offsets.empty() ? 9999 : delegate.offsets.back(); }
    double width() const { return host.profile().screen.width; }

    test::HeadlessHost host;
    std::unique_ptr<foundation::UserDefaults> defaults;
    SessionMgr* session = nullptr;
    Ref<ViewController> root;
    Ref<DVUndoRedoView> strip;
    HostDelegate delegate;
};

// Short state names keep the tables below readable as finger x, expected state, expected offset.
constexpr int I = DVUndoRedoView::kIdle, T = DVUndoRedoView::kTouched, RP = DVUndoRedoView::kRedoPending,
              RA = DVUndoRedoView::kRedoArmed, UP = DVUndoRedoView::kUndoPending,
              UA = DVUndoRedoView::kUndoArmed;

} // namespace

// Each case puts a finger down at x = 400 and replays its moves, checking state, offset and panel
// place after each one. An offset is the finger's x minus the drag's origin, which starts at 400
// and shifts once a pull passes 180 points. In the first case x = 600 would give 200, is held at
// 180, and the origin becomes 420, so 590 gives 170 and 410 lies 10 left of it.
TEST_F(UndoStrip, EveryStateAndMoveGivesTheDelegateItsOffset)
{
    struct Move
    {
        double x;
        int state;
        std::int64_t offset;
    };
    const struct
    {
        const char* name;
        // The rows are steps of one drag, so each depends on those before it. In the undo case the
        // pull stays at -180 down to x = 100 and still at 110. From there the numbers fit an
        // origin of 110 + 180 = 290: 120 gives -170, 275 gives -15 and 296 gives 6. The zone's
        // edge belongs to the armed state on the way out (440 gives 40, armed) and to the pending
        // state on the way back (460 gives 40, pending).
        std::vector<Move> moves;
    } cases[] = {
        {"redo side: armed at I, clamped at A with the origin following, back through pending to touched",
         {{410, RP, 10},
          {439, RP, 39},
          {440, RA, 40},
          {600, RA, 180},
          {590, RA, 170},
          {461, RA, 41},
          {460, RP, 40},
          {450, RP, 30},
          {410, T, 0},
          {395, UP, -25}}},
        {"undo side: a move without horizontal change goes left; clamped at A, then -M after coming back",
         {{400, UP, 0},
          {361, UP, -39},
          {360, UA, -40},
          {150, UA, -180},
          {100, UA, -180},
          {110, UA, -180},
          {120, UA, -170},
          {275, UP, -15},
          {285, UP, -5},
          {295, T, 0},
          {296, RP, 6}}},
        {"undo armed moving right out of the zone keeps the finger's offset",
         {{300, UA, -100}, {370, UP, -30}, {330, UA, -70}, {450, UP, 50}}},
        {"redo pending falls back to touched and then goes the other way",
         {{420, RP, 20}, {399, T, 0}, {380, UP, -20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, lastOffset() could return a value from the case before.
        delegate.offsets.clear();
        const int finger = host.touchDown(at(400));
        EXPECT_EQ(strip->undoRedoState(), T);
        for (const Move& m : c.moves) {
            SCOPED_TRACE("x " + std::to_string(m.x));
            host.move(finger, at(m.x));
            EXPECT_EQ(strip->undoRedoState(), m.state);
            EXPECT_EQ(lastOffset(), m.offset);
            // The panel the offset belongs to sits at its rest position plus the offset.
            const bool redoSide = m.state == RP || m.state == RA;
            // Moves with offset 0 skip both panel checks, since the touched state belongs to
            // neither side. The redo panel rests one full zone left of the screen, at -180, so an
            // offset of 40 puts it at -140.
            if (m.offset != 0 && redoSide) {
                EXPECT_EQ(strip->redoPanel()->frame().x(), -180 + static_cast<double>(m.offset));
            }
            // The undo panel rests at the right screen edge, and its negative offsets pull it
            // inwards. The width is truncated because the rest place is a whole number of points.
            if (m.offset != 0 && !redoSide) {
                EXPECT_EQ(strip->undoPanel()->frame().x(),
                          std::trunc(width()) + static_cast<double>(m.offset));
            }
        }
        strip->setUserInteractionEnabled(true); // ends the drag without an action, as the next case needs
        host.up(finger);
        host.flushAnimations();
        EXPECT_EQ(strip->undoRedoState(), I);
    }
    // The log is not cleared between the cases, so this one search covers all four drags.
    EXPECT_EQ(delegate.log.end(), std::find(delegate.log.begin(), delegate.log.end(), "undo"));
}

// With one step to undo and one to redo, each row drags from 400 into one zone and lets go. Moves
// of 30 points stay below the 40 that arm an action, and moves of 100 pass it. The exact log shows
// both the action and its place before the homecoming messages.
TEST_F(UndoStrip, ReleasePerformsOnlyInAnArmedZoneAndAlwaysGoesHome)
{
    session->AddStep(0);
    session->AddStep(4);
    session->Undo(); // one step to undo and one to redo
    drain();
    const struct
    {
        const char* name;
        double to;
        std::vector<std::string> log;
        const char* status;
    } cases[] = {
        {"redo pending", 430, {"offset 0", "finalize"}, nullptr},
        {"undo pending", 370, {"offset 0", "finalize"}, nullptr},
        {"redo armed", 500, {"redo", "offset 0", "finalize"}, "RedoStatusIco"},
        {"undo armed", 300, {"undo", "offset 0", "finalize"}, "UndoStatusIco"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.log.clear();
        const int finger = host.touchDown(at(400));
        host.move(finger, at(c.to));
        host.up(finger);
        // Checked before the animations are flushed. Once the panels are home, the same flag must
        // be true again.
        EXPECT_FALSE(strip->isPerformingTouches()) << "touches wait for the panels";
        if (c.status != nullptr) {
            // The action ran before the panels moved back.
            EXPECT_TRUE(delegate.redoPanelXAtAction != -180 ||
                        delegate.undoPanelXAtAction != std::trunc(width()));
        }
        host.flushAnimations();
        EXPECT_EQ(delegate.log, c.log);
        EXPECT_EQ(strip->redoPanel()->frame().x(), -180);
        EXPECT_EQ(strip->undoPanel()->frame().x(), std::trunc(width()));
        EXPECT_EQ(strip->undoRedoState(), I);
        EXPECT_TRUE(strip->isPerformingTouches());
        EXPECT_EQ(strip->statusView()->image() != nullptr, c.status != nullptr) << "no icon before an action";
        if (c.status != nullptr) {
            EXPECT_EQ(strip->statusView()->alpha(), 0) << "the status icon flashed and faded";
        }
        // Put the history back where it was for the next case.
        if (std::string(c.name) == "redo armed") session->Undo();
        if (std::string(c.name) == "undo armed") session->Redo();
        drain();
    }
}

// The strip passes an armed release on even when the delegate has nothing to undo. The delegate's
// own check then leaves the session alone, and the strip shows no status icon.
TEST_F(UndoStrip, NothingToUndoStillSendsTheUndoButShowsNoStatus)
{
    // Undo() returns false at the bottom of the history, which ends the loop. The position check
    // after it proves that the bottom was reached.
    while (session->Undo()) {}
    drain();
    ASSERT_EQ(session->GetCurrentUndoPos(), 0);
    ASSERT_FALSE(delegate.isActiveUndo());
    const int finger = host.touchDown(at(400));
    EXPECT_EQ(strip->undoRedoState(), T);
    EXPECT_EQ(strip->undoLabel()->text(), "");
    // Compares image identity, not pixels. That works because the delegate hands out the same
    // cached object at each call.
    EXPECT_EQ(strip->undoPanel()->image(), delegate.undoDisableImage())
        << (strip->undoPanel()->image() == delegate.undoImage() ? "undo" : "other");
    host.move(finger, at(200));
    EXPECT_EQ(strip->undoPanel()->image(), delegate.undoDisableImage()) << "armed, but nothing to undo";
    host.up(finger);
    host.flushAnimations();
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"undo", "offset 0", "finalize"}));
    EXPECT_EQ(strip->statusView()->alpha(), 0);
    EXPECT_EQ(strip->statusView()->image(), nullptr);
    EXPECT_EQ(session->GetCurrentUndoPos(), 0);
}

TEST_F(UndoStrip, SecondFingerDisabledInteractionAndCancelledTouch)
{
    // A second finger during a drag does not restart it: the origin stays with the first.
    int first = host.touchDown(at(400));
    host.move(first, at(450));
    ASSERT_EQ(strip->undoRedoState(), RA);
    const int second = host.touchDown(at(600));
    EXPECT_EQ(strip->undoRedoState(), RA);
    host.move(first, at(460));
    // The origin is still the first finger's 400, so 460 gives 60. A restart at the second
    // finger's 600 would have given -140.
    EXPECT_EQ(lastOffset(), 60);
    host.up(second);
    host.up(first);
    host.flushAnimations();
    EXPECT_EQ(strip->undoRedoState(), I);

    // Switching interaction off mid-drag sends the panels home without an action.
    delegate.log.clear();
    first = host.touchDown(at(400));
    host.move(first, at(200));
    ASSERT_EQ(strip->undoRedoState(), UA);
    strip->setUserInteractionEnabled(false);
    EXPECT_FALSE(strip->isUserInteractionEnabled());
    // The finger lifts after the drag has already been ended. The log must still hold one
    // homecoming and no undo.
    host.up(first);
    host.flushAnimations();
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"offset 0", "finalize"}));
    EXPECT_EQ(strip->undoPanel()->frame().x(), std::trunc(width()));
    EXPECT_EQ(strip->undoRedoState(), I);
    strip->setUserInteractionEnabled(true);
    host.flushAnimations();

    // A cancelled touch ends the drag like a release without action, and the strip takes the next drag.
    delegate.log.clear();
    first = host.touchDown(at(400));
    host.move(first, at(560));
    ASSERT_EQ(strip->undoRedoState(), RA);
    host.cancel(first);
    host.flushAnimations();
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"offset 0", "finalize"}));
    EXPECT_EQ(strip->redoPanel()->frame().x(), -180);
    EXPECT_EQ(strip->undoRedoState(), I);
    // A new touch must be accepted after the cancel. If the strip still held the cancelled finger
    // as its drag, it would not go to the touched state.
    first = host.touchDown(at(400));
    EXPECT_EQ(strip->undoRedoState(), T);
    host.move(first, at(380));
    EXPECT_EQ(strip->undoRedoState(), UP);
    host.up(first);
    host.flushAnimations();

    // Two fingers landing in the same event start nothing.
    Touch a, b;
    for (Touch* t : {&a, &b}) {
        t->attach(&host.window(), strip);
        t->apply({TouchPhase::Began, at(t == &a ? 300 : 500), host.now(), 0});
    }
    Event event;
    strip->touchesBegan({&a, &b}, event);
    EXPECT_EQ(strip->undoRedoState(), I);
    strip->touchesMoved({&a}, event);
    // The offsets are not cleared in this test, so the last one is the zero from the previous
    // drag. A drag started by the pair would have added another value.
    EXPECT_TRUE(delegate.offsets.empty() || lastOffset() == 0) << "no drag to move";
    EXPECT_EQ(strip->undoRedoState(), I);
}

// One step note goes through undo and redo by swipe alone. The labels are compared with the
// session's own texts, and the pattern is checked right after each release, before any animation
// has run.
TEST_F(UndoStrip, SwipesUndoAndRedoAStepNoteWithItsTexts)
{
    session->SetSelectedPad(0, 0);
    session->AddStep(0);
    drain();
    host.runUntilIdle();
    const SelectedPattern pattern(0, 0);
    ASSERT_FALSE(session->IsPatternEmpty(pattern));
    // The undo label shows the text of the entry at the current position, which is the step the
    // next undo takes back.
    const std::string text = session->GetUndoText(static_cast<std::size_t>(session->GetCurrentUndoPos()));
    ASSERT_NE(text.find("Add Step Note"), std::string::npos) << text;

    int finger = host.touchDown(at(500));
    EXPECT_EQ(strip->undoLabel()->text(), text);
    EXPECT_EQ(strip->redoLabel()->text(), "");
    EXPECT_EQ(strip->undoPanel()->image(), delegate.undoImage());
    EXPECT_EQ(strip->redoPanel()->image(), delegate.redoDisableImage());
    // 200 points to the left, beyond the 180 limit, so the drag is surely armed on release. The
    // redo swipe below covers the same way back.
    host.move(finger, at(300));
    host.up(finger);
    EXPECT_TRUE(session->IsPatternEmpty(pattern)) << "the undo ran on release";
    host.flushAnimations();
    host.runUntilIdle();
    EXPECT_EQ(strip->undoLabel()->text(),
              session->GetUndoText(static_cast<std::size_t>(session->GetCurrentUndoPos())));
    // The label has moved down one entry to the point SetUp captured, while the note's text has
    // gone over to the redo label.
    EXPECT_EQ(strip->undoLabel()->text(), "Start") << "the step before the note is next to undo";
    EXPECT_EQ(strip->redoLabel()->text(), text);
    EXPECT_EQ(strip->redoPanel()->image(), delegate.redoImage());

    finger = host.touchDown(at(300));
    host.move(finger, at(500));
    host.up(finger);
    EXPECT_FALSE(session->IsPatternEmpty(pattern)) << "the redo brought the note back";
    host.flushAnimations();
    host.runUntilIdle();
    EXPECT_EQ(strip->undoLabel()->text(), text);
    EXPECT_EQ(strip->redoLabel()->text(), "");
}

// The arrow of each panel image sits beside the panel's label with room between them: no dark arrow pixel
// within kGap points of the label's frame (the labels' texts reach their frames' edges on the arrow side).
TEST_F(UndoStrip, ThePanelArrowsKeepClearOfTheLabels)
{
    // Both values are in points. kGap is the room wanted on either side of a label, and kEdge is
    // the border skipped so that the panel's outline does not count as arrow.
    constexpr double kGap = 6;
    constexpr double kEdge = 2;
    const struct
    {
        Ref<Image> image;
        const Label* label;
    } panels[] = {{delegate.undo, strip->undoLabel().get()},
                  {delegate.undoDisable, strip->undoLabel().get()},
                  {delegate.redo, strip->redoLabel().get()},
                  {delegate.redoDisable, strip->redoLabel().get()}};
    for (const auto& panel : panels) {
        ASSERT_TRUE(panel.image && panel.label);
        const Image& image = *panel.image;
        // Negative insets widen the frame by kGap to the left and right. The top and bottom play
        // no part, because an arrow pixel in any row counts when its x falls within the room.
        const Rect room = panel.label->frame().inset({0, -kGap, 0, -kGap});
        int arrowPixels = 0;
        for (int py = 0; py < image.pixelHeight(); ++py)
            for (int px = 0; px < image.pixelWidth(); ++px) {
                // Turns pixels into points, the unit of the label's frame: at scale 2, pixel 8
                // lies at x = 4.
                const double x = px / image.scale(), y = py / image.scale();
                // The panel's outline runs along its edges; the arrow is inside.
                if (x < kEdge || y < kEdge || x > image.size().width - kEdge ||
                    y > image.size().height - kEdge)
                    continue;
                const Color c = image.pixel(px, py);
                // The three colour parts add up to 0 for black and 3 for white, so 1.2 keeps the
                // dark ink. Pixels less than half opaque are skipped too.
                if (c.alpha < 0.5 || c.red + c.green + c.blue > 1.2) continue; // not the arrow's dark ink
                ++arrowPixels;
                EXPECT_TRUE(x < room.minX() || x > room.maxX())
                    << "arrow pixel at " << x << " in the label's room " << room.minX() << "-" << room.maxX();
                // Leaves the whole test, the remaining panels included, so one misplaced arrow
                // does not report hundreds of pixels.
                if (x >= room.minX() && x <= room.maxX()) return; // one finding is enough
            }
        // Guards the check above: with no dark pixel found at all it would pass without having
        // tested anything.
        EXPECT_GT(arrowPixels, 0) << "each panel shows its arrow";
    }
}

// Carries only the profile name. The page test builds the strip fixture itself, because that
// fixture needs the profile in its constructor.
class UndoStripPage : public testing::TestWithParam<const char*>
{};

TEST_P(UndoStripPage, FixturePageShowsBothSidesMidSwipe)
{
    // An empty TestBody makes the fixture a concrete class that can be created inside another
    // test. GoogleTest does not run this object, so SetUp and TearDown are called by hand, around
    // everything that uses it.
    struct Page : UndoStrip
    {
        explicit Page(const char* profile) : UndoStrip(profile) {}
        void TestBody() override {}
    } page(GetParam());
    page.SetUp();
    page.session->SetSelectedPad(0, 0);
    page.session->AddStep(0);
    page.session->AddStep(4);
    page.session->Undo();
    page.drain();
    page.host.runUntilIdle();
    // Drags start at the middle of the screen so that both directions have room on the wide and
    // the narrow profile. A pull of -250 ends at the -180 limit.
    const double mid = page.width() / 2;
    std::vector<uiprobe::PageCell> cells;
    const struct
    {
        const char* label;
        double to;
    } pulls[] = {{"redo armed, pulled 120", mid + 120},
                 {"redo pending, pulled 30", mid + 30},
                 {"undo armed, held at -180", mid - 250}};
    for (const auto& pull : pulls) {
        const int finger = page.host.touchDown(page.at(mid));
        page.host.move(finger, page.at(pull.to));
        page.host.frame();
        cells.push_back({pull.label, page.host.render(*page.strip)});
        // Ends the drag before the finger lifts, so the armed pictures change no history and the
        // undo further down still has its step.
        page.strip->setUserInteractionEnabled(true);
        page.host.up(finger);
        page.host.flushAnimations();
    }
    // Released in the undo zone: the panels are home and the status icon is lit.
    const int finger = page.host.touchDown(page.at(mid));
    page.host.move(finger, page.at(mid - 200));
    page.host.up(finger);
    // Frame by frame until the icon has lit (0.25 s home, then 0.1 s to full), at most a second.
    for (int frame = 0; frame < 60 && page.strip->statusView()->alpha() < 1; ++frame)
        page.host.advance(1.0 / 60);
    EXPECT_EQ(page.strip->statusView()->alpha(), 1);
    page.host.advance(0.1); // the rise has run; the slow fade has only begun
    page.host.frame();
    cells.push_back({"after an undo: the status icon", page.host.render(*page.strip)});
    page.host.flushAnimations();
    // The profile is part of the file name, so the two instances do not overwrite each other's
    // page.
    const std::string path = uiprobe::writeFixturePage(std::string("DVUndoRedoView-") + GetParam() + ".png",
                                                       std::string("Undo strip, ") + GetParam(), cells, 1);
    EXPECT_FALSE(path.empty());
    page.TearDown();
}

INSTANTIATE_TEST_SUITE_P(Profiles, UndoStripPage, testing::Values("ipad", "iphone6"));
