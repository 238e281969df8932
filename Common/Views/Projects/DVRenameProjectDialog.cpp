/*
 * Asks for a new name and moves the project file to it within its content root. Confirming runs
 * the checks and the move: a refusal leaves the name step open for another try, while success
 * closes it, reports the new path to the delegate and ends the dialog's hold on itself. If the
 * loaded project is the one renamed, its name and path in ProjectInfo follow the file.
 */
#include "Common/Views/Projects/DVRenameProjectDialog.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/Dispatcher/BaseDispatcher.h"
#include "Common/ProjectIO/FileRW/DocumentPaths.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/Projects/DVProjectTexts.h"
#include "Common/Views/Projects/DVProjectsArray.h"
#include "platform/foundation/RunLoop.h"

#include <filesystem>

namespace fs = std::filesystem;

DVRenameProjectDialog::~DVRenameProjectDialog()
{
    // The name step and the alert may outlive this object, and they must not call back into it.
    if (m_inputDialogView) m_inputDialogView->setDelegate(nullptr);
    if (m_alert) m_alert->setDelegate(nullptr);
}

void DVRenameProjectDialog::show(const std::string& name, const std::string& folder)
{
    m_sourceProjectName = name;
    // Despite its name, this holds the relative path of the project file itself, not of a folder.
    m_rootFolder = folder;
    m_inputDialogView = ui::make<DVInputDialogViewController>(kHeader, kLabel, kPlaceholder);
    m_inputDialogView->view();
    m_inputDialogView->setDelegate(this);
    if (DVDialogManager* manager = DVDialogManager::shared()) manager->showDialog(*m_inputDialogView);
    m_inputDialogView->setInputText(name);
    // Needs an owning shared_ptr to exist already. From here the dialog lives until a confirm or
    // cancel resets the hold.
    m_selfHold = shared_from_this();
}

void DVRenameProjectDialog::releaseInputView()
{
    if (!m_inputDialogView) return;
    // Detached before the field gives up focus, so that closing cannot come back as another
    // confirm or cancel.
    m_inputDialogView->setDelegate(nullptr);
    m_inputDialogView->textField().resignFirstResponder();
    if (DVDialogManager* manager = DVDialogManager::shared()) manager->hideDialog(*m_inputDialogView);
    // The name step may be answering its own return key: it goes once that has returned.
    foundation::RunLoop::main().post([view = std::move(m_inputDialogView)] {});
}

void DVRenameProjectDialog::refuse(const char* format, const std::string& name)
{
    if (m_alert) m_alert->setDelegate(nullptr);
    m_alert = DVAlertView::initWithOneButton("OK", textWithName(format, name), kAlertTitle, this);
    m_alert->show();
}

bool DVRenameProjectDialog::renameProject(const std::string& name)
{
    const ConstStrings& strings = ConstStrings::sharedString();
    // The name must stay a file in the project's own folder.
    if (!projectPathForName(name) || !documentpaths::isSafeRelativePath(m_rootFolder)) {
        refuse(kProblemMessage, name);
        return false;
    }
    fs::path root = strings.userContentPath();
    // The same root serves source and target below, so the move never crosses from one content
    // root to the other.
    if (!DVProjectsArray::isReadableFile(root / m_rootFolder)) {
        const auto& shared = strings.appGroupUserContentPath();
        if (!shared || !DVProjectsArray::isReadableFile(fs::path(*shared) / m_rootFolder)) {
            refuse(kProblemMessage, name);
            return false;
        }
        root = *shared;
    }
    const fs::path relative(m_rootFolder);
    // "Lib/Beat.x" renamed to "v1.2" becomes "Lib/v1.2.x": the extension is appended as text,
    // since replacing it would cut off ".2".
    const std::string targetRelative =
        (relative.parent_path() / (name + relative.extension().string())).generic_string();
    ProjectInfo& info = ProjectInfo::get();
    // Tested before the general existence check so that the loaded project gets its own message.
    if (targetRelative == info.getProjectPath()) {
        refuse(kOpenedMessage, name);
        return false;
    }
    std::error_code ec;
    // The target must be free, because rename can silently replace an existing file. Not following
    // links makes a dangling link count as taken too.
    if (fs::exists(fs::symlink_status(root / targetRelative, ec))) {
        refuse(kExistsMessage, name);
        return false;
    }
    fs::rename(root / m_rootFolder, root / targetRelative, ec);
    if (ec) {
        DVAlertView::initWithOneButton("OK", ec.message(), kErrorTitle, nullptr)->show();
        return false;
    }
    // Compared with the old path, so this has to run before m_rootFolder takes the new one.
    if (info.getProjectPath() == m_rootFolder) {
        info.setProjectName(name);
        info.setProjectPath(targetRelative);
    }
    m_rootFolder = targetRelative;
    return true;
}

void DVRenameProjectDialog::didConfirm(DVInputDialogViewController&, const std::string& text)
{
    // A copy, not a move: after a refused name m_selfHold must still keep the dialog alive for the
    // next try.
    auto hold = m_selfHold;
    if (text == m_sourceProjectName) {
        releaseInputView();
        m_selfHold.reset();
        return;
    }
    if (!renameProject(text)) return;
    releaseInputView();
    if (m_delegate) m_delegate->projectDidRename(m_rootFolder);
    m_selfHold.reset();
}

void DVRenameProjectDialog::didCancel(DVInputDialogViewController&)
{
    // The moved hold keeps this object alive until the function returns.
    auto hold = std::move(m_selfHold);
    releaseInputView();
}

void DVRenameProjectDialog::alertViewDidOk(DVAlertView&)
{
    m_alert.reset();
    if (m_inputDialogView) m_inputDialogView->textField().becomeFirstResponder();
}
