// The phone's home-screen quick actions in the program as it starts: carried out at once without unsaved
// changes (the project emptied, the right screen open, the feature step done), after the root's unsaved-work
// question otherwise (Cancel leaves the project as it was, Discard carries the action out, Save asks for a
// name, saves the work under it and then carries the action out), a newer action replaces one still
// waiting, and the completion is always told whether the action ran.
#include "Common/Main/QuickActions.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Services/FeatureDiscovery/DVFeatureIDs.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Views/Dialogs/DVDialogServices.h"
#include "Common/Views/Dialogs/DVInputDialogViewController.h"
#include "Common/Views/Projects/DVSaveProjectDialog.h"
#include "tests/Common/Main/Program.h"
#include "tests/support/LogCapture.h"

#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;

constexpr const char* kBundle = "org.drumvale.Drumvale";

// The question the root shows, once it has come up.
DVMessageDialogView* question(AppDelegatePhone& phone)
{
    const DVUnsavedWorkDialog* asked = phone.rootViewController()->unsavedWorkView();
    return asked != nullptr ? phone.dialogServices().viewFor(*asked) : nullptr;
}

} // namespace

TEST(QuickActions, CarriedOutAtOnceOrAfterTheRootsQuestion)
{
    dvtest::Program p("iphone6");
    ASSERT_TRUE(p.ready);
    AppDelegatePhone& phone = *p.phone();
    RootViewController& root = *phone.rootViewController();
    DVFeatureManager& features = DVFeatureManager::instance();
    enum Answer { None = -1, Cancel = 0, Discard = 1 };
    struct Case
    {
        const char* option;
        bool unsaved;
        Answer answer;
        bool carriedOut;
    };
    // The sample screen starts a recording: its case comes last.
    const Case cases[] = {
        {"new-project", false, None, true},
        {"new-project", true, Cancel, false},
        {"new-project", true, Discard, true},
        {"record-sample", false, None, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + (c.unsaved ? " unsaved, answer " : " saved, answer ") +
                     std::to_string(c.answer));
        features.resetDiscoveredFeatures();
        if (c.unsaved) p.session.CaptureUndoPoint("Edit", 0);
        ASSERT_EQ(p.session.HasCurrentProjectChanged(), c.unsaved);
        const auto undoPosition = p.session.GetCurrentUndoPos();

        std::optional<bool> completed;
        ui::Application::shared().performShortcut(*QuickActions::fromOption(c.option, kBundle),
                                                  [&](bool done) { completed = done; });
        if (c.answer == None) {
            EXPECT_EQ(root.unsavedWorkView(), nullptr) << "nothing to lose, nothing asked";
        } else {
            DVMessageDialogView* shown = question(phone);
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->message(), "Save your work before opening new project?");
            EXPECT_EQ(shown->title(), DVMessageDialogView::kUnsavedWorkTitle) << "the program's own question";
            EXPECT_FALSE(completed) << "nothing goes on before the answer";
            p.host.advance(1);
            p.host.tap(*shown->button(std::size_t(c.answer)));
        }
        p.settle();
        p.host.flushAnimations();

        EXPECT_EQ(completed, c.carriedOut);
        EXPECT_EQ(root.unsavedWorkView(), nullptr);
        EXPECT_EQ(features.featureWasDiscoveredForID(dvfeature::kQuickActions), c.carriedOut);
        if (!c.carriedOut) {
            EXPECT_TRUE(p.session.HasCurrentProjectChanged());
            EXPECT_EQ(p.session.GetCurrentUndoPos(), undoPosition);
            continue;
        }
        DVPhonePanel panel{};
        if (std::string(c.option) == "record-sample") {
            // The blank kit and the recording it starts are edits of their own.
            ASSERT_TRUE(root.currentPanel(panel));
            EXPECT_EQ(panel, DVPhonePanel::SampleEdit);
        } else {
            EXPECT_FALSE(p.session.HasCurrentProjectChanged()) << "the project was emptied";
            EXPECT_EQ(phone.shell().currentScreen(), DVScreenPerformance);
            EXPECT_FALSE(root.currentPanel(panel)) << "the menus and panels are closed";
        }
    }
}

