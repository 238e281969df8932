// The sample screen's root on the headless host with the live setup: which page opens, the tabs, undo
// refreshing the page shown, the pads given back however the colour panel closes, and the whole road of a
// take on the tablet: recorded from a synthetic input on the stepped device, saved into the user library
// under a typed name, and played by its pad.
#include "Common/Views/Sample/DVSampleEditRootViewController.h"

#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Views/Dialogs/DVSelectFolderViewController.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/Performance/DVPadColorViewController.h"
#include "tests/Common/Views/Sample/SampleScreenStage.h"
#include "tests/support/UiProbe.h"

namespace {

using namespace sampletest;
using Root = DVSampleEditRootViewController;

// Tests put the screen on the stage in two steps: set up the session, shell and channel first,
// then call open(), because the screen picks its page from that state as it appears.
class SampleRootTest : public SampleScreenStage
{
protected:
    void open(const char* profile = "ipad")
    {
        // A stage that is already open is kept, so a test can add to it before the screen exists,
        // as the pad colour test does with its group page. The profile argument then has no
        // effect, so that test passes "iphone6" to openStage() as well.
        if (!stage) openStage(profile);
        screen = ui::make<Root>(*shell);
        stage->root->addChild(screen);
        stage->root->view().addSubview(screen->viewRef());
        stage->host.runUntilIdle();
    }
    void closeScreen() override
    {
        // The screen was given the shell by reference, so it is detached and released before the
        // base class closes the rest. The null check lets closeScreen() be called twice, as
        // happens in the ScreenReleased round below.
        if (screen) {
            screen->removeFromParent();
            screen->view().removeFromSuperview();
            screen.reset();
        }
        SampleScreenStage::closeScreen();
    }

    ui::Ref<Root> screen;
};

TEST_F(SampleRootTest, TheFirstPageFollowsTheInputAndTheSound)
{
    const std::string rel = registerTake("Loaded");
    struct Case
    {
        const char* what;
        int inputState; // 1: no input
        bool sound;
        int lastPage;
        bool record;
    };
    // Without an input the edit page opens whatever else holds. With one, the record page opens if
    // the pad is empty or if it was the last page: the third row has edit stored but no sound, so
    // it expects record, while the fourth differs by its sound alone and expects edit.
    for (const Case& c : {Case{"no input, last page record", 1, true, DVSamplerPageRecord, false},
                          Case{"no input, empty pad", 1, false, DVSamplerPageRecord, false},
                          Case{"empty pad, last page edit", 2, false, DVSamplerPageEdit, true},
                          Case{"a sound, last page edit", 2, true, DVSamplerPageEdit, false},
                          Case{"a sound, last page record", 2, true, DVSamplerPageRecord, true}}) {
        SCOPED_TRACE(c.what);
        ProjectInfo::get().setInputState(c.inputState);
        // The pad is emptied each round because a sound loaded by an earlier row would otherwise
        // still be there: the first row loads one and the second needs an empty pad.
        dvsamplepanel::clearKeepingNote(channel(), false);
        if (c.sound) {
            ASSERT_TRUE(dvsamplepanel::loadSample(channel(), dvsamplepanel::sampleForRelativePath(rel)));
        }
        shell->samplerPage = c.lastPage;
        open();
        EXPECT_EQ(screen->sampleRecordView() != nullptr, c.record);
        EXPECT_EQ(screen->sampleEditView() != nullptr, !c.record);
        EXPECT_EQ(screen->recordButton()->isSelected(), c.record);
        EXPECT_EQ(screen->editButton()->isSelected(), !c.record);
        // The choice is also written back to the shell. In the first row record goes in as the
        // last page and edit must come out.
        EXPECT_EQ(shell->samplerPage, c.record ? DVSamplerPageRecord : DVSamplerPageEdit);
        closeScreen();
    }
}

TEST_F(SampleRootTest, TheTabsSwitchPagesAndTheSelectedTabRebuildsNothing)
{
    ProjectInfo::get().setInputState(2);
    ProjectInfo::get().setMicrophoneAvailable(true);
    open();
    ASSERT_TRUE(screen->sampleRecordView());
    DVSampleRecordViewController* record = screen->sampleRecordView();
    stage->host.tap(*screen->recordButton());
    // The pointers are compared, not just tested for null: a rebuilt page would show the same
    // controls but lose whatever state the old one held.
    EXPECT_EQ(screen->sampleRecordView(), record);
    stage->host.tap(*screen->editButton());
    ASSERT_TRUE(screen->sampleEditView());
    EXPECT_FALSE(screen->sampleRecordView());
    DVSampleEditViewController* edit = screen->sampleEditView();
    stage->host.tap(*screen->editButton());
    EXPECT_EQ(screen->sampleEditView(), edit);
    EXPECT_EQ(shell->samplerPage, DVSamplerPageEdit);
}

TEST_F(SampleRootTest, WithoutAnInputTheRecordTabExplainsAndStaysOnEdit)
{
    // State 1 means no input, so the screen opens on the edit page and the tap below has to be
    // refused.
    ProjectInfo::get().setInputState(1);
    open();
    stage->host.tap(*screen->recordButton());
    DVAlertView* alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), Root::kNoInputTitle);
    EXPECT_EQ(alert->message(), Root::kNoInputMessage);
    EXPECT_TRUE(screen->sampleEditView());
    // The alert is dismissed here so that the last check of the test can't find this one still
    // showing.
    stage->host.tap(*alert->alertView()->okButton());
    // Asked for by the shell (the quick action), the page opens without the question.
    screen->clickRecordFromUser(false);
    // The input state is still 1, so this shows that the call skips the check the tab makes.
    EXPECT_TRUE(screen->sampleRecordView());
    EXPECT_FALSE(shownAlert());
}

