// The dialog manager on the headless host: the stacking and overlay rules, slides and the return of a
// slid dialog, keyboard avoidance on tablet and phone, entries whose dialog was freed without a pop, and
// the dialogs that serve the unsaved-work question (titled and styled as the program's own) and the alert
// of the code below the screens.
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Views/Dialogs/DVDialogServices.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/Keyboard.h"
#include "tests/Common/Views/Dialogs/DialogStage.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

struct DialogManagerStage : DialogStage
{
    explicit DialogManagerStage(bool pad = true) : DialogStage(pad ? "ipad" : "iphone6") {}
    Ref<View> dialog(double w = 400, double h = 300)
    {
        auto v = make<View>(Rect(0, 0, w, h));
        v->setBackgroundColor(Color::white());
        return v;
    }
    int overlays() const
    {
        int n = 0;
        for (auto& v : root->view().subviews()) n += v.get() == overlay.overlayView();
        return n;
    }
    void keyboard(bool show, Rect r)
    {
        foundation::Dictionary info;
        info.set(std::string(kKeyboardFrameBeginUserInfoKey), keyboardRectValue(r));
        foundation::NotificationCenter::defaultCenter().post(
            std::string(show ? kKeyboardWillShowNotification : kKeyboardWillHideNotification), nullptr, {},
            info);
    }
};

} // namespace

TEST(DVDialogManager, StackingAndOverlayRules)
{
    enum Below { Nothing, WithOverlay, Plain };
    struct Case
    {
        Below below;
        bool overlay;
        bool lowerHidden;
        bool dimmed;
    };
    for (auto c : std::to_array<Case>({{Nothing, true, false, true},
                                       {Nothing, false, false, false},
                                       {WithOverlay, true, true, true},
                                       {WithOverlay, false, true, true},
                                       {Plain, true, false, true},
                                       {Plain, false, true, false}})) {
        SCOPED_TRACE(std::to_string(c.below) + (c.overlay ? " overlay" : " plain"));
        DialogManagerStage st;
        auto lower = st.dialog(), upper = st.dialog();
        if (c.below != Nothing) st.manager->showDialog(lower, c.below == WithOverlay);
        st.manager->showDialog(upper, c.overlay);
        EXPECT_EQ(st.overlays(), c.dimmed ? 1 : 0);
        if (c.below != Nothing) {
            EXPECT_EQ(lower->isHidden(), c.lowerHidden);
        }
        EXPECT_EQ(st.root->view().subviews().back(), upper) << "the new dialog is on top";
        EXPECT_EQ(upper->frame(), Rect(312, 234, 400, 300)) << "centred";
        EXPECT_EQ(st.manager->currentView(), upper.get());

        st.manager->hideDialog(upper);
        EXPECT_EQ(upper->superview(), nullptr);
        if (c.below != Nothing) {
            EXPECT_FALSE(lower->isHidden()) << "the new top shows again";
            EXPECT_EQ(st.overlays(), c.below == WithOverlay ? 1 : 0) << "it stays only for an overlay top";
            EXPECT_EQ(st.manager->currentView(), lower.get());
        }
        st.manager->hideDialog(lower);
        EXPECT_EQ(st.overlays(), 0);
        EXPECT_FALSE(st.manager->isSomeDialogVisible());
    }
}

TEST(DVDialogManager, PoppingUnknownOrEmptyAndFreedDialogs)
{
    DialogManagerStage st;
    auto a = st.dialog();
    st.manager->showDialog(a, true);
    st.manager->removeDialog(st.dialog()); // not on the stack: the top stays, shown
    EXPECT_EQ(st.manager->dialogCount(), 1u);
    EXPECT_EQ(st.overlays(), 1);

    // A screen frees its dialog without popping it: the entry goes, nothing dangles.
    a->removeFromSuperview();
    a.reset();
    EXPECT_EQ(st.manager->currentView(), nullptr);
    EXPECT_FALSE(st.manager->isSomeDialogVisible());
    auto b = st.dialog();
    st.manager->showDialog(b, false);
    EXPECT_FALSE(b->isHidden());
    st.manager->removeDialog(nullptr);
    EXPECT_EQ(st.overlays(), 0) << "a plain top: the overlay goes";
    st.manager->hideDialog(b);
    st.manager->removeDialog(b); // empty stack: the overlay rule still runs
    EXPECT_EQ(st.manager->dialogCount(), 0u);
}

