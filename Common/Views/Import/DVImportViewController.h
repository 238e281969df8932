#pragma once
// The import of what users put into the file-sharing folder (zipped projects, WAV files): asks the
// importer what the folder holds and shows the matching list, projects first, then samples. When the
// import is over it tells its delegate (the application delegate), which then frees it. Main thread only.
#include <memory>

class ImportProject;

class DVImportDelegate
{
public:
    virtual ~DVImportDelegate() = default;
    // The import is over; the delegate releases the import object.
    virtual void importViewShouldClose() = 0;
};

class DVImportViewController
{
public:
    DVImportViewController();
    ~DVImportViewController();
    DVImportViewController(const DVImportViewController&) = delete;
    DVImportViewController& operator=(const DVImportViewController&) = delete;

    void setDelegate(DVImportDelegate* delegate) { m_delegate = delegate; } // not owned
    DVImportDelegate* delegate() const { return m_delegate; }

    // Looks for projects, then WAV files, and opens the matching list; tells the delegate at once when
    // there is nothing to offer. Does nothing while an import runs.
    void startImport();

private:
    DVImportDelegate* m_delegate = nullptr;
    std::unique_ptr<ImportProject> m_importProject;
};
