#pragma once
// Asks for a new folder's name under a parent folder of the user library and creates the folder in the
// content database, tagged with the library; or offers the existing folder of that name. Folders exist
// only as rows until a save puts a file into them. The chooser that opens it holds it and releases it
// after either report. Main thread only.
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVInputDialogViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class CDExpansion;
class CDUserPathNode;
namespace data {
class Context;
}

class DVCreateFolderDelegate
{
public:
    virtual ~DVCreateFolderDelegate() = default;
    virtual void folderDidCreateNode(CDUserPathNode& node) = 0;
    virtual void folderCreateDidCancel() = 0;
};

class DVCreateFolderDialog : public std::enable_shared_from_this<DVCreateFolderDialog>,
                             private DVInputDialogDelegate,
                             private DVAlertViewDelegate
{
public:
    static constexpr const char* kFailedTitle = "Failed to create folder";
    static constexpr const char* kUseExistingTitle = "Create folder";
    static constexpr const char* kUseExistingMessage =
        "Folder with this name already exists. Do you want to use the existing one?";
    // The failed save's alert tells the store's reason; this sentence when there is none.
    static constexpr const char* kSaveFailedMessage = "The content library could not be saved.";

    DVCreateFolderDialog() = default;
    ~DVCreateFolderDialog() override;
    DVCreateFolderDialog(const DVCreateFolderDialog&) = delete;
    DVCreateFolderDialog& operator=(const DVCreateFolderDialog&) = delete;

    void setDelegate(DVCreateFolderDelegate* delegate) { m_delegate = delegate; } // not owned
    // rootNode and expansion live in the main context.
    void showWithRootNode(CDUserPathNode& rootNode, CDExpansion& expansion);
    // Removes the name dialog without telling the delegate.
    void close();

    DVCreateFolderViewController* inputDialogView() const { return m_inputDialogView.get(); }
    // The folder the user is asked whether to use.
    CDUserPathNode* existingNode() const { return m_existingNode; }

    // The folder named exactly `name` directly under parent, or nullptr.
    static CDUserPathNode* findFolder(CDUserPathNode& parent, const std::string& name);

private:
    void didConfirm(DVInputDialogViewController& dialog, const std::string& text) override;
    void didCancel(DVInputDialogViewController& dialog) override;
    void alertViewDidOk(DVAlertView& alert) override;
    void alertViewDidCancel(DVAlertView& alert) override;

    void createAndClose(const std::string& name);
    void addExpansionToExistingAndClose(CDUserPathNode& existing);
    // The end of an asynchronous save, on the main thread.
    void dispatchResult(const std::string& name, bool didSave, const std::string& error);
    // Runs a change in the store's own save block and reports to dispatchResult.
    void saveAsync(const std::string& name, std::function<bool(data::Context&)> change);

    DVCreateFolderDelegate* m_delegate = nullptr;
    ui::Ref<DVCreateFolderViewController> m_inputDialogView;
    CDUserPathNode* m_rootNode = nullptr;
    CDExpansion* m_expansion = nullptr;
    CDUserPathNode* m_existingNode = nullptr;
    std::shared_ptr<DVAlertView> m_question;
};
