// What the program itself wires around recordings and the pads, from its own start-up: the sample screen's
// Record ends a running sequencer recording and asks for the microphone before it arms; one pads page is
// active at a time while the pad colour panel shows its own pads, and the pads come back however the panel
// closes; the mode popup's Save stops the song and the toolbar follows; on the phone, an audio-input
// recording asks about Bluetooth and the microphone first.
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVLiveInput.h"
#include "Common/Main/QuickActions.h"
#include "Common/ProjectIO/FileHelper.h"
#include "Common/Views/Dialogs/DVDialogServices.h"
#include "Common/Views/GroupButtonsPanel/DVGroupButtonsPanelViewController.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/Performance/DVModeSelectViewController.h"
#include "Common/Views/Performance/DVPadColorViewController.h"
#include "Common/Views/Sample/DVSampleEditRootViewController.h"
#include "Common/Views/Sample/DVSampleRecordViewController.h"
#include "ipad/Screens/DVPerformanceLeftPanelViewController.h"
#include "ipad/Screens/DVPerformanceRightPanelViewController.h"
#include "platform/ui/ScrollView.h"
#include "tests/Common/Main/Program.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

// Test programs compile as one unit: this file's names stay its own.
namespace programrecordingtest {

using dvtest::Program;
using dvtest::requireLabel;

namespace {

struct Bar
{
    ui::Button& play;
    ui::Button& rec;
};

Bar toolbar(Program& p)
{
    if (AppDelegatePad* pad = p.pad()) {
        DVTopToolbarViewController& t = pad->rootViewController()->topToolbarView();
        return {*t.playButton(), *t.recordButton()};
    }
    DVTopToolbarIPhoneViewController& t = p.phone()->rootViewController()->topToolbar();
    return {t.playButton(), t.recordButton()};
}

// Opens the sample screen as the device offers it (the tablet's tool panel, the phone's bottom toolbar).
DVSampleEditRootViewController& openSampleScreen(Program& p)
{
    if (p.pad()) {
        DVRootViewController& root = p.padRoot();
        p.host.tap(root.leftControlPanelView().button(DVLeftToolViewSampleEdit));
        p.host.flushAnimations();
        DVSampleEditRootViewController* screen = root.performanceView().leftPanel().sampleEditView();
        if (screen == nullptr) throw std::runtime_error("no sample screen");
        return *screen;
    }
    RootViewController& root = p.phoneRoot();
    p.tap(root.bottomToolbar().view(), "Sample");
    for (ui::View* v = &requireLabel(p.window(), "Record Tab"); v != nullptr; v = v->superview())
        if (auto* screen = dynamic_cast<DVSampleEditRootViewController*>(v->nextResponder())) return *screen;
    throw std::runtime_error("no sample screen");
}

void sampleScreenStopsTheSequencerRecordingAndAsksForTheMicrophone(const char* profile)
{
    Program p(profile);
    ASSERT_TRUE(p.ready);
    ASSERT_TRUE(ProjectInfo::get().isMicrophoneAvailable()) << "the null device's built-in microphone";
    p.host.tap(toolbar(p).rec);
    p.settle();
    ASSERT_TRUE(p.session.IsRecording());
    ASSERT_TRUE(toolbar(p).rec.isSelected());

    DVSampleEditRootViewController& screen = openSampleScreen(p);
    p.tap("Record Tab");
    DVSampleRecordViewController* page = screen.sampleRecordView();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->recordButton()->isEnabled());
    p.host.tap(*page->recordButton());
    // The sequencer's recording ends at once, through the toolbar.
    EXPECT_FALSE(p.session.IsRecording());
    EXPECT_FALSE(toolbar(p).rec.isSelected());
    // Armed once the microphone's answer came on the main loop.
    p.settle();
    EXPECT_EQ(dvliveinput::samplingState(), dvliveinput::kSamplingArmed);
    EXPECT_TRUE(page->recordButton()->isSelected());
    p.host.tap(*page->recordButton());
    p.settle();
    EXPECT_EQ(dvliveinput::samplingState(), dvliveinput::kSamplingIdle);
}

// Opens the pad colour panel from the edit page's Color row.
DVPadColorViewController* openPadColourPanel(Program& p, DVSampleEditRootViewController& screen)
{
    p.tap("Edit Tab");
    ui::View& colour = requireLabel(screen.view(), "Color");
    // The phone's settings list is scrolled to its end, where the Color row is.
    for (ui::View* v = colour.superview(); v != nullptr; v = v->superview())
        if (auto* list = dynamic_cast<ui::ScrollView*>(v)) {
            const double end = list->contentSize().height - list->bounds().height();
            if (end > 0) list->setContentOffset({0, end});
            break;
        }
    p.host.flushAnimations();
    p.host.tap(colour);
    p.host.flushAnimations();
    return screen.changeColorController();
}

void onePadsPageIsActive(const char* profile)
{
    Program p(profile);
    ASSERT_TRUE(p.ready);
    DVBaseInputViewController* groupPage = p.delegate->shell().groupPadsPage();
    ASSERT_NE(groupPage, nullptr);
    EXPECT_TRUE(groupPage->isActivated());

    DVSampleEditRootViewController& screen = openSampleScreen(p);
    DVPadColorViewController* panel = openPadColourPanel(p, screen);
    ASSERT_NE(panel, nullptr);
    if (panel->padsVC() != nullptr) {
        EXPECT_TRUE(panel->padsVC()->isActivated());
        EXPECT_FALSE(groupPage->isActivated()) << "the group's page under the panel stops";
    } else {
        // The tablet's panel has no pads of its own: the group's pads beside it stay the active ones.
        EXPECT_TRUE(p.pad() != nullptr) << "the phone's panel shows the group's pads";
        EXPECT_TRUE(groupPage->isActivated());
    }

    p.host.tap(*panel->backButton(), true);
    p.host.flushAnimations();
    EXPECT_EQ(screen.changeColorController(), nullptr);
    EXPECT_TRUE(groupPage->isActivated()) << "Back starts the group's page again";
}

// The group pages that are active, front to back.
std::vector<DVBaseInputViewController*> activePages(Program& p)
{
    std::vector<DVBaseInputViewController*> active;
    for (const auto& page : p.phoneRoot().mainViewController().inputViews())
        if (page->isActivated()) active.push_back(page.get());
    return active;
}

} // namespace

