#include "Common/Views/Import/DVImportViewController.h"

#include "Common/ProjectIO/ImportProject.h"

DVImportViewController::DVImportViewController() = default;
DVImportViewController::~DVImportViewController() = default;

void DVImportViewController::startImport()
{
    if (m_importProject) return;
    // The import lists are not built yet: nothing is offered, so the import ends at once.
    if (m_delegate) m_delegate->importViewShouldClose();
}
