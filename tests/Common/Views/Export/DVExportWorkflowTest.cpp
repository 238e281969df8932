// The export workflow on the headless host: every way a share ends deletes the temporary files and tells
// the menu once; the file-sharing copy, the audio clipboard and "Open with…" leave their copies behind;
// what was shared reaches the analytics log.
#include "Common/Views/Export/DVExportWorkflow.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/ProjectIO/Operations/ImportProject.h"
#include "Common/Services/Analytics/AnalyticsSink.h"
#include "Common/Utils/DVAudioClipboard.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/Common/Views/Dialogs/DialogStage.h"
#include "tests/support/TestFiles.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

// Test programs compile as one unit: this file's names stay its own.
namespace exportworkflowtest {

using namespace ui;
namespace fs = std::filesystem;

namespace {

// Stands in for the menu that owns the workflow. exits keeps the cancelled flag of each call, so
// comparing it with a one-element vector checks both the value and that the call came exactly
// once.
struct Menu : DVExportWorkflowDelegate
{
    Ref<ViewController> root;
    std::vector<bool> exits;
    int soundCloudTransitions = 0, projectDialogCloses = 0, clipboardExits = 0;
    // Stays set after the sheet has been dismissed, which lets a test compare an old sheet with a
    // new one.
    Ref<ActivityViewController> sheet;

    void exitExportWorkflow(bool cancelled) override { exits.push_back(cancelled); }
    void exportWorkflowShowShareSheet(const Ref<ActivityViewController>& s, const Rect&) override
    {
        sheet = s;
        // The sheet is really presented, so tests can tap its rows and its Cancel button.
        root->present(s, Presentation::FormSheet, false);
    }
    void exportWorkflowTransitionToSoundCloud() override { ++soundCloudTransitions; }
    void exportWorkflowCannotConnectToSoundCloud() override {}
    View* getExportWorkflowSuperView() override { return &root->view(); }
    void exportAudioFileShouldClose() override {}
    void exportProjectShouldClose() override { ++projectDialogCloses; }
    void exitAudioClipboardWorkflow() override { ++clipboardExits; }
    // Set by a test before the share is cancelled: true makes the workflow keep the render, false
    // makes it delete the files.
    bool dialogStaysOpen = false;
    bool exportWorkflowAudioDialogStaysOpen() override { return dialogStaysOpen; }
};

// Builds a workflow whose folders all lie in one sandbox directory. The temporary files sit in
// tmp, while Documents, the clipboard and the open-with copies have folders of their own, so
// tempEmpty tells leftovers from copies that are meant to stay. The menu is declared before the
// workflow and so outlives it, as the workflow holds a plain pointer to it.
struct Stage : DialogStage
{
    Menu menu;
    std::unique_ptr<DVExportWorkflow> workflow;
    std::vector<std::string> opened;
    const fs::path dir = dvtest::sandboxFile("export-workflow");
    std::time_t clock = 0;

    explicit Stage(const char* device = "ipad") : DialogStage(device)
    {
        // Copies from an earlier test would make the checks on files and on the empty folder
        // meaningless, so the whole sandbox is rebuilt for each Stage.
        fs::remove_all(dir);
        fs::create_directories(dir / "tmp");
        fs::create_directories(dir / "Documents");
        // Fixes the time at 16 December 2026, 14:05 local time. tm_year counts from 1900 and gives
        // 126, tm_mon counts from 0 so 11 is December, and a tm_isdst of -1 lets mktime work out
        // daylight saving. The dated file name is then the same in any time zone.
        std::tm at{};
        at.tm_year = 2026 - 1900;
        at.tm_mon = 11;
        at.tm_mday = 16;
        at.tm_hour = 14;
        at.tm_min = 5;
        at.tm_isdst = -1;
        clock = std::mktime(&at);
        menu.root = root;
        DVExportWorkflow::Environment env;
        env.isPad = host.profile().isPad();
        env.fileSharing.documentsPath = (dir / "Documents").string();
        env.fileSharing.now = [this] { return clock; };
        env.fileSharing.dialogs = manager.get();
        env.clipboard.clipboardFolder = (dir / "clipboard").string();
        env.openWithFolder = (dir / "open-with").string();
        // Records the address and reports success, so no other program is launched and the
        // workflow carries on as if one had opened the file.
        env.opener = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        workflow = std::make_unique<DVExportWorkflow>(env);
        workflow->delegate = &menu;
        // The standard settings are shared by all tests in the program. Without this the
        // file-sharing test would also count names added by earlier ones.
        foundation::UserDefaults::standard().removeObjectForKey(ImportProject::kAudioFilesExportedKey);
    }

