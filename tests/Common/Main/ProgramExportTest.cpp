// The export dialogs in the program as it starts: the menus build them with the program's own application
// shell, so the project export frees memory (and both stop the voices) through the program itself.
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannelController.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Main/AppShell.h"
#include "Common/Main/BaseAppDelegate.h"
#include "Common/ProjectIO/Operations/ExportProject.h"
#include "Common/ProjectIO/Operations/ProjectIO.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Export/DVExportActivities.h"
#include "Common/Views/Export/DVExportAudioViewController.h"
#include "Common/Views/Export/DVExportToStompdeckViewController.h"
#include "Common/Views/Export/DVExportWorkflow.h"
#include "ipad/Screens/DVMenuLeftViewController.h"
#include "ipad/Screens/DVMenuViewController.h"
#include "iphone/Views/MenuView.h"
#include "iphone/Views/RootViewController.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/SystemMemory.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/zip/ZipReader.h"
#include "tests/Common/Main/Program.h"
#include "tests/support/BoundedWait.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ToneWav.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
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

// The kernel's memory statistics as the program reads them, standing for another machine while it lives.
class MemoryStatistics
{
public:
    explicit MemoryStatistics(const std::string& text)
    {
        const std::string path = ConstStrings::sharedString().tmpPath() + "/meminfo-for-the-test";
        foundation::createDirectories(ConstStrings::sharedString().tmpPath());
        EXPECT_TRUE(foundation::writeFileAtomically(path, text));
        foundation::setMemoryStatisticsPathOverride(path);
    }
    ~MemoryStatistics() { foundation::setMemoryStatisticsPathOverride(std::nullopt); }
    MemoryStatistics(const MemoryStatistics&) = delete;
    MemoryStatistics& operator=(const MemoryStatistics&) = delete;
};

// The project export from the tablet's menu, as far as the overlay going; answers the alert's text, or ""
// when none shows.
std::string exportFromTheTabletMenu(dvtest::Program& p)
{
    DVRootViewController& root = *p.pad()->rootViewController();
    root.showMenuScreen();
    p.host.flushAnimations();
    if (root.menuView() == nullptr) return "no menu";
    DVMenuLeftViewController& menu = root.menuView()->leftView();
    menu.clickExportProject();
    if (menu.exportProject() == nullptr) return "no export dialog";
    exportTheProject(p, *menu.exportProject());
    p.host.flushAnimations();
    DVAlertView* alert = DVAlertView::alertShowing(p.delegate->dialogManager().currentView());
    if (alert == nullptr) return {};
    EXPECT_EQ(alert->title(), "Error");
    const std::string message = alert->message();
    // Read, the alert is dismissed as the user does.
    p.host.tap(dvtest::requireLabel(p.host.window(), "OK"), true);
    p.host.flushAnimations();
    EXPECT_EQ(DVAlertView::alertShowing(p.delegate->dialogManager().currentView()), nullptr);
    return message;
}

// The main menu as the user opens it: the tablet's menu screen, the phone's menu button.
DVMainMenuController* openMenu(dvtest::Program& p)
{
    if (p.pad() != nullptr) {
        DVRootViewController& root = *p.pad()->rootViewController();
        p.host.tap(root.leftControlPanelView().button(DVLeftControlPanelViewController::kMainMenu));
        p.host.flushAnimations();
        return root.menuView() != nullptr ? &root.menuView()->leftView() : nullptr;
    }
    p.host.tap(p.phone()->rootViewController()->topToolbar().menuButton());
    p.host.flushAnimations();
    return p.phone()->rootViewController()->menuView();
}

// The share sheet the finished export opens, or null when none shows.
ui::ActivityViewController* shareSheet(dvtest::Program& p)
{
    return dynamic_cast<ui::ActivityViewController*>(
        p.delegate->shell().rootController().presentedViewController());
}

} // namespace

