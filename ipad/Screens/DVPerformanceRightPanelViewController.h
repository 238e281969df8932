#pragma once
// The right half of the tablet's performance screen: the four groups' input pages in a pager, the group
// buttons along the bottom and the undo strip. It decides whether a group switch may happen and runs it in
// a fixed order, builds the pages on a project load and replaces one when its group's mode changes (also
// when an undo restores an earlier mode), opens the mode-select popup from a long press on a group button
// and carries out its choices, and answers the undo strip. Main thread only.
#include "Common/Core/Dispatcher/DVAppShell.h"
#include "Common/Views/GroupButtonsPanel/DVGroupButtonsPanelViewController.h"
#include "Common/Views/Input/InputNavigation/DVInputNavigationViewController.h"
#include "Common/Views/Performance/DVGroupPages.h"
#include "Common/Views/Performance/DVModeSelectViewController.h"
#include "Common/Views/Root/DVRootBase.h"
#include "Common/Views/Timeline/DVUndoRedoView.h"
#include "Common/Views/UserLibrarySave/DVSaveKitDialog.h"
#include "platform/ui/ImageView.h"

#include <array>
#include <cstdint>
#include <functional>

// The performance screen, which hears the panel's group switches and mode changes.
class DVPerformanceRightPanelDelegate
{
public:
    virtual ~DVPerformanceRightPanelDelegate() = default;
    virtual void willActivateGroupIndex(int group) = 0;
    virtual void didActivateGroupIndex(int group) = 0;
    virtual void willChangeGroupMode(int mode) = 0;
    virtual void didChangeGroupMode() = 0;
};

// What the panel needs of the root above it.
struct DVPerformanceRightPanelHooks
{
    std::function<DVScreen()> currentScreen;
    std::function<void(DVScreen)> moveToScreen;
    // The view the popup covers; none: the panel's window content.
    std::function<ui::View*()> rootView;
    // Pattern edit opens with its history list.
    std::function<void()> loadPatternEditMenuWithHistorySubmenu;
    // Whether the device is a large tablet (the keys page has its own layout there).
    std::function<bool()> isPadPro;
};

