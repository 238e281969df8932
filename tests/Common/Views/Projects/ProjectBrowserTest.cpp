// The project browser with the real session rendered tick by tick, the tablet dispatcher and a temporary
// content root: the side it opens on, a tap while playing (stop, load once silent, restart, the check
// moves), the unsaved-work question, a second tap while a load waits, the stopped device's time-out, the
// factory side's titles, the empty user side, deleting with hostile recording names, and the tablet walk
// through with fixture pages on the tablet and a phone.
#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/AudioEngine/PatternClasses/ProjectRunTimeData.h"
#include "Common/ProjectIO/FileRW/ExporterDV2.h"
#include "Common/ProjectIO/Operations/ProjectIO.h"
#include "Common/Views/Controls/Cells/DVPlainCheckedCell.h"
#include "Common/Views/Controls/Cells/DVTableViewHeader.h"
#include "Common/Views/Projects/DVProjectBrowserViewController.h"
#include "tests/Common/Views/Projects/ProjectsStage.h"
#include "tests/support/UiProbe.h"

#include <fstream>

using namespace projectstest;

namespace {

struct Owner : DVProjectBrowserDelegate
{
    std::vector<std::string> heard;
    void projectBrowserDidOpenProject() override { heard.push_back("opened"); }
    bool isDrumvale1InTheAppStore() override { return false; }
    void projectBrowserShouldClose() override { heard.push_back("close"); }
};

class ProjectBrowser : public testing::Test
{
protected:
    void SetUp() override { stage = std::make_unique<ProjectsStage>(); }
    void TearDown() override
    {
        browser.reset();
        stage.reset();
    }
    void open(bool userSide)
    {
        browser = ui::make<DVProjectBrowserViewController>(*stage->shell);
        browser->setDelegate(&owner);
        browser->setIsUserFolder(userSide);
        stage->show(browser);
    }
    // Two user projects, Alpha (1 bar, loaded) and Beta (2 bars).
    void twoProjects()
    {
        beta = stage->saveUserProject("Beta", 2);
        alpha = stage->saveUserProject("Alpha", 1);
    }
    DVPlainCheckedCell* row(const std::string& title)
    {
        for (ui::TableViewCell* c : browser->tableView().visibleCells())
            if (auto* cell = dynamic_cast<DVPlainCheckedCell*>(c); cell && cell->titleLabel().text() == title)
                return cell;
        return nullptr;
    }
    void tapRow(const std::string& title)
    {
        DVPlainCheckedCell* cell = row(title);
        ASSERT_NE(cell, nullptr) << title;
        stage->host.tap(*cell);
    }
    bool checked(const std::string& title)
    {
        DVPlainCheckedCell* cell = row(title);
        return cell != nullptr && cell->isChecked();
    }

    std::unique_ptr<ProjectsStage> stage;
    Owner owner;
    ui::Ref<DVProjectBrowserViewController> browser;
    std::string alpha, beta;
};

} // namespace

// A loaded library project decides the side, whatever the menu asked; an unsaved one leaves the choice.
TEST_F(ProjectBrowser, OpensOnTheLoadedProjectsSide)
{
    twoProjects();
    struct Case
    {
        const char* loadedPath;
        bool asked;
        bool shown;
    };
    for (const Case c : {Case{"User Library/Projects/Alpha.dvlprj", false, true},
                         Case{"Drumvale 2 Library/Projects/Demo.dvlprj", true, false}, Case{"", false, false},
                         Case{"", true, true}}) {
        SCOPED_TRACE(std::string(c.loadedPath) + (c.asked ? " asked user" : " asked factory"));
        ProjectInfo::get().setProjectPath(c.loadedPath);
        open(c.asked);
        EXPECT_EQ(browser->isUserFolder(), c.shown);
        EXPECT_EQ(browser->userButton().isSelected(), c.shown);
        EXPECT_EQ(browser->factoryButton().isSelected(), !c.shown);
    }
    ProjectInfo::get().setProjectPath(alpha);
    open(false);
    EXPECT_TRUE(checked("Alpha"));
    EXPECT_FALSE(checked("Beta"));
    EXPECT_FALSE(browser->editButton().isHidden());
}

