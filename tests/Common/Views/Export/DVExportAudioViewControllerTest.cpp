// The audio export dialog on the headless host over the application's session: the stored choices, the
// name check, the render it starts (scope, tail, format and the files the workflow gets), the disk-space
// check against the render's size, and cancel during the render.
#include "Common/Views/Export/DVExportAudioViewController.h"
#include "Common/Views/Export/DVExportWorkflow.h"

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/RemoteIO.h"
#include "Common/AudioEngine/AudioLoop/SamplerEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/ProjectIO/Mixdown/DVRenderProject.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/Common/Views/Dialogs/DialogStage.h"
#include "tests/support/TestAppShell.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

using namespace ui;
namespace fs = std::filesystem;

namespace {

// Drives the export dialog from the tap on Share to the files on disk, with real renders of a
// short song. Stage sets up the session, a null audio device and the dialog; open() shows the
// dialog and waitForResult() runs the main loop until the delegate, Workflow, has recorded the
// outcome. The loop must keep turning, since the session's timer and the dialog's render polling
// both depend on it. Tests change the choices or the free space after open() and before Share. The
// last test replaces the recording delegate with the real export workflow and follows the track
// through the share sheet into the documents folder.
constexpr MixMusicTime kSixteenth = engine::kMusicTimePerBeat / 4;

// One report from the dialog, kept as it came. For an M4A export, path is the M4A and wav the WAV
// rendered beside it; for a WAV export, path is the WAV and wav is empty.
struct Result
{
    std::string path;
    std::optional<std::string> wav;
    std::string name;
    bool currentScene = false, loopable = false, cancelled = false;
};

struct Workflow : DVExportAudioDelegate
{
    // A list rather than the last report, so a test can tell that exactly one came, or none.
    std::vector<Result> results;
    int backs = 0;
    void exportAudioRenderComplete(const std::string& path, const std::optional<std::string>& wav,
                                   const std::string& name, bool scene, bool loop, bool canceled) override
    {
        results.push_back({path, wav, name, scene, loop, canceled});
    }
    void exportAudioBackPressed() override { ++backs; }
};

// A two-scene song of one bar each on the application's session, with the device on a clocked null device.
struct Stage : DialogStage
{
    Workflow workflow;
    SessionMgr* session = nullptr;
    foundation::TimerId tick = foundation::kInvalidTimerId;
    // Must outlive device, which is built on a reference to it; the destructor resets the device
    // explicitly and leaves this to go afterwards.
    std::unique_ptr<audio::AudioSession> deviceSession;
    std::unique_ptr<RemoteIO> device;
    std::unique_ptr<foundation::UserDefaults> defaults;
    // Read through a callback each time the dialog asks, so a test can still change it after
    // open(). The default is far more than these renders need.
    double freeMB = 1e9;
    std::unique_ptr<dvtest::TestAppShell> shell;
    ui::Ref<DVExportAudioViewController> dialog;

