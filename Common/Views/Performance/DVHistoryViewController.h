#pragma once
// The undo history of the session: one row per undo point, titled with its text, the current one checked.
// A row jumps there. The list follows undo, redo and recordings made elsewhere while it is open. Main
// thread only.
#include "Common/Views/Performance/DVPatternEditSubMenu.h"

#include <cstdint>

class DVHistoryDelegate
{
public:
    virtual ~DVHistoryDelegate() = default;
    virtual void historyShouldClose() = 0;
};

class DVHistoryViewController : public DVPatternEditSubMenu
{
public:
    static constexpr const char* kLayoutName = "DVHistoryViewController";

    explicit DVHistoryViewController(std::string layoutName = kLayoutName);
    ~DVHistoryViewController() override;

    static void registerLayout();
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void setDelegate(DVHistoryDelegate* delegate) { delegate_ = delegate; } // not owned
    void clickBack() override;
    // The current undo position becomes the checked row.
    void refresh();
    std::int64_t currentSelection() const { return currentSelection_; }

protected:
    int numberOfRows(ui::TableView&, int) override;
    ui::Ref<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath path) override;
    void didSelectRow(ui::TableView& table, ui::IndexPath path) override;
    std::optional<double> heightForHeader(ui::TableView&, int) override { return 1; }
    ui::Ref<ui::View> viewForHeader(ui::TableView&, int) override;

private:
    static void build(ui::LayoutContext& ctx, DVHistoryViewController& owner);

    std::int64_t currentSelection_ = 0;
    DVHistoryDelegate* delegate_ = nullptr;
};
