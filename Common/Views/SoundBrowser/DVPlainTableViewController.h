#pragma once
// One level of the sound browser: the children of a node as a plain list, flat or in titled sections,
// with four row marks (checked, playing, activated, edited) kept by index path so they survive reloads and
// scrolling, an Edit button (deleting rows of the user library, through edit mode or a swipe), an Import
// button (media-library songs) and a back button in the navigation item. It decides nothing itself: every
// user action goes to its delegate, which sets the marks. Main thread only.
#include "Common/Data/DVPlainTableCellData.h"
#include "Common/Views/Controls/Cells/DVTableViewHeader.h"
#include "Common/Views/SoundBrowser/DVSoundBrowserCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <optional>
#include <string>
#include <vector>

class DVPlainTableViewController;

class DVPlainTableDelegate : public DVSoundBrowserCellDelegate
{
public:
    // A tapped row that the data still has (path nullopt: a grid item).
    virtual void plainTableDidSelectRowAtIndexWithData(DVPlainTableViewController& table,
                                                       std::optional<ui::IndexPath> path,
                                                       const DVNodePtr& data) = 0;
    // The user confirmed Delete on a row; the delegate removes the node.
    virtual void plainTableDeleteDataAtIndexPath(DVPlainTableViewController& table, ui::IndexPath path) = 0;
    virtual void backButtonPressedInTableController(DVPlainTableViewController& table) = 0;
    virtual void importButtonPressedInTableController(DVPlainTableViewController& table) = 0;
    // A swipe-to-delete opened (true) or ended (false).
    virtual void plainTableSetInternalEditing(DVPlainTableViewController& table, bool editing) = 0;
    // Edit mode entered or left through the Edit button.
    virtual void plainTableSetEditMode(DVPlainTableViewController& table, bool editing) = 0;
};