    explicit Stage(const char* deviceName = "ipad") : DialogStage(deviceName)
    {
        static int n = 0;
        // A numbered file per stage keeps one stage's project settings from reaching the next.
        // ProjectInfo gets a bare pointer to it, so it stays alive past the destructor's body.
        defaults = std::make_unique<foundation::UserDefaults>(
            std::string(std::getenv("DRUMVALE_ROOT")) + "/export-audio-" + std::to_string(++n) + ".plist");
        ProjectInfo::resetForTesting(&AudioEngine::get(), defaults.get());
        ProjectInfo::get().getMetronome().setMetronome(false);
        // This name reaches the dialog as the proposed track name, and from there the files:
        // Jam.wav and Jam.m4a.
        ProjectInfo::get().setProjectName("Jam");
        session = &createSessionMgr();
        shell = std::make_unique<dvtest::TestAppShell>(*session);
        // Does the application's part of calling the session regularly. The timer holds this
        // stage's pointer and must be invalidated before the session is destroyed.
        tick = foundation::RunLoop::main().scheduleTimer(
            0.01, true, [this] { session->RunLoop(); }, foundation::TimerMode::Common);
        fs::create_directories(ConstStrings::sharedString().tmpPath());
        // Tests count the render folders to find their own or to prove that none is left, so
        // leftovers would make those counts wrong.
        for (const fs::path& folder : renderFolders()) fs::remove_all(folder); // an earlier test's
        audio::NullDeviceOptions options;
        options.mode = audio::NullDeviceOptions::Mode::Clocked;
        options.startHostTime = 0;
        deviceSession =
            std::make_unique<audio::AudioSession>(std::make_unique<audio::NullAudioDevice>(options));
        device = std::make_unique<RemoteIO>(*deviceSession, AudioEngine::get(), SamplerEngine::get());
        // The device is given the session's own audio control, so the destructor stops the device
        // and clears this pointer before it destroys the session.
        device->setAudioControl(&session->m_audioControl);
        device->startSession(true);
        buildSong();
    }
    ~Stage()
    {
        // The dialog goes first, while the shell, session and manager it was given still exist.
        // Then the device stops, the timer ends, and the shell goes before the session it refers
        // to.
        dialog.reset();
        device->stopSession(true);
        device->setAudioControl(nullptr);
        device.reset();
        foundation::RunLoop::main().invalidateTimer(tick);
        shell.reset();
        destroySessionMgr();
    }
    void buildSong()
    {
        ProjectData& song = session->GetProjectData();
        const SelectedPattern pattern(0, 0);
        song.SetGroupPatternExists(pattern, true);
        song.SetPatternLength(pattern, 1);
        // Steps 0, 4, 8 and 12 of sixteen put one note on each beat of the bar.
        for (int step = 0; step < 16; step += 4) {
            PatternEvent e(true);
            e.m_nChannel = 0;
            e.m_nNote = 60;
            e.m_nVelocity = 100;
            e.m_tStart = step * kSixteenth;
            e.m_tLength = kSixteenth / 2;
            // The length is stored twice, in music time and in ticks; the ticks are computed from
            // the other so that the two agree.
            e.m_nLengthTicks = static_cast<std::int32_t>(engine::musicTimeToTick(e.m_tLength));
            song.AddEventToPattern(pattern, static_cast<int>(engine::musicTimeToTick(e.m_tStart)), e);
        }
        for (int s = 0; s < 2; ++s) song.GetSceneList().AddSceneAtEnd(SceneItem());
        // The first scene is selected, so an export of the current scene covers one bar and an
        // export of all scenes two.
        session->SetSelectedScene(SelectedScene(song.GetSceneList().GetSceneIDForPos(0)), false);
    }
    DVExportAudioViewController& open()
    {
        DVExportAudioViewController::Environment env;
        env.session = session;
        env.freeDiskSpaceMB = [this] { return freeMB; };
        env.dialogs = manager.get();
        env.overlayParent = &root->view();
        // Shorter than the 0.01 s that waitForResult() advances per turn, so a finished render is
        // noticed within about one turn.
        env.renderPollSeconds = 0.005;
        dialog = ui::make<DVExportAudioViewController>(*shell, env);
        dialog->setDelegate(&workflow);
        manager->showDialog(*dialog);
        // Lets the opening animation finish, so that taps meet the dialog in its final place.
        host.advance(0.5);
        return *dialog;
    }
    // Runs the main loop (and the session's tick) until the workflow has heard of the render.
    bool waitForResult(std::size_t count = 1)
    {
        // Each turn moves the host's clock by 0.01 s and sleeps 1 ms of real time, so work off the
        // main thread can progress too. The limit of 20000 turns makes a stuck render return false
        // instead of hanging.
        for (int i = 0; i < 20000 && workflow.results.size() < count; ++i) {
            host.advance(0.01);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Lets the closing animations end, and gives a second, unwanted report time to arrive
        // before a test counts the results.
        host.advance(0.5);
        return workflow.results.size() >= count;
    }
    // The render folders in the temporary folder: each render writes into one of its own there.
    static std::vector<fs::path> renderFolders()
    {
        std::vector<fs::path> out;
        std::error_code ec;
        // With the error code, a temporary folder that can't be opened gives an empty list instead
        // of an exception.
        for (const auto& e : fs::directory_iterator(ConstStrings::sharedString().tmpPath(), ec))
            if (e.path().filename().string().starts_with("DVRender-")) out.push_back(e.path());
        return out;
    }
};

std::vector<bool> checks(DVExportAudioViewController& d)
{
    // A check mark counts as on when it is not hidden. The order is that of the table's shown
    // column: scene, song, loopable, WAV, M4A.
    return {!d.currentSceneCheck().isHidden(), !d.allSceneCheck().isHidden(), d.loopableSwitch().isOn(),
            !d.waveCheck().isHidden(), !d.m4aCheck().isHidden()};
}

} // namespace

TEST(DVExportAudioViewController, TheStoredChoicesNeedExactlyThreeFlags)
{
    using foundation::Array;
    struct Case
    {
        const char* name;
        std::optional<Array> stored;
        std::vector<bool> shown; // scene check, song check, loopable, WAV check, M4A check
    };
    // The stored flags are scene, loopable and WAV, in that order. The second case would show song
    // and no loop if its two flags were used; it shows the defaults instead.
    const Case cases[] = {
        {"nothing stored", std::nullopt, {true, false, true, true, false}},
        {"two flags", Array{false, false}, {true, false, true, true, false}},
        {"song, no loop, M4A", Array{false, false, false}, {false, true, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        // The choices are kept in the standard defaults, not in the stage's own, so they outlast a
        // stage. Each case therefore sets or removes the key itself.
        auto& defaults = foundation::UserDefaults::standard();
        if (c.stored)
            defaults.setArray(DVExportAudioViewController::kSwitchesKey, *c.stored);
        else
            defaults.removeObjectForKey(DVExportAudioViewController::kSwitchesKey);
        DVExportAudioViewController& d = s.open();
        EXPECT_EQ(checks(d), c.shown);
        EXPECT_EQ(d.trackName().text(), "Jam");
        // Closing without exporting keeps what was chosen.
        d.clickAllScene();
        d.clickM4a();
        // Nothing may use d after this. The stored array must then hold song and M4A as false,
        // false around the loop switch, which was not touched: {false, true, false} for the first
        // case.
        s.dialog.reset();
        EXPECT_EQ(defaults.arrayForKey(DVExportAudioViewController::kSwitchesKey),
                  (Array{false, c.shown[2], false}));
    }
}

TEST(DVExportAudioViewController, ShareFollowsTheName)
{
    struct Case
    {
        const char* typed;
        bool enabled, warned;
    };
    Stage s("iphone6");
    DVExportAudioViewController& d = s.open();
    // A name of nothing but slashes is refused with a warning; an empty one disables Share without
    // a warning, as the user has yet to type.
    for (const Case& c : {Case{"Jam", true, false}, Case{"///", false, true}, Case{"", false, false}}) {
        SCOPED_TRACE(c.typed);
        d.trackName().setText(c.typed);
        // The text was set in code, so the check is called by hand. The end-to-end test types the
        // name and relies on the field to trigger it.
        d.updateExportButton();
        EXPECT_EQ(d.exportButton().isEnabled(), c.enabled);
        EXPECT_EQ(!d.alertLabel().isHidden(), c.warned);
    }
}

TEST(DVExportAudioViewController, TheRenderFollowsTheChoicesAndHandsOverItsFiles)
{
    struct Case
    {
        const char* device;
        bool loopable, m4a;
    };
    // The two cases differ in device, loop and format together, so each choice is seen both ways
    // in two renders.
    for (const Case& c : {Case{"ipad", true, true}, Case{"iphone6", false, false}}) {
        SCOPED_TRACE(c.device);
        Stage s(c.device);
        DVExportAudioViewController& d = s.open();
        c.m4a ? d.clickM4a() : d.clickWave();
        d.loopableSwitch().setOn(c.loopable);
        d.clickAllScene();
        ASSERT_TRUE(s.host.renderPNG(uiprobe::fixturePath(std::string("export-audio-") + c.device + ".png")));
        s.host.tap("Share");
        EXPECT_EQ(s.shell->voiceStops, 1) << "every sounding voice stops first";
        ASSERT_NE(d.exportProgressView(), nullptr);
        EXPECT_EQ(d.exportProgressView()->currentStateLabel()->text(), "Rendering Audio");
        // A loopable file must end exactly at the bar line, so the tail is left out when the
        // switch is on.
        EXPECT_EQ(d.bouncer()->includeTail(), !c.loopable);
        EXPECT_EQ(d.bouncer()->compressed(), c.m4a);
        EXPECT_FALSE(d.bouncer()->currentScene());
        ASSERT_TRUE(s.waitForResult());
        const Result& r = s.workflow.results.front();
        EXPECT_FALSE(r.cancelled);
        const std::vector<fs::path> folders = s.renderFolders();
        ASSERT_EQ(folders.size(), 1u);
        EXPECT_EQ(r.path, (folders[0] / (c.m4a ? "Jam.m4a" : "Jam.wav")).string());
        EXPECT_EQ(r.wav,
                  c.m4a ? std::optional<std::string>((folders[0] / "Jam.wav").string()) : std::nullopt);
        EXPECT_EQ(r.loopable, c.loopable);
        EXPECT_TRUE(fs::exists(r.path));
        EXPECT_TRUE(!r.wav || fs::exists(*r.wav));
        // Two one-bar scenes at 120 bpm: 4 s, and 2 s of tail without the loop.
        const auto frames = std::int64_t(fs::file_size(r.wav.value_or(r.path)) - 44) / 4;
        // The size less the 44-byte header, at 4 bytes a frame, is measured on the WAV in both
        // formats. At 44100 frames a second, 4 s are 176400 and 6 s are 264600; 256 frames of
        // difference are allowed.
        EXPECT_NEAR(double(frames), c.loopable ? 176400 : 264600, 256);
        EXPECT_EQ(d.exportProgressView(), nullptr);
        fs::remove_all(folders[0]);
    }
}

TEST(DVExportAudioViewController, TheDiskMustHoldATenthMoreThanTheRender)
{
    for (bool enough : {true, false}) {
        SCOPED_TRACE(enough);
        Stage s;
        DVExportAudioViewController& d = s.open();
        // The probe has to match the choices clicked below, current scene and no tail, or its
        // estimate would not be the size the dialog checks.
        auto probe = DVRenderProject::create(s.session);
        probe->setCurrentScene(true);
        probe->setIncludeTail(false);
        // One bar at 120 bpm: 88200 frames of 4 bytes and the header.
        ASSERT_DOUBLE_EQ(probe->estimatedSizeInMB(), (88200 * 4 + 44) / 1e6);
        d.clickCurrentScene();
        d.clickWave();
        d.loopableSwitch().setOn(true);
        // The estimate is 0.352844 MB, so a tenth more is about 0.388 MB. The product is formed in
        // double because the test depends on the exact limit.
        s.freeMB = double(DVExportAudioViewController::kDiskSpaceFactor) * probe->estimatedSizeInMB();
        // The next smaller double is the closest value below the limit: exactly enough space must
        // pass and the least bit under it must not.
        if (!enough) s.freeMB = std::nextafter(s.freeMB, 0.0);
        s.host.tap("Share");
        if (enough) {
            ASSERT_TRUE(s.waitForResult());
            EXPECT_FALSE(s.workflow.results.front().cancelled);
            fs::remove(s.workflow.results.front().path);
        } else {
            s.host.advance(0.5);
            DVAlertView* alert = DVAlertView::alertShowing(s.manager->currentView());
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->title(), "Error");
            EXPECT_EQ(alert->message(), DVExportAudioViewController::kNoSpaceMessage);
            // The refusal comes before the progress view and the render, so the workflow hears
            // nothing and the dialog can be used again after OK.
            EXPECT_EQ(d.exportProgressView(), nullptr);
            EXPECT_TRUE(s.workflow.results.empty());
            EXPECT_FALSE(d.bouncer()->isRendering());
            s.host.tap("OK");
            s.host.advance(0.5);
        }
    }
}

TEST(DVExportAudioViewController, CancelDuringTheRenderReachesTheWorkflowAsCancelled)
{
    Stage s;
    DVExportAudioViewController& d = s.open();
    d.clickAllScene();
    d.loopableSwitch().setOn(false);
    s.host.tap("Share");
    ASSERT_NE(d.exportProgressView(), nullptr);
    s.host.tap("Share"); // covered by the overlay: nothing more starts
    d.clickExport();     // nor in code while the render runs
    // Cancel only asks the render to stop. The label changes at once, but the report comes later
    // through the main loop, hence the wait below.
    d.exportProgressView()->clickCancel();
    EXPECT_EQ(d.exportProgressView()->currentStateLabel()->text(), "Cancel");
    ASSERT_TRUE(s.waitForResult());
    // One report also shows that neither the covered tap nor the direct call started a second
    // render.
    ASSERT_EQ(s.workflow.results.size(), 1u);
    EXPECT_TRUE(s.workflow.results.front().cancelled);
    EXPECT_TRUE(s.renderFolders().empty()) << "nothing of the render stays";
    EXPECT_TRUE(d.isViewLoaded() && d.view().superview() != nullptr) << "the dialog stays below";
}

namespace {

// Stands in for the menu that owns the workflow. It presents the share sheet on the stage's root
// and keeps a reference, so the test can wait for the sheet and tap its buttons.
struct Menu : DVExportWorkflowDelegate
{
    ui::ViewController* root = nullptr;
    // One entry per exit, with its cancelled flag, so a repeated exit would show.
    std::vector<bool> exits;
    ui::Ref<ui::ActivityViewController> sheet;
    void exitExportWorkflow(bool cancelled) override { exits.push_back(cancelled); }
    void exportWorkflowShowShareSheet(const ui::Ref<ui::ActivityViewController>& s, const ui::Rect&) override
    {
        sheet = s;
        root->present(s, ui::Presentation::FormSheet, false);
    }
    void exportWorkflowTransitionToSoundCloud() override {}
    void exportWorkflowCannotConnectToSoundCloud() override {}
    ui::View* getExportWorkflowSuperView() override { return &root->view(); }
    void exportAudioFileShouldClose() override {}
    void exportProjectShouldClose() override {}
};

} // namespace

TEST(DVExportAudioViewController, ATypedTrackGoesThroughTheSheetIntoDocuments)
{
    Stage s("ipad");
    Menu menu;
    menu.root = s.root.get();
    DVExportWorkflow::Environment env;
    env.fileSharing.dialogs = s.manager.get();
    // Claims success without opening anything outside the test.
    env.opener = [](const std::string&) { return true; };
    DVExportWorkflow workflow(env);
    workflow.delegate = &menu;
    DVExportAudioViewController& d = s.open();
    // Takes the place of the recording delegate set by open(). The stage's results stay empty from
    // here on, so the test waits for the sheet itself and not with waitForResult().
    d.setDelegate(&workflow);
    d.clickWave();
    // Emptied first, which leaves Share disabled until the typed characters have gone through the
    // field.
    d.trackName().setText("");
    s.host.tap(d.trackName());
    s.host.type("Jam");
    s.host.runUntilIdle();
    ASSERT_TRUE(d.exportButton().isEnabled());
    s.host.tap("Share");
    for (int i = 0; i < 20000 && !menu.sheet; ++i) {
        s.host.advance(0.01);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(menu.sheet) << "the render ended without a share sheet";
    s.host.advance(0.5);
    ASSERT_TRUE(s.host.renderPNG(uiprobe::fixturePath("export-end-to-end-sheet-ipad.png")));
    const auto& shown = menu.sheet->shownActivities();
    // Starts at the size, which means not found; the assertion after the loop stops the test
    // before such an index reaches the sheet.
    std::size_t fileSharing = shown.size();
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i]->type() == DVItunesFileSharingAppActivity::kType) fileSharing = i;
    ASSERT_LT(fileSharing, shown.size());
    // Taken before the tap, so the copy can't be older than this time.
    const std::time_t before = std::time(nullptr);
    s.host.tap(*menu.sheet->buttonForActivity(fileSharing));
    s.host.advance(0.5);
    s.host.tap("OK");
    s.host.advance(0.5);
    // The copy is named after the minute it was made in; the test may straddle a minute.
    const fs::path documents = ConstStrings::sharedString().documentsPath();
    bool copied = false;
    // Tries the name for each minute from before the tap to just past now. If the tap came at
    // 10:00:59 and the copy at 10:01:01, the first try misses and the second, at 10:01:59, finds
    // it.
    for (std::time_t t = before; t <= std::time(nullptr) + 60 && !copied; t += 60)
        copied = fs::exists(documents / DVItunesFileSharingAppActivity::copyName("Jam.wav", t));
    EXPECT_TRUE(copied);
    EXPECT_TRUE(s.renderFolders().empty()) << "OK ends the share and removes the render";
    // Exactly one exit, and not as cancelled.
    EXPECT_EQ(menu.exits, std::vector<bool>{false});
}