// A desktop whose page cache has filled has hardly a page free, and most of its memory available: the
// export goes by what is available, and the zip is made.
TEST(ProgramExport, TheExportCountsTheMemoryTheKernelGivesBack)
{
    dvtest::Program p("ipad");
    ASSERT_TRUE(p.ready) << "the content database was never ready";
    const MemoryStatistics fullCache("MemTotal: 16000000 kB\nMemFree: 1024 kB\nMemAvailable: 12000000 kB\n"
                                     "Cached: 11000000 kB\n");
    const std::string zip = ConstStrings::sharedString().tmpPath() + "/Wiring.zip";
    std::filesystem::remove(zip);
    EXPECT_EQ(exportFromTheTabletMenu(p), "");
    EXPECT_TRUE(std::filesystem::is_regular_file(zip)) << "the zip was made";
}

// Too little memory even after the clean-up: the export says so, with the figures, and makes no zip.
TEST(ProgramExport, AnExportShortOfMemorySaysWhy)
{
    dvtest::Program p("ipad");
    ASSERT_TRUE(p.ready) << "the content database was never ready";
    const MemoryStatistics scarce("MemTotal: 16000000 kB\nMemFree: 1024 kB\nMemAvailable: 1024 kB\n");
    const double required = double(DVExportToStompdeckViewController::kDiskSpaceFactor) *
                            ProjectIO::projectSizeWithAudioInMB(false, true);
    ASSERT_GT(required, 1.0) << "the project needs more than the megabyte the machine has";
    char figures[200];
    std::snprintf(figures, sizeof figures, BaseAppDelegate::kNotEnoughMemoryFormat, std::ceil(required), 1.0);
    const std::string zip = ConstStrings::sharedString().tmpPath() + "/Wiring.zip";
    std::filesystem::remove(zip);
    EXPECT_EQ(exportFromTheTabletMenu(p),
              std::string(DVExportToStompdeckViewController::kFailedMessage) + "\n" + figures);
    EXPECT_FALSE(std::filesystem::exists(zip));
}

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

// A disk that takes no more when the project is saved for the zip: the export says so, with the system's
// reason, as the Save dialog does.
TEST(ProgramExport, AnExportThatCannotSaveTheProjectSaysWhy)
{
    dvtest::Program p("ipad");
    ASSERT_TRUE(p.ready) << "the content database was never ready";
    std::string shown;
    {
        const dvtest::FileSizeLimit full(512);
        shown = exportFromTheTabletMenu(p);
    }
    const std::string head = std::string(DVExportToStompdeckViewController::kFailedMessage) +
                             "\ncannot save the project for export: cannot write ";
    EXPECT_EQ(shown.substr(0, head.size()), head);
    EXPECT_NE(shown.find("Wiring.dvlprj: File too large"), std::string::npos) << shown;
}

// The working copy saved on a memory warning onto a disk that takes no more: the log names the cause, as
// the Save dialog does.
TEST(ProgramExport, AWorkingCopyThatCannotBeSavedSaysWhy)
{
    dvtest::Program p("ipad");
    ASSERT_TRUE(p.ready) << "the content database was never ready";
    const dvtest::LogCapture log;
    {
        const dvtest::FileSizeLimit full(512);
        ui::Application::shared().receiveMemoryWarning();
    }
    p.settle();
    EXPECT_TRUE(log.contains("The working copy could not be saved: cannot write"))
        << "the log names the file";
    EXPECT_TRUE(log.contains("File too large")) << "and the system's reason";
}