    // Writes a small file in the temporary folder and returns its path. The default bytes are only
    // a marker for the WAV: the clipboard test recognises it by them, since the M4A gets different
    // content.
    std::string temp(const std::string& name, const std::string& bytes = "RIFF....WAVE")
    {
        const std::string path = (dir / "tmp" / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A rendered export: "Jam.wav", or "Jam.m4a" with its intermediate "Jam.wav".
    void render(bool m4a, bool loopable = true, bool cancelled = false)
    {
        // The WAV is written in both cases. For an M4A it is passed as the intermediate file, so
        // the workflow has two files to delete; for a plain WAV it is the export itself and no
        // intermediate is given.
        const std::string wav = temp("Jam.wav");
        if (m4a)
            workflow->exportAudioRenderComplete(temp("Jam.m4a", "m4a"), wav, "Jam", true, loopable,
                                                cancelled);
        else
            workflow->exportAudioRenderComplete(wav, std::nullopt, "Jam", false, loopable, cancelled);
        // Lets the main loop present the share sheet before the caller goes on to choose or
        // cancel. After a cancelled render no sheet is expected.
        host.runUntilIdle();
    }
    // Finds the row by activity type, since the position depends on which activities the sheet
    // offers. The index counts shown activities, and buttonForActivity takes that same index. A
    // failed assertion here leaves only this helper; the test itself goes on.
    void choose(const std::string& type)
    {
        ASSERT_TRUE(menu.sheet);
        const auto& shown = menu.sheet->shownActivities();
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i]->type() == type) {
                host.tap(*menu.sheet->buttonForActivity(i));
                host.advance(0.5);
                return;
            }
        FAIL() << type << " is not on the sheet";
    }
    // Confirms the alert that follows a file-sharing copy. The workflow deletes the temporary file
    // only after this tap.
    void tapOk()
    {
        DVAlertView* alert = DVAlertView::alertShowing(manager->currentView());
        ASSERT_NE(alert, nullptr);
        host.tap("OK");
        host.advance(0.5);
    }
    bool tempEmpty() const { return fs::is_empty(dir / "tmp"); }
};

// The events logged while `body` runs, one JSON line each.
std::vector<std::string> eventsDuring(const std::function<void()>& body)
{
    AnalyticsSink::shared().startSession("ABCDEFGHIJ0123456789");
    std::streamoff start = 0;
    {
        // Opened at its end, so tellg gives the size of the log before the body runs. If the file
        // does not exist yet the start is 0. With 1200 bytes already logged, reading later begins
        // at byte 1200 and sees only the new lines.
        std::ifstream in(AnalyticsSink::eventsFilePath(), std::ios::ate);
        start = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    }
    body();
    AnalyticsSink::shared().startSession("");
    std::vector<std::string> lines;
    // A new stream is opened after the body, because the file may have been created or have grown
    // since the first look.
    std::ifstream in(AnalyticsSink::eventsFilePath());
    in.seekg(start);
    for (std::string line; std::getline(in, line);)
        if (line.find("EXPORT") != std::string::npos) lines.push_back(line);
    return lines;
}

bool has(const std::string& line, const std::string& part)
{
    return line.find(part) != std::string::npos;
}

} // namespace

TEST(DVExportWorkflow, EveryEndDeletesTheTemporaryFilesAndTellsTheMenuOnce)
{
    struct Case
    {
        const char* name;
        // Takes the Stage as an argument because each case gets a fresh one inside the loop, long
        // after the table was built.
        std::function<void(Stage&)> act;
        bool cancelled;
        int soundCloudTransitions;
    };
    const Case cases[] = {
        {"cancelled render", [](Stage& s) { s.render(true, true, true); }, true, 0},
        {"sheet dismissed",
         [](Stage& s) {
             // An M4A render, so the empty folder checked below also proves that the intermediate
             // WAV was deleted.
             s.render(true);
             s.host.tap(*s.menu.sheet->cancelButton());
             s.host.advance(0.5);
         },
         true, 0},
        {"upload done",
         [](Stage& s) {
             s.render(false);
             s.choose(DVSoundCloudAppActivity::kType);
             // The menu here only counts the transition and opens no upload screen, so the test
             // makes the call with which that screen reports its end. The flag tells a cancelled
             // upload from a finished one.
             s.workflow->soundCloudControllerShouldClose(false);
             s.host.advance(0.5);
         },
         false, 1},
        {"upload cancelled",
         [](Stage& s) {
             s.render(false);
             s.choose(DVSoundCloudAppActivity::kType);
             s.workflow->soundCloudControllerShouldClose(true);
             s.host.advance(0.5);
         },
         true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        c.act(s);
        EXPECT_EQ(s.menu.exits, std::vector<bool>{c.cancelled});
        EXPECT_EQ(s.menu.soundCloudTransitions, c.soundCloudTransitions);
        EXPECT_TRUE(s.tempEmpty());
        // Both paths must be cleared along with the files, so that the workflow does not go on
        // naming files that are gone.
        EXPECT_TRUE(s.workflow->exportFilePath.empty());
        EXPECT_TRUE(s.workflow->intermediateWavPath.empty());
    }
}

// A share cancelled while the export dialog stays open keeps its render: Share with the same choices opens
// the sheet on it again; other choices (name, scope, loop, format) delete it and render anew, as closing the
// dialog deletes it.
TEST(DVExportWorkflow, ACancelledShareKeepsItsRenderForTheSameChoicesOnly)
{
    struct Case
    {
        const char* name;
        std::string track;
        // The first three flags are passed to exportAudioShareKeptRender in this order. The render
        // below is loopable and uncompressed, so the first row matches it and each other row
        // changes exactly one choice.
        bool scene, loop, compressed, sharedAgain;
    };
    const Case cases[] = {
        {"same choices", "Jam", false, true, false, true},
        {"another name", "Jam 2", false, true, false, false},
        {"the whole song", "Jam", true, true, false, false},
        {"not loopable", "Jam", false, false, false, false},
        {"M4A", "Jam", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        s.menu.dialogStaysOpen = true;
        s.render(false);
        // Copied now, because the test goes on checking this file after the workflow may have
        // dropped its own path.
        const std::string file = s.workflow->exportFilePath;
        s.host.tap(*s.menu.sheet->cancelButton());
        s.host.advance(0.5);
        // The menu is told of the cancel although the render is kept.
        EXPECT_EQ(s.menu.exits, std::vector<bool>{true});
        EXPECT_EQ(s.workflow->keptRenderPath(), file);
        EXPECT_TRUE(fs::exists(file));
        // Holding the first sheet keeps it alive, so a new sheet cannot end up at the same address
        // and pass for the old one.
        const auto firstSheet = s.menu.sheet;
        EXPECT_EQ(s.workflow->exportAudioShareKeptRender(c.track, c.scene, c.loop, c.compressed),
                  c.sharedAgain);
        // A mismatch deletes the file within this very call, before any new render starts.
        EXPECT_EQ(fs::exists(file), c.sharedAgain);
        if (c.sharedAgain) {
            EXPECT_NE(s.menu.sheet, firstSheet);
            EXPECT_EQ(s.menu.sheet->items(), std::vector<std::string>{file});
            s.host.tap(*s.menu.sheet->cancelButton());
            s.host.advance(0.5);
            s.workflow->dropKeptRender(); // the dialog closes
        }
        EXPECT_TRUE(s.workflow->keptRenderPath().empty());
        EXPECT_TRUE(s.tempEmpty());
    }
}

TEST(DVExportWorkflow, FileSharingCopiesIntoDocumentsUnderTheDatedName)
{
    for (const char* device : {"ipad", "iphone6"}) {
        SCOPED_TRACE(device);
        Stage s(device);
        // The name is the track's, then the date and the time with two spaces between them and a
        // hyphen in place of the colon, as fixed by the Stage's clock.
        const fs::path copy = s.dir / "Documents" / "Jam - 2026-12-16  14-05.wav";
        // The clock does not move between the rounds, so both copies get the same name and the
        // second has to replace the first instead of failing.
        for (int round = 0; round < 2; ++round) {
            s.render(false);
            if (round == 0) {
                ASSERT_TRUE(s.host.renderPNG(
                    uiprobe::fixturePath(std::string("export-share-sheet-") + device + ".png")));
            }
            s.choose(DVItunesFileSharingAppActivity::kType);
            // The copy already exists while the alert is up, and only the temporary file waits for
            // OK.
            EXPECT_TRUE(fs::exists(copy));
            EXPECT_FALSE(s.tempEmpty()) << "the temporary file stays until OK";
            if (round == 0) {
                ASSERT_TRUE(
                    s.host.renderPNG(uiprobe::fixturePath(std::string("export-copied-") + device + ".png")));
            }
            s.tapOk();
            EXPECT_TRUE(s.tempEmpty());
        }
        EXPECT_EQ(fs::directory_iterator(s.dir / "Documents")->path(), copy)
            << "the second copy replaced the first";
        const auto names =
            foundation::UserDefaults::standard().arrayForKey(ImportProject::kAudioFilesExportedKey);
        ASSERT_TRUE(names);
        // One name is appended per copy even when it repeats, so two rounds give two entries for a
        // single file.
        ASSERT_EQ(names->size(), 2u);
        EXPECT_EQ((*names)[1].stringOr(""), copy.filename().string());
        EXPECT_EQ(s.menu.exits, (std::vector<bool>{false, false}));
    }
}

// The clip carries the song's tempo and the selected scene's beats.
TEST(DVExportWorkflow, TheClipboardGetsTheWavWithTheLoopFlagAsOneShot)
{
    SessionMgr& session = createSessionMgr();
    // A tempo of 98.5 is exact in a float, so it can be compared as a double below without
    // rounding differences.
    session.SetBpm(98.5f);
    // A song of one four-bar scene, selected.
    ProjectData& song = session.GetProjectData();
    song.SetGroupPatternExists(SelectedPattern(0, 0), true);
    song.SetPatternLength(SelectedPattern(0, 0), 4);
    song.GetSceneList().AddSceneAtEnd(SceneItem());
    // The scene has to be in the list first, as the selection is made by the ID the list gives for
    // position 0.
    session.SetSelectedScene(SelectedScene(song.GetSceneList().GetSceneIDForPos(0)), false);
    for (bool loopable : {true, false}) {
        SCOPED_TRACE(loopable);
        Stage s;
        // Rendering as M4A creates both files, which makes the check on the bytes show that the
        // clip takes the intermediate WAV.
        s.render(true, loopable);
        s.choose(DVAudioClipboardAppActivity::kType);
        const auto clip = DVAudioClipboard((s.dir / "clipboard").string()).read();
        ASSERT_TRUE(clip);
        EXPECT_EQ(dvtest::slurp(clip->audioPath), "RIFF....WAVE") << "the WAV, not the M4A";
        // The fallback is the opposite of the expected value, so an entry of the wrong type fails
        // the check instead of passing by accident.
        EXPECT_EQ(clip->metadata.find("one shot")->boolOr(!loopable), loopable);
        EXPECT_EQ(clip->metadata.find("filetitle")->stringOr(""), "Jam");
        // The scene is four bars long with four beats to the bar, which makes 16 beats. The
        // fallback of 0 cannot be mistaken for that.
        EXPECT_EQ(clip->metadata.find("beats")->integerOr(0), 16);
        EXPECT_DOUBLE_EQ(clip->metadata.find("tempo")->doubleOr(0), 98.5);
        // The clipboard has its own exit call, which the menu gets once in addition to the
        // ordinary one.
        EXPECT_EQ(s.menu.clipboardExits, 1);
        EXPECT_EQ(s.menu.exits, std::vector<bool>{false});
        EXPECT_TRUE(s.tempEmpty());
    }
    // Runs after the loop, when both Stages are gone, since the workflow reads tempo and beats
    // from this session.
    destroySessionMgr();
}

TEST(DVExportWorkflow, OpenWithHandsOverACopyThatOutlivesTheShare)
{
    Stage s;
    // Render and choice both happen inside the body, so an event logged at either point would be
    // counted.
    std::vector<std::string> events = eventsDuring([&] {
        s.render(true);
        s.choose(ui::OpenWithActivity::kType);
    });
    // The copy lies outside the temporary folder, so deleting the temporary files at the end of
    // the share does not touch it.
    const fs::path copy = s.dir / "open-with" / "Jam.m4a";
    ASSERT_EQ(s.opened.size(), 1u);
    // Compares by content, since what is handed to the opener is a URL and may hold more than the
    // bare path.
    EXPECT_TRUE(has(s.opened[0], copy.string()));
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_TRUE(s.tempEmpty());
    EXPECT_EQ(s.menu.exits, std::vector<bool>{false});
    ASSERT_EQ(events.size(), 1u) << "the opener's event only";
    // The entry names the program that opens the file, xdg-open, as the destination, and records
    // the format as the text "true" and not as a JSON boolean.
    EXPECT_TRUE(has(events[0], "EXPORT Audio") && has(events[0], "xdg-open") &&
                has(events[0], "\"m4a\":\"true\""))
        << events[0];
}

TEST(DVExportWorkflow, SharedExportsAreLoggedWithWhereTheyWent)
{
    struct Case
    {
        const char* name;
        bool project;
        std::string activity;
        std::vector<std::string> parts; // empty: nothing logged
    };
    const Case cases[] = {
        {"track shown in its folder",
         false,
         ShowInFolderActivity::kType,
         {"EXPORT Audio", ShowInFolderActivity::kType, "\"current_scene\":\"false\"", "\"m4a\":\"false\""}},
        {"project shown in its folder",
         true,
         ShowInFolderActivity::kType,
         {"EXPORT Project", ShowInFolderActivity::kType}},
        {"project opened", true, ui::OpenWithActivity::kType, {"EXPORT Project", "xdg-open"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        const auto events = eventsDuring([&] {
            if (c.project) {
                // A project arrives as a finished zip through a call of its own. Unlike render,
                // that call does not run the main loop, so the next line does it before the sheet
                // is used.
                s.workflow->exportProjectComplete(s.temp("Jam.zip", "PK"), "");
                s.host.runUntilIdle();
            } else {
                s.render(false);
            }
            s.choose(c.activity);
        });
        // Exactly one entry per share is required before events[0] is read.
        ASSERT_EQ(events.size(), 1u);
        for (const std::string& part : c.parts) EXPECT_TRUE(has(events[0], part)) << events[0];
        EXPECT_EQ(s.menu.exits, std::vector<bool>{false});
        EXPECT_TRUE(s.tempEmpty());
    }
}

TEST(DVExportWorkflow, TheTabletClosesTheProjectDialogWhenTheSheetOpens)
{
    for (const char* device : {"ipad", "iphone6"}) {
        SCOPED_TRACE(device);
        Stage s(device);
        s.workflow->exportProjectComplete(s.temp("Jam.zip", "PK"), "");
        s.host.runUntilIdle();
        // The tablet asks for the project dialog to close as soon as the sheet is up, before any
        // activity is chosen; the phone makes no such call.
        EXPECT_EQ(s.menu.projectDialogCloses, s.host.profile().isPad() ? 1 : 0);
        ASSERT_TRUE(s.menu.sheet);
        // SoundCloud and the audio clipboard are offered for audio, so a project is left with
        // these three rows.
        EXPECT_EQ(s.menu.sheet->shownActivities().size(), 3u) << "file sharing, open with, show in folder";
    }
}

// The program's own activities carry their icons at the left end of their rows; the others none.
TEST(DVExportWorkflow, TheSheetShowsTheOwnActivitiesIcons)
{
    for (const char* device : {"ipad", "iphone6"}) {
        SCOPED_TRACE(device);
        Stage s(device);
        s.render(false);
        ASSERT_TRUE(s.menu.sheet);
        const auto& shown = s.menu.sheet->shownActivities();
        int withIcon = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(shown[i]->type());
            const std::string type = shown[i]->type();
            // Two types have an icon of their own; for any other the pointer is null, and the row
            // is then expected to have no image.
            const char* icon = type == DVItunesFileSharingAppActivity::kType ? "itunes_docs_action.png"
                               : type == DVSoundCloudAppActivity::kType      ? "soundcloud_action.png"
                                                                             : nullptr;
            Button& row = *s.menu.sheet->buttonForActivity(i);
            if (!icon) {
                EXPECT_EQ(row.imageForState(kStateNormal), nullptr);
                continue;
            }
            ++withIcon;
            // Without this a missing resource would go unnoticed, because two null images would
            // compare equal in the next check.
            ASSERT_NE(Image::named(icon), nullptr);
            EXPECT_EQ(row.imageForState(kStateNormal), Image::named(icon));
            // Drawn: the icon's dark body where the light sheet would show.
            const Ref<Image> drawn = s.host.render(row);
            // Samples one point of the rendered row, 30 from its left edge and 4 below its middle,
            // where the icon should be. Checking the assigned image alone would not show that it
            // is drawn.
            const Color at = drawn->colorAt({8 + 22, row.bounds().height() / 2 + 4});
            EXPECT_LT(at.red + at.green + at.blue, 1.5);
        }
        // Keeps the test from passing when the sheet offers no row with an icon.
        EXPECT_GE(withIcon, 1);
    }
}

} // namespace exportworkflowtest