class DVPlainTableViewController : public ui::ViewController,
                                   protected ui::TableViewDataSource,
                                   protected ui::TableViewDelegate,
                                   protected DVSoundBrowserCellDelegate
{
public:
    static constexpr const char* kLayoutName = "DVPlainTableViewController";
    enum RightButton : std::int32_t { kRightButtonNone = 0, kRightButtonEdit = 1, kRightButtonImport = 2 };
    static constexpr double kPhoneCellHeight = 41;

    // Registers "DVPlainTableViewController" and the row layouts once.
    static void registerLayout();

    DVPlainTableViewController();
    explicit DVPlainTableViewController(std::string layoutName);
    ~DVPlainTableViewController() override;

    // ---- configuration, in the host's order ----
    void setCellHeight(std::int64_t height);
    std::int64_t cellHeight() const { return m_cellHeight; }
    void setIsPhone(bool phone);
    bool isPhone() const { return m_isPhone; }
    // Rows are withheld while lazy, until reloadData.
    void setLazyLoadData(bool lazy)
    {
        m_lazyLoadData = lazy;
        m_needsLoad = !lazy;
    }
    bool lazyLoadData() const { return m_lazyLoadData; }
    void setDelegate(DVPlainTableDelegate* delegate) { m_delegate = delegate; } // not owned
    DVPlainTableDelegate* delegate() const { return m_delegate; }
    void setBackButtonEnable(bool enable);
    bool backButtonEnable() const { return m_backButtonEnable; }
    void setEditing(bool editing);
    bool editing() const { return m_editing; }
    virtual void setData(const DVNodePtr& data);
    const DVNodePtr& data() const { return m_data; }

    void setRightButton(std::int32_t kind);
    std::int32_t rightButton() const { return m_rightButton; }
    void setSelectedRightButton(bool selected);
    bool selectedRightButton() const { return m_selectedRightButton; }
    void setActivatedRightButton(bool activated);
    bool activatedRightButton() const { return m_activatedRightButton; }
    bool userInteractionEnabled() const;
    void setUserInteractionEnabled(bool enabled);

    // ---- loading and scrolling ----
    void reloadData();
    void scrollToRowAtIndexPath(ui::IndexPath path, ui::ScrollPosition position, bool animated);

    // ---- row marks ----
    void selectRowAtIndexPath(ui::IndexPath path);
    void uncheckCurrentRow();
    void markRowEditedAtIndexPath(ui::IndexPath path);
    void uneditCurrentRow();
    void highlightRowAtIndexPath(ui::IndexPath path);
    void selectPlayingRowAtIndexPath(ui::IndexPath path);
    void deselectPlayingRow();
    void deselectPlayingRowAtIndexPath(ui::IndexPath path, bool animated);
    void deselectCurrentRow();
    std::optional<ui::IndexPath> checkedIndexPathCell() const { return m_checked; }
    std::optional<ui::IndexPath> playingIndexPathCell() const { return m_playing; }
    std::optional<ui::IndexPath> selectedIndexPathCell() const { return m_selected; }
    std::optional<ui::IndexPath> editedIndexPathCell() const { return m_edited; }
    std::optional<ui::IndexPath> indexPathForSelectedRow() const;
    DVSoundBrowserCell* cellByIndexPath(ui::IndexPath path) const;
    std::vector<DVSoundBrowserCell*> visibleCells() const;

    std::string getTitle() const { return title(); }
    // The checked visible row's title, with ", (Edited)" when it is also edited; "" when none shows.
    std::string getSelectedCellTitle() const;
    const std::string& title() const { return navigationItem.title; }

    // ---- the navigation item's buttons (their actions) ----
    void handleActivateRightButton();
    void handleRightButton();
    void handleBackButton();
    ui::Button* rightButtonView() const { return m_rightButtonView.get(); }
    ui::Button* backButtonView() const { return m_backButtonView.get(); }

    ui::TableView* tableView() const { return m_tableView.get(); }
    bool internalEditing() const { return m_internalEditing; }
    // From the right button's touch-down to the end of its handler.
    bool isRightButtonActive() const { return m_activeRightButton; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

protected:
    // Back to a fresh level: no marks, no pending scroll, no swipe, Import neither selected nor activated.
    virtual void setDefaults();
    // The rows of a section of the shown node; nullptr when it has none.
    const DVNodeList* rowsOfSection(int section) const;
    DVNodePtr nodeAt(ui::IndexPath path) const;
    DVPlainTableDelegate* m_delegate = nullptr;

    // ui::TableViewDataSource
    int numberOfSections(ui::TableView&) override;
    int numberOfRows(ui::TableView&, int section) override;
    ui::Ref<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath path) override;
    void commitEditing(ui::TableView&, ui::EditingStyle style, ui::IndexPath path) override;
    // ui::TableViewDelegate
    std::optional<double> heightForHeader(ui::TableView&, int section) override;
    ui::Ref<ui::View> viewForHeader(ui::TableView&, int section) override;
    void willDisplayCell(ui::TableView&, ui::TableViewCell& cell, ui::IndexPath) override;
    void didSelectRow(ui::TableView&, ui::IndexPath path) override;
    ui::EditingStyle editingStyleForRow(ui::TableView&, ui::IndexPath path) override;
    void willBeginEditingRow(ui::TableView&, ui::IndexPath path) override;
    void didEndEditingRow(ui::TableView&, std::optional<ui::IndexPath> path) override;
    // DVSoundBrowserCellDelegate
    void favoriteButtonChangedWithData(const DVNodePtr& data) override;

private:
    static void build(ui::LayoutContext& ctx, DVPlainTableViewController& owner);
    void showRightButtonImages(const char* normal, const char* highlighted);
    void endSwipeEditing();
    template <class Apply> void forEachVisibleCell(Apply apply) const;

    ui::Ref<ui::TableView> m_tableView;
    // The section headers of the profile the layout is built for.
    DVTableViewHeader::Metrics m_headerMetrics;
    std::int32_t m_rightButton = kRightButtonNone;
    ui::Ref<ui::Button> m_rightButtonView;
    ui::Ref<ui::Button> m_backButtonView;
    DVNodePtr m_data;
    bool m_backButtonEnable = false;
    bool m_selectedRightButton = false;
    bool m_activatedRightButton = false;
    bool m_lazyLoadData = false;
    bool m_needsLoad = true;
    bool m_scrollAnimated = false;
    bool m_editing = false;
    bool m_internalEditing = false;
    bool m_activeRightButton = false;
    std::int64_t m_cellHeight = 0;
    bool m_isPhone = false;
    std::optional<ui::IndexPath> m_checked;
    std::optional<ui::IndexPath> m_playing;
    std::optional<ui::IndexPath> m_selected;
    std::optional<ui::IndexPath> m_edited;
    std::optional<ui::IndexPath> m_scrollDestination;
};
