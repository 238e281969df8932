/*
 * Runs the folder step and the name step of a library save and supplies the path, name and
 * migration helpers the concrete saves use. Choosing a folder sets m_selectedNode and opens the
 * name step; confirming a name calls the subclass's onSave and then ends the dialog, while
 * cancelling only returns to the folder step. The selected node feeds the name check and the
 * target path, so it must be set before either gives a useful answer. m_selfHold keeps the object
 * alive from show() until closeSelf() releases it.
 */
#include "Common/Views/UserLibrarySave/DVUserLibrarySaveDialog.h"

#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Folder names are numbered at most this far before the search gives up.
constexpr int kMaxFolderNumber = 100000;

const CDAsset* linkedItem(const CDUserPathNode& node, std::string_view keyPath)
{
    // Any key path other than these two falls through to the sample link.
    if (keyPath == "cdkit") return node.cdkit();
    if (keyPath == "cdinstrument") return node.cdinstrument();
    return node.cdsample();
}

std::string folderRelativePath(const CDExpansion& expansion, const CDUserPathNode& parent)
{
    // With a library path "User" and a folder path "Drums/Mine" this gives "User/Drums/Mine",
    // relative to the content root and without a trailing slash.
    return expansion.rel_path() + "/" + parent.getRelativePath();
}

} // namespace

DVUserLibrarySaveDialog::DVUserLibrarySaveDialog(std::string header, std::string labelText,
                                                 std::string placeHolderName)
    : m_header(std::move(header)), m_labelText(std::move(labelText)),
      m_placeHolderName(std::move(placeHolderName))
{}

DVUserLibrarySaveDialog::~DVUserLibrarySaveDialog()
{
    // A view can outlive the dialog when something else still holds it, so it must not keep a
    // pointer back here.
    if (m_selectFolderView) m_selectFolderView->setDelegate(nullptr);
    if (m_saveFileView) m_saveFileView->setDelegate(nullptr);
}

CDExpansion* DVUserLibrarySaveDialog::userLibrary() const
{
    data::Context* main = CoreDataManager::sharedInstance().contextForCurrentThread();
    return main ? CDExpansion::expansionByProductId(kUserLibraryProductId, *main) : nullptr;
}

void DVUserLibrarySaveDialog::show()
{
    CDExpansion* library = userLibrary();
    CDUserPathNode* root = getRootNode();
    if (!library || !root) {
        foundation::logMessage("the user library is missing from the content database");
        return;
    }
    m_selectFolderView = ui::make<DVSelectFolderViewController>(m_header, *root, *library);
    m_selectFolderView->setDelegate(this);
    if (DVDialogManager* manager = DVDialogManager::shared()) manager->showDialog(*m_selectFolderView);
    // Requires that a shared_ptr already owns the dialog; shared_from_this throws otherwise. The
    // early return above takes no hold, so a dialog that could not be shown goes away with its
    // owner's reference.
    m_selfHold = shared_from_this();
}

void DVUserLibrarySaveDialog::closeSaveDialog()
{
    if (!m_saveFileView) return;
    // Detached before the focus and the view go, so that neither step can call back into the
    // dialog.
    m_saveFileView->setDelegate(nullptr);
    m_saveFileView->textField().resignFirstResponder();
    if (DVDialogManager* manager = DVDialogManager::shared()) manager->hideDialog(*m_saveFileView);
    // The name step may be answering its own return key: it goes once that has returned.
    foundation::RunLoop::main().post([view = std::move(m_saveFileView)] {});
}

void DVUserLibrarySaveDialog::closeSelf()
{
    // m_selfHold may be the last reference; this local one keeps the object from being destroyed
    // while the function is still running. willClose comes first, while both steps still exist.
    auto keep = shared_from_this();
    willClose();
    closeSaveDialog();
    if (m_selectFolderView) {
        m_selectFolderView->setDelegate(nullptr);
        if (DVDialogManager* manager = DVDialogManager::shared()) manager->hideDialog(*m_selectFolderView);
        m_selectFolderView.reset();
    }
    m_selfHold.reset();
}

void DVUserLibrarySaveDialog::selectFolderShouldClose()
{
    closeSelf();
}

void DVUserLibrarySaveDialog::selectFolderSelectedNode(CDUserPathNode& node)
{
    m_selectedNode = &node;
    // The folder step stays open behind the name step, so another folder can be picked; the
    // earlier name step is closed before its replacement is made.
    closeSaveDialog();
    m_saveFileView = ui::make<DVSaveFileViewController>(m_header, m_labelText, m_placeHolderName,
                                                        presetNameForFolder(node));
    m_saveFileView->setDelegate(this);
    if (DVDialogManager* manager = DVDialogManager::shared()) manager->showDialog(*m_saveFileView);
}

void DVUserLibrarySaveDialog::didCancel(DVInputDialogViewController&)
{
    closeSaveDialog();
}

void DVUserLibrarySaveDialog::didConfirm(DVInputDialogViewController&, const std::string& text)
{
    // onSave reaches delegates that may close the dialog themselves, which would drop m_selfHold
    // before the calls below have run. The dialog ends whether or not the save worked, since
    // onSave returns no result.
    auto keep = shared_from_this();
    closeSaveDialog();
    onSave(text);
    closeSelf();
}

std::optional<bool> DVUserLibrarySaveDialog::isFileExists(const std::string& name)
{
    // Rows are checked first, by the linked item's name and only for items of the user library,
    // then the disk. The error_code overload makes a failed disk query count as "not there"
    // instead of throwing.
    if (!m_selectedNode) return false;
    for (CDUserPathNode* child : m_selectedNode->children()) {
        if (child->is_folder()) continue;
        const CDAsset* item = linkedItem(*child, keyPath());
        if (item && item->name() == name && item->cdexpansion() &&
            item->cdexpansion()->product_id() == kUserLibraryProductId)
            return true;
    }
    // A file the library does not know is not replaced unasked.
    std::error_code ec;
    return fs::exists(targetPathForName(name, nullptr), ec);
}

