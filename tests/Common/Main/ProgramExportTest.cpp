// The export dialogs in the program as it starts: the menus build them with the program's own application
// shell, so the project export frees memory (and both stop the voices) through the program itself.
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Main/AppShell.h"
#include "Common/Views/Export/DVExportAudioViewController.h"
#include "Common/Views/Export/DVExportToStompdeckViewController.h"
#include "ipad/Screens/DVMenuLeftViewController.h"
#include "ipad/Screens/DVMenuViewController.h"
#include "iphone/Views/MenuView.h"
#include "tests/Common/Main/Program.h"
#include "tests/support/BoundedWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Test programs compile as one unit: this file's names stay its own.
namespace programexporttest {

namespace {

// A pad's sound that no other channel plays is cleared: its sample stays in the pool, unused, until a
// memory clean-up frees it. Answers the pool's count of samples before the clean-up.
int leaveAnUnusedSample()
{
    const auto usedElsewhere = [](const MidiChannel& cleared) {
        for (int g = 0; g < 4; ++g)
            for (int c = 0; c < GroupInfo::kChannelCount; ++c) {
                const MidiChannel& other = *ProjectInfo::get().getGroup(g)->getMidiChannel(c);
                if (&other != &cleared && other.getSampleURI() == cleared.getSampleURI()) return true;
            }
        return false;
    };
    GroupInfo& group = *ProjectInfo::get().getGroup(0);
    for (int pad = 0; pad < GroupInfo::kPadCount; ++pad) {
        MidiChannel& channel = *group.getMidiChannel(pad);
        if (channel.getSampleURI().empty() || usedElsewhere(channel)) continue;
        channel.clearChannel(true);
        return ProjectInfo::get().getNumberOfUsedEntriesInSampleData();
    }
    ADD_FAILURE() << "no sound of group A is a pad's own";
    return 0;
}

// The audio thread hands a cleared pad's sound back on its next buffers; until then the pool cannot free it.
void letTheAudioThreadLetGo(dvtest::Program& p)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) {
        p.host.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The project export as the user runs it: a name, Export, and the wait until the overlay has gone.
void exportTheProject(dvtest::Program& p, DVExportToStompdeckViewController& shown)
{
    // The tablet's menu lets go of the dialog when the export ends.
    const auto hold = std::static_pointer_cast<DVExportToStompdeckViewController>(shown.shared_from_this());
    DVExportToStompdeckViewController& dialog = *hold;
    dialog.trackNameField().setText("Wiring");
    dialog.changeProjectSamples();
    dialog.clickExport();
    ASSERT_NE(dialog.exportProgressView(), nullptr);
    // The zip is written on a thread of its own, in real time.
    EXPECT_TRUE(dvtest::spinUntil([&] { return dialog.exportProgressView() == nullptr; },
                                  [&] {
                                      // Small steps of the clock: the tablet's own minute-long clean-up
                                      // must not be what frees the sample.
                                      p.host.advance(0.01);
                                      std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                  }))
        << "the export never ended";
}

} // namespace

TEST(ProgramExport, TabletExportsWorkThroughTheProgramsShell)
{
    dvtest::Program p("ipad");
    ASSERT_TRUE(p.ready) << "the content database was never ready";
    DVRootViewController& root = *p.pad()->rootViewController();
    ASSERT_NE(dynamic_cast<AppShell*>(&root.shell()), nullptr);
    root.showMenuScreen();
    p.host.flushAnimations();
    ASSERT_NE(root.menuView(), nullptr);
    DVMenuLeftViewController& menu = root.menuView()->leftView();

    menu.clickExportAudio();
    ASSERT_NE(menu.exportAudio(), nullptr);
    EXPECT_EQ(&menu.exportAudio()->shell(), &root.shell());
    menu.exportAudio()->clickBack();
    p.host.flushAnimations();

    const int pooled = leaveAnUnusedSample();
    letTheAudioThreadLetGo(p);
    menu.clickExportProject();
    ASSERT_NE(menu.exportProject(), nullptr);
    EXPECT_EQ(&menu.exportProject()->shell(), &root.shell());
    exportTheProject(p, *menu.exportProject());
    EXPECT_LT(ProjectInfo::get().getNumberOfUsedEntriesInSampleData(), pooled)
        << "the program's memory clean-up freed the unused sample";
}

TEST(ProgramExport, PhoneExportsWorkThroughTheProgramsShell)
{
    dvtest::Program p("iphone6");
    ASSERT_TRUE(p.ready) << "the content database was never ready";
    RootViewController& root = *p.phone()->rootViewController();
    ASSERT_NE(dynamic_cast<AppShell*>(&root.shell()), nullptr);
    p.host.tap(root.topToolbar().menuButton());
    p.host.flushAnimations();
    MenuView* menu = root.menuView();
    ASSERT_NE(menu, nullptr);

    menu->clickExportAudioWithOnFinishHandler(nullptr);
    p.host.flushAnimations();
    ASSERT_NE(menu->exportAudio(), nullptr);
    EXPECT_EQ(&menu->exportAudio()->shell(), &root.shell());
    menu->exportAudio()->clickBack();
    p.host.flushAnimations();

    const int pooled = leaveAnUnusedSample();
    letTheAudioThreadLetGo(p);
    menu->clickExportProjectWithOnFinishHandler(nullptr);
    p.host.flushAnimations();
    ASSERT_NE(menu->exportProject(), nullptr);
    EXPECT_EQ(&menu->exportProject()->shell(), &root.shell());
    exportTheProject(p, *menu->exportProject());
    EXPECT_LT(ProjectInfo::get().getNumberOfUsedEntriesInSampleData(), pooled)
        << "the program's memory clean-up freed the unused sample";
}

} // namespace programexporttest
