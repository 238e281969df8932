// The program where the file system grants locks differently: these cases run once as they are, and once
// each with tests/platform/foundation/LockRefusal.c preloaded (the CTest runs
// common_main.ProgramRunsWhereLocksAreRefusedAs*: locks refused as the NFS client refuses them, and as a
// server without a lock service). A WAV import, a project save and a project export through the program
// each do their work and leave nothing of theirs behind in the data folder.
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/Dispatcher/DVDispatcher.h"
#include "Common/Main/AppShell.h"
#include "Common/Main/BaseAppDelegate.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVSelectFolderViewController.h"
#include "Common/Views/Export/DVExportToStompdeckViewController.h"
#include "Common/Views/Import/DVImportFromDocumentViewController.h"
#include "Common/Views/Import/DVImportViewController.h"
#include "ipad/Screens/DVMenuLeftViewController.h"
#include "ipad/Screens/DVMenuViewController.h"
#include "tests/Common/Main/Program.h"
#include "tests/support/BoundedWait.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ToneWav.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace programlockstest {

namespace {

namespace fs = std::filesystem;

// The temporaries and work folders of the program's writes, anywhere in the data folder.
std::vector<std::string> temporariesLeft()
{
    std::vector<std::string> left;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dvtest::sandboxRoot(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.find(".tmp-") != std::string::npos || name.starts_with("DVExport-") ||
            name.starts_with("DVImport-") || name.starts_with("DVRender-") ||
            name.starts_with("drumvale-mixdown-"))
            left.push_back(it->path().string());
    }
    return left;
}

} // namespace

TEST(ProgramLocks, ImportSaveAndExportWorkAndLeaveNothingBehind)
{
    if (std::getenv("DV_LOCK_REFUSAL") != nullptr) {
        // The refusing library answers here, or this run shows nothing: a folder is never locked.
        const int folder = ::open(dvtest::sandboxRoot().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        const int locked = ::flock(folder, LOCK_EX | LOCK_NB);
        ::close(folder);
        ASSERT_NE(locked, 0) << "LockRefusal.c is not preloaded";
    }
    const ConstStrings& s = ConstStrings::sharedString();
    dvtest::Program p("ipad", [&] {
        // The WAV the program offers to import when it becomes active.
        fs::create_directories(s.documentsPath());
        std::ofstream(s.documentsPath() + "/Refused Locks.wav", std::ios::binary)
            << dvtest::toneWavBytes(44100, 1, 4410);
    });
    ASSERT_TRUE(p.ready) << "the content database was never ready";

    // The import: the WAV checked, Import, the folder, and the wait until the import has closed.
    const DVImportViewController* import = p.delegate->importView();
    ASSERT_NE(import, nullptr) << "no import at the activation";
    ASSERT_TRUE(import->isImportWave());
    DVImportFromDocumentViewController& list = *import->waveImportController();
    p.host.runUntilIdle();
    ui::TableViewCell* row = list.tableView().cellForRow(ui::IndexPath{0, 0});
    ASSERT_NE(row, nullptr);
    p.host.tap(*row);
    p.host.tap(list.importButton());
    p.settle();
    // Into the folder the chooser offers first ("My Samples").
    ASSERT_NE(list.selectFolderView(), nullptr);
    p.host.tap(*list.selectFolderView()->okButton());
    EXPECT_TRUE(dvtest::spinUntil([&] { return p.delegate->importView() == nullptr; }, [&] { p.settle(); }))
        << "the import never closed";
    EXPECT_TRUE(fs::is_regular_file(s.userContentPath() + "/User Library/" + s.userSampleFolderName() +
                                    "/Refused Locks.wav"))
        << "the WAV was imported";

    // The save.
    ASSERT_TRUE(p.delegate->shell().dispatcher().saveProjectByName("Refused Locks"));
    EXPECT_TRUE(fs::is_regular_file(s.userProjectPath() + "/Refused Locks.dvlprj"));

    // The project export from the tablet's menu, until its overlay has gone.
    DVRootViewController& root = *p.pad()->rootViewController();
    root.showMenuScreen();
    p.host.flushAnimations();
    ASSERT_NE(root.menuView(), nullptr);
    DVMenuLeftViewController& menu = root.menuView()->leftView();
    menu.clickExportProject();
    ASSERT_NE(menu.exportProject(), nullptr);
    const auto dialog =
        std::static_pointer_cast<DVExportToStompdeckViewController>(menu.exportProject()->shared_from_this());
    const std::string zip = s.tmpPath() + "/Refused Locks.zip";
    fs::remove(zip);
    dialog->trackNameField().setText("Refused Locks");
    dialog->changeProjectSamples();
    dialog->clickExport();
    ASSERT_NE(dialog->exportProgressView(), nullptr);
    EXPECT_TRUE(dvtest::spinUntil([&] { return dialog->exportProgressView() == nullptr; },
                                  [&] {
                                      p.host.advance(0.01);
                                      std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                  }))
        << "the export never ended";
    p.host.flushAnimations();
    const DVAlertView* alert = DVAlertView::alertShowing(p.delegate->dialogManager().currentView());
    EXPECT_TRUE(alert == nullptr || alert->title() != "Error") << alert->message();
    EXPECT_TRUE(fs::is_regular_file(zip)) << "the zip was made";
    fs::remove(zip);

    EXPECT_EQ(temporariesLeft(), std::vector<std::string>{});
}

} // namespace programlockstest