std::string DVUserLibrarySaveDialog::targetPathForName(const std::string& name, std::string* outRelPath) const
{
    CDExpansion* library = userLibrary();
    // Without a library or folder the result is empty and outRelPath is left untouched. Otherwise
    // the name "Take" with extension "wav" in "User/Mine" gives the relative path
    // "User/Mine/Take.wav", and the absolute one puts the library's root in front.
    if (!library || !m_selectedNode) return {};
    std::string rel = folderRelativePath(*library, *m_selectedNode) + "/" + name + "." + fileExtension();
    std::string abs = library->absoluteRootPath().value_or("") + "/" + rel;
    if (outRelPath) *outRelPath = std::move(rel);
    return abs;
}

void DVUserLibrarySaveDialog::showFailure(const std::string& message)
{
    DVAlertView::initWithOneButton("OK", message, kFailureTitle, nullptr)->show();
}

std::string DVUserLibrarySaveDialog::getAbsPathForSampleName(const std::string* name,
                                                             const CDExpansion& expansion,
                                                             const CDUserPathNode& parent,
                                                             std::string* outRelPath)
{
    std::string rel = folderRelativePath(expansion, parent);
    if (name) rel += "/" + *name + ".wav";
    std::string abs = expansion.absoluteRootPath().value_or("") + "/" + rel;
    if (outRelPath) *outRelPath = std::move(rel);
    return abs;
}

CDSample* DVUserLibrarySaveDialog::migrateUnsavedSample(CDSample& sample, const std::string* newName,
                                                        CDExpansion& expansion, CDUserPathNode& parent,
                                                        data::Context& context, bool overwrite,
                                                        DVFileMoves& moves, bool* overwritten)
{
    if (overwritten) *overwritten = false;
    CDUserPathNode* node = sample.cduserpathnode();
    if (!node) {
        foundation::logMessage("migrateUnsavedSample nil sample.cduserpathnode");
        return nullptr;
    }
    const std::string name = newName ? *newName : sample.name();
    std::string rel;
    const std::string target = getAbsPathForSampleName(&name, expansion, parent, &rel);
    // The file moves before any row is touched, so a failed move returns with the rows unchanged.
    // If the caller's save fails later, it undoes this step through `moves`.
    if (!moves.move(sample.absolutePath(), target, overwrite)) return nullptr;

    // Saving "Kick" into a folder that already has a library sample on a node named "Kick" leaves
    // that row in place, now backed by the new recording. The sample itself is skipped, so saving
    // it over its own name falls through to the plain update below. Rows are compared by pointer,
    // so sample, expansion and parent must all come from `context`.
    if (overwrite) {
        for (CDUserPathNode* other : parent.children()) {
            CDSample* existing = other->cdsample();
            if (other->is_folder() || !existing || existing == &sample || other->name() != name ||
                existing->cdexpansion() != &expansion)
                continue;
            // The library's sample keeps its row; the recording's row goes.
            existing->setRel_path(rel);
            context.deleteObject(node);
            context.deleteObject(&sample);
            if (overwritten) *overwritten = true;
            return existing;
        }
    }
    if (sample.cdexpansion() != &expansion) sample.setCdexpansion(&expansion);
    node->setParent(&parent);
    if (newName) {
        node->setName(*newName);
        sample.setName(*newName);
    }
    sample.setRel_path(rel);
    CoreDataManager::sharedInstance().tagUserLibraryBranch(&parent, &expansion, context);
    return &sample;
}

bool DVUserLibrarySaveDialog::folderExistsForNode(const std::string& name, const CDUserPathNode& parent,
                                                  const CDExpansion& expansion)
{
    std::error_code ec;
    // A null name yields the bare folder path, to which the wanted name is added without an
    // extension.
    return fs::exists(getAbsPathForSampleName(nullptr, expansion, parent, nullptr) + "/" + name, ec);
}

std::string DVUserLibrarySaveDialog::findAvailableNodeName(const std::string& baseName,
                                                           const CDExpansion& expansion,
                                                           CDUserPathNode& parent, data::Context&)
{
    const std::vector<CDUserPathNode*> children = parent.children();
    // Rows and disk can disagree, so a name held by either one counts as taken. The child list is
    // read once, while the disk is asked again for each candidate.
    const auto taken = [&](const std::string& name) {
        for (const CDUserPathNode* child : children)
            if (child->name() == name) return true;
        return folderExistsForNode(name, parent, expansion);
    };
    // Every candidate is checked against the rows and the disk alike.
    std::string name = baseName;
    // Numbering starts at 2 because the bare name counts as the first: with "Kit" and "Kit2" taken
    // the result is "Kit3".
    for (int number = 2; taken(name) && number < kMaxFolderNumber; ++number)
        name = baseName + std::to_string(number);
    return name;
}

bool DVUserLibrarySaveDialog::isUnsavedRecording(const CDSample& sample, data::Context& context)
{
    const CDUserPathNode* node = sample.cduserpathnode();
    const CDUserPathNode* unsaved =
        CoreDataManager::sharedInstance().userUnsavedRecordingsNodeInContext(context);
    // Only the direct parent counts, so a recording in a subfolder is not unsaved. Ids are
    // compared, not pointers, because the sample's node may come from another context than the
    // looked-up folder.
    return node && unsaved && node->parent() && node->parent()->objectID() == unsaved->objectID();
}
