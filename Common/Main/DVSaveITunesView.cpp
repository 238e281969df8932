/*
 * Runs the name prompt for saving a sample and leaves the writing to the delegate. `show` puts up
 * the sheet and takes a reference to the object itself. A confirmed name goes straight to
 * `saveSample` if its path is free, otherwise through the overwrite alert first. A free name, a
 * cancel and an accepted overwrite all end in `closeSaveDialog`, which drops the reference. The
 * delegate and root folder are read only when a name is confirmed, so they may be set after
 * `show`.
 */
#include "Common/Main/DVSaveITunesView.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Views/UserLibrarySave/DVFileMoves.h"
#include "platform/foundation/Log.h"

#include <filesystem>

namespace fs = std::filesystem;

std::shared_ptr<DVSaveITunesView>
DVSaveITunesView::initWithSampleUrl(std::string sampleUrl, std::string defaultName, DVDialogManager* manager)
{
    // The constructor is private, so `make_shared` cannot reach it; `show` still needs a shared
    // owner for `shared_from_this`.
    return std::shared_ptr<DVSaveITunesView>(
        new DVSaveITunesView(std::move(sampleUrl), std::move(defaultName), manager));
}

DVSaveITunesView::DVSaveITunesView(std::string sampleUrl, std::string defaultName, DVDialogManager* manager)
    : m_manager(manager), m_sampleUrl(std::move(sampleUrl)), m_defaultName(std::move(defaultName))
{}

DVSaveITunesView::~DVSaveITunesView()
{
    // Both are reference counted and may outlast this object, so their raw pointers back to it are
    // cleared.
    if (m_alert) m_alert->setDelegate(nullptr);
    if (m_saveFileView) m_saveFileView->setDelegate(nullptr);
}

DVDialogManager* DVSaveITunesView::manager() const
{
    return m_manager != nullptr ? m_manager : DVDialogManager::shared();
}

void DVSaveITunesView::show()
{
    DVDialogManager* stack = manager();
    // The sheet doubles as the open flag: a second `show` while it is up does nothing.
    if (stack == nullptr || m_saveFileView) return;
    m_saveFileView = ui::make<DVSaveFileViewController>(kHeader, "Sample Name", "Enter Sample Name");
    stack->showDialog(*m_saveFileView);
    // A sheet that fills the screen covers the root view it is shown over.
    if (m_saveFileView->fillsScreen())
        if (ui::View* root = UIApplicationDVAdditional::rootView())
            m_saveFileView->view().setFrame(root->frame());
    m_saveFileView->setDelegate(this);
    m_saveFileView->setInputText(m_defaultName);
    m_self = shared_from_this();
}

std::string DVSaveITunesView::fullName(const std::string& name) const
{
    const ConstStrings& strings = ConstStrings::sharedString();
    // With root folder "Kicks" and name "Deep" the path ends in Kicks/Deep.wav; an empty root
    // folder adds no level.
    return (fs::path(strings.userContentPath()) / strings.userLibraryFolderName() / m_rootDir /
            (name + ".wav"))
        .string();
}

void DVSaveITunesView::didConfirm(DVInputDialogViewController&, const std::string& text)
{
    // Kept in a member because the alert's callback brings no text with it.
    m_fileName = text;
    std::error_code ec;
    if (fs::exists(fullName(text), ec)) {
        m_alert = DVAlertView::initWithTwoButton("Overwrite", "Cancel", kOverwriteMessage, kOverwriteTitle,
                                                 this, m_manager);
        m_alert->show();
        return;
    }
    saveSample(text, false);
    closeSaveDialog();
}

void DVSaveITunesView::didCancel(DVInputDialogViewController&)
{
    closeSaveDialog();
}

void DVSaveITunesView::alertViewDidOk(DVAlertView&)
{
    m_alert.reset();
    saveSample(m_fileName, true);
    closeSaveDialog();
}

bool DVSaveITunesView::saveSample(const std::string& name, bool replacing)
{
    if (m_delegate == nullptr) return false;
    const fs::path target = fullName(name);
    if (!replacing) return m_delegate->didSelectSaveiTunesSamplePath(target.string());
    // The old sample stays until the new one is written whole.
    const fs::path beside = DVFileMoves::temporaryPathFor(target);
    std::error_code ec;
    // A true result alone is not enough: the file must really be there before it may replace the
    // old one.
    const bool written =
        m_delegate->didSelectSaveiTunesSamplePath(beside.string()) && fs::is_regular_file(beside, ec);
    if (written) {
        DVFileMoves moves;
        if (moves.move(beside, target, true)) {
            moves.keep();
            return true;
        }
    } else {
        foundation::logMessage("The sample %s was not written; the existing one is kept", name.c_str());
    }
    // Reached when either the write or the move failed. There may be nothing to remove, so the
    // error is ignored.
    fs::remove(beside, ec);
    return false;
}

void DVSaveITunesView::closeSaveDialog()
{
    const std::shared_ptr<DVSaveITunesView> keep = m_self; // this object may go with the last line
    if (m_saveFileView) {
        // Cleared before hiding, so that closing the sheet cannot come back in through
        // `didCancel`.
        m_saveFileView->setDelegate(nullptr);
        if (DVDialogManager* stack = manager()) stack->hideDialog(m_saveFileView->viewRef());
        m_saveFileView.reset();
    }
    m_self.reset();
}
