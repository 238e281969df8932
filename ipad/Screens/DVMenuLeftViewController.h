#pragma once
// The tablet menu's list: the nine rows and everything they do. Page rows (open, new features, help, the
// store, about) open their page in the content panel beside the list and stay selected while it is the page
// on top, refusing a second tap; dialog rows (new, save, both exports) open a dialog and lose their
// selection at once. It is the delegate of every page and dialog it opens, keeps one export workflow from
// the first export on, and asks about the missing sound packs of a project loaded from the browser.
// Main thread only.
#include "Common/Views/MenuPages/DVMainMenuController.h"
#include "Common/Views/Store/DVExpansionStoreDetails.h"
#include "Common/Views/Store/DVExpansionStoreViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"

// What the menu screen answers for its list.
class DVMenuLeftDelegate
{
public:
    virtual ~DVMenuLeftDelegate() = default;
    virtual void menuLeftShouldClose() = 0;
    virtual bool isDrumvale1InTheAppStore() = 0;
};

class DVMenuLeftViewController : public DVMainMenuController,
                                 public DVExpansionStoreDelegate,
                                 public DVExpansionStoreDetailsDelegate
{
public:
    static constexpr const char* kLayoutName = "DVMenuLeftViewController";
    // Beside the 576-point panel on the tablet's menu (1024 less the 80-point left control panel).
    static constexpr double kWidth = 368;
    static constexpr double kTitleKern = 2.1;
    static constexpr double kSlideSeconds = 0.25;
    // The share sheet's anchor: the export row moved this far left of the table.
    static constexpr double kShareSheetShift = -100;
    static void registerLayout();

    // `shell` (not owned): the application the menu's commands reach the program through. `rightPanel`:
    // the content panel the pages go into (the panel controller's view; not owned).
    DVMenuLeftViewController(DVAppShell& shell, ui::View* rightPanel);
    ~DVMenuLeftViewController() override;

    DVMenuLeftDelegate* delegate = nullptr; // not owned

    ui::Label& titleLabel() { return (view(), *m_titleLabel); }

    void performAction(int item) override;
    void clickNewProject();
    void clickLoadProject();
    void clickSaveProject();
    void clickExportAudio();
    void clickExportProject();
    void clickNewFeatures();
    void clickHelp();
    void clickExpansion();
    void clickAbout();
    void openLastMenuView();
    void selectLastMenuItem();
    void deselectPopupMenuItems();
    void deselectExpandedMenuItemsExcept(int item);
    void showExpansionsList();

    // The store pages it holds, for the root and tests.
    DVExpansionStoreViewController* expansionStoreView() const { return m_store.get(); }
    DVExpansionStoreDetails* singleDetails() const { return m_singleDetails.get(); }
    DVExpansionStoreDetails* bundleDetails() const { return m_bundleDetails.get(); }
    bool needsShowExpansion() const { return needsShowExpansion_; }

    void viewDidLoad() override;

    // DVHelpViewDelegate and DVNewFeaturesDelegate: the page's BACK or CLOSE leaves the menu (the panel
    // always shows a page, so there is nothing to go back to inside it).
    void helpViewShouldClose() override;
    void newFeaturesShouldClose() override;

    // DVProjectBrowserDelegate
    void projectBrowserDidOpenProject() override;
    bool isDrumvale1InTheAppStore() override;
    // DVSaveProjectDelegate
    void saveProjectDidSave() override;
    void saveProjectDidCancel() override;
    // DVNewProjectDelegate
    void newProjectComplete() override;
    // DVExportWorkflowDelegate
    void exitExportWorkflow(bool cancelled) override;
    void exportWorkflowShowShareSheet(const ui::Ref<ui::ActivityViewController>& sheet,
                                      const ui::Rect& fromRect) override;
    void exportAudioFileShouldClose() override;
    void exportProjectShouldClose() override;
    std::optional<ui::Rect> getExportWorkflowShareSheetRectAudio() override;
    std::optional<ui::Rect> getExportWorkflowShareSheetRectProject() override;
    // DVExpansionStoreDelegate and DVExpansionStoreDetailsDelegate
    void didSelectExpansionItem(const DVExpansionStoreItemPtr& item, bool animated) override;
    void expansionStoreDetailsShouldClose() override;
    // DVAlertViewDelegate
    void alertViewDidOk(DVAlertView& alert) override;
    void alertViewDidCancel(DVAlertView& alert) override;

private:
    explicit DVMenuLeftViewController(LayoutOnly);
    static void build(ui::LayoutContext& ctx, DVMenuLeftViewController& owner);
    void expansionsMissed(const foundation::Notification& note) override;
    void presentSoundCloud(DVSoundCloudBaseViewController& screen) override;
    void addPage(ui::ViewController& page);
    void removePage(ui::Ref<ui::ViewController> page);
    std::optional<ui::Rect> shareSheetRect(int item);
    void releaseDetails(ui::Ref<DVExpansionStoreDetails>& slot);

    ui::View* m_rightPanel;
    ui::Ref<ui::Label> m_titleLabel;
    ui::Ref<DVExpansionStoreDetails> m_singleDetails;
    ui::Ref<DVExpansionStoreDetails> m_bundleDetails;
    ui::Ref<DVExpansionStoreViewController> m_store;
    bool needsShowExpansion_ = false;
};