// During playback a tap stops the music, loads once no voice sounds, restarts and moves the check; the
// browser stays. A second tap while the load waits does nothing.
TEST_F(ProjectBrowser, ATapWhilePlayingLoadsWhenSilentAndPlaysOn)
{
    twoProjects();
    open(true);
    stage->playTheSong();
    ASSERT_TRUE(stage->session->IsPlaying());
    tapRow("Beta");
    EXPECT_FALSE(stage->session->IsPlaying());
    EXPECT_TRUE(browser->isLoadPending());
    EXPECT_TRUE(stage->shell->locked);
    tapRow("Alpha");
    EXPECT_EQ(browser->pathForOpen(), beta) << "the second tap changes nothing";
    for (int i = 0; i < 300 && browser->isLoadPending(); ++i) stage->step();
    stage->run(0.05);
    EXPECT_FALSE(browser->isLoadPending());
    EXPECT_EQ(ProjectInfo::get().getProjectPath(), beta);
    EXPECT_EQ(stage->loadedBars(), 2);
    EXPECT_TRUE(stage->session->IsPlaying());
    EXPECT_TRUE(checked("Beta"));
    EXPECT_FALSE(checked("Alpha"));
    EXPECT_FALSE(stage->shell->locked);
    EXPECT_TRUE(owner.heard.empty()) << "the browser stays open during playback";
    EXPECT_EQ(stage->screens.loads, 1);
}

// Stopped, a tap loads and reports the opened project; with the device stopped (nothing renders, the
// voices never end) the load goes ahead after 2 s instead of locking the interface for good.
TEST_F(ProjectBrowser, AStoppedDeviceLoadsAfterTheTimeOut)
{
    twoProjects();
    open(true);
    stage->playTheSong();
    stage->session->StopPlaying();
    ASSERT_GT(AudioEngine::get().getNumVoicesActive(-1), 0);
    tapRow("Beta");
    stage->host.advance(DVProjectBrowserViewController::kLoadTimeout - 0.3);
    EXPECT_TRUE(browser->isLoadPending());
    EXPECT_EQ(ProjectInfo::get().getProjectPath(), alpha);
    stage->host.advance(0.5);
    EXPECT_FALSE(browser->isLoadPending());
    EXPECT_EQ(ProjectInfo::get().getProjectPath(), beta);
    EXPECT_EQ(owner.heard, std::vector<std::string>{"opened"});
    EXPECT_FALSE(stage->shell->locked);
}

// With unsaved changes the question names the chosen file; Cancel leaves all as it was, playback stopped.
TEST_F(ProjectBrowser, UnsavedChangesAskAndCancelKeepsAll)
{
    twoProjects();
    open(true);
    stage->playTheSong();
    stage->session->SetCurrentProjectEdited(true);
    tapRow("Beta");
    DVUnsavedWorkViewController* question = browser->unsavedWorkView();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->message(), "Save your work before opening Beta?");
    EXPECT_TRUE(stage->host.renderPNG(uiprobe::fixturePath("unsaved-work-question-ipad.png")));
    EXPECT_FALSE(browser->isLoadPending());
    stage->host.tap(question->cancelButton());
    stage->run(3);
    EXPECT_EQ(browser->unsavedWorkView(), nullptr);
    EXPECT_FALSE(browser->pathForOpen());
    EXPECT_EQ(ProjectInfo::get().getProjectPath(), alpha);
    EXPECT_EQ(stage->loadedBars(), 1);
    EXPECT_FALSE(stage->session->IsPlaying());
    EXPECT_TRUE(stage->session->HasCurrentProjectChanged());
    EXPECT_TRUE(checked("Alpha"));
}

