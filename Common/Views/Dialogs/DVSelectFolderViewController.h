#pragma once
// The chooser of a user-library folder: the folder tree below a root folder as one indented list, tagged
// with one library, with OK, Cancel and New Folder. Its owner shows it on the dialog stack and removes it
// after either answer. Main thread only.
#include "Common/Views/Controls/Cells/DVTableViewHeader.h"
#include "Common/Views/Dialogs/DVCreateFolderDialog.h"
#include "Common/Views/Dialogs/DVDialogSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <string>
#include <vector>

class CDExpansion;
class CDUserPathNode;

class DVSelectFolderDelegate
{
public:
    virtual ~DVSelectFolderDelegate() = default;
    virtual void selectFolderShouldClose() = 0;
    virtual void selectFolderSelectedNode(CDUserPathNode& node) = 0;
};

class DVSelectFolderViewController : public ui::ViewController,
                                     private ui::TableViewDataSource,
                                     private ui::TableViewDelegate,
                                     private DVCreateFolderDelegate
{
public:
    static constexpr const char* kLayoutName = "DVSelectFolderViewController";
    static constexpr const char* kReloadSoundBrowserNotification = "DVReloadSoundBrowser";
    static constexpr const char* kFolderIcon = "IconFolder";
    static constexpr double kIndentPerLevel = 25;

    // rootNode and expansion must live in the main context for as long as the chooser.
    DVSelectFolderViewController(std::string header, CDUserPathNode& rootNode, CDExpansion& expansion);
    ~DVSelectFolderViewController() override;

    void setDelegate(DVSelectFolderDelegate* delegate) { m_delegate = delegate; } // not owned

    void clickOk();
    void clickCancel();
    void clickCreateFolder();

    // The listed folders in display order, the selected row (-1: none) and a row's display name.
    const std::vector<CDUserPathNode*>& availableFolders() const { return m_availableFolders; }
    int currentSelection() const { return m_currentSelection; }
    void setCurrentSelection(int row);
    std::string getNameForNode(const CDUserPathNode& node) const;
    int getNodeDepth(const CDUserPathNode& node) const;
    ui::TableView& tableView() { return *m_tableView; }
    ui::Button* okButton() const { return m_okButton.get(); }
    ui::Button* cancelButton() const { return m_cancelButton.get(); }
    ui::Button* createFolderButton() const { return m_createFolderButton.get(); }
    // The create-folder dialog while it is open.
    DVCreateFolderDialog* createFolder() const { return m_createFolder.get(); }

    // Registers the layout "DVSelectFolderViewController" (done by the constructor).
    static void registerLayout();

private:
    struct Metrics
    {
        ui::Size size;    // the box, or the screen on a phone (its parts following it)
        bool rectButtons; // the phone's OK button and plain Cancel
    };
    static constexpr Metrics kPadMetrics{{480, 520}, false};
    static constexpr Metrics kPhoneMetrics{DVDialogSheet::kFillsScreen, true};
    static void build(ui::LayoutContext& ctx, DVSelectFolderViewController& owner);

    void initFoldersList();
    void addChildren(CDUserPathNode& node, int level, std::vector<CDUserPathNode*>& list) const;
    std::vector<CDUserPathNode*> getChildren(CDUserPathNode& node) const;

    int numberOfRows(ui::TableView&, int section) override;
    ui::Ref<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath path) override;
    std::optional<double> heightForRow(ui::TableView&, ui::IndexPath) override;
    std::optional<double> heightForHeader(ui::TableView&, int section) override;
    ui::Ref<ui::View> viewForHeader(ui::TableView&, int section) override;
    void didSelectRow(ui::TableView&, ui::IndexPath path) override;
    void folderDidCreateNode(CDUserPathNode& node) override;
    void folderCreateDidCancel() override;

    DVSelectFolderDelegate* m_delegate = nullptr;
    std::string m_headerTitle;
    CDUserPathNode& m_rootNode;
    CDExpansion& m_expansion;
    int m_rootNodeIndentOffset = 0;
    std::vector<CDUserPathNode*> m_availableFolders;
    int m_currentSelection = -1;
    ui::Ref<ui::Label> m_headTitle;
    ui::Ref<ui::TableView> m_tableView;
    ui::Ref<ui::Button> m_okButton, m_cancelButton, m_createFolderButton;
    // The list's header and touched-row colours of the profile the layout is built for.
    DVTableViewHeader::Metrics m_headerMetrics;
    ui::Color m_rowHighlightColour;
    std::shared_ptr<DVCreateFolderDialog> m_createFolder;
};
