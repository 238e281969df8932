// The name dialog on the headless host over a real dialog stack: which names enable Save and which show the
// warning, the length limits, the trimmed name, the overwrite question's paths, and the typed walk through
// the save dialog on the tablet and the narrowest phone with fixture pages.
#include "Common/Views/Dialogs/DVInputDialogViewController.h"

#include "Common/Views/Dialogs/DVAlertView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextUtils.h"
#include "tests/Common/Views/Dialogs/DialogStage.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace ui;

namespace {

// Records what the dialog reports and answers its questions from the two optionals, so a test can
// tell a plain no from an owner that gives no answer at all.
struct Owner : DVInputDialogDelegate
{
    std::vector<std::string> confirmed;
    int cancels = 0;
    std::optional<bool> taken;        // nothing: the owner does not check names
    std::optional<bool> askOverwrite; // nothing: the owner does not answer
    // Runs inside the name check, before the answer is returned, which lets a test change the
    // dialog stack in the middle of a confirmation.
    std::function<void()> whileChecking;
    void didConfirm(DVInputDialogViewController&, const std::string& text) override
    {
        confirmed.push_back(text);
    }
    void didCancel(DVInputDialogViewController&) override { ++cancels; }
    std::optional<bool> isFileExists(const std::string&) override
    {
        if (whileChecking) whileChecking();
        return taken;
    }
    std::optional<bool> shouldDisplayOverwriteMessage() override { return askOverwrite; }
};

// Puts a save dialog with its delegate on a real dialog stack and finishes the opening animations,
// so each test starts from a settled dialog.
struct NameStage : DialogStage
{
    Ref<DVSaveFileViewController> dialog;
    Owner owner;

    explicit NameStage(const char* device = "ipad", std::string preset = {}) : DialogStage(device)
    {
        foundation::markMainThread();
        dialog = make<DVSaveFileViewController>("Save Kit", "Kit Name", "Enter Kit Name", std::move(preset));
        dialog->setDelegate(&owner);
        manager->showDialog(*dialog);
        host.flushAnimations();
    }
    // The label and the image must both be visible for this to be true.
    bool warningShown() { return !dialog->alertLabel().isHidden() && !dialog->alertImage().isHidden(); }
    // Null unless the top of the stack is an alert, so it also serves as the test for whether the
    // overwrite question is up.
    DVAlertView* question() { return DVAlertView::alertShowing(manager->currentView()); }
};

} // namespace

TEST(DVInputDialog, NamesEnableSaveOrWarn)
{
    // Con, nul and lpt5 are device names reserved by Windows, refused in either case and even with
    // a trailing blank. com10 and console merely begin like one and pass. A slash, a dot and a
    // letter outside ASCII are refused as characters. The empty name disables Save without a
    // warning.
    const struct
    {
        const char* typed;
        bool saveEnabled;
        bool warning;
    } cases[] = {
        {"Con", false, true},   {"nul ", false, true},    {"lpt5", false, true},
        {"a/b", false, true},   {"a.b", false, true},     {"\xC3\xA9", false, true},
        {"com10", true, false}, {"console", true, false}, {"Drums & Bass (1)", true, false},
        {"", false, false},
    };
    NameStage st;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Typing adds to what the field holds, so each case starts from an empty field.
        st.dialog->textField().setText("");
        st.host.type(c.typed);
        st.host.runUntilIdle();
        EXPECT_EQ(st.dialog->okButton().isEnabled(), c.saveEnabled);
        EXPECT_EQ(st.warningShown(), c.warning);
    }
    // Blanks alone only disable Save.
    st.dialog->setInputText("   ");
    // The blanks are set directly because the field refuses a typed blank at the start of a name.
    EXPECT_FALSE(st.dialog->okButton().isEnabled());
    EXPECT_FALSE(st.warningShown());
}