// The factory side offers no editing and titles its sections by library; an empty user side has a header
// of height 0 and no Edit button.
TEST_F(ProjectBrowser, FactoryTitlesAndTheEmptyUserSide)
{
    open(true);
    EXPECT_TRUE(browser->editButton().isHidden());
    ASSERT_GE(browser->tableView().numberOfSections(), 1);
    EXPECT_EQ(browser->tableView().rectForHeader(0).height(), 0.0);

    const std::string project = stage->saveUserProject("Seed", 1);
    for (const char* rel : {"Drumvale 2 Library/Projects/Demo.dvlprj", "Drumvale Library/Projects/Old.dvlprj",
                            "Pack One/Projects/Packed.dvlprj"}) {
        fs::create_directories(ProjectsStage::userFile(rel).parent_path());
        fs::copy_file(ProjectsStage::userFile(project), ProjectsStage::userFile(rel));
    }
    ProjectParser().updateFactoryData();
    ProjectInfo::get().setProjectPath("");
    open(false);
    EXPECT_TRUE(browser->editButton().isHidden());
    auto& model = browser->projectsArray();
    ASSERT_GE(model.sectionsCount(), 3u);
    auto header = [&](int s) { return dynamic_cast<DVTableViewHeader*>(browser->tableView().headerView(s)); };
    ASSERT_NE(header(0), nullptr);
    EXPECT_EQ(header(0)->label().text(), "Drumvale 2 Library");
    ASSERT_NE(header(1), nullptr);
    EXPECT_EQ(header(1)->label().text(), "Drumvale 1 Library");
    bool packTitled = false;
    for (std::size_t s = 2; s < model.sectionsCount(); ++s)
        packTitled = packTitled || model.sectionNameForSection(s) == "Pack One";
    EXPECT_TRUE(packTitled);
    ui::TableView& table = browser->tableView();
    EXPECT_EQ(table.tableDelegate()->editingStyleForRow(table, {0, 0}), ui::EditingStyle::None);
    EXPECT_FALSE(table.dataSource->canEditRow(table, {0, 0}));
}

// Deleting removes the project and the recordings only it names, under "Audio Tracks" of its own root:
// names that climb out, absolute names, links and files another listed project plays are left alone.
TEST_F(ProjectBrowser, DeleteRemovesOnlyTheProjectsOwnRecordings)
{
    const fs::path tracks = ProjectsStage::userFile("User Library/Audio Tracks");
    const fs::path outside =
        fs::path(ConstStrings::sharedString().userContentPath()).parent_path() / "outside";
    fs::create_directories(outside);
    auto touch = [](const fs::path& p) { std::ofstream(p) << "audio"; };
    touch(tracks / "own.wav");
    touch(tracks / "shared.wav");
    touch(outside / "x.wav");
    touch(outside / "target.wav");
    fs::create_symlink(outside / "target.wav", tracks / "link.wav");
    fs::create_symlink(outside, tracks / "via");

    // A project document naming recordings, as an imported archive may hold it.
    auto project = [&](const std::string& name, const std::vector<std::string>& names) {
        ProjectData song(stage->session->GetProjectData());
        std::vector<GroupStreamZone> zones;
        for (const std::string& n : names) {
            GroupStreamZone z;
            z.m_uNote = static_cast<std::uint32_t>(36 + zones.size());
            z.m_filePath = n;
            z.m_uStreamID = 0;
            z.m_nSampleCount = 44100;
            zones.push_back(z);
        }
        song.SetGroupMode(3, eGroupDataModeRecorder);
        song.SetGroupZones(3, zones);
        ProjectRunTimeData runtime;
        const std::string rel = "User Library/Projects/" + name + ".dvlprj";
        EXPECT_TRUE(ExporterDV2(&song, &runtime).exportProjectToFile(rel, eExportOptionDV2Plain));
        return rel;
    };
    const std::string keeper = project("Keeper", {"shared.wav"});
    const std::string doomed = project("Doomed", {"own.wav", "shared.wav", "link.wav", "via/x.wav",
                                                  "../../outside/x.wav", (outside / "x.wav").string()});
    ASSERT_GE(ProjectIO::recordingNamesInProject(ProjectsStage::userFile(doomed).string()).size(), 3u);
    stage->saveUserProject("Loaded", 1);

    open(true);
    const auto path = browser->projectsArray().pathForProjectAtIndexPath({0, 0});
    ASSERT_EQ(path, doomed) << "sorted by path";
    browser->tableView().setEditing(true, false);
    browser->tableView().dataSource->commitEditing(browser->tableView(), ui::EditingStyle::Delete, {0, 0});

    struct Case
    {
        fs::path file;
        bool kept;
    };
    for (const Case& c : {Case{ProjectsStage::userFile(doomed), false}, Case{tracks / "own.wav", false},
                          Case{tracks / "shared.wav", true}, Case{tracks / "link.wav", true},
                          Case{outside / "target.wav", true}, Case{outside / "x.wav", true},
                          Case{ProjectsStage::userFile(keeper), true}})
        EXPECT_EQ(fs::exists(fs::symlink_status(c.file)), c.kept) << c.file;
    EXPECT_FALSE(row("Doomed"));
    EXPECT_TRUE(row("Keeper"));
}

