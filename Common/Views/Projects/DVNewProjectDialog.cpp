/*
 * Swaps the current project for an empty one, with a question in between when the session reports
 * changes. show() either replaces at once or puts up the question and returns; the answer arrives
 * later through one of the unsavedWork callbacks, which first take the question down. Discard and
 * save both end in replaceProject(), while cancel only tells the delegate.
 */
#include "Common/Views/Projects/DVNewProjectDialog.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/Dispatcher/DVDispatcher.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "platform/foundation/RunLoop.h"

DVNewProjectDialog::~DVNewProjectDialog()
{
    if (m_unsavedWorkView) m_unsavedWorkView->setDelegate(nullptr);
}

void DVNewProjectDialog::show()
{
    if (g_sessionMgr != nullptr && g_sessionMgr->HasCurrentProjectChanged()) {
        m_unsavedWorkView = ui::make<DVUnsavedWorkViewController>(m_shell);
        if (DVDialogManager* manager = DVDialogManager::shared()) manager->showDialog(*m_unsavedWorkView);
        m_unsavedWorkView->setDelegate(this);
        m_unsavedWorkView->setMessage(DVUnsavedWorkViewController::kNewProjectMessage);
        // The creator may drop its pointer from here on. shared_from_this() needs the dialog to be
        // owned by a shared_ptr already.
        m_selfHold = shared_from_this();
        return;
    }
    replaceProject();
}

void DVNewProjectDialog::replaceProject()
{
    m_shell.dispatcher().unloadProjectWithoutUnloadingChannels();
    if (m_delegate) m_delegate->newProjectComplete();
}

std::shared_ptr<DVNewProjectDialog> DVNewProjectDialog::releaseQuestion()
{
    if (m_unsavedWorkView) {
        m_unsavedWorkView->setDelegate(nullptr);
        if (DVDialogManager* manager = DVDialogManager::shared()) manager->hideDialog(*m_unsavedWorkView);
        // The question is answering from its own button: it goes once that has returned.
        foundation::RunLoop::main().post([view = std::move(m_unsavedWorkView)] {});
    }
    return std::move(m_selfHold);
}

void DVNewProjectDialog::unsavedWorkDidCancel()
{
    // The move has emptied m_selfHold, so this local keeps the dialog alive until the callback
    // returns.
    auto hold = releaseQuestion();
    if (m_delegate) m_delegate->newProjectCancel();
}

void DVNewProjectDialog::unsavedWorkDidDiscard()
{
    auto hold = releaseQuestion();
    replaceProject();
}

void DVNewProjectDialog::unsavedWorkDidSave()
{
    auto hold = releaseQuestion();
    replaceProject();
}