// A home-screen quick action closes the sample screen under the phone's pad colour panel without Back: the
// selected group's pads page is the one active page afterwards, as after Back.
TEST(ProgramRecording, PhoneQuickActionUnderThePadColourPanelGivesThePadsBack)
{
    struct Case
    {
        const char* option;
        int group; // the group selected under the panel
    };
    // Record-sample moves to group D: from group A the switch itself brings D's pads, from D nothing does.
    for (const Case c : {Case{"new-project", 0}, Case{"record-sample", 0},
                         Case{"record-sample", RootViewController::kSampleRecordGroup}}) {
        SCOPED_TRACE(std::string(c.option) + " from group " + std::to_string(c.group));
        Program p("iphone6");
        ASSERT_TRUE(p.ready);
        p.host.tap(*p.phoneRoot().mainViewController().groupButtonsPanelView().buttonAtIndex(c.group));
        p.session.SetGroupMode(c.group, eGroupDataModePads);
        p.settle();
        ASSERT_EQ(p.session.GetSelectedGroup(), c.group);
        DVSampleEditRootViewController& screen = openSampleScreen(p);
        DVPadColorViewController* panel = openPadColourPanel(p, screen);
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->padsVC(), nullptr);
        ASSERT_TRUE(activePages(p).empty()) << "the panel's own pads are the active ones";
        const std::weak_ptr<ui::ViewController> panelPads = panel->padsVC()->weak_from_this();

        std::optional<bool> completed;
        ui::Application::shared().performShortcut(
            *QuickActions::fromOption(c.option, "org.drumvale.Drumvale"),
            [&](bool done) { completed = done; });
        // A group's mode changed for the case is unsaved work: the answer is Discard.
        if (const DVUnsavedWorkDialog* asked = p.phoneRoot().unsavedWorkView()) {
            DVMessageDialogView* shown = p.phone()->dialogServices().viewFor(*asked);
            ASSERT_NE(shown, nullptr);
            p.host.advance(1);
            p.host.tap(*shown->button(1));
        }
        p.settle();
        p.host.flushAnimations();
        p.settle();
        ASSERT_EQ(completed, true);
        if (const auto pads = panelPads.lock())
            EXPECT_FALSE(static_cast<DVPadsViewController&>(*pads).isActivated()) << "the panel's pads stop";
        DVBaseInputViewController* groupPage = p.delegate->shell().groupPadsPage();
        ASSERT_NE(groupPage, nullptr);
        EXPECT_EQ(activePages(p), std::vector<DVBaseInputViewController*>{groupPage})
            << "the selected group's pads, and only they, take the pads again";
    }
}

