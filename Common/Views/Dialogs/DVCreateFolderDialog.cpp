/*
 * Asks for a folder name and makes sure a folder of that name under the root node is linked to the
 * given expansion. didConfirm chooses between creating the folder, linking an existing one and
 * asking whether to use one that is already linked. The first two go through saveAsync, whose
 * outcome reaches dispatchResult; the third waits for the alert's answer and saves nothing.
 * Several handlers call shared_from_this(), so the dialog must be owned by a shared_ptr.
 */
#include "Common/Views/Dialogs/DVCreateFolderDialog.h"

#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "platform/data/Store.h"
#include "platform/foundation/RunLoop.h"

DVCreateFolderDialog::~DVCreateFolderDialog()
{
    // A shown question holds itself until it is answered, so it can outlive this dialog and must
    // forget it.
    if (m_question) m_question->setDelegate(nullptr);
    close();
}

void DVCreateFolderDialog::showWithRootNode(CDUserPathNode& rootNode, CDExpansion& expansion)
{
    // Only pointers are kept, so both objects must stay alive for as long as the dialog uses them.
    m_rootNode = &rootNode;
    m_expansion = &expansion;
    m_inputDialogView = ui::make<DVCreateFolderViewController>();
    m_inputDialogView->setDelegate(this);
    if (DVDialogManager* manager = DVDialogManager::shared()) manager->showDialog(*m_inputDialogView);
}

void DVCreateFolderDialog::close()
{
    // With no name dialog there is nothing to do, so the destructor and the result handlers can
    // call this in any state.
    if (!m_inputDialogView) return;
    m_inputDialogView->setDelegate(nullptr);
    m_inputDialogView->textField().resignFirstResponder();
    if (DVDialogManager* manager = DVDialogManager::shared()) manager->hideDialog(*m_inputDialogView);
    // The name dialog may be answering its own return key: it goes once that has returned.
    foundation::RunLoop::main().post([view = std::move(m_inputDialogView)] {});
}

CDUserPathNode* DVCreateFolderDialog::findFolder(CDUserPathNode& parent, const std::string& name)
{
    for (CDUserPathNode* child : parent.children())
        if (child->is_folder() && child->name() == name) return child;
    return nullptr;
}

void DVCreateFolderDialog::didConfirm(DVInputDialogViewController&, const std::string& text)
{
    CDUserPathNode* existing = findFolder(*m_rootNode, text);
    if (!existing) {
        createAndClose(text);
    } else if (!existing->cdexpansionfilterContains(m_expansion)) {
        addExpansionToExistingAndClose(*existing);
    } else {
        // Remembered for the answer to the question. The name dialog stays open underneath, so
        // that Cancel can return to it.
        m_existingNode = existing;
        m_question =
            DVAlertView::initWithTwoButton("Use", "Cancel", kUseExistingMessage, kUseExistingTitle, this);
        m_question->show();
    }
}

void DVCreateFolderDialog::didCancel(DVInputDialogViewController&)
{
    // The delegate may drop its last reference to this dialog during the callback.
    auto keep = shared_from_this();
    close();
    if (m_delegate) m_delegate->folderCreateDidCancel();
}

void DVCreateFolderDialog::alertViewDidOk(DVAlertView&)
{
    auto keep = shared_from_this();
    m_question.reset();
    // The folder already has the expansion, so it is reported as it is, without a save. The member
    // is cleared before the delegate runs.
    CDUserPathNode* existing = std::exchange(m_existingNode, nullptr);
    close();
    if (m_delegate && existing) m_delegate->folderDidCreateNode(*existing);
}

void DVCreateFolderDialog::alertViewDidCancel(DVAlertView&)
{
    m_question.reset();
    m_existingNode = nullptr;
    // Showing the question ended text editing, so the name field takes the input again. The
    // delegate hears nothing, as the user is still choosing a name.
    if (m_inputDialogView) m_inputDialogView->becomeFirstResponder();
}

void DVCreateFolderDialog::createAndClose(const std::string& name)
{
    // Ids are captured instead of pointers: the change runs in the context it is given and looks
    // its own objects up there. If either row no longer exists, it returns false and the save
    // fails.
    const data::ObjectId parentId = m_rootNode->objectID(), libraryId = m_expansion->objectID();
    saveAsync(name, [name, parentId, libraryId](data::Context& c) {
        auto* parent = c.existingObjectWithID<CDUserPathNode>(parentId);
        auto* library = c.existingObjectWithID<CDExpansion>(libraryId);
        if (!parent || !library) return false;
        auto* node = c.insertNewObject<CDUserPathNode>();
        if (!node) return false;
        node->setName(name);
        node->setIs_folder(true);
        node->setParent(parent);
        node->addCdexpansionfilterObject(library);
        return true;
    });
}

void DVCreateFolderDialog::addExpansionToExistingAndClose(CDUserPathNode& existing)
{
    const data::ObjectId nodeId = existing.objectID(), libraryId = m_expansion->objectID();
    saveAsync(existing.name(), [nodeId, libraryId](data::Context& c) {
        auto* node = c.existingObjectWithID<CDUserPathNode>(nodeId);
        auto* library = c.existingObjectWithID<CDExpansion>(libraryId);
        if (!node || !library) return false;
        node->addCdexpansionfilterObject(library);
        return true;
    });
}

void DVCreateFolderDialog::saveAsync(const std::string& name, std::function<bool(data::Context&)> change)
{
    std::shared_ptr<data::Store> store = CoreDataManager::sharedInstance().store();
    if (!store) {
        // With no store the failure is reported at once; the empty error text selects the general
        // message.
        dispatchResult(name, false, {});
        return;
    }
    // The pending save does not keep the dialog alive. If the dialog is gone when the save
    // reports, the change stands and nobody is told.
    std::weak_ptr<DVCreateFolderDialog> weak = weak_from_this();
    store->saveWithBlockReporting(
        [change = std::move(change)](data::Context& c) {
            // A row that is gone makes the whole save fail rather than half of it land.
            if (!change(c)) c.markFailed();
        },
        [weak, name](bool saved, const std::string& error) {
            if (auto self = weak.lock()) self->dispatchResult(name, saved, error);
        });
}

void DVCreateFolderDialog::dispatchResult(const std::string& name, bool didSave, const std::string& error)
{
    auto keep = shared_from_this();
    close();
    // The folder was changed in the save's own context, so it is looked up again by name under the
    // root node. If it is not found there, the outcome counts as a failure even after a successful
    // save.
    CDUserPathNode* node = didSave && m_rootNode ? findFolder(*m_rootNode, name) : nullptr;
    if (!node) {
        // What went wrong, as the store tells it; the general sentence when it tells nothing.
        DVAlertView::initWithOneButton("OK", error.empty() ? kSaveFailedMessage : error, kFailedTitle,
                                       nullptr)
            ->show();
        // After a failure the delegate hears a cancel, so each result ends in one of its two
        // callbacks.
        if (m_delegate) m_delegate->folderCreateDidCancel();
        return;
    }
    if (m_delegate) m_delegate->folderDidCreateNode(*node);
}
