#pragma once
// The phone's main menu: the nine-row list the tablet shows, as the root's overlay panel between the two
// toolbars. Its pages (open, new features, help, about) slide in over the root's whole view from the right
// and out again; the export and save dialogs slide in through the dialog stack; the application delegate
// shows the store. While an action runs the list takes no touches, until the action's finish handler has
// run. A project whose packs are missing asks about them, and the browser and the menu stay open under
// the question. Main thread only.
#include "Common/Views/MenuPages/DVMainMenuController.h"
#include "platform/ui/Layouts.h"

#include <functional>

class MenuViewDelegate
{
public:
    virtual ~MenuViewDelegate() = default;
    // The root closes the menu panel.
    virtual void menuViewShouldClose() = 0;
    virtual bool isDrumvale1InTheAppStore() = 0;
};

class MenuView : public DVMainMenuController, public DVAboutViewDelegate
{
public:
    static constexpr const char* kLayoutName = "MenuView";
    static constexpr double kSlideSeconds = 0.25;
    static void registerLayout();

    // `shell` (not owned): the application the menu's commands reach the program through.
    explicit MenuView(DVAppShell& shell);
    ~MenuView() override;

    MenuViewDelegate* delegate = nullptr; // not owned

    void performAction(int item) override;
    void clickNewWithOnFinishHandler(std::function<void()> finished);
    void clickLoadWithOnFinishHandler(std::function<void()> finished);
    void clickSaveAsWithOnFinishHandler(std::function<void()> finished);
    void clickExportAudioWithOnFinishHandler(std::function<void()> finished);
    void clickExportProjectWithOnFinishHandler(std::function<void()> finished);
    void clickNewFeaturesWithOnFinishHandler(std::function<void()> finished);
    void clickHelpWithOnFinishHandler(std::function<void()> finished);
    void clickExpansionWithOnFinishHandler(std::function<void()> finished);
    void clickAboutWithOnFinishHandler(std::function<void()> finished);
    void closeAllSubMenus();
    void closeSaveDialog();

    DVSaveProjectDialog* saveDialog() const { return m_saveDialog.get(); }
    bool isLoadingProjectErrorOccurs() const { return isLoadingProjectErrorOccurs_; }
    bool isMissingPacksAlertShown() const { return m_missingPacksAlertShown; }

    void viewDidLoad() override;

    // DVAlertViewDelegate
    void alertViewDidOk(DVAlertView& alert) override;
    void alertViewDidCancel(DVAlertView& alert) override;
    // DVNewProjectDelegate
    void newProjectComplete() override;
    void newProjectCancel() override;
    // DVSaveProjectDelegate
    void saveProjectDidSave() override;
    // DVProjectBrowserDelegate
    void projectBrowserDidOpenProject() override;
    bool isDrumvale1InTheAppStore() override;
    void projectBrowserShouldClose() override;
    // The pages' way out
    void newFeaturesShouldClose() override;
    void helpViewShouldClose() override;
    void aboutViewShouldClose() override;
    // DVExportWorkflowDelegate
    void exitExportWorkflow(bool cancelled) override;
    void exportWorkflowShowShareSheet(const ui::Ref<ui::ActivityViewController>& sheet,
                                      const ui::Rect& fromRect) override;
    void exportAudioFileShouldClose() override;
    void exportProjectShouldClose() override;
    void exitAudioClipboardWorkflow() override;

private:
    explicit MenuView(LayoutOnly);
    static void build(ui::LayoutContext& ctx, MenuView& owner);
    void expansionsMissed(const foundation::Notification& note) override;
    void presentSoundCloud(DVSoundCloudBaseViewController& screen) override;
    // Slides a page in over the root's view; `toHostFrame`: to the host's frame, else to the page's own
    // origin at the host's size.
    void slideIn(ui::ViewController& page, bool toHostFrame, std::function<void()> finished);
    template <class P> void slideOut(ui::Ref<P>& slot);
    void unlockList();
    void hideExportAudio(bool animated);
    void closeMenuLater();

    std::shared_ptr<DVSaveProjectDialog> m_saveDialog;
    bool isLoadingProjectErrorOccurs_ = false;
    // The missing-pack question is up: later notifications wait for its answer.
    bool m_missingPacksAlertShown = false;
    // The list scrolls (the short phone's, from the build).
    bool m_listScrolls = false;
};
