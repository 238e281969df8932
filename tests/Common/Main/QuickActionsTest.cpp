// Quick actions: carried out at once without unsaved changes, after the dialog's answer otherwise, and the
// completion always told whether the action ran.
#include "Common/Main/QuickActions.h"

#include <gtest/gtest.h>

namespace {

struct Fixture
{
    std::vector<std::string> log;
    bool unsaved = false;
    QuickActions actions{{
        [this] { log.push_back("dismiss keyboard"); },
        [this] { return unsaved; },
        [this] { log.push_back("ask"); },
        [this] { log.push_back("unload"); },
        [this] { log.push_back("open record"); },
        [this] { log.push_back("open default"); },
        [this](const std::string& e) { log.push_back(e); },
        [this] { log.push_back("feature step"); },
    }};
};

} // namespace

TEST(QuickActions, CarriedOutAtOnceOrAfterTheDialog)
{
    struct Case
    {
        const char* option;
        bool unsaved;
        int answer; // 0 none needed, 1 cancel, 2 discard, 3 save
        std::vector<std::string> want;
        std::optional<bool> completed;
    };
    const std::vector<std::string> record = {"dismiss keyboard", "unload", "open record",
                                             "QUICKACTIONS Record Sample", "feature step"};
    const std::vector<std::string> fresh = {"dismiss keyboard", "unload", "open default",
                                            "QUICKACTIONS New Project", "feature step"};
    std::vector<std::string> asked = {"dismiss keyboard", "ask"};
    std::vector<std::string> askedThenFresh = {
        "dismiss keyboard", "ask", "unload", "open default", "QUICKACTIONS New Project", "feature step"};
    const Case cases[] = {
        {"record-sample", false, 0, record, true},      {"new-project", false, 0, fresh, true},
        {"new-project", true, 1, asked, false},         {"new-project", true, 2, askedThenFresh, true},
        {"new-project", true, 3, askedThenFresh, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " answer " + std::to_string(c.answer));
        Fixture f;
        f.unsaved = c.unsaved;
        std::optional<bool> completed;
        f.actions.perform(*QuickActions::fromOption(c.option, "org.drumvale.app"),
                          [&](bool ok) { completed = ok; });
        if (c.answer == 1) f.actions.unsavedWorkDidCancel();
        if (c.answer == 2) f.actions.unsavedWorkDidDiscard();
        if (c.answer == 3) f.actions.unsavedWorkDidSave();
        EXPECT_EQ(f.log, c.want);
        EXPECT_EQ(completed, c.completed);
        EXPECT_FALSE(f.actions.isWaiting());
    }
}

TEST(QuickActions, NewerActionReplacesTheWaitingOneAndUnknownTypesDoNothing)
{
    Fixture f;
    f.unsaved = true;
    std::vector<std::string> results;
    f.actions.perform({"x.recordsampleshortcut", "Record"},
                      [&](bool ok) { results.push_back(ok ? "1 ran" : "1 not"); });
    f.actions.perform({"x.newprojectshortcut", "New"},
                      [&](bool ok) { results.push_back(ok ? "2 ran" : "2 not"); });
    f.actions.unsavedWorkDidDiscard();
    EXPECT_EQ(results, (std::vector<std::string>{"1 not", "2 ran"}));

    f.unsaved = false;
    std::optional<bool> completed;
    f.actions.perform({"x.unknown", ""}, [&](bool ok) { completed = ok; });
    EXPECT_EQ(completed, false);
    EXPECT_FALSE(QuickActions::fromOption("bogus", "x"));
}
