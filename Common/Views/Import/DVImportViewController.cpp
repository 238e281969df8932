/*
 * Runs an import in up to two stages, a list of projects and then a list of sound files.
 * startImport opens the first stage that has something to load, and importViewShouldClose, called
 * by the open list, either moves on to the sounds or ends the import and tells the delegate. The
 * lists borrow the importer by raw pointer, so a list is closed before the importer is replaced or
 * dropped.
 */
#include "Common/Views/Import/DVImportViewController.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/ProjectIO/Operations/ImportProject.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVDialogManager.h"

DVImportViewController::DVImportViewController(DVImportEnvironment environment)
    : m_env(std::move(environment))
{}

DVImportViewController::~DVImportViewController()
{
    // A list may still be open when the owner drops this object, which is the list's delegate, so
    // both are hidden and detached here.
    closeImport(m_projectImportController, m_isImportProject);
    closeImport(m_waveImportController, m_isImportWave);
}

DVDialogManager* DVImportViewController::dialogManager() const
{
    return m_env.dialogManager ? m_env.dialogManager : DVDialogManager::shared();
}

std::unique_ptr<ImportProject> DVImportViewController::makeImporter() const
{
    return std::make_unique<ImportProject>(m_env.defaults);
}

void DVImportViewController::startImport()
{
    // An existing importer marks a running import.
    if (m_importProject) return;
    m_importProject = makeImporter();
    if (m_importProject->loadProjectFromDocuments()) {
        loadImportProject();
        return;
    }
    if (m_importProject->loadWavesFromDocuments()) {
        loadImportWave();
        return;
    }
    // The importer goes first, because the delegate may free this object during the call.
    m_importProject.reset();
    if (m_delegate) m_delegate->importViewShouldClose();
}

void DVImportViewController::loadImportProject()
{
    loadImport(m_projectImportController, m_isImportProject, false);
}

void DVImportViewController::loadImportWave()
{
    loadImport(m_waveImportController, m_isImportWave, true);
}

void DVImportViewController::loadImport(ui::Ref<DVImportFromDocumentViewController>& list, bool& isOpen,
                                        bool wave)
{
    if (isOpen) return;
    list = ui::make<DVImportFromDocumentViewController>(m_env);
    list->setDelegate(this);
    if (wave)
        list->setImportModeWav();
    else
        list->setImportModeProject();
    list->setImporter(m_importProject.get());
    if (DVDialogManager* manager = dialogManager()) manager->showDialog(*list);
    // Set before the list starts. If the list reported back from inside startImport, closeImport
    // would clear the flag, and setting it afterwards would leave it stuck at true.
    isOpen = true;
    list->startImport();
}

void DVImportViewController::closeImport(ui::Ref<DVImportFromDocumentViewController>& list, bool& isOpen)
{
    // A stage that was never opened has no list, so the destructor can call this for both.
    if (list) {
        if (DVDialogManager* manager = dialogManager()) manager->hideDialog(*list);
        list->detach();
        list.reset();
    }
    isOpen = false;
}

void DVImportViewController::importViewShouldClose(DVImportFromDocumentViewController& list,
                                                   const std::optional<std::string>& message)
{
    std::shared_ptr<DVAlertView> alert;
    // Built while the list is still held, since the message may refer to a string the list owns;
    // shown only after the list is closed.
    if (message) alert = DVAlertView::initWithOneButton("OK", *message, "Error", nullptr, dialogManager());

    if (&list == m_waveImportController.get()) {
        closeImport(m_waveImportController, m_isImportWave);
        m_importProject.reset();
        if (alert) alert->show();
        // The delegate frees this object: nothing may follow.
        if (m_delegate) m_delegate->importViewShouldClose();
        return;
    }
    // A report from a list that is no longer current is ignored.
    if (&list != m_projectImportController.get()) return;
    closeImport(m_projectImportController, m_isImportProject);
    // The sound stage gets a new importer, not the one the project list worked with.
    m_importProject = makeImporter();
    if (m_importProject->loadWavesFromDocuments()) {
        loadImportWave();
        if (alert) alert->show();
        return;
    }
    m_importProject.reset();
    if (alert) alert->show();
    if (m_delegate) m_delegate->importViewShouldClose();
}
