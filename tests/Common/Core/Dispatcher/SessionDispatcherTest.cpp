/*
 * Drives a DVDispatcherIPad over the fixture's session and checks what its operations leave
 * behind. Each test calls an operation, then looks at the posted notices, the session's undo texts
 * and the refresh count kept by the screens object. The dispatcher is built last in set-up and
 * destroyed first in tear-down.
 */
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Core/Dispatcher/DVDispatcherIPad.h"
#include "tests/Common/AudioEngine/Session/SessionFixture.h"

using sessiontest::SessionFixture;

namespace {

struct PanelScreens : IDispatcherScreens
{
    int refreshes = 0;
    bool isAppActive() const override { return true; }
    void processLoadingNewProject() override {}
    void processUnloadingProject() override {}
    void refreshPerformanceLeftPanel() override { ++refreshes; }
};

class SessionDispatcher : public SessionFixture
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because session and defaults are handed to the dispatcher
        // below.
        SessionFixture::SetUp();
        DispatcherServices s;
        s.session = session;
        s.voices = &AudioEngine::get();
        s.defaults = defaults.get();
        s.screens = &screens;
        dispatcher = std::make_unique<DVDispatcherIPad>(s);
        // Drops notices posted during set-up, so counts start from zero.
        posted.clear();
    }
    void TearDown() override
    {
        // Goes before the base tear-down, while the services the dispatcher was given still exist.
        dispatcher.reset();
        SessionFixture::TearDown();
    }
    int count(const std::string& name) const
    {
        const auto names = postedNames();
        return static_cast<int>(std::count(names.begin(), names.end(), name));
    }

    PanelScreens screens;
    std::unique_ptr<DVDispatcherIPad> dispatcher;
};

} // namespace

// On the session: one notice per undo and redo, none for an empty history.
TEST_F(SessionDispatcher, UndoAndRedoReachObserversOnce)
{
    session->GetProjectData().SetPatternLength(session->m_selectedPattern, 2);
    session->CaptureUndoPoint("Longer", session->m_selectedPattern.m_nGroup);
    posted.clear();
    dispatcher->undoOperation();
    EXPECT_EQ(count(sessionnote::kUndoPerformed), 1);
    dispatcher->redoOperation();
    EXPECT_EQ(count(sessionnote::kRedoPerformed), 1);
    // The single undone step was already redone, so this call must leave the count at 1.
    dispatcher->redoOperation();
    EXPECT_EQ(count(sessionnote::kRedoPerformed), 1) << "nothing left to redo";
}

// A clear on the tablet empties the selected pattern with an undo point and refreshes the left panel once;
// a double doubles its length.
TEST_F(SessionDispatcher, ClearAndDoubleTheSelectedPattern)
{
    const SelectedPattern selected = session->m_selectedPattern;
    ASSERT_GE(selected.m_nGroup, 0);
    // Starting from 1 makes the doubled length 2, which the clear's undo text later quotes as "2
    // bar".
    session->GetProjectData().SetPatternLength(selected, 1);
    dispatcher->doubleOperation();
    EXPECT_EQ(session->GetProjectData().GetPatternLength(selected), 2);
    EXPECT_EQ(session->GetUndoText(session->GetUndoCount() - 1), "Doubled Pattern (Group A)");

    dispatcher->clearOperation();
    EXPECT_EQ(screens.refreshes, 1);
    EXPECT_EQ(count(sessionnote::kSequencerPatternLengthDidClear), 1);
    EXPECT_EQ(session->GetUndoText(session->GetUndoCount() - 1), "Cleared a 2 bar pattern (Group A)");
    // A pattern that is already cleared still refreshes the panel, taking the count from 1 to 2.
    dispatcher->clearOperation();
    EXPECT_EQ(screens.refreshes, 2);
}