// On the tablet and a phone, as the user walks it: the list while the demo plays, a tap on another user
// project (the check moves and playback resumes with that song), then a swipe that deletes a row. Fixture
// pages of the list before and after.
// One device per test: the engine outlives a stage, and a second stage in the same process would meet
// the first project's sample releases.
class ProjectBrowserWalk : public ::testing::TestWithParam<const char*>
{};

TEST_P(ProjectBrowserWalk, TapWhilePlayingThenSwipeToDelete)
{
    {
        const char* device = GetParam();
        Owner owner; // outlives the window, which tells it the side shown as the browser goes
        ProjectsStage stage(device);
        const std::string beta = stage.saveUserProject("Beta Groove", 2);
        stage.saveUserProject("Closing Set", 3);
        const std::string alpha = stage.saveUserProject("Alpha Demo", 1);
        auto browser = ui::make<DVProjectBrowserViewController>(*stage.shell);
        browser->setDelegate(&owner);
        browser->setIsUserFolder(false);
        stage.show(browser);
        stage.playTheSong();
        stage.run(0.1);
        EXPECT_TRUE(stage.host.renderPNG(
            uiprobe::fixturePath(std::string("project-browser-before-") + device + ".png")));

        auto rowOf = [&](const std::string& title) -> DVPlainCheckedCell* {
            for (ui::TableViewCell* c : browser->tableView().visibleCells())
                if (auto* cell = dynamic_cast<DVPlainCheckedCell*>(c);
                    cell && cell->titleLabel().text() == title)
                    return cell;
            return nullptr;
        };
        ASSERT_NE(rowOf("Beta Groove"), nullptr);
        stage.host.tap(*rowOf("Beta Groove"));
        for (int i = 0; i < 300 && browser->isLoadPending(); ++i) stage.step();
        stage.run(0.1);
        EXPECT_EQ(ProjectInfo::get().getProjectPath(), beta);
        EXPECT_EQ(stage.loadedBars(), 2);
        EXPECT_TRUE(stage.session->IsPlaying());
        ASSERT_NE(rowOf("Beta Groove"), nullptr);
        EXPECT_TRUE(rowOf("Beta Groove")->isChecked());
        EXPECT_FALSE(rowOf("Alpha Demo")->isChecked());

        ui::TableViewCell* closing = rowOf("Closing Set");
        ASSERT_NE(closing, nullptr);
        const ui::Point from = stage.host.center(*closing);
        stage.host.drag(from, {from.x - 160, from.y}, 0.2);
        stage.host.flushAnimations();
        ASSERT_NE(closing->deleteButton(), nullptr);
        stage.host.tap(*closing->deleteButton());
        stage.host.flushAnimations();
        stage.run(0.1);
        EXPECT_EQ(rowOf("Closing Set"), nullptr);
        EXPECT_FALSE(fs::exists(ProjectsStage::userFile("User Library/Projects/Closing Set.dvlprj")));
        EXPECT_FALSE(browser->tableView().isEditing());
        EXPECT_FALSE(browser->isDeleteWithSwipe());
        EXPECT_TRUE(stage.host.renderPNG(
            uiprobe::fixturePath(std::string("project-browser-after-") + device + ".png")));
        stage.session->StopPlaying();
        (void)alpha;
        browser.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, ProjectBrowserWalk, ::testing::Values("ipad", "iphone6"));
