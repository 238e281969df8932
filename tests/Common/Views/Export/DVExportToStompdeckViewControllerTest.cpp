// The project export dialog on the headless host over the application's session: the name check, the zip
// the export thread writes through the shared exporter, the refusals that end before or after the overlay
// (disk space, memory, a failing zip, an export already running) and Cancel before the zip starts.
#include "Common/Views/Export/DVExportToStompdeckViewController.h"

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/ProjectIO/Operations/ExportProject.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/Common/Views/Dialogs/DialogStage.h"
#include "tests/support/TestAppShell.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

// Test programs compile as one unit: this file's names stay its own.
namespace exportzipdialogtest {

namespace fs = std::filesystem;

namespace {

// Records what the dialog reports through its delegate, so a test can compare how many zips
// arrived, under which path, and how often the dialog asked to close. The second argument of
// exportProjectComplete is ignored.
struct Workflow : DVExportToStompdeckDelegate
{
    std::vector<std::string> zips;
    int closes = 0;
    void exportProjectComplete(const std::string& zipPath, const std::string&) override
    {
        zips.push_back(zipPath);
    }
    void exportProjectShouldClose() override { ++closes; }
};

// The shell's memory clean-up answers as the test says, and says why it refuses.
struct Shell : dvtest::TestAppShell
{
    static constexpr const char* kRefusal = "The memory is short.";
    using TestAppShell::TestAppShell;
    // Must hold a callable before the dialog asks for memory, because calling an empty
    // std::function throws. Stage fills it right after it builds the shell.
    std::function<bool(double)> freeMemory;
    // Counts the request before answering, so refused requests show up in freeMemoryRequests too.
    // The reason is written only on a refusal and only when the caller passed a string to receive
    // it.
    bool freeMemoryMB(double megabytes, std::string* refusal) override
    {
        ++freeMemoryRequests;
        const bool freed = freeMemory(megabytes);
        if (!freed && refusal != nullptr) *refusal = kRefusal;
        return freed;
    }
};

// Owns what the dialog is built from: settings, exporter, shell and the figures for free and
// needed space. Its closures capture this, so a Stage must stay where it was constructed. The
// constructor creates the session and the destructor destroys it, so the tests keep one Stage
// alive at a time.
struct Stage : DialogStage
{
    Workflow workflow;
    std::unique_ptr<foundation::UserDefaults> defaults;
    ExportProject exporter;
    // With these defaults the disk check passes by a wide margin. A test about disk space lowers
    // freeMB and leaves the estimate at 10 MB.
    double freeMB = 1e9;
    double projectMB = 10;
    // The shell calls this member through a closure that looks it up at each request, so a test
    // can replace it after the dialog is open and the next export uses the new answer.
    std::function<bool(double)> freeMemory = [](double) { return true; };
    std::unique_ptr<Shell> shell;
    ui::Ref<DVExportToStompdeckViewController> dialog;