TEST_F(SampleRootTest, AnUndoRefreshesThePageShown)
{
    open();
    ASSERT_TRUE(screen->sampleEditView());
    // The pitch is set on the channel directly, and the page is expected to follow once the undo
    // is posted. The slider spans -12 to 12, so 12 reads (12 + 12) / 24 = 1.
    channel().setPitch(12);
    foundation::NotificationCenter::defaultCenter().post(sessionnote::kUndoPerformed);
    EXPECT_NEAR(screen->sampleEditView()->pitchSlider()->value(), 1.0, 1e-6);
    // The opposite end is used for the redo: a page that ignored it would still show 1 instead of
    // 0.
    channel().setPitch(-12);
    foundation::NotificationCenter::defaultCenter().post(sessionnote::kRedoPerformed);
    EXPECT_NEAR(screen->sampleEditView()->pitchSlider()->value(), 0.0, 1e-6);
}

TEST_F(SampleRootTest, TheColourPanelSlidesInAndOut)
{
    open();
    stage->host.tap(screen->sampleEditView()->changeColorButton()->bkgButton());
    ASSERT_TRUE(screen->changeColorController());
    stage->host.advance(0.3);
    EXPECT_DOUBLE_EQ(screen->changeColorController()->view().frame().minX(), 0);
    DVPadColorViewController* panel = screen->changeColorController();
    stage->host.tap(*panel->backButton());
    // The screen lets go of the panel on the tap, before the slide out has run, so the panel
    // pointer must not be used from here on. The time advanced below lets the animation finish
    // while the screen is still open.
    EXPECT_FALSE(screen->changeColorController());
    stage->host.advance(0.3);
    stage->host.runUntilIdle();
}