class DVPerformanceRightPanelViewController : public ui::ViewController,
                                              public DVInputNavigationDelegate,
                                              public DVGroupButtonsPanelDelegate,
                                              public DVModeSelectDelegate,
                                              public DVSaveKitDelegate,
                                              public DVSaveInstrumentDelegate,
                                              public DVUndoStripAnswers
{
public:
    static constexpr int kGroupCount = 4;
    static constexpr double kWidth = 576;
    static constexpr double kPagerTop = 62;
    static constexpr double kUndoStripHeight = 62;
    static constexpr double kPopupFadeDuration = 0.3;
    static constexpr int kGroupColorFeature = 8;
    static constexpr const char* kModeSelectViewDidShow = "DVModeSelectViewDidShow";
    static constexpr const char* kNoMicrophoneTitle = "Info";
    static constexpr const char* kNoMicrophoneMessage =
        "No Microphone Available in your device. Connect a Headset to your device to use this Mode.";

    static constexpr const char* kLayoutName = "DVPerformanceRightPanelViewController";

    explicit DVPerformanceRightPanelViewController(DVPerformanceRightPanelHooks hooks);
    ~DVPerformanceRightPanelViewController() override;

    static void registerLayout();
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void setDelegate(DVPerformanceRightPanelDelegate* delegate) { m_delegate = delegate; } // not owned
    // The application shell (not owned), handed to the popups the panel makes.
    void setAppShell(DVAppShell* shell) { m_shell = shell; }
    void reload();
    void updateInputModeView();
    void updateInputModeViewAtIndex(int index);
    // A new page for the mode; a mode outside pads, keys and audio input gets the pads page, so that there
    // is always a page at index = group.
    ui::Ref<DVBaseInputViewController> createInputViewControllerForGroup(int mode) const;

    // DVInputNavigationDelegate
    int numberOfScreensForInputNavigation() override;
    ui::Ref<DVBaseInputViewController> controllerForInputNavigationAtIndex(int index) override;
    ui::Ref<DVInputPatternEditController> patternEditViewForInputNavAtIndex(int index) override;
    double heightOfGroupBar() override;
    double heightOfArranger() override;
    void didLoadData() override;
    void inputNavigationDidNavigate(DVInputNavigationViewController& navigation, std::int64_t from,
                                    std::int64_t to) override;

    // DVGroupButtonsPanelDelegate
    bool groupViewTryToCallGroup(DVGroupButtonsPanelViewController& panel, int group,
                                 int previousGroup) override;
    void groupDidPress(int group, int previousGroup) override;
    void groupStartModeSelectAnimation(int group) override;
    void groupStopModeSelectAnimation() override;

    // The popup.
    void showModeSelectView(int group);
    void removeModeSelectView();
    void updateModeSelect();
    void modeSelectDidSelectPads(DVModeSelectViewController& popup) override;
    void modeSelectDidSelectKeys(DVModeSelectViewController& popup) override;
    void modeSelectDidSelectStream(DVModeSelectViewController& popup) override;
    void modeSelectDidSelectSave(DVModeSelectViewController& popup) override;
    void modeSelectDidSelectColorIndex(int colorIndex) override;
    void modeSelectShouldClose(DVModeSelectViewController& popup) override;

    // Saving kits and instruments needs no answer here.
    void didSaveKit() override {}
    void didSaveInstrument() override {}

    // DVUndoRedoViewDelegate (zones, states and images from DVUndoStripAnswers)
    void performUndo() override;
    void performRedo() override;
    void performClear() override;
    void performShowHistory() override;
    void performOffset(std::int64_t offset) override;
    void finalizeEditing() override;

    // For the root and the tests.
    DVInputNavigationViewController& inputNavigationView() const { return *m_navigation; }
    DVGroupButtonsPanelViewController& groupButtonsPanelView() const { return *m_groupButtons; }
    DVUndoRedoView& undoRedoView() const { return *m_undoRedo; }
    const std::vector<ui::Ref<DVBaseInputViewController>>& inputViews() const { return m_inputViews; }
    bool isSwitchingInputView() const { return m_isSwitchingInputView; }
    DVModeSelectViewController* modeSelectView() const { return m_modeSelect.get(); }
    bool isModeSelectShown() const { return m_isModeSelectShown; }
    ui::ImageView* undoImageViewHelper() const { return m_undoImageViewHelper.get(); }
    ui::ImageView* leftImageView() const { return m_leftImageView.get(); }
    ui::ImageView* leftBkgImageView() const { return m_leftBkgImageView.get(); }

private:
    static void build(ui::LayoutContext& ctx, DVPerformanceRightPanelViewController& owner);
    void selectMode(int target);
    ui::View& popupHost();
    ui::Rect groupButtonRectInRoot(int group);

    DVPerformanceRightPanelHooks m_hooks;
    DVAppShell* m_shell = nullptr;
    DVPerformanceRightPanelDelegate* m_delegate = nullptr;
    ui::Ref<DVInputNavigationViewController> m_navigation;
    ui::Ref<DVGroupButtonsPanelViewController> m_groupButtons;
    ui::Ref<DVUndoRedoView> m_undoRedo;
    ui::Ref<ui::ImageView> m_undoImageViewHelper, m_topDividerImageView, m_bottomDividerImageView;
    std::vector<ui::Ref<DVBaseInputViewController>> m_inputViews;
    bool m_isSwitchingInputView = false;
    ui::Ref<DVModeSelectViewController> m_modeSelect;
    bool m_isModeSelectShown = false;
    ui::Ref<ui::ImageView> m_leftImageView, m_leftBkgImageView;
    std::int64_t m_leftImageLenght = 0;
    ui::Rect m_currentFrame;
};
