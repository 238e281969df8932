#include "iphone/Views/RootViewController.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/foundation/NotificationCenter.h"

RootViewController::RootViewController(SessionMgr& session, DVRootHooks hooks,
                                       ui::Ref<ui::ViewController> content,
                                       std::function<bool()> saveOpenProject)
    : DVRootBase(session, std::move(hooks), std::move(content)), m_saveOpenProject(std::move(saveOpenProject))
{}

RootViewController::~RootViewController()
{
    releaseUnsaveWorkView();
}

void RootViewController::processLoadingNewProject()
{
    // The main view, the mixer and the tempo label reload here once they exist.
    session().SetSelectedGroup(session().GetSelectedGroup());
}

void RootViewController::showUnsavedWorkView(DVUnsavedWorkDelegate* delegate)
{
    releaseUnsaveWorkView();
    m_unsavedWork = std::make_shared<DVUnsavedWorkDialog>();
    m_unsavedWork->message = kUnsavedWorkMessage;
    m_unsavedWork->onAnswer = [this, alive = std::weak_ptr<char>(m_alive), delegate](DVUnsavedWorkAnswer a) {
        if (!alive.expired()) answerUnsavedWork(delegate, a);
    };
    DVDialogService::show(m_unsavedWork);
}

void RootViewController::answerUnsavedWork(DVUnsavedWorkDelegate* delegate, DVUnsavedWorkAnswer answer)
{
    if (delegate == nullptr) return;
    switch (answer) {
    case DVUnsavedWorkAnswer::Cancel:
        delegate->unsavedWorkDidCancel();
        break;
    case DVUnsavedWorkAnswer::Discard:
        delegate->unsavedWorkDidDiscard();
        break;
    case DVUnsavedWorkAnswer::Save:
        // Going on after a failed save would empty a project that is nowhere on disk.
        if (m_saveOpenProject && m_saveOpenProject())
            delegate->unsavedWorkDidSave();
        else
            delegate->unsavedWorkDidCancel();
        break;
    }
}

void RootViewController::releaseUnsaveWorkView()
{
    if (!m_unsavedWork) return;
    const std::shared_ptr<DVUnsavedWorkDialog> dialog = std::move(m_unsavedWork);
    m_unsavedWork.reset();
    DVDialogService::hide(dialog);
}

void RootViewController::pleaseOpenSampleRecord()
{
    // The menu closes here once it exists; of the save dialogs, the unsaved-work question is the one now.
    releaseUnsaveWorkView();
    foundation::NotificationCenter::defaultCenter().post(kDVToolOverlayWillShow);
    session().SetSelectedGroup(kSampleRecordGroup);
    session().SetSelectedPad(kSampleRecordGroup, 0);
    // The sample panel, which arms the sampler once the microphone is granted and keeps the take, arrives
    // with its screen; so does the bottom toolbar's sampling button. Until then the microphone is asked,
    // so the panel's first recording does not wait for the question.
    if (hooks().requestRecordPermission) hooks().requestRecordPermission(nullptr);
    m_startedFromQuickAction = true;
}

void RootViewController::pleaseOpenDefaultScreen()
{
    // The menu and the overlay panel close and the performance screen shows here once they exist.
    releaseUnsaveWorkView();
    m_startedFromQuickAction = true;
}
