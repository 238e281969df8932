#pragma once
// What the two sub-menus of the pattern edit menu share: a title with letter spacing, a Back button and a
// one-section list of checked rows filling the rest, on the menu's grey. Main thread only.
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <string>

class DVPlainCheckedCell;

class DVPatternEditSubMenu : public ui::ViewController,
                             protected ui::TableViewDataSource,
                             protected ui::TableViewDelegate
{
public:
    static constexpr double kTitleKern = 0.7;

    ~DVPatternEditSubMenu() override;

    void viewDidLoad() override;
    // The Back button's action: the menu hides the sub-menu.
    virtual void clickBack() = 0;

    ui::TableView* tableView() const { return tableView_.get(); }
    ui::Label* titleLabel() const { return titleLabel_.get(); }
    ui::Button* backButton() const { return backButton_.get(); }

protected:
    using ui::ViewController::ViewController;
    // Builds title, Back and list; the title reads `title`.
    template <class C> static void buildSubMenu(ui::LayoutContext& ctx, C& owner, const char* title)
    {
        owner.buildParts(ctx, title);
        owner.backButton_->addTarget(ui::action(&owner, &C::clickBack), ui::kTouchUpInside);
    }
    // A checked row for the title; every row is made afresh, as the lists are short and live briefly.
    static ui::Ref<DVPlainCheckedCell> makeRow(const std::string& title, bool checked);
    std::optional<double> heightForRow(ui::TableView&, ui::IndexPath) override;

    ui::Ref<ui::TableView> tableView_;
    ui::Ref<ui::Label> titleLabel_;
    ui::Ref<ui::Button> backButton_;

private:
    void buildParts(ui::LayoutContext& ctx, const char* title);
};
