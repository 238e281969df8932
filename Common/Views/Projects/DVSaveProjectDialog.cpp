/*
 * Asks for a name and saves the loaded project under it through the shell's dispatcher. Each way
 * of showing builds a fresh name step and makes the dialog hold itself; confirming, cancelling or
 * close() lets go again. A failed save leaves the step open. After a successful one the project
 * lists are updated, the notification is posted, the step is closed and the delegate is told, in
 * that order.
 */
#include "Common/Views/Projects/DVSaveProjectDialog.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/Dispatcher/DVDispatcher.h"
#include "Common/ProjectIO/ProjectParser.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/Projects/DVProjectsArray.h"
#include "io/src/utils/XmlArchive.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include <filesystem>

namespace fs = std::filesystem;

DVSaveProjectDialog::~DVSaveProjectDialog()
{
    // The name step may outlive this object through a posted release, so it must not keep a
    // pointer to it.
    if (m_saveFileView) m_saveFileView->setDelegate(nullptr);
}

void DVSaveProjectDialog::buildView()
{
    m_saveFileView = ui::make<DVSaveFileViewController>(kHeader, kLabel, kPlaceholder);
    m_saveFileView->view();
    m_saveFileView->setDelegate(this);
    const std::string& name = ProjectInfo::get().getProjectName();
    // A project without a name yet is offered the default title instead of an empty field.
    m_saveFileView->setInputText(name.empty() ? kUntitled : name);
    m_saveFileView->setOverwriteTitle(kOverwriteTitle);
    m_saveFileView->setOverwriteMessage(kOverwriteMessage);
}

void DVSaveProjectDialog::show()
{
    m_wasShownWithSlidingAnimation = false;
    buildView();
    if (DVDialogManager* manager = DVDialogManager::shared()) manager->showDialog(*m_saveFileView);
    // Requires that a shared_ptr already owns the dialog; the hold then lets the creator drop its
    // own reference.
    m_selfHold = shared_from_this();
}

void DVSaveProjectDialog::showWithSlidingAnimationFinishHandler(std::function<void()> finishHandler)
{
    // Remembered because closing has to use the hide call that matches the way the step was shown.
    m_wasShownWithSlidingAnimation = true;
    buildView();
    if (DVDialogManager* manager = DVDialogManager::shared())
        manager->showDialogWithSlidingAnimation(m_saveFileView->viewRef(), false, false,
                                                std::move(finishHandler));
    m_selfHold = shared_from_this();
}

// Ends the dialog from outside: unlike confirm and cancel, it tells the delegate nothing.
void DVSaveProjectDialog::close()
{
    closeSaveDialog();
    // The owner's reference may be the last one: let go once this call has returned.
    foundation::RunLoop::main().post([hold = std::move(m_selfHold)] {});
}

void DVSaveProjectDialog::closeSaveDialog()
{
    // The step is moved away at the end of this function, so a second close finds nothing and
    // returns.
    if (!m_saveFileView) return;
    m_saveFileView->setDelegate(nullptr);
    m_saveFileView->textField().resignFirstResponder();
    if (DVDialogManager* manager = DVDialogManager::shared()) {
        if (m_wasShownWithSlidingAnimation)
            manager->hideDialogWithSlidingAnimation(m_saveFileView->viewRef(), false);
        else
            manager->hideDialog(*m_saveFileView);
    }
    // The name step may be answering its own return key: it goes once that has returned.
    foundation::RunLoop::main().post([view = std::move(m_saveFileView)] {});
}

std::optional<bool> DVSaveProjectDialog::isFileExists(const std::string& name)
{
    const ConstStrings& strings = ConstStrings::sharedString();
    // The extension is added here, so the user's "Beat" is compared with a file named "Beat." plus
    // the current project extension, and only in the user project folder.
    const fs::path file = fs::path(strings.userProjectPath()) / (name + "." + strings.projectPathExtV2());
    return DVProjectsArray::isReadableFile(file);
}

void DVSaveProjectDialog::didConfirm(DVInputDialogViewController&, const std::string& text)
{
    // Nothing may sound from the old state while the document is written.
    DVDispatcher& dispatcher = m_shell.dispatcher();
    dispatcher.stopAllVoices();
    if (!dispatcher.saveProjectByName(text)) {
        // Nothing was written: the dialog stays for another name, and nobody hears of a save. The cause
        // (a full disk, say) goes with the message.
        const std::string cause = XmlArchive::lastSaveError();
        DVAlertView::initWithOneButton(
            "OK", cause.empty() ? std::string(kFailedMessage) : std::string(kFailedMessage) + "\n" + cause,
            kFailureTitle, nullptr)
            ->show();
        return;
    }
    // Updated before the notification goes out, so observers react after the new project has been
    // scanned.
    ProjectParser().updateUserData();
    foundation::NotificationCenter::defaultCenter().post(kSaveProjectDidFinishNotification, this);
    // Keeps the dialog alive through the delegate call, in which the owner may drop its own
    // reference.
    auto hold = std::move(m_selfHold);
    closeSaveDialog();
    if (m_delegate) m_delegate->saveProjectDidSave();
}

void DVSaveProjectDialog::didCancel(DVInputDialogViewController&)
{
    auto hold = std::move(m_selfHold);
    closeSaveDialog();
    // Comes last, when the step is already closed, so the delegate may put up another dialog at
    // once.
    if (m_delegate) m_delegate->saveProjectDidCancel();
}
