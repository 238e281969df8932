// The application's alert and the progress overlay on the headless host: answers and their delegates,
// the alert's hold on itself, taps on a covered alert, late message and colour changes; the overlay's
// single Cancel, its indicators, the phone's line breaks and dismissal.
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/Dialogs/DVProgressOverlayViewController.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/Common/Views/Dialogs/DialogStage.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// Pending work runs before the tap, and the half second afterwards leaves time for what the answer
// starts, so a test can check the dialog stack straight after calling tap.
struct Stage : DialogStage
{
    using DialogStage::DialogStage;
    void tap(View& view)
    {
        host.runUntilIdle();
        host.tap(view);
        host.advance(0.5);
    }
};

// Counts the answers and remembers which alert gave the last one. onAnswer runs inside the
// delegate callback, so whatever it shows comes up while the first alert is still being answered.
struct Answers : DVAlertViewDelegate
{
    int ok = 0, cancel = 0;
    int lastTag = -1;
    std::function<void()> onAnswer;
    void alertViewDidOk(DVAlertView& alert) override
    {
        ++ok;
        lastTag = alert.tag();
        // Calling an empty std::function throws, and most tests here set no onAnswer.
        if (onAnswer) onAnswer();
    }
    void alertViewDidCancel(DVAlertView& alert) override
    {
        ++cancel;
        lastTag = alert.tag();
        if (onAnswer) onAnswer();
    }
};

struct Cancels : DVProgressOverlayDelegate
{
    int count = 0;
    void cancelButtonDidClick() override { ++count; }
};

} // namespace

TEST(DVAlertView, AnswersReachTheDelegateAndTheAlertFreesItself)
{
    struct Case
    {
        bool oneButton;
        bool tapOk;
        bool withDelegate;
        int wantOk, wantCancel;
    };
    // The columns are one button, tap OK, delegate present, then the wanted OK and Cancel counts.
    // In the last two rows the recorder exists but is not attached, so both counts stay 0 while
    // the alert must still leave the stack and free itself.
    for (auto c : std::to_array<Case>({{true, true, true, 1, 0},
                                       {false, true, true, 1, 0},
                                       {false, false, true, 0, 1},
                                       {false, false, false, 0, 0},
                                       {true, true, false, 0, 0}})) {
        SCOPED_TRACE(std::string(c.oneButton ? "one" : "two") + (c.tapOk ? " ok" : " cancel") +
                     (c.withDelegate ? "" : " no delegate"));
        Stage st;
        Answers answers;
        DVAlertViewDelegate* delegate = c.withDelegate ? &answers : nullptr;
        std::weak_ptr<DVAlertView> weak;
        {
            auto alert = c.oneButton ? DVAlertView::initWithOneButton("OK", "Saved.", "Info", delegate)
                                     : DVAlertView::initWithTwoButton("Use", "Cancel", "Use it?",
                                                                      "Create folder", delegate);
            alert->setTag(7);
            alert->show();
            // The block's shared pointer ends right after this, so the lock that follows succeeds
            // only if the shown alert is kept alive by something other than the test.
            weak = alert;
        }
        auto alert = weak.lock();
        ASSERT_TRUE(alert) << "the shown alert holds itself";
        EXPECT_EQ(DVAlertView::alertShowing(st.manager->currentView()), alert.get());
        EXPECT_EQ(alert->alertView()->box()->title(), alert->title());
        Button* button = c.tapOk ? alert->alertView()->okButton() : alert->alertView()->cancelButton();
        ASSERT_TRUE(button);
        // The test's own reference has to go before the tap. If it were kept, the weak pointer
        // could not expire and the check that the alert is freed would fail for the wrong reason.
        alert.reset();
        st.tap(*button);
        EXPECT_EQ(answers.ok, c.wantOk);
        EXPECT_EQ(answers.cancel, c.wantCancel);
        if (c.withDelegate) {
            // Without a delegate lastTag would still be -1, so the tag is compared only when one
            // was attached.
            EXPECT_EQ(answers.lastTag, 7);
        }
        EXPECT_TRUE(weak.expired()) << "answered: freed";
        EXPECT_EQ(st.manager->dialogCount(), 0u);
    }
}

TEST(DVAlertView, ACoveredAlertIgnoresTapsUntilItShowsAgain)
{
    Stage st;
    Answers answers;
    auto alert = DVAlertView::initWithOneButton("OK", "First", "Error", &answers);
    alert->show();
    DVTwoButtonsDialogViewController* box = alert->alertView();
    auto cover = make<View>(Rect(0, 0, 300, 200));
    st.manager->showDialog(cover, true);
    EXPECT_TRUE(box->view().isHidden());
    // The click handler is called directly because a tap aimed at a hidden box would test touch
    // delivery instead. It is the handler itself that must ignore the click while the box is
    // hidden.
    box->clickOk();
    EXPECT_EQ(answers.ok, 0);
    st.manager->hideDialog(cover);
    EXPECT_FALSE(box->view().isHidden());
    // The ignored click must not have used up the answer: the same box, shown again, still reports
    // exactly one OK.
    st.tap(*box->okButton());
    EXPECT_EQ(answers.ok, 1);
}

