#pragma once
// The length picker of the selected pattern: 1, 2, 4, 8, 16 or 32 bars, the current length checked (none
// for another length). A row sets the length at once; the picker stays open until Back. Main thread only.
#include "Common/Views/Performance/DVPatternEditSubMenu.h"

#include <array>
#include <string>

class DVPatternLengthDelegate
{
public:
    virtual ~DVPatternLengthDelegate() = default;
    virtual void patternLengthShouldClose() = 0;
};

class DVPatternLengthViewController : public DVPatternEditSubMenu
{
public:
    static constexpr const char* kLayoutName = "DVPatternLengthViewController";
    static constexpr int kLengthFeature = 3;

    DVPatternLengthViewController(std::string layoutName, int patternLength);
    explicit DVPatternLengthViewController(int patternLength = 0)
        : DVPatternLengthViewController(kLayoutName, patternLength)
    {}

    static void registerLayout();
    void setDelegate(DVPatternLengthDelegate* delegate) { delegate_ = delegate; } // not owned
    void clickBack() override;
    // Re-reads the selected pattern's length when it has events; from another thread it goes to the main
    // queue.
    void refresh();

    // The row of a length in bars, -1 for a length none of the rows offers; the length of a row.
    static int rowForLength(int bars);
    static int lengthForRow(int row);
    int currentSelection() const { return currentSelection_; }
    static const std::array<std::string, 6>& tableData();

protected:
    int numberOfRows(ui::TableView&, int) override { return 6; }
    ui::Ref<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath path) override;
    void didSelectRow(ui::TableView& table, ui::IndexPath path) override;

private:
    static void build(ui::LayoutContext& ctx, DVPatternLengthViewController& owner);

    int currentSelection_;
    DVPatternLengthDelegate* delegate_ = nullptr;
};