namespace {

void modePopupSaveStopsTheSong(const char* profile)
{
    Program p(profile);
    ASSERT_TRUE(p.ready);
    DVGroupButtonsPanelViewController& buttons =
        p.pad() ? p.padRoot().performanceView().rightPanel().groupButtonsPanelView()
                : p.phoneRoot().mainViewController().groupButtonsPanelView();
    p.host.tap(*buttons.buttonAtIndex(0));
    p.host.tap(toolbar(p).play);
    p.settle();
    ASSERT_TRUE(p.session.IsPlaying());
    ASSERT_TRUE(toolbar(p).play.isSelected());

    p.host.longPress(*buttons.buttonAtIndex(0), 0.6);
    p.host.flushAnimations();
    DVModeSelectViewController* popup = p.pad() ? p.padRoot().performanceView().rightPanel().modeSelectView()
                                                : p.phoneRoot().mainViewController().modeSelectView();
    ASSERT_NE(popup, nullptr) << "the mode popup";
    p.host.tap(requireLabel(popup->view(), "Save"), true);
    p.settle();
    EXPECT_FALSE(p.session.IsPlaying());
    EXPECT_FALSE(toolbar(p).play.isSelected()) << "Play follows the stop";
    EXPECT_FALSE(toolbar(p).rec.isSelected());
    if (p.pad()) EXPECT_FALSE(buttons.isRunning()) << "the group buttons stop with the song";
    EXPECT_TRUE(p.delegate->dialogManager().isSomeDialogVisible()) << "the kit save";
    p.tap("Cancel");
    p.settle();
}

} // namespace

TEST(ProgramRecording, TabletSampleScreenStopsTheSequencerRecordingAndAsksForTheMicrophone)
{
    sampleScreenStopsTheSequencerRecordingAndAsksForTheMicrophone("ipad");
}

TEST(ProgramRecording, PhoneSampleScreenStopsTheSequencerRecordingAndAsksForTheMicrophone)
{
    sampleScreenStopsTheSequencerRecordingAndAsksForTheMicrophone("iphone6");
}

TEST(ProgramRecording, TabletPadColourPanelLeavesOnePadsPageActive)
{
    onePadsPageIsActive("ipad");
}

TEST(ProgramRecording, PhonePadColourPanelLeavesOnePadsPageActive)
{
    onePadsPageIsActive("iphone6");
}

TEST(ProgramRecording, TabletModePopupSaveStopsTheSongAndTheToolbarFollows)
{
    modePopupSaveStopsTheSong("ipad");
}

TEST(ProgramRecording, PhoneModePopupSaveStopsTheSongAndTheToolbarFollows)
{
    modePopupSaveStopsTheSong("iphone6");
}

// The phone's Rec on an audio-input group: with a Bluetooth headset's microphone the user is told and
// nothing records; otherwise the microphone is asked for first and the recording starts with the answer.
TEST(ProgramRecording, PhoneAudioInputRecordingAsksAboutBluetoothAndTheMicrophone)
{
    Program p("iphone6");
    ASSERT_TRUE(p.ready);
    const int group = p.session.GetSelectedGroup();
    p.session.SetGroupMode(group, eGroupDataModeRecorder);
    p.settle();
    const int input = ProjectInfo::get().getInputState();

    ProjectInfo::get().setInputState(ProjectHelper::kBluetoothInputState);
    p.host.tap(toolbar(p).rec);
    p.settle();
    EXPECT_FALSE(p.session.IsRecording());
    EXPECT_FALSE(toolbar(p).rec.isSelected());
    EXPECT_TRUE(p.delegate->dialogManager().isSomeDialogVisible()) << "the Bluetooth warning";
    p.tap("OK");
    p.settle();
    EXPECT_FALSE(p.delegate->dialogManager().isSomeDialogVisible());
    ProjectInfo::get().setInputState(input);

    p.host.tap(toolbar(p).rec);
    p.settle();
    EXPECT_TRUE(p.session.IsRecording());
    EXPECT_TRUE(toolbar(p).rec.isSelected());
    p.host.tap(toolbar(p).play);
    p.settle();
    EXPECT_FALSE(p.session.IsRecording());
    EXPECT_FALSE(toolbar(p).rec.isSelected());
}

} // namespace programrecordingtest