// On the phone the pad colour panel shows its own pads and stops the group's page under it: whichever way
// the panel goes, the group's page takes the pads again.
TEST_F(SampleRootTest, EveryWayThePadColourPanelClosesGivesThePadsBack)
{
    enum class Close { Back, ScreenHidden, ScreenReleased };
    for (const Close close : {Close::Back, Close::ScreenHidden, Close::ScreenReleased}) {
        SCOPED_TRACE(static_cast<int>(close));
        openStage("iphone6");
        session->SetSelectedGroup(0);
        session->SetGroupMode(0, eGroupDataModePads);
        auto groupPage = ui::make<DVPadsViewController>();
        groupPage->setGroupIndex(0);
        stage->root->addChild(groupPage);
        stage->root->view().addSubview(groupPage->viewRef());
        groupPage->activateView();
        // The shell gets a plain pointer, which doesn't keep the group's page alive, so it is
        // cleared again at the end of the round before the page's own reference goes.
        shell->padsPage = groupPage.get();
        open("iphone6");
        ASSERT_TRUE(screen->sampleEditView());
        stage->host.tap(screen->sampleEditView()->changeColorButton()->bkgButton());
        stage->host.flushAnimations();
        ASSERT_TRUE(screen->changeColorController());
        DVPadsViewController* panelPads = screen->changeColorController()->padsVC();
        ASSERT_TRUE(panelPads);
        // The panel's pads may be destroyed along with the panel. The weak pointer tells whether
        // the raw one can still be used in the check after the switch.
        const std::weak_ptr<ui::ViewController> panelPadsAlive = panelPads->weak_from_this();
        ASSERT_TRUE(panelPads->isActivated());
        ASSERT_FALSE(groupPage->isActivated());

        switch (close) {
        case Close::Back:
            stage->host.tap(*screen->changeColorController()->backButton());
            break;
        case Close::ScreenHidden:
            // The screen stays in the hierarchy and is merely told that it will disappear. The
            // pads must be back before any animation time passes, hence the check ahead of the
            // flush.
            screen->viewWillDisappear(false);
            EXPECT_TRUE(groupPage->isActivated()) << "at once, not when the panel has slid away";
            break;
        case Close::ScreenReleased:
            closeScreen();
            break;
        }
        // Closing the screen may have taken the stage with it, so it is tested before use. The
        // group's page is held by this test and can be asked either way.
        if (stage) stage->host.flushAnimations();
        EXPECT_TRUE(groupPage->isActivated());
        EXPECT_TRUE(groupPage->timerRunning()) << "the pads light again";
        if (!panelPadsAlive.expired()) EXPECT_FALSE(panelPads->isActivated());
        groupPage->deactivateView();
        shell->padsPage = nullptr;
        closeScreen();
    }
}

TEST_F(SampleRootTest, ATakeRecordedOnPadThreeIsSavedIntoTheLibraryAndPlayedByThePad)
{
    // The pad is chosen before the screen opens, so that the empty pad decides the page. Pad 3 of
    // group 0 is channel index 3, which is checked at the end.
    session->SetSelectedPad(0, 3);
    openInput();
    ProjectInfo::get().setInputState(2);
    open();
    DVSampleRecordViewController* record = screen->sampleRecordView();
    ASSERT_TRUE(record) << "an empty pad opens on the record page";
    stage->host.tap(*record->recordButton());
    feed(0.2, 20000);
    EXPECT_EQ(record->infoLabel()->text(), DVSampleRecordViewController::kRecordingText);
    // Record is not tapped a second time: after this silent stretch the take must already be in
    // the strip and in the history.
    feed(0.7, 0);
    stage->host.advance(0.05);
    ASSERT_EQ(record->waveformPreviewStrip()->usedButtons(), 1);
    ASSERT_EQ(history().getSamplingCount(), 1);
    // The path is noted before saving, to check later that the file has left that place.
    const std::string take = history().getSamplingPathAtPos(0);

    stage->host.tap(*record->saveButton());
    stage->host.flushAnimations();
    auto* chooser =
        dynamic_cast<DVSelectFolderViewController*>(stage->manager->currentView()->nextResponder());
    ASSERT_TRUE(chooser);
    stage->host.tap(*chooser->okButton());
    stage->host.flushAnimations();
    // Selecting everything first makes the typed name replace the text in the field instead of
    // being added to it.
    stage->host.key(ui::Key::SelectAll);
    stage->host.type("Snare 2");
    stage->host.key(ui::Key::Return);
    stage->host.flushAnimations();
    EXPECT_EQ(stage->manager->dialogCount(), 0u);

    EXPECT_FALSE(fs::exists(root() / take)) << "the take left Unsaved Recordings";
    // The saved path is read from the pad itself, then followed to the file on disk and to the
    // library row, so all three must agree on the same sample.
    const std::string saved = channel().getRelativePath();
    EXPECT_EQ(fs::path(saved).filename(), "Snare 2.wav");
    EXPECT_TRUE(fs::is_regular_file(root() / saved));
    CDSample* row = CDSample::sampleForRelativePath(saved, *context);
    ASSERT_TRUE(row);
    EXPECT_EQ(channel().getSampleURI(), row->uriRepresentation()) << "pad 3 plays the saved sample";
    EXPECT_EQ(channel().getLoadState(), MidiChannel::kLoaded);
    EXPECT_EQ(dvsamplepanel::currentChannelIndex(), 3);
    EXPECT_EQ(record->waveformPreviewStrip()->usedButtons(), 0);
    EXPECT_EQ(postedCount(samplerecordnote::kRecordedSampleSaved), 1);
}

} // namespace
