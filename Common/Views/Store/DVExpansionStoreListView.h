#pragma once
// The store list: a table of the model's sections. It follows the pack manager's notifications: a new
// catalogue rebuilds the table in its mode, a pack's download or install change refreshes that pack's
// first row in place when it is on screen. A tap hands the row's pack to the delegate. Its sections take
// the numbers of the device its maker hands it. Main thread only.
#include "Common/Views/Store/DVExpansionStoreListViewModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TableView.h"

class DVExpansionStoreListViewDelegate
{
public:
    virtual ~DVExpansionStoreListViewDelegate() = default;
    virtual void didSelectExpansionItem(const DVExpansionStoreItemPtr& item, bool animated) = 0;
};

class DVExpansionStoreListView : public ui::View,
                                 private ui::TableViewDataSource,
                                 private ui::TableViewDelegate
{
public:
    explicit DVExpansionStoreListView(const DVStoreMetrics& metrics, ui::Rect frame = {});
    ~DVExpansionStoreListView() override;

    DVExpansionStoreListViewDelegate* delegate = nullptr; // not owned

    ui::TableView& tableView() { return *m_table; }
    const DVExpansionStoreListViewModel& viewModel() const { return m_model; }

    // The full catalogue.
    void rebuildData();
    // The packs of a bundle; false (nothing changed) for no item or a single pack.
    bool rebuildDataWithStoreItem(const DVExpansionStoreItemPtr& item);

    void layoutSubviews() override;

private:
    void refreshTableData();
    void expansionStateChanged(const foundation::Notification& note);
    bool isMissing(const DVExpansionStoreItem& item) const;

    int numberOfSections(ui::TableView&) override;
    int numberOfRows(ui::TableView&, int section) override;
    ui::Ref<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath path) override;
    bool canEditRow(ui::TableView&, ui::IndexPath) override { return false; }
    std::optional<double> heightForRow(ui::TableView&, ui::IndexPath path) override;
    std::optional<double> heightForHeader(ui::TableView&, int section) override;
    ui::Ref<ui::View> viewForHeader(ui::TableView&, int section) override;
    void didSelectRow(ui::TableView&, ui::IndexPath path) override;

    const DVExpansionsStoreSectionData* section(int index) const;

    ui::Ref<ui::TableView> m_table;
    DVExpansionStoreListViewModel m_model;
};
