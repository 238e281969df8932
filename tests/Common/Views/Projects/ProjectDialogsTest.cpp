// The project dialogs with the real session, the tablet dispatcher and a temporary content root: the name
// proposed by the save dialog, the overwrite question, the failed save that keeps the dialog and reports
// nothing, a new project with and without unsaved work, the unsaved-work question's Save for user and
// factory projects and for kits, and the rename refusals.
#include "Common/Views/Projects/DVNewProjectDialog.h"
#include "Common/Views/Projects/DVRenameProjectDialog.h"
#include "Common/Views/Projects/DVSaveProjectDialog.h"
#include "Common/Views/Projects/DVUnsavedWorkViewController.h"
#include "tests/Common/Views/Projects/ProjectsStage.h"

#include <fstream>

using namespace projectstest;

namespace {

struct Answers : DVSaveProjectDelegate, DVNewProjectDelegate, DVUnsavedWorkDelegate, DVRenameProjectDelegate
{
    std::vector<std::string> heard;
    void saveProjectDidSave() override { heard.push_back("saved"); }
    void saveProjectDidCancel() override { heard.push_back("save cancelled"); }
    void newProjectComplete() override { heard.push_back("new"); }
    void newProjectCancel() override { heard.push_back("new cancelled"); }
    void unsavedWorkDidCancel() override { heard.push_back("cancel"); }
    void unsavedWorkDidDiscard() override { heard.push_back("discard"); }
    void unsavedWorkDidSave() override { heard.push_back("did save"); }
    void projectDidRename(const std::string& path) override { heard.push_back("renamed " + path); }
};

class ProjectDialogs : public testing::Test
{
protected:
    void SetUp() override { stage = std::make_unique<ProjectsStage>(); }
    void TearDown() override { stage.reset(); }

    std::shared_ptr<DVSaveProjectDialog> showSave()
    {
        auto dialog = std::make_shared<DVSaveProjectDialog>(*stage->shell);
        dialog->setDelegate(&answers);
        dialog->show();
        return dialog;
    }
    void confirm(DVInputDialogViewController& view, const std::string& name)
    {
        view.textField().setText(name);
        view.clickOk();
        stage->host.runUntilIdle();
    }
    // The question as an owner shows it.
    ui::Ref<DVUnsavedWorkViewController> ask(bool kit = false)
    {
        auto question = ui::make<DVUnsavedWorkViewController>(*stage->shell);
        stage->manager->showDialog(*question);
        question->setDelegate(&answers);
        question->setMessage(DVUnsavedWorkViewController::kNewProjectMessage);
        question->setKitSaving(kit);
        return question;
    }

    std::unique_ptr<ProjectsStage> stage;
    Answers answers;
};

} // namespace

// The field offers the loaded project's name, or "Untitled" for a project never saved.
TEST_F(ProjectDialogs, SaveProposesTheLoadedNameOrUntitled)
{
    struct Case
    {
        const char* loaded;
        const char* proposed;
    };
    for (const Case c : {Case{"", "Untitled"}, Case{"Night Drive", "Night Drive"}}) {
        ProjectInfo::get().setProjectName(c.loaded);
        auto dialog = showSave();
        EXPECT_EQ(dialog->saveFileView()->textField().text(), c.proposed) << c.loaded;
        dialog->saveFileView()->clickCancel();
        stage->host.runUntilIdle();
    }
    EXPECT_EQ(answers.heard, (std::vector<std::string>{"save cancelled", "save cancelled"}));
}

// A save silences the voices still sounding, writes the project under "Projects", makes it the current
// one, rebuilds the lists and tells the browser.
TEST_F(ProjectDialogs, SaveStopsTheVoicesAndWritesTheProject)
{
    stage->playTheSong();
    stage->session->StopPlaying();
    ASSERT_GT(AudioEngine::get().getNumVoicesActive(-1), 0);
    auto dialog = showSave();
    confirm(*dialog->saveFileView(), "Groove");
    stage->run(0.5);
    EXPECT_EQ(AudioEngine::get().getNumVoicesActive(-1), 0);
    EXPECT_EQ(answers.heard, std::vector<std::string>{"saved"});
    EXPECT_EQ(stage->manager->dialogCount(), 0u);
    EXPECT_TRUE(fs::is_regular_file(ProjectsStage::userFile("User Library/Projects/Groove.dvlprj")));
    EXPECT_EQ(ProjectInfo::get().getProjectName(), "Groove");
    EXPECT_EQ(ProjectInfo::get().getProjectPath(), "User Library/Projects/Groove.dvlprj");
    EXPECT_NE(std::find(stage->posted.begin(), stage->posted.end(),
                        DVSaveProjectDialog::kSaveProjectDidFinishNotification),
              stage->posted.end());
}

