#pragma once
// The phone's root: `rootView` holds every screen and is the parent of the store screens that slide in
// over them. It asks the unsaved-work question for the quick actions, opens the screen a quick action
// leads to, and remembers that the program was started from one (then the working copy is not loaded:
// the action empties the project anyway). Main thread only.
#include "Common/ProjectIO/DVDialogService.h"
#include "Common/Views/Dialogs/DVUnsavedWorkDelegate.h"
#include "Common/Views/Root/DVRootBase.h"

#include <memory>

// Posted on the main thread before a tool overlay shows.
inline constexpr const char* kDVToolOverlayWillShow = "DVToolOverlayWillShow";

class RootViewController : public DVRootBase
{
public:
    static constexpr const char* kUnsavedWorkMessage = "Save your work before opening new project?";
    // Group D, where a sample recorded from the quick action goes.
    static constexpr int kSampleRecordGroup = 3;

    // `saveOpenProject` stores the open project under its name (the question's Save); false when it could
    // not (no name yet, or the write failed): the question then counts as cancelled.
    RootViewController(SessionMgr& session, DVRootHooks hooks, ui::Ref<ui::ViewController> content,
                       std::function<bool()> saveOpenProject);
    ~RootViewController() override;

    ui::View& rootView() { return view(); }

    // After a load: the screens show the new project and the project's group is selected again.
    void processLoadingNewProject();

    // The unsaved-work question on the dialog stack; its answer goes to `delegate` (not owned; it must
    // release the question before it goes away).
    void showUnsavedWorkView(DVUnsavedWorkDelegate* delegate);
    // Takes the question off the stack and forgets it (also when it already went with its answer).
    void releaseUnsaveWorkView();
    const DVUnsavedWorkDialog* unsavedWorkView() const { return m_unsavedWork.get(); }

    // Quick action "record a sample": dialogs closed, group D with pad 0 selected, the microphone asked.
    void pleaseOpenSampleRecord();
    // Quick action "new project": dialogs closed, the performance screen.
    void pleaseOpenDefaultScreen();
    // Leaving for the background ends what a quick action started.
    void appDidEnterBackground() { m_startedFromQuickAction = false; }
    bool startedFromQuickAction() const { return m_startedFromQuickAction; }

protected:
    bool shouldLoadRecentProject() const override { return !m_startedFromQuickAction; }

private:
    void answerUnsavedWork(DVUnsavedWorkDelegate* delegate, DVUnsavedWorkAnswer answer);

    std::function<bool()> m_saveOpenProject;
    std::shared_ptr<DVUnsavedWorkDialog> m_unsavedWork;
    bool m_startedFromQuickAction = false;
    // Expires with the root, so a question answered later reaches no one.
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);
};
