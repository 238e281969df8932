#pragma once
// The right half of the tablet's performance screen: the four groups' input pages in a pager, the group
// buttons along the bottom and the undo strip above the pager, which also draws the undo trail and opens
// pattern edit's history. What it does with the pages, the group buttons and their popup is the groups'
// panel's (DVGroupPagesPanel); the performance screen, its delegate, hears the group switches and mode
// changes. Main thread only.
#include "Common/Views/Performance/DVGroupPagesPanel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layouts.h"

#include <cstdint>
#include <string>

// The performance screen, which hears the panel's group switches and mode changes.
class DVPerformanceRightPanelDelegate
{
public:
    virtual ~DVPerformanceRightPanelDelegate() = default;
    virtual void willActivateGroupIndex(int group) = 0;
    virtual void didActivateGroupIndex(int group) = 0;
    virtual void willChangeGroupMode(int mode) = 0;
    virtual void didChangeGroupMode() = 0;
    // The undo strip's history button: pattern edit opens with its history list.
    virtual void loadPatternEditMenuWithHistorySubmenu() = 0;
};

class DVPerformanceRightPanelViewController : public DVGroupPagesPanel
{
public:
    static constexpr double kWidth = 576;
    static constexpr double kPagerTop = 62;
    static constexpr double kUndoStripHeight = 62;

    static constexpr const char* kLayoutName = "DVPerformanceRightPanelViewController";

    // `shell` (not owned): the application the panel reaches the program through.
    explicit DVPerformanceRightPanelViewController(DVAppShell& shell);
    ~DVPerformanceRightPanelViewController() override;

    static void registerLayout();
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void setDelegate(DVPerformanceRightPanelDelegate* delegate) { m_delegate = delegate; } // not owned
    DVPerformanceRightPanelDelegate* delegate() const { return m_delegate; }
    void removeModeSelectView() { closeModeSelect(); }

    // DVInputNavigationDelegate: the tablet has no pattern-edit view under the pages.
    ui::Ref<DVInputPatternEditController> patternEditViewForInputNavAtIndex(int index) override;
    double heightOfGroupBar() override;
    double heightOfArranger() override;

    // DVUndoRedoViewDelegate: the history and the undo trail.
    void performShowHistory() override;
    void performOffset(std::int64_t offset) override;
    void finalizeEditing() override;

    ui::ImageView* undoImageViewHelper() const { return m_undoImageViewHelper.get(); }
    ui::ImageView* leftImageView() const { return m_leftImageView.get(); }
    ui::ImageView* leftBkgImageView() const { return m_leftBkgImageView.get(); }

protected:
    std::string keysLayoutName() const override;
    void didShowLoadedGroup(int group) override;
    void willActivateGroup(int group) override;
    void didActivateGroup(int group) override;
    void willChangeGroupMode(int mode) override;
    void didChangeGroupMode() override;
    bool mayUseAudioInput() override;
    bool mayShowModeSelect() const override;

private:
    explicit DVPerformanceRightPanelViewController(LayoutOnly);
    static void build(ui::LayoutContext& ctx, DVPerformanceRightPanelViewController& owner);

    DVPerformanceRightPanelDelegate* m_delegate = nullptr;
    ui::Ref<ui::ImageView> m_undoImageViewHelper, m_topDividerImageView, m_bottomDividerImageView;
    ui::Ref<ui::ImageView> m_leftImageView, m_leftBkgImageView;
    std::int64_t m_leftImageLenght = 0;
    ui::Rect m_currentFrame;
    std::string m_keysLayoutName; // from the build: the keys page of its device
};