TEST(DVDialogManager, SlidesAndTheReturnOfASlidDialog)
{
    DialogManagerStage st;
    auto slid = st.dialog();
    int finished = 0;
    st.manager->showDialogWithSlidingAnimation(slid, true, true, [&] { ++finished; });
    EXPECT_EQ(slid->frame(), Rect(312, 234, 400, 300)) << "the model value is the centre";
    EXPECT_EQ(slid->presentationFrame().y(), 234 + 768) << "drawn one root height below";
    st.host.advance(DVDialogManager::kSlideDuration + 0.02);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(slid->presentationFrame().y(), 234);

    // A plain dialog hides it; popping that brings it back, rising from 768 points below.
    auto plain = st.dialog(200, 100);
    st.manager->showDialog(plain, false);
    EXPECT_TRUE(slid->isHidden());
    st.manager->hideDialog(plain);
    EXPECT_FALSE(slid->isHidden());
    st.host.advance(0.01);
    EXPECT_GT(slid->presentationFrame().y(), 234 + 700);
    st.host.advance(DVDialogManager::kSlideDuration + 0.02);
    EXPECT_EQ(slid->presentationFrame().y(), 234);

    // The vertical slide-out starts fading the overlay 0.125 s later.
    st.manager->hideDialogWithSlidingAnimation(slid, true);
    EXPECT_FALSE(st.manager->isSomeDialogVisible());
    st.host.advance(0.1);
    EXPECT_EQ(st.overlay.overlayView()->presentationAlpha(), 1);
    st.host.advance(0.05);
    EXPECT_LT(st.overlay.overlayView()->presentationAlpha(), 1);
    st.host.advance(0.3);
    EXPECT_EQ(st.overlays(), 0);
    EXPECT_EQ(slid->superview(), nullptr);
}

TEST(DVDialogManager, KeyboardAvoidance)
{
    struct Case
    {
        bool pad;
        Rect keyboard;
        double rootHeight, y, shrunkHeight;
    };
    // Tablet: [(416 - 500) / 2] = -42 is not above 10: pinned at 10, 396 high. Phone: pinned at 0, kept.
    for (auto c : std::to_array<Case>(
             {{true, Rect(0, 768, 1024, 352), 768, 10, 396}, {false, Rect(0, 667, 375, 216), 667, 0, 500}})) {
        SCOPED_TRACE(c.pad);
        DialogManagerStage st(c.pad);
        auto d = st.dialog(300, 500);
        st.manager->showDialog(d, true);
        const Rect home = d->frame();
        st.keyboard(true, c.keyboard);
        EXPECT_EQ(st.manager->keyboardHeight(), c.pad ? 352 : 216);
        EXPECT_EQ(d->frame(), Rect(home.x(), c.y, 300, c.shrunkHeight));
        EXPECT_EQ(d->presentationFrame(), d->frame()) << "the first move jumps";
        st.keyboard(true, Rect(0, 0, 10, 10));
        EXPECT_EQ(st.manager->keyboardHeight(), c.pad ? 352 : 216) << "a second show changes nothing";
        st.keyboard(false, {});
        EXPECT_EQ(d->frame().height(), 500);
        EXPECT_EQ(d->frame().y(), std::max(0.0, std::round((c.rootHeight - 500) / 2)));
        EXPECT_EQ(st.manager->originalHeight(), 0);
        st.host.advance(0.3);
        st.keyboard(true, c.keyboard);
        EXPECT_NE(d->presentationFrame(), d->frame()) << "later moves animate";
        st.host.advance(0.3);
        st.manager->hideDialog(d);
    }
    {
        // A shrunk dialog laid out again (a dialog above it popped while the keyboard shows) keeps its
        // first height to go back to, and gets it back even when the keyboard hides under another dialog.
        DialogManagerStage st;
        auto d = st.dialog(300, 500);
        st.manager->showDialog(d, true);
        st.keyboard(true, Rect(0, 768, 1024, 352));
        auto above = st.dialog(200, 100);
        st.manager->showDialog(above, false);
        st.manager->hideDialog(above);
        EXPECT_EQ(d->frame().height(), 396);
        EXPECT_EQ(st.manager->originalHeight(), 500);
        st.manager->showDialog(above, true);
        st.keyboard(false, {});
        EXPECT_EQ(d->frame(), Rect(362, 134, 300, 500));
        st.manager->hideDialog(above);
        st.manager->hideDialog(d);
    }
    DialogManagerStage st;
    st.keyboard(true, Rect(0, 768, 1024, 352));
    EXPECT_TRUE(st.manager->isKeyboardVisible()) << "recorded with no dialog";
    auto small = st.dialog(300, 200);
    st.manager->showDialog(small, true);
    st.manager->hideDialog(st.dialog()); // the pop lays the top out for the keyboard
    EXPECT_EQ(small->frame().y(), 108) << "[(416 - 200) / 2]";
}