// Samples the project plays that the export cannot find, or finds but cannot read, are left out of the zip,
// which is kept with the rest of the project: the completion alert says which and why, on the tablet and a
// phone, from the menu through the share sheet's copy into the file-sharing folder.
TEST(ProgramExport, TheCompletionAlertNamesTheSamplesLeftOut)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        SCOPED_TRACE(profile);
        dvtest::Program p(profile);
        ASSERT_TRUE(p.ready) << "the content database was never ready";
        const ConstStrings& s = ConstStrings::sharedString();
        const std::string gone = "User Library/Samples/Gone.wav";
        const std::string unreadable = "User Library/Samples/Unreadable.wav";
        const std::vector<std::string> samples{gone, unreadable};
        for (const std::string& rel : samples) {
            std::filesystem::create_directories(
                std::filesystem::path(s.userContentPath() + "/" + rel).parent_path());
            std::ofstream(s.userContentPath() + "/" + rel, std::ios::binary)
                << dvtest::toneWavBytes(44100, 1, 500);
        }
        CoreDataManager::sharedInstance().addUserSamplesWithRelPath(samples);
        GroupInfo& group = *ProjectInfo::get().getGroup(0);
        for (int pad = 0; pad < 2; ++pad) {
            CDSample* sample = CDSample::sampleForRelativePath(samples[static_cast<std::size_t>(pad)]);
            ASSERT_NE(sample, nullptr);
            group.getMidiChannel(pad)->clearChannel(true);
            ASSERT_TRUE(MidiChannelController(group.getMidiChannel(pad)).setAudioData(sample));
        }
        // One file deleted behind the program's back; where the other was, something that is no file.
        std::filesystem::remove(s.userContentPath() + "/" + gone);
        std::filesystem::remove(s.userContentPath() + "/" + unreadable);
        std::filesystem::create_directory(s.userContentPath() + "/" + unreadable);
        const std::string documents = s.documentsPath();
        std::filesystem::remove_all(documents);

        DVMainMenuController* menu = openMenu(p);
        ASSERT_NE(menu, nullptr);
        p.host.tap(menu->list().rows()[DVMainMenuItemExportProject].title);
        p.host.flushAnimations();
        ASSERT_NE(menu->exportProject(), nullptr);
        exportTheProject(p, *menu->exportProject());
        p.host.flushAnimations();
        ASSERT_NE(shareSheet(p), nullptr) << "the zip was made and goes to the share sheet";
        const auto sheet =
            std::static_pointer_cast<ui::ActivityViewController>(shareSheet(p)->shared_from_this());
        std::size_t fileSharing = sheet->shownActivities().size();
        for (std::size_t i = 0; i < sheet->shownActivities().size(); ++i)
            if (sheet->shownActivities()[i]->type() == DVItunesFileSharingAppActivity::kType) fileSharing = i;
        ASSERT_LT(fileSharing, sheet->shownActivities().size());
        p.host.tap(*sheet->buttonForActivity(fileSharing));
        p.host.flushAnimations();
        p.settle();

        DVAlertView* alert = DVAlertView::alertShowing(p.delegate->dialogManager().currentView());
        ASSERT_NE(alert, nullptr) << "the completion alert";
        EXPECT_EQ(alert->title(), "Export Complete");
        const std::string head = std::string(DVExportWorkflow::kProjectDoneMessage) + "\n" +
                                 std::string(ExportProject::kLeftOutHead);
        EXPECT_EQ(alert->message().substr(0, head.size()), head) << alert->message();
        for (const std::string& said : {gone + ": " + std::string(ExportProject::kNotFound),
                                        unreadable + ": " + std::string(ExportProject::kCannotBeRead)})
            EXPECT_NE(alert->message().find(said), std::string::npos) << alert->message();
        p.host.frame();
        EXPECT_TRUE(p.host.render()->writePng(
            uiprobe::fixturePath(std::string("program-export-left-out-") + profile + ".png")));
        p.host.tap(dvtest::requireLabel(p.host.window(), "OK"), true);
        p.host.flushAnimations();

        // The copy the user gets holds the project without the two.
        std::vector<std::string> zips;
        for (const auto& e : std::filesystem::directory_iterator(documents))
            if (e.path().extension() == ".zip") zips.push_back(e.path().string());
        ASSERT_EQ(zips.size(), 1u);
        zip::ZipReader reader;
        ASSERT_TRUE(reader.open(zips.front()));
        bool hasProject = false;
        for (const zip::ZipEntry& e : reader.entries()) {
            hasProject = hasProject || e.name == "Wiring/Wiring.dvlprj";
            for (const std::string& rel : samples) EXPECT_NE(e.name, "Wiring/" + rel);
        }
        EXPECT_TRUE(hasProject);
        std::filesystem::remove_all(s.userContentPath() + "/" + unreadable);
    }
}

} // namespace programexporttest