TEST(DVInputDialog, LengthLimitsLeadingBlankAndTrimmedName)
{
    NameStage st;
    st.dialog->textField().setText("");
    st.host.type(" ");
    EXPECT_EQ(st.dialog->textField().textField()->text(), "") << "a blank cannot start a name";
    st.host.type(std::string(50, 'a'));
    // The fifty characters before this fit exactly, so this single one is the first past the limit
    // and must leave the text as it was.
    st.host.type("b");
    EXPECT_EQ(st.dialog->textField().textField()->text(), std::string(50, 'a'))
        << "a 51st character is refused";
    EXPECT_TRUE(st.dialog->okButton().isEnabled());

    st.dialog->textField().setText("");
    st.host.type("Kit 1   ");
    // Return confirms just as Save does. The three blanks at the end are cut, while the one inside
    // the name stays.
    st.host.key(Key::Return);
    EXPECT_EQ(st.owner.confirmed, std::vector<std::string>{"Kit 1"});
}

TEST(DVInputDialog, ALongPresetLeavesRoomForOneMoreCharacter)
{
    NameStage preset("ipad", std::string(60, 'p'));
    // The 60-character preset is cut to 49, one below the 50 that typing accepts.
    EXPECT_EQ(preset.dialog->textField().textField()->text(), std::string(49, 'p'));
}