TEST(DVDialogManager, ServesTheUnsavedWorkQuestionAndAlerts)
{
    DialogManagerStage st;
    auto services = std::make_unique<DVDialogServices>(*st.manager);
    EXPECT_EQ(DVDialogService::shared(), services.get());
    std::vector<DVUnsavedWorkAnswer> answers;
    auto q = std::make_shared<DVUnsavedWorkDialog>();
    q->message = "Save changes to the project?";
    q->onAnswer = [&](DVUnsavedWorkAnswer a) {
        answers.push_back(a);
        EXPECT_FALSE(st.manager->isSomeDialogVisible()) << "off the stack before the answer";
    };
    DVDialogService::show(q);
    ASSERT_NE(services->viewFor(*q), nullptr);
    EXPECT_EQ(st.overlays(), 1);
    st.host.tap(*services->viewFor(*q)->button(1));
    EXPECT_EQ(answers, std::vector<DVUnsavedWorkAnswer>{DVUnsavedWorkAnswer::Discard});
    EXPECT_EQ(st.overlays(), 0);

    DVAlertService::raise("Warning", "Microphone is disabled.", "OK");
    EXPECT_TRUE(st.manager->isSomeDialogVisible());
    st.host.tap(*static_cast<Button*>(st.root->view().viewWithAccessibilityLabel("OK")));
    EXPECT_FALSE(st.manager->isSomeDialogVisible());

    DVDialogService::show(q);
    DVDialogService::hide(q); // the asker went away
    EXPECT_FALSE(st.manager->isSomeDialogVisible());
    services.reset();
    EXPECT_EQ(DVDialogService::shared(), nullptr);
    EXPECT_EQ(DVAlertService::shared(), nullptr);
}

// The question the services show for the code below the screens (the phone's quick actions ask it) is the
// program's own: titled by what it saves, with a light Cancel, a red Discard and a green Save on the
// dialog's button backgrounds.
TEST(DVDialogManager, TheServedQuestionIsTitledAndStyledAsTheProgramsOwn)
{
    for (const bool pad : {true, false}) {
        DialogManagerStage st(pad);
        auto services = std::make_unique<DVDialogServices>(*st.manager);
        for (const bool kit : {false, true}) {
            SCOPED_TRACE(testing::Message() << (pad ? "tablet" : "phone") << (kit ? " kit" : " project"));
            auto q = std::make_shared<DVUnsavedWorkDialog>();
            q->message = "Save your work before opening new project?";
            q->kitSaving = kit;
            DVDialogService::show(q);
            DVMessageDialogView* box = services->viewFor(*q);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->title(),
                      kit ? DVMessageDialogView::kUnsavedKitTitle : DVMessageDialogView::kUnsavedWorkTitle);
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_TRUE(box->button(i)->backgroundImageForState(kStateNormal)) << "button " << i;
            EXPECT_EQ(box->button(1)->titleColorForState(kStateNormal),
                      UIColorDVAdditional::buttonRedTextColor());
            EXPECT_EQ(box->button(2)->titleColorForState(kStateNormal),
                      UIColorDVAdditional::buttonGreenTextColor());
            if (!kit) {
                st.host.runUntilIdle();
                EXPECT_TRUE(st.host.renderPNG(uiprobe::fixturePath(std::string("unsaved-work-served-") +
                                                                   (pad ? "ipad" : "iphone6") + ".png")));
            }
            DVDialogService::hide(q);
        }
    }
}