TEST(DVAlertView, ADialogShownFromTheAnswerStaysOnTop)
{
    Stage st;
    Answers answers;
    // Declared outside the callback so that the second alert can be inspected after the first one
    // has been answered and freed.
    std::shared_ptr<DVAlertView> next;
    answers.onAnswer = [&] {
        next = DVAlertView::initWithOneButton("OK", "Second", "Error", nullptr);
        next->show();
    };
    auto first = DVAlertView::initWithTwoButton("Delete", "Leave", "First", "Info", &answers);
    first->showInfo();
    // The button is fetched while the alert is still held here; after the reset only the shown
    // alert's hold on itself keeps it alive until the tap.
    Button* ok = first->alertView()->okButton();
    first.reset();
    st.tap(*ok);
    ASSERT_TRUE(next);
    // A count of 1 shows that the first alert left the stack and that its removal did not take the
    // newly shown one with it.
    EXPECT_EQ(st.manager->dialogCount(), 1u);
    EXPECT_EQ(DVAlertView::alertShowing(st.manager->currentView()), next.get());
    EXPECT_FALSE(next->alertView()->view().isHidden());
    st.tap(*next->alertView()->okButton()); // an unanswered alert lives on by design
}

TEST(DVAlertView, LateMessageColoursAndTheBoxBuiltByTheTruncationCheck)
{
    Stage st;
    auto alert = DVAlertView::initWithTwoButton("Delete", "Leave", "short", "Info", nullptr);
    // The colour is set before any box exists, so the alert has to remember it and apply it when
    // the box is built. The check on the title colour after show relies on that.
    alert->setOkButtonColor(Color::fromWhite(0.5), kStateNormal);
    EXPECT_FALSE(alert->textWillTruncate());
    DVTwoButtonsDialogViewController* built = alert->alertView();
    // The box already exists here although nothing is on screen yet, so the new text has to reach
    // the built box as well as the alert.
    alert->setMessage("changed before show");
    alert->show();
    EXPECT_EQ(alert->alertView(), built) << "show uses the box the check built";
    EXPECT_EQ(built->box()->message(), "changed before show");
    EXPECT_EQ(built->okButton()->titleColorForState(kStateNormal), Color::fromWhite(0.5));
    alert->setMessage("changed after show");
    EXPECT_EQ(built->box()->message(), "changed after show");
    st.tap(*built->cancelButton());
}

// The box never grows past the screen: a message taller than the room left is cut, which the truncation
// check reports; a shorter text put in then gets a box of its own size, whole.
TEST(DVAlertView, AMessageTallerThanTheScreenIsCutAndReported)
{
    for (const char* profile : {"ipad", "iphone4s"}) {
        SCOPED_TRACE(profile);
        Stage st(profile);
        std::string longText;
        // 200 copies of a 25-character sentence make 5000 characters, more than the box can show
        // whole on either profile.
        for (int i = 0; i < 200; ++i) longText += "A pack the project uses. ";
        auto alert = DVAlertView::initWithTwoButton("Download", "Dismiss", longText, "Missing", nullptr);
        EXPECT_TRUE(alert->textWillTruncate());
        DVTwoButtonsDialogViewController* built = alert->alertView();
        const double screen = ui::DeviceProfile::named(profile).screen.height;
        EXPECT_LE(built->view().frame().height(), screen);
        alert->setMessage("Download the missing packs?");
        EXPECT_FALSE(alert->textWillTruncate());
        // The box built for the long text must shrink for the short one. Staying under half the
        // screen height shows that it was measured again and did not keep its old size.
        EXPECT_LT(built->view().frame().height(), screen / 2);
        alert->show();
        st.tap(*built->cancelButton());
    }
}

TEST(DVProgressOverlay, CancelOnceIndicatorsAndDismissal)
{
    Stage st;
    Cancels cancels;
    auto overlay = make<DVProgressOverlayViewController>();
    overlay->setDelegate(&cancels);
    overlay->showOver(&st.root->view());
    overlay->setActivityText("Importing");
    EXPECT_EQ(overlay->currentStateLabel()->text(), "Importing");
    EXPECT_FALSE(overlay->activityIndicator()->isHidden());
    EXPECT_TRUE(overlay->progressView()->isHidden());
    // The two indicators exclude each other: switching the line on hides the spinner, and
    // switching it off brings the spinner back.
    overlay->setLineIndicator(true);
    EXPECT_TRUE(overlay->activityIndicator()->isHidden());
    EXPECT_FALSE(overlay->progressView()->isHidden());
    overlay->setLineIndicator(false);
    EXPECT_FALSE(overlay->activityIndicator()->isHidden());
    st.host.advance(0.5); // faded in
    EXPECT_EQ(overlay->view().alpha(), 1.0);

    st.tap(*overlay->cancelButton());
    EXPECT_EQ(cancels.count, 1);
    EXPECT_TRUE(overlay->cancelButton()->isHidden()) << "Cancel can be pressed once";

    int ran = 0;
    overlay->dismiss([&] {
        EXPECT_EQ(overlay->view().superview(), nullptr) << "removed before the block runs";
        ++ran;
    });
    st.host.advance(0.5);
    // Exactly one run: the block is neither lost with the overlay nor repeated.
    EXPECT_EQ(ran, 1);

    auto plain = make<DVProgressOverlayViewController>();
    plain->showOver(&st.root->view());
    // An empty block is allowed, and the overlay must still be taken out of its parent.
    plain->dismiss({});
    st.host.advance(0.5);
    EXPECT_EQ(plain->view().superview(), nullptr);
}

TEST(DVProgressOverlay, PhonesBreakTheLineAfterAColon)
{
    // The stage's profile is the whole device: nothing else is set.
    for (const char* profile : {"ipad", "iphone6"}) {
        SCOPED_TRACE(profile);
        Stage st(profile);
        auto overlay = make<DVProgressOverlayViewController>();
        overlay->setActivityText("Rendering: scene 1");
        // On the phone the break goes in right after the colon and the blank that followed it is
        // kept, so the second line starts with a space.
        EXPECT_EQ(overlay->currentStateLabel()->text(),
                  st.host.profile().isPad() ? "Rendering: scene 1" : "Rendering:\n scene 1");
    }
}