// A taken name asks before it replaces; Cancel goes back to the field and writes nothing.
TEST_F(ProjectDialogs, ATakenNameAsksAndCancelReturnsToTheField)
{
    stage->saveUserProject("Groove", 1);
    const auto file = ProjectsStage::userFile("User Library/Projects/Groove.dvlprj");
    const auto written = fs::last_write_time(file);
    auto dialog = showSave();
    confirm(*dialog->saveFileView(), "Groove");
    DVAlertView* question = dialog->saveFileView()->overwriteAlert();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title(), DVSaveProjectDialog::kOverwriteTitle);
    EXPECT_EQ(question->message(), DVSaveProjectDialog::kOverwriteMessage);
    stage->host.tap(*question->alertView()->cancelButton());
    stage->host.runUntilIdle();
    EXPECT_EQ(stage->manager->currentView(), &dialog->saveFileView()->view());
    EXPECT_TRUE(answers.heard.empty());
    EXPECT_EQ(fs::last_write_time(file), written);
}

// A save that cannot be written shows the failure, keeps the dialog and the loaded project, and nobody
// hears of a save: the question's next step never runs.
TEST_F(ProjectDialogs, AFailedSaveKeepsTheDialogAndReportsNothing)
{
    const std::string loaded = stage->saveUserProject("Groove", 1);
    // The projects folder cannot take a file (as a read-only folder would refuse it, even to root).
    const auto projects = ProjectsStage::userFile("User Library/Projects");
    fs::remove_all(projects);
    std::ofstream(projects) << "not a folder";
    stage->session->SetCurrentProjectEdited(true);
    auto newProject = std::make_shared<DVNewProjectDialog>(*stage->shell);
    newProject->setDelegate(&answers);
    newProject->show();
    ASSERT_NE(newProject->unsavedWorkView(), nullptr);
    // The user project is written in place first; that fails too, so the name is asked.
    stage->host.tap(newProject->unsavedWorkView()->saveButton());
    DVSaveProjectDialog* save = newProject->unsavedWorkView()->saveProjectDialog();
    ASSERT_NE(save, nullptr);
    confirm(*save->saveFileView(), "Other");
    DVAlertView* failure = stage->shownAlert();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->title(), "Failure");
    EXPECT_EQ(failure->message().rfind(DVSaveProjectDialog::kFailedMessage, 0), 0u) << failure->message();
    EXPECT_NE(failure->message().find("Not a directory"), std::string::npos)
        << "the cause is named: " << failure->message();
    stage->host.tap(*failure->alertView()->okButton());
    stage->host.runUntilIdle();
    EXPECT_EQ(stage->manager->currentView(), &save->saveFileView()->view());
    EXPECT_TRUE(answers.heard.empty());
    EXPECT_EQ(ProjectInfo::get().getProjectPath(), loaded);
    EXPECT_EQ(stage->screens.unloads, 0) << "the project was not replaced";
    EXPECT_TRUE(stage->session->HasCurrentProjectChanged());
}