TEST(DVInputDialog, OverwriteQuestionPaths)
{
    enum Answer { NoQuestion, Overwrite, Cancel };
    // An owner that does not check names counts as having a free name, and one that does not say
    // whether to ask gets the question. Only an explicit no suppresses it, and then a taken name
    // is not confirmed at all.
    const struct
    {
        const char* name;
        std::optional<bool> taken, askOverwrite;
        bool removeWhileChecking;
        Answer answer;
        bool questionShown;
        int confirms;
    } cases[] = {
        {"free name", false, std::nullopt, false, NoQuestion, false, 1},
        {"owner does not check names", std::nullopt, std::nullopt, false, NoQuestion, false, 1},
        {"taken, no answer about the question, Overwrite", true, std::nullopt, false, Overwrite, true, 1},
        {"taken, question wanted, Cancel", true, true, false, Cancel, true, 0},
        {"taken, question not wanted", true, false, false, NoQuestion, false, 0},
        {"taken, dialog removed while checking", true, true, true, NoQuestion, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NameStage st;
        st.owner.taken = c.taken;
        st.owner.askOverwrite = c.askOverwrite;
        // The dialog leaves the stack while it waits for the check, which then answers that the
        // name is taken. The dialog must notice it is gone: no question appears and nothing is
        // confirmed.
        if (c.removeWhileChecking) st.owner.whileChecking = [&] { st.manager->hideDialog(*st.dialog); };
        st.host.type("Live Kit");
        st.host.tap(st.dialog->okButton());
        st.host.flushAnimations();
        DVAlertView* q = st.question();
        // The presence of the question has to match the table before any button of it is tapped.
        ASSERT_EQ(q != nullptr, c.questionShown);
        if (q) {
            EXPECT_EQ(q->title(), DVInputDialogViewController::kDefaultOverwriteTitle);
            EXPECT_EQ(q->message(), DVInputDialogViewController::kDefaultOverwriteMessage);
            st.host.tap(c.answer == Overwrite ? *q->alertView()->okButton()
                                              : *q->alertView()->cancelButton());
            st.host.flushAnimations();
        }
        // A free name is confirmed at once and a taken one only after Overwrite, so the count is
        // never above one.
        EXPECT_EQ(st.owner.confirmed.size(), std::size_t(c.confirms));
        if (c.answer == Cancel) {
            EXPECT_TRUE(st.dialog->textField().editing()) << "back to the field with the keyboard up";
            EXPECT_FALSE(st.dialog->view().isHidden());
        }
    }
}

TEST(DVInputDialog, ButtonsDoNothingWhileCoveredAndCancelReports)
{
    NameStage st;
    st.host.type("Kit");
    // Hiding the view puts the dialog in the state it has under another dialog. The handlers are
    // called directly, since they have to do the refusing.
    st.dialog->view().setHidden(true);
    st.dialog->clickOk();
    st.dialog->clickCancel();
    EXPECT_TRUE(st.owner.confirmed.empty());
    EXPECT_EQ(st.owner.cancels, 0);
    st.dialog->view().setHidden(false);
    st.host.tap(st.dialog->cancelButton());
    // A total of 1 also shows that the earlier click on the hidden dialog was not kept and
    // reported later.
    EXPECT_EQ(st.owner.cancels, 1);
}

TEST(DVInputDialog, CreateFolderVariantTexts)
{
    // The plain stage is used because NameStage would put its own save dialog on the stack first.
    DialogStage st;
    auto dialog = make<DVCreateFolderViewController>();
    st.manager->showDialog(*dialog);
    st.host.flushAnimations();
    EXPECT_EQ(dialog->header().text(), "Create Folder");
    EXPECT_EQ(dialog->label().text(), "Folder Name");
    EXPECT_EQ(dialog->textField().placeholder(), "Folder name");
    EXPECT_EQ(dialog->alertLabel().text(), "The Folder Name contains invalid characters");
    for (unsigned state : {kStateNormal, kStateHighlighted, kStateDisabled})
        EXPECT_EQ(dialog->okButton().titleForState(state), "Create");
    // Focus is given up first, so that the editing check below can only pass through the dialog's
    // own becomeFirstResponder.
    dialog->textField().resignFirstResponder();
    EXPECT_TRUE(dialog->becomeFirstResponder());
    EXPECT_TRUE(dialog->textField().editing());
}

// The walk a screen takes through the save dialog, on the tablet and on the 320-point phone.
TEST(DVInputDialog, TypedWalkWithFixturePages)
{
    for (const char* device : {"ipad", "iphone5"}) {
        SCOPED_TRACE(device);
        NameStage st(device);
        st.owner.taken = false;
        st.host.tap(st.dialog->textField());
        st.host.type("Kit/1");
        st.host.flushAnimations();
        EXPECT_TRUE(st.warningShown());
        EXPECT_FALSE(st.dialog->okButton().isEnabled());
        // The bounds are converted to window coordinates so they can be compared with the window's
        // own bounds.
        const Rect box = st.dialog->view().convert(st.dialog->view().bounds(), nullptr);
        EXPECT_TRUE(st.host.window().bounds().contains(box)) << "the dialog lies on screen";
        EXPECT_TRUE(
            st.host.renderPNG(uiprobe::fixturePath(std::string("name-dialog-warning-") + device + ".png")));
        // Two backspaces take off the 1 and the slash and leave "Kit". Typing " 1 " then gives
        // "Kit 1 ": the blank is accepted because it no longer starts the name, and the last one
        // is trimmed on confirming.
        for (int i = 0; i < 2; ++i) st.host.key(Key::Backspace);
        st.host.type(" 1 ");
        EXPECT_FALSE(st.warningShown());
        st.host.key(Key::Return);
        EXPECT_EQ(st.owner.confirmed, std::vector<std::string>{"Kit 1"});

        // The owner only records the first confirmation and does not close the dialog, so the
        // second Return reaches the same field with the same name, this time as a taken one.
        st.owner.taken = true;
        st.host.key(Key::Return);
        st.host.flushAnimations();
        ASSERT_TRUE(st.question());
        EXPECT_TRUE(
            st.host.renderPNG(uiprobe::fixturePath(std::string("name-dialog-overwrite-") + device + ".png")));
        // Still the one from the first Return: a taken name waits for the answer to the question.
        EXPECT_EQ(st.owner.confirmed.size(), 1u);
        // A shown alert holds itself until it is answered, so the question is closed before the
        // stage goes away.
        st.host.tap(*st.question()->alertView()->cancelButton());
    }
}