    explicit Stage(const char* deviceName = "ipad") : DialogStage(deviceName)
    {
        // The counter gives each Stage a settings file of its own, so a value stored in one case
        // cannot appear in the next.
        static int n = 0;
        defaults = std::make_unique<foundation::UserDefaults>(
            std::string(std::getenv("DRUMVALE_ROOT")) + "/export-zip-" + std::to_string(++n) + ".plist");
        // ProjectInfo receives a plain pointer to the settings, and the project name is set after
        // the reset. The dialog later offers that name in its field, which is why the exports here
        // are called Jam.zip.
        ProjectInfo::resetForTesting(&AudioEngine::get(), defaults.get());
        ProjectInfo::get().setProjectName("Jam");
        shell = std::make_unique<Shell>(createSessionMgr());
        shell->freeMemory = [this](double mb) { return freeMemory(mb); };
        const ConstStrings& strings = ConstStrings::sharedString();
        // A zip left by an earlier case would spoil the checks on whether Jam.zip exists.
        // remove_all also copes with the path being a plain file, as the failing-zip case makes
        // it.
        fs::remove_all(strings.tmpPath());
        fs::create_directories(strings.tmpPath());
        fs::create_directories(strings.mainBundlePath());
        std::ofstream(strings.mainBundlePath() + "/ReadMe.rtf") << "{\\rtf1 read me}";
    }
    // The order matters: a running export has to end first, then an open alert is dismissed, then
    // the dialog goes before the shell it was given by reference, and the session goes last. The
    // check on dialog covers a test that stopped before open, since waitForEnd dereferences it.
    ~Stage()
    {
        if (dialog) waitForEnd();
        if (DVAlertView::alertShowing(manager->currentView())) {
            host.tap("OK");
            host.advance(0.5);
        }
        dialog.reset();
        shell.reset();
        destroySessionMgr();
    }
    DVExportToStompdeckViewController& open()
    {
        DVExportToStompdeckViewController::Environment env;
        env.exporter = &exporter;
        // Both figures are read when the dialog asks for them and not copied here, so a test may
        // change freeMB or projectMB after open and before the click.
        env.freeDiskSpaceMB = [this] { return freeMB; };
        env.projectSizeMB = [this] { return projectMB; };
        env.dialogs = manager.get();
        env.overlayParent = &root->view();
        dialog = ui::make<DVExportToStompdeckViewController>(*shell, env);
        dialog->setDelegate(&workflow);
        manager->showDialog(*dialog);
        host.advance(0.5);
        return *dialog;
    }
    // Runs the main loop until the export has ended one way or the other.
    bool waitForEnd()
    {
        // The sleep gives the export thread real time, which advancing the host alone need not do.
        // At one millisecond or more a turn, 20000 turns allow at least 20 seconds before the wait
        // gives up.
        for (int i = 0; i < 20000 && dialog->exportProgressView(); ++i) {
            host.advance(0.01);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The extra half second lets an alert or a delegate call that follows the overlay arrive
        // before the caller checks. The result is false only if the overlay is still up; with no
        // overlay at all the loop is skipped and the answer is true.
        host.advance(0.5);
        return !dialog->exportProgressView();
    }
    std::string tmp(const std::string& file) const
    {
        return (fs::path(ConstStrings::sharedString().tmpPath()) / file).string();
    }
    // An empty string means that no alert is showing. A wrong title is recorded as a failure, yet
    // the message is still returned for the caller to compare.
    std::string alertMessage()
    {
        DVAlertView* alert = DVAlertView::alertShowing(manager->currentView());
        if (!alert) return {};
        EXPECT_EQ(alert->title(), "Error");
        return alert->message();
    }
};

} // namespace

TEST(DVExportToStompdeckViewController, ExportAndTheWarningFollowTheName)
{
    struct Case
    {
        std::string typed;
        bool enabled, warned;
    };
    const Case cases[] = {
        {"Jam", true, false},
        {"a/b", false, true},
        {"   ", false, false}, // fails on its length only
        {"", false, false},
    };
    Stage s("iphone6");
    DVExportToStompdeckViewController& d = s.open();
    EXPECT_EQ(d.trackNameField().text(), "Jam");
    for (const Case& c : cases) {
        // The trace is cut to eight characters; substr accepts the empty name because position 0
        // equals its length.
        SCOPED_TRACE(c.typed.substr(0, 8));
        d.trackNameField().setText(c.typed);
        // The result is dropped, since the checks below look only at the button and the warning
        // after changeProjectSamples has updated them.
        d.trackNameField().isTextAvailable();
        d.changeProjectSamples();
        EXPECT_EQ(d.exportButton().isEnabled(), c.enabled);
        EXPECT_EQ(!d.alertImage().isHidden(), c.warned);
        EXPECT_EQ(!d.alertLabel().isHidden(), c.warned);
        if (c.warned) {
            s.host.advance(0.1);
            ASSERT_TRUE(s.host.renderPNG(uiprobe::fixturePath("export-zip-warning-iphone6.png")));
        }
        if (c.enabled) continue;
        // The click handler is called directly, past the disabled button, so the dialog itself has
        // to turn the name down. The valid name has already left the loop body, so this test
        // starts no export.
        d.clickExport();
        EXPECT_EQ(d.exportProgressView(), nullptr) << "no export starts";
    }
}

TEST(DVExportToStompdeckViewController, ExportHandsTheZipToTheWorkflow)
{
    for (const char* device : {"ipad", "iphone6"}) {
        SCOPED_TRACE(device);
        Stage s(device);
        DVExportToStompdeckViewController& d = s.open();
        ASSERT_TRUE(s.host.renderPNG(uiprobe::fixturePath(std::string("export-zip-") + device + ".png")));
        double asked = 0;
        s.freeMemory = [&](double mb) {
            asked = mb;
            return true;
        };
        // Sets the free space to exactly the required amount, which must be enough. The disk
        // refusal in a later test covers the side just below it.
        s.freeMB = double(DVExportToStompdeckViewController::kDiskSpaceFactor) * s.projectMB;
        d.clickExport();
        EXPECT_EQ(s.shell->voiceStops, 1) << "every sounding voice stops first";
        ASSERT_NE(d.exportProgressView(), nullptr);
        EXPECT_TRUE(d.isExportInProgress());
        // This is the dialog's own Cancel, not the overlay's. It must neither close the dialog nor
        // disturb the export, which still delivers its zip below.
        d.clickCancel();
        EXPECT_EQ(s.workflow.closes, 0) << "no closing while the export runs";
        // Asserted, like the count after it, because zips[0] may only be read once the export has
        // ended and delivered.
        ASSERT_TRUE(s.waitForEnd());
        ASSERT_EQ(s.workflow.zips.size(), 1u);
        EXPECT_EQ(s.workflow.zips[0], s.tmp("Jam.zip"));
        EXPECT_TRUE(fs::exists(s.workflow.zips[0]));
        EXPECT_DOUBLE_EQ(asked, s.freeMB) << "the memory asked for is the required space";
        EXPECT_EQ(s.shell->freeMemoryRequests, 1);
        EXPECT_EQ(s.workflow.closes, 0);
        EXPECT_FALSE(d.isExportInProgress());
    }
}

TEST(DVExportToStompdeckViewController, CancelBeforeTheZipStartsDeletesIt)
{
    for (const char* device : {"ipad", "iphone6"}) {
        SCOPED_TRACE(device);
        Stage s(device);
        DVExportToStompdeckViewController& d = s.open();
        std::string overlayText;
        // The memory clean-up is the last step before the zip starts, and it runs on the main thread.
        s.freeMemory = [&](double) {
            // The overlay already exists when memory is requested, so its Cancel can be pressed
            // from inside the callback. Returning true leaves the cancel as the only reason for
            // the export to end without a zip.
            d.exportProgressView()->clickCancel();
            overlayText = d.exportProgressView()->currentStateLabel()->text();
            return true;
        };
        d.clickExport();
        ASSERT_TRUE(s.waitForEnd());
        EXPECT_EQ(overlayText, "Cancel");
        EXPECT_TRUE(s.workflow.zips.empty());
        EXPECT_FALSE(fs::exists(s.tmp("Jam.zip")));
        EXPECT_FALSE(s.exporter.isExporting());
        // On the tablet a cancelled export also closes the dialog, once; on the phone the delegate
        // hears nothing.
        EXPECT_EQ(s.workflow.closes, std::string(device) == "ipad" ? 1 : 0) << "the phone keeps the dialog";
    }
}

TEST(DVExportToStompdeckViewController, ACancelThatNeverReachedTheZipDoesNotStopTheNextExport)
{
    Stage s("iphone6");
    DVExportToStompdeckViewController& d = s.open();
    // The cancel and the refusal meet in one export, so it ends before the exporter could use up
    // the cancel request. A request left pending would stop the second export, which expects its
    // zip.
    s.freeMemory = [&](double) {
        d.exportProgressView()->clickCancel();
        return false;
    };
    d.clickExport();
    ASSERT_TRUE(s.waitForEnd());
    EXPECT_TRUE(s.workflow.zips.empty());
    s.freeMemory = [](double) { return true; };
    d.clickExport();
    ASSERT_TRUE(s.waitForEnd());
    EXPECT_EQ(s.workflow.zips, std::vector<std::string>{s.tmp("Jam.zip")});
    // Nothing in this test dismisses an alert, so one raised by the first export would still be
    // showing here. A refusal after the user's cancel therefore has to stay silent.
    EXPECT_EQ(s.alertMessage(), "");
}

// Each refusal but the tap while another export runs says why on screen.
TEST(DVExportToStompdeckViewController, RefusalsEndAsCancelledAndShareNothing)
{
    enum class Refusal { Disk, Memory, ZipFails, AlreadyExporting };
    struct Case
    {
        const char* name;
        Refusal refusal;
        std::string message; // the "Error" alert's, empty for none
        bool overlayShown;
    };
    // The reason follows the general message on a line of its own, so the memory case expects this
    // text, a line break and then "The memory is short."
    const std::string failed = DVExportToStompdeckViewController::kFailedMessage;
    const Case cases[] = {
        {"the disk is too small", Refusal::Disk, DVExportToStompdeckViewController::kNoSpaceMessage, true},
        {"the memory clean-up refuses", Refusal::Memory, failed + "\n" + Shell::kRefusal, true},
        {"the zip cannot be created", Refusal::ZipFails,
         failed + "\ncannot make a folder in " + ConstStrings::sharedString().tmpPath() + ": Not a directory",
         true},
        {"another export runs", Refusal::AlreadyExporting, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh tablet stage with the estimate at 10 MB. The disk case then has
        // 10.9 MB free where 11 are needed, so it misses by a tenth of a megabyte.
        Stage s;
        DVExportToStompdeckViewController& d = s.open();
        bool memoryAsked = false;
        s.freeMemory = [&](double) {
            memoryAsked = true;
            return c.refusal != Refusal::Memory;
        };
        // A tenth more than the estimate must be free.
        if (c.refusal == Refusal::Disk) s.freeMB = 10.9;
        if (c.refusal == Refusal::ZipFails) {
            // The temporary folder is a plain file: no zip can be opened in it.
            fs::remove_all(ConstStrings::sharedString().tmpPath());
            std::ofstream(ConstStrings::sharedString().tmpPath()) << "x";
        }
        if (c.refusal == Refusal::AlreadyExporting) {
            // Occupies the same exporter the dialog uses, so the click below finds it busy.
            ASSERT_TRUE(s.exporter.startZipExportWithName("Other"));
        }
        d.clickExport();
        // Read straight after the click, before the main loop runs: even the disk refusal has put
        // up its overlay by then, while the busy exporter stops the click before any overlay.
        EXPECT_EQ(d.exportProgressView() != nullptr, c.overlayShown);
        ASSERT_TRUE(s.waitForEnd());
        EXPECT_EQ(s.alertMessage(), c.message);
        EXPECT_TRUE(s.workflow.zips.empty());
        // Shows the order of the checks: a busy exporter and a full disk both end the export
        // before memory is requested, while a zip that cannot be created fails after it.
        EXPECT_EQ(memoryAsked, c.refusal != Refusal::Disk && c.refusal != Refusal::AlreadyExporting);
        EXPECT_EQ(s.workflow.closes, c.overlayShown ? 1 : 0);
        // The other export belongs to no overlay, so waitForEnd in the destructor would not wait
        // for it; it is cancelled here instead.
        if (c.refusal == Refusal::AlreadyExporting) s.exporter.cancel();
        if (c.refusal == Refusal::ZipFails) fs::remove(ConstStrings::sharedString().tmpPath());
    }
}

TEST(DVExportToStompdeckViewController, TheOverlayReadsCompilingWhileTheExporterRuns)
{
    Stage s;
    DVExportToStompdeckViewController& d = s.open();
    std::string shown;
    s.freeMemory = [&](double) { return true; };
    d.clickExport();
    // The tick shows the exporter's state: idle leaves the text alone, running shows the compile text.
    for (int i = 0; i < 20000 && d.exportProgressView() && shown.empty(); ++i) {
        // The text is read only while the exporter is running, and runLoop is called by hand so
        // that the label is current. The loop stops at the first text it sees; if the export is
        // never caught running, shown stays empty and the last check fails.
        if (s.exporter.isExporting()) {
            d.runLoop();
            shown = d.exportProgressView()->currentStateLabel()->text();
        }
        s.host.advance(0.001);
    }
    s.waitForEnd();
    EXPECT_EQ(shown, DVExportToStompdeckViewController::kCompilingText);
}

} // namespace exportzipdialogtest
