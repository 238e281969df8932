#include "iphone/Views/RootViewController.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/Dispatcher/DVDispatcher.h"
#include "Common/Views/Sample/DVSampleEditRootViewController.h"
#include "iphone/Views/RootViewControllerParts.h"

#include <utility>

using phoneroot::postToolOverlayWillShow;

// --- The unsaved-work question and the quick actions -------------------------------------------------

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
        if (m_saveOpenProject && m_saveOpenProject())
            delegate->unsavedWorkDidSave();
        else
            askForProjectName(delegate);
        break;
    }
}

void RootViewController::askForProjectName(DVUnsavedWorkDelegate* delegate)
{
    // Never saved, a factory or template project, or the save in place failed: a name is asked for, and a
    // project of that name is replaced only when the user says so. Going on without a written project
    // would empty one that is nowhere on disk, so only the dialog's save lets the delegate go on.
    if (m_saveProject) m_saveProject->close();
    m_saveProjectFor = delegate;
    m_saveProject = std::make_shared<DVSaveProjectDialog>(shell());
    m_saveProject->setDelegate(this);
    m_saveProject->show();
}

void RootViewController::saveProjectDidSave()
{
    m_saveProject.reset();
    if (DVUnsavedWorkDelegate* delegate = std::exchange(m_saveProjectFor, nullptr))
        delegate->unsavedWorkDidSave();
}

void RootViewController::saveProjectDidCancel()
{
    m_saveProject.reset();
    if (DVUnsavedWorkDelegate* delegate = std::exchange(m_saveProjectFor, nullptr))
        delegate->unsavedWorkDidCancel();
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
    closeMenu();
    m_mainViewController->closeSaveDialogs();
    releaseUnsaveWorkView();
    postToolOverlayWillShow();
    // The sample goes to group D played as pads (the main view also loads the blank kit there).
    m_mainViewController->appShortcutScrollInputViewToGroup(kSampleRecordGroup);
    m_mainViewController->selectPadIndexOnCurrentInputView(0);
    session().SetGroupMode(kSampleRecordGroup, eGroupDataModePads);
    session().SetSelectedGroup(kSampleRecordGroup);
    session().SetSelectedPad(kSampleRecordGroup, 0);
    cleanupPresentedViewControllerIfNeeded();
    presentPanel(DVPhonePanel::SampleEdit, rectExcludingBottomToolbar());
    // Straight to the record page, without the checks a tap on its button makes.
    if (auto* sample = dynamic_cast<DVSampleEditRootViewController*>(&panel(DVPhonePanel::SampleEdit)))
        sample->clickRecordFromUser(false);
    m_bottomToolbar->deselectAllButtons();
    m_bottomToolbar->selectSampling();
    // Asked here so the sample screen's first recording does not wait for the question.
    shell().requestRecordPermission(nullptr);
    m_startedFromQuickAction = true;
}

void RootViewController::pleaseOpenDefaultScreen()
{
    closeMenu();
    m_mainViewController->closeSaveDialogs();
    releaseUnsaveWorkView();
    moveToScreen(DVScreenPerformance, false);
    hideCurrentOverlayViewController();
    m_startedFromQuickAction = true;
}