// A new project without changes needs no question; with changes Cancel keeps everything, Discard and
// Save end with an empty project that keeps the loaded sounds.
TEST_F(ProjectDialogs, NewProjectWithAndWithoutChanges)
{
    struct Case
    {
        bool changed;
        const char* button; // nullptr: no question
        std::vector<std::string> heard;
        bool replaced;
    };
    const Case cases[] = {
        {false, nullptr, {"new"}, true},
        {true, "Cancel", {"new cancelled"}, false},
        {true, "Discard", {"new"}, true},
        {true, "Save", {"new"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button ? c.button : "unchanged");
        answers.heard.clear();
        const std::string loaded = stage->saveUserProject("Groove", 2);
        stage->session->SetCurrentProjectEdited(c.changed);
        const auto written = fs::last_write_time(ProjectsStage::userFile(loaded));
        const int unloads = stage->screens.unloads;
        auto dialog = std::make_shared<DVNewProjectDialog>(*stage->shell);
        dialog->setDelegate(&answers);
        dialog->show();
        if (c.button) {
            ASSERT_NE(dialog->unsavedWorkView(), nullptr);
            EXPECT_EQ(dialog->unsavedWorkView()->message(), DVUnsavedWorkViewController::kNewProjectMessage);
            EXPECT_EQ(dialog->unsavedWorkView()->title(), DVUnsavedWorkViewController::kWorkTitle);
            DVUnsavedWorkViewController& q = *dialog->unsavedWorkView();
            ui::Button& b = std::string(c.button) == "Cancel"    ? q.cancelButton()
                            : std::string(c.button) == "Discard" ? q.discardButton()
                                                                 : q.saveButton();
            dialog.reset(); // the dialog holds itself while it asks
            stage->host.tap(b);
            stage->host.runUntilIdle();
        }
        EXPECT_EQ(answers.heard, c.heard);
        EXPECT_EQ(stage->screens.unloads, unloads + (c.replaced ? 1 : 0));
        EXPECT_EQ(ProjectInfo::get().getProjectPath().empty(), c.replaced);
        EXPECT_EQ(stage->manager->dialogCount(), 0u);
        if (c.button && std::string(c.button) == "Save") {
            EXPECT_NE(fs::last_write_time(ProjectsStage::userFile(loaded)), written) << "saved in place";
        }
    }
}

// Save in the question writes a user project in place without asking; a factory project (or one never
// saved) is given a name first, and Cancel there cancels the question.
TEST_F(ProjectDialogs, SaveInTheQuestionByWhereTheProjectLives)
{
    struct Case
    {
        const char* path;
        bool asksName;
    };
    for (const Case c : {Case{"User Library/Projects/Groove.dvlprj", false},
                         Case{"Drumvale 2 Library/Projects/Demo.dvlprj", true}, Case{"", true}}) {
        SCOPED_TRACE(c.path);
        answers.heard.clear();
        stage->saveUserProject("Groove", 1);
        ProjectInfo::get().setProjectPath(c.path);
        auto question = ask();
        stage->host.tap(question->saveButton());
        if (!c.asksName) {
            EXPECT_EQ(answers.heard, std::vector<std::string>{"did save"});
            EXPECT_EQ(question->saveProjectDialog(), nullptr);
        } else {
            ASSERT_NE(question->saveProjectDialog(), nullptr);
            EXPECT_TRUE(answers.heard.empty());
            question->saveProjectDialog()->saveFileView()->clickCancel();
            EXPECT_EQ(answers.heard, std::vector<std::string>{"cancel"});
        }
        stage->manager->hideDialog(*question);
        stage->host.runUntilIdle();
    }
}

// The kit variant reads "Unsaved Kit"; its Save opens the kit save, which does not load what it saves;
// buttons under a later dialog do nothing.
TEST_F(ProjectDialogs, TheKitVariantSavesTheKitWithoutLoadingIt)
{
    auto question = ask(true);
    EXPECT_EQ(question->title(), DVUnsavedWorkViewController::kKitTitle);
    stage->host.tap(question->saveButton());
    ASSERT_NE(question->saveKitDialog(), nullptr);
    EXPECT_FALSE(question->saveKitDialog()->loadOnSuccess());
    EXPECT_TRUE(question->box().isHidden()) << "the kit's folder chooser lies over the question";
    question->clickDiscard();
    EXPECT_TRUE(answers.heard.empty());
    question->saveKitDialog()->close();
    stage->manager->hideDialog(*question);
}

// The rename refusals leave the dialog open for another name; the unchanged name closes it silently; a
// rename of the loaded project moves later saves to the new file.
TEST_F(ProjectDialogs, RenameRefusalsAndTheLoadedProject)
{
    stage->saveUserProject("Beta", 2);
    const std::string loaded = stage->saveUserProject("Alpha", 1);
    struct Case
    {
        const char* source;
        const char* name;
        const char* message; // nullptr: no alert
    };
    const Case refusals[] = {
        {"Beta", "Alpha", DVRenameProjectDialog::kOpenedMessage},
        {"Alpha", "Beta", DVRenameProjectDialog::kExistsMessage},
        {"Gone", "Other", DVRenameProjectDialog::kProblemMessage},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        auto dialog = std::make_shared<DVRenameProjectDialog>();
        dialog->setDelegate(&answers);
        dialog->show(c.source, std::string("User Library/Projects/") + c.source + ".dvlprj");
        confirm(*dialog->inputDialogView(), c.name);
        DVAlertView* alert = stage->shownAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), DVRenameProjectDialog::kAlertTitle);
        std::string expected = c.message;
        expected.replace(expected.find("%@"), 2, c.name);
        EXPECT_EQ(alert->message(), expected);
        stage->host.tap(*alert->alertView()->okButton());
        EXPECT_EQ(stage->manager->currentView(), &dialog->inputDialogView()->view()) << "still open";
        dialog->inputDialogView()->clickCancel();
        stage->host.runUntilIdle();
    }
    EXPECT_TRUE(answers.heard.empty());

    auto same = std::make_shared<DVRenameProjectDialog>();
    same->setDelegate(&answers);
    same->show("Beta", "User Library/Projects/Beta.dvlprj");
    confirm(*same->inputDialogView(), "Beta");
    EXPECT_EQ(stage->manager->dialogCount(), 0u);
    EXPECT_TRUE(answers.heard.empty());

    auto rename = std::make_shared<DVRenameProjectDialog>();
    rename->setDelegate(&answers);
    rename->show("Alpha", loaded);
    confirm(*rename->inputDialogView(), "Gamma");
    EXPECT_EQ(answers.heard, std::vector<std::string>{"renamed User Library/Projects/Gamma.dvlprj"});
    EXPECT_EQ(ProjectInfo::get().getProjectName(), "Gamma");
    EXPECT_EQ(ProjectInfo::get().getProjectPath(), "User Library/Projects/Gamma.dvlprj");
    EXPECT_FALSE(fs::exists(ProjectsStage::userFile(loaded)));
    // The direct save of the question now writes the renamed file.
    auto question = ask();
    stage->host.tap(question->saveButton());
    EXPECT_FALSE(fs::exists(ProjectsStage::userFile(loaded)));
    EXPECT_TRUE(fs::exists(ProjectsStage::userFile("User Library/Projects/Gamma.dvlprj")));
    stage->manager->hideDialog(*question);
}
