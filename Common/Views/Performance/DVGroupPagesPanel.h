#pragma once
// What the tablet's performance right panel and the phone's main view do alike with the groups' input
// pages: the pager of the four pages, the group buttons under it and the mode-select popup they open, and
// the undo strip. It decides whether a group switch may happen and runs it in a fixed order, builds the
// pages on a project load and replaces one when its group's mode changes (also when an undo restores an
// earlier mode), carries out the popup's choices, and answers the undo strip through the shared
// dispatcher. The device screens lay these out and add what only they have, through the steps below.
// Everything beyond the engine's main-thread model goes through the application shell. Main thread only.
#include "Common/Core/Dispatcher/DVAppShell.h"
#include "Common/Services/FeatureDiscovery/DVFeatureIDs.h"
#include "Common/Views/GroupButtonsPanel/DVGroupButtonsPanelViewController.h"
#include "Common/Views/Input/InputNavigation/DVInputNavigationViewController.h"
#include "Common/Views/Performance/DVGroupPages.h"
#include "Common/Views/Performance/DVModeSelectViewController.h"
#include "Common/Views/UserLibrarySave/DVSaveKitDialog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DVGroupPagesPanel : public ui::ViewController,
                          public DVInputNavigationDelegate,
                          public DVGroupButtonsPanelDelegate,
                          public DVModeSelectDelegate,
                          public DVSaveKitDelegate,
                          public DVSaveInstrumentDelegate,
                          public DVUndoStripAnswers
{
public:
    static constexpr int kGroupCount = dvgrouppages::kGroupCount;
    static constexpr double kPopupFadeDuration = 0.3;
    static constexpr int kGroupColorFeature = dvfeature::kGroupColours;
    // Object nil: the mode-select popup finished fading in.
    static constexpr const char* kModeSelectViewDidShow = "DVModeSelectViewDidShow";
    static constexpr const char* kNoMicrophoneTitle = "Info";
    static constexpr const char* kNoMicrophoneMessage =
        "No Microphone Available in your device. Connect a Headset to your device to use this Mode.";

    ~DVGroupPagesPanel() override;

    // --- Pages ---
    // Builds the four pages anew after a project load or unload.
    void reload();
    void updateInputModeView();
    void updateInputModeViewAtIndex(int group);
    // A new page for a mode; a mode outside pads, keys and audio input gets the pads page, so that there is
    // always a page at index = group.
    ui::Ref<DVBaseInputViewController> createInputViewControllerForGroup(int mode) const;

    // DVInputNavigationDelegate
    int numberOfScreensForInputNavigation() override;
    ui::Ref<DVBaseInputViewController> controllerForInputNavigationAtIndex(int index) override;
    void didLoadData() override;
    void inputNavigationDidNavigate(DVInputNavigationViewController& navigation, std::int64_t from,
                                    std::int64_t to) override;

    // DVGroupButtonsPanelDelegate
    bool groupViewTryToCallGroup(DVGroupButtonsPanelViewController& panel, int group,
                                 int previousGroup) override;
    void groupDidPress(int group, int previousGroup) override;
    void groupStartModeSelectAnimation(int group) override;
    void groupStopModeSelectAnimation() override;

    // --- The mode-select popup ---
    void showModeSelectView(int group);
    void closeModeSelect();
    void updateModeSelect();
    void modeSelectDidSelectPads(DVModeSelectViewController& popup) override;
    void modeSelectDidSelectKeys(DVModeSelectViewController& popup) override;
    void modeSelectDidSelectStream(DVModeSelectViewController& popup) override;
    void modeSelectDidSelectSave(DVModeSelectViewController& popup) override;
    void modeSelectDidSelectColorIndex(int colorIndex) override;
    void modeSelectShouldClose(DVModeSelectViewController& popup) override;
    // Closes the save-kit and save-instrument dialogs the popup opened.
    void closeSaveDialogs();

    // Save dialogs: a saved kit or instrument may come back with another mode.
    void didSaveKit() override { updateInputModeView(); }
    void didSaveInstrument() override { updateInputModeView(); }

    // DVUndoRedoViewDelegate (zones, states and images from DVUndoStripAnswers): through the dispatcher.
    void performUndo() override;
    void performRedo() override;
    void performClear() override;

    // --- For the owners and the tests ---
    DVInputNavigationViewController& inputNavigationView() const { return *m_navigation; }
    DVGroupButtonsPanelViewController& groupButtonsPanelView() const { return *m_groupButtons; }
    DVUndoRedoView& undoRedoView() const { return *m_undoRedo; }
    const std::vector<ui::Ref<DVBaseInputViewController>>& inputViews() const { return m_inputViews; }
    bool isSwitchingInputView() const { return m_isSwitchingInputView; }
    DVModeSelectViewController* modeSelectView() const { return m_modeSelect.get(); }
    bool isModeSelectShown() const { return m_isModeSelectShown; }
    const DVSaveKitDialog* saveKitDialog() const { return m_saveKitDialog.get(); }
    const DVSaveInstrumentDialog* saveInstrumentDialog() const { return m_saveInstrumentDialog.get(); }

protected:
    // `shell` (not owned): the application the panel and the popups and dialogs it makes reach the
    // program through.
    DVGroupPagesPanel(DVAppShell& shell, std::string layoutName);
    DVGroupPagesPanel(LayoutOnly, std::string layoutName);
    DVAppShell& shell() const;

    // --- The device screen's steps ---
    // The keys page's layout on this device.
    virtual std::string keysLayoutName() const = 0;
    // A page was made for `group` (on a reload or a mode change), before the pager shows it.
    virtual void didMakePage(int group, int mode) { (void)group, (void)mode; }
    // The pager came to the current group after a reload.
    virtual void didShowLoadedGroup(int group) { (void)group; }
    // Around a group switch: before the pager moves, and after it was told to.
    virtual void willActivateGroup(int group) { (void)group; }
    virtual void didActivateGroup(int group) = 0;
    // After every group button tap.
    virtual void didPressGroup() {}
    // Around a mode change of the selected group, and after every mode choice.
    virtual void willChangeGroupMode(int mode) { (void)mode; }
    virtual void didChangeGroupMode() {}
    virtual void didSelectMode() {}
    // Whether a group may be switched to audio input now; false after telling the user.
    virtual bool mayUseAudioInput();
    // Whether the popup may open on the screen shown now.
    virtual bool mayShowModeSelect() const { return true; }
    // The popup's frame in `host` (the root's view).
    virtual ui::Rect modeSelectFrame(const ui::View& host) const;

    // The root's view, where the popup goes.
    ui::View& popupHost() const;
    ui::Rect groupButtonRectInRoot(int group) const;
    DVBaseInputViewController* shownPage() const;
    // The mode choice of the popup, for the selected group.
    void selectMode(int target);

    DVAppShell* m_shell = nullptr;
    // Made and placed by the device screen when its view loads, with this panel as their delegate.
    ui::Ref<DVInputNavigationViewController> m_navigation;
    ui::Ref<DVGroupButtonsPanelViewController> m_groupButtons;
    ui::Ref<DVUndoRedoView> m_undoRedo;
    std::vector<ui::Ref<DVBaseInputViewController>> m_inputViews;

private:
    bool m_isSwitchingInputView = false;
    ui::Ref<DVModeSelectViewController> m_modeSelect;
    bool m_isModeSelectShown = false;
    std::shared_ptr<DVSaveKitDialog> m_saveKitDialog;
    std::shared_ptr<DVSaveInstrumentDialog> m_saveInstrumentDialog;
};
