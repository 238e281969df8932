#pragma once
// The two-step dialog that puts the user's own material into the user library: pick a folder, then type
// a name (with the overwrite question when the name is taken). The base class also checks names against
// the library and moves recordings out of "Unsaved Recordings" into it, keeping files, rows and folder tags
// in step. Subclasses write their own file and rows. The owner creates one, shows it and drops it: the
// dialog holds itself from show() until it ends. Main thread only.
#include "Common/Views/Dialogs/DVInputDialogViewController.h"
#include "Common/Views/Dialogs/DVSelectFolderViewController.h"
#include "Common/Views/UserLibrarySave/DVFileMoves.h"

#include <memory>
#include <optional>
#include <string>

class CDExpansion;
class CDSample;
class CDUserPathNode;
class GroupInfo;
namespace data {
class Context;
}

class DVUserLibrarySaveDialog : public std::enable_shared_from_this<DVUserLibrarySaveDialog>,
                                protected DVSelectFolderDelegate,
                                protected DVInputDialogDelegate
{
public:
    static constexpr const char* kUserLibraryProductId = "userlibrary";
    static constexpr const char* kFailureTitle = "Failure";
    static constexpr const char* kKitDidLoadNotification = "DVKitDidLoadNotification";
    static constexpr const char* kResetSoundBrowserNotification = "DVResetSoundBrowser";

    DVUserLibrarySaveDialog(std::string header, std::string labelText, std::string placeHolderName);
    ~DVUserLibrarySaveDialog() override;
    DVUserLibrarySaveDialog(const DVUserLibrarySaveDialog&) = delete;
    DVUserLibrarySaveDialog& operator=(const DVUserLibrarySaveDialog&) = delete;

    void setSaveFileName(std::string name) { m_saveFileName = std::move(name); }
    const std::string& saveFileName() const { return m_saveFileName; }
    bool loadOnSuccess() const { return m_loadOnSuccess; }
    void setLoadOnSuccess(bool load) { m_loadOnSuccess = load; }

    // Shows the folder chooser and holds the dialog until it ends.
    void show();
    // Ends the dialog from any step.
    void close() { closeSelf(); }

    // The steps while shown, and the chosen folder.
    DVSelectFolderViewController* selectFolderView() const { return m_selectFolderView.get(); }
    DVSaveFileViewController* saveFileView() const { return m_saveFileView.get(); }
    CDUserPathNode* selectedNode() const { return m_selectedNode; }

    // ---- Operations the saves share ----

    // The file of a named sample in a folder of the library (the folder itself without a name); the
    // path relative to the content root goes to outRelPath.
    static std::string getAbsPathForSampleName(const std::string* name, const CDExpansion& expansion,
                                               const CDUserPathNode& parent, std::string* outRelPath);
    // Moves a sample's file into a folder of the library under a new name (nullptr keeps its name) and
    // re-parents its rows, in `context`. With overwrite a file at the target is replaced in one step and
    // a library sample of that name in the folder keeps its row (the moved row goes); without it a file
    // at the target fails the move. The file steps are recorded in `moves` so the caller can undo them.
    // nullptr on failure; *overwritten tells whether an existing sample took the file.
    static CDSample* migrateUnsavedSample(CDSample& sample, const std::string* newName,
                                          CDExpansion& expansion, CDUserPathNode& parent,
                                          data::Context& context, bool overwrite, DVFileMoves& moves,
                                          bool* overwritten);
    // A folder name under parent that no node and no file on disk uses yet: the base name, else base name
    // followed by 2, 3, ...
    static std::string findAvailableNodeName(const std::string& baseName, const CDExpansion& expansion,
                                             CDUserPathNode& parent, data::Context& context);
    // A file or folder of that name lies in the parent's folder on disk.
    static bool folderExistsForNode(const std::string& name, const CDUserPathNode& parent,
                                    const CDExpansion& expansion);
    // The sample is a recording still lying directly in "Unsaved Recordings".
    static bool isUnsavedRecording(const CDSample& sample, data::Context& context);

protected:
    // What each kind provides: the chooser's root folder, the item link the name check looks at
    // ("cdsample", "cdkit", "cdinstrument"), the file extension, and the save itself.
    virtual CDUserPathNode* getRootNode() = 0;
    virtual const char* keyPath() const = 0;
    virtual std::string fileExtension() const = 0;
    virtual void onSave(const std::string& name) = 0;
    // The name preset in the name step, once the folder is known.
    virtual std::string presetNameForFolder(CDUserPathNode& folder)
    {
        (void)folder;
        return m_saveFileName;
    }
    // Runs when the dialog ends, before it lets go of itself.
    virtual void willClose() {}

    // The file path in the chosen folder of a name with the kind's extension.
    std::string targetPathForName(const std::string& name, std::string* outRelPath) const;
    CDExpansion* userLibrary() const;
    void showFailure(const std::string& message);
    void closeSelf();
    void closeSaveDialog();

    void selectFolderShouldClose() override;
    void selectFolderSelectedNode(CDUserPathNode& node) override;
    void didCancel(DVInputDialogViewController& dialog) override;
    void didConfirm(DVInputDialogViewController& dialog, const std::string& text) override;
    std::optional<bool> isFileExists(const std::string& name) override;

    std::string m_header, m_labelText, m_placeHolderName, m_saveFileName;
    bool m_loadOnSuccess = true;
    CDUserPathNode* m_selectedNode = nullptr;
    ui::Ref<DVSelectFolderViewController> m_selectFolderView;
    ui::Ref<DVSaveFileViewController> m_saveFileView;
    std::shared_ptr<DVUserLibrarySaveDialog> m_selfHold;
};
