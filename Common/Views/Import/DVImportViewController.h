#pragma once
// The import of what users put into the file-sharing folder (zipped projects, WAV files): asks the
// importer what the folder holds and shows the matching list, projects first, then samples. When the
// import is over it tells its delegate (the application delegate), which then frees it. Main thread only.
#include "Common/Views/Import/DVImportFromDocumentViewController.h"

#include <memory>
#include <optional>
#include <string>

class ImportProject;

class DVImportDelegate
{
public:
    virtual ~DVImportDelegate() = default;
    // The import is over; the delegate releases the import object.
    virtual void importViewShouldClose() = 0;
};

class DVImportViewController : private DVImportFromDocDelegate
{
public:
    // environment: the dialog stack, defaults and overlay parent; the program's own when empty.
    explicit DVImportViewController(DVImportEnvironment environment = {});
    ~DVImportViewController() override;
    DVImportViewController(const DVImportViewController&) = delete;
    DVImportViewController& operator=(const DVImportViewController&) = delete;

    void setDelegate(DVImportDelegate* delegate) { m_delegate = delegate; } // not owned
    DVImportDelegate* delegate() const { return m_delegate; }

    // Looks for projects, then WAV files, and opens the matching list; tells the delegate at once when
    // there is nothing to offer. Does nothing while an import runs.
    void startImport();

    // The lists while open, for tests and the owner's checks.
    DVImportFromDocumentViewController* projectImportController() const
    {
        return m_projectImportController.get();
    }
    DVImportFromDocumentViewController* waveImportController() const { return m_waveImportController.get(); }
    bool isImportProject() const { return m_isImportProject; }
    bool isImportWave() const { return m_isImportWave; }

private:
    void importViewShouldClose(DVImportFromDocumentViewController& list,
                               const std::optional<std::string>& message) override;
    std::unique_ptr<ImportProject> makeImporter() const;
    void loadImportProject();
    void loadImportWave();
    void loadImport(ui::Ref<DVImportFromDocumentViewController>& list, bool& isOpen, bool wave);
    void closeImport(ui::Ref<DVImportFromDocumentViewController>& list, bool& isOpen);
    DVDialogManager* dialogManager() const;

    DVImportEnvironment m_env;
    DVImportDelegate* m_delegate = nullptr;
    std::unique_ptr<ImportProject> m_importProject;
    ui::Ref<DVImportFromDocumentViewController> m_projectImportController;
    ui::Ref<DVImportFromDocumentViewController> m_waveImportController;
    bool m_isImportProject = false;
    bool m_isImportWave = false;
};