// The record-sample action empties group D with the blank kit the program ships, so the new take is the
// group's only sound.
TEST(QuickActions, RecordSampleLoadsTheShippedBlankKitIntoGroupD)
{
    dvtest::Program p("iphone6");
    ASSERT_TRUE(p.ready);
    GroupInfo& groupD = *ProjectInfo::get().getGroup(RootViewController::kSampleRecordGroup);
    const auto soundedPads = [&] {
        int n = 0;
        for (int i = 0; i < GroupInfo::kPadCount; ++i) n += groupD.getMidiChannel(i)->getZoneCount() > 0;
        return n;
    };
    // Group D plays a factory kit first.
    const fs::path resources = ConstStrings::sharedString().mainBundlePath();
    std::optional<fs::path> kit;
    for (const auto& entry : fs::recursive_directory_iterator(resources / "Drumvale 2 Library" / "Kits"))
        if (entry.path().extension() == ".dvlgrp") kit = fs::relative(entry.path(), resources);
    ASSERT_TRUE(kit) << "the factory library has kits";
    p.session.SetSelectedGroup(RootViewController::kSampleRecordGroup);
    p.session.SetGroupMode(RootViewController::kSampleRecordGroup, eGroupDataModePads);
    ASSERT_TRUE(p.session.LoadKitFromBundle(kit->string()));
    p.settle();
    p.session.SetSelectedGroup(0);
    ASSERT_GT(soundedPads(), 0);

    std::optional<bool> completed;
    std::vector<std::string> logged;
    {
        dvtest::LogCapture log;
        ui::Application::shared().performShortcut(*QuickActions::fromOption("record-sample", kBundle),
                                                  [&](bool done) { completed = done; });
        // The loaded kit is unsaved work: the answer is Discard.
        DVMessageDialogView* shown = question(*p.phone());
        ASSERT_NE(shown, nullptr);
        p.host.advance(1);
        p.host.tap(*shown->button(1));
        p.settle();
        p.host.flushAnimations();
        logged = log.lines();
    }
    EXPECT_EQ(completed, true);
    EXPECT_EQ(p.session.GetSelectedGroup(), RootViewController::kSampleRecordGroup);
    EXPECT_EQ(p.session.GetGroupMode(RootViewController::kSampleRecordGroup), eGroupDataModePads);
    EXPECT_EQ(soundedPads(), 0) << "the blank kit leaves every pad without a sound";
    for (const std::string& line : logged)
        EXPECT_EQ(line.find("Can not serialize"), std::string::npos) << line;
}

// Save over work that was never saved asks for a name; the name confirmed, the work is written under it in
// the user library and only then is the new project opened.
TEST(QuickActions, NewProjectSaveNamesTheWorkSavesItAndOpensTheNewProject)
{
    dvtest::Program p("iphone6");
    ASSERT_TRUE(p.ready);
    AppDelegatePhone& phone = *p.phone();
    RootViewController& root = *phone.rootViewController();
    const fs::path saved = fs::path(ConstStrings::sharedString().userContentPath()) / "User Library" /
                           "Projects" / "Before New.dvlprj";
    fs::remove(saved);
    // The demo the first start opens is a factory project: it cannot be saved in place.
    const std::string loaded = phone.shell().projectName();
    p.session.CaptureUndoPoint("Edit", 0);
    ASSERT_TRUE(p.session.HasCurrentProjectChanged());

    std::optional<bool> completed;
    ui::Application::shared().performShortcut(*QuickActions::fromOption("new-project", kBundle),
                                              [&](bool done) { completed = done; });
    DVMessageDialogView* shown = question(phone);
    ASSERT_NE(shown, nullptr);
    p.host.advance(1);
    p.host.tap(*shown->button(2)); // Save
    p.settle();
    p.host.flushAnimations();

    const DVSaveProjectDialog* dialog = root.saveProjectDialog();
    ASSERT_NE(dialog, nullptr) << "the work was never saved: a name is asked for";
    ASSERT_NE(dialog->saveFileView(), nullptr);
    DVSaveFileViewController& name = *dialog->saveFileView();
    EXPECT_EQ(name.textField().text(), loaded.empty() ? DVSaveProjectDialog::kUntitled : loaded);
    EXPECT_FALSE(completed) << "nothing goes on before the name is confirmed";
    name.textField().setText("Before New");
    p.host.tap(name.okButton());
    p.settle();
    p.host.flushAnimations();

    EXPECT_EQ(completed, true);
    EXPECT_EQ(root.saveProjectDialog(), nullptr);
    EXPECT_EQ(root.unsavedWorkView(), nullptr);
    EXPECT_TRUE(fs::is_regular_file(saved)) << saved;
    EXPECT_GT(fs::file_size(saved), 0u);
    EXPECT_FALSE(p.session.HasCurrentProjectChanged()) << "the new project is open";
    EXPECT_EQ(phone.shell().projectName(), "") << "the new project has no name yet";
    EXPECT_EQ(phone.shell().currentScreen(), DVScreenPerformance);
    fs::remove(saved);
}

TEST(QuickActions, NewerActionReplacesTheWaitingOneAndUnknownTypesDoNothing)
{
    dvtest::Program p("iphone6");
    ASSERT_TRUE(p.ready);
    AppDelegatePhone& phone = *p.phone();
    p.session.CaptureUndoPoint("Edit", 0);
    std::vector<std::string> results;
    ui::Application::shared().performShortcut({std::string(kBundle) + ".recordsampleshortcut", "Record"},
                                              [&](bool ok) { results.push_back(ok ? "1 ran" : "1 not"); });
    ui::Application::shared().performShortcut({std::string(kBundle) + ".newprojectshortcut", "New"},
                                              [&](bool ok) { results.push_back(ok ? "2 ran" : "2 not"); });
    EXPECT_EQ(results, (std::vector<std::string>{"1 not"}));
    DVMessageDialogView* shown = question(phone);
    ASSERT_NE(shown, nullptr);
    p.host.advance(1);
    p.host.tap(*shown->button(1)); // Discard
    p.settle();
    EXPECT_EQ(results, (std::vector<std::string>{"1 not", "2 ran"}));
    EXPECT_FALSE(p.session.HasCurrentProjectChanged());

    std::optional<bool> completed;
    ui::Application::shared().performShortcut({"x.unknown", ""}, [&](bool ok) { completed = ok; });
    EXPECT_EQ(completed, false);
    EXPECT_FALSE(QuickActions::fromOption("bogus", "x"));
}
