/*
 * Builds the common view tree of a sub-menu and serves as its table's data source and delegate.
 * The layout builder fills the outlets first; viewDidLoad then spaces the title and loads the
 * rows, which a subclass makes with makeRow. The destructor cuts the table's links back to this
 * object.
 */
#include "Common/Views/Performance/DVPatternEditSubMenu.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UILabel+DVAdditional.h"
#include "Common/Additional/ViewAttributes+DVAdditional.h"
#include "Common/Views/Controls/Cells/DVPlainCheckedCell.h"
#include "Common/Views/Dialogs/DVDialogSheet.h"

namespace {

constexpr double kSubMenuHeadHeight = 44;
constexpr double kSubMenuBackWidth = 70;
// The menu's size on the tablet; phones show the sub-menus between the toolbars, sized by the menu.
struct SubMenuMetrics
{
    ui::Size size;
};
constexpr SubMenuMetrics kSubMenuTablet{{320, 470}};
constexpr SubMenuMetrics kSubMenuPhone{DVDialogSheet::kFillsScreen};

} // namespace

// The table is reference-counted and can outlive this object, so its plain pointers back here are
// cleared; otherwise it could call a destroyed owner. The check covers a menu whose view was never
// built.
DVPatternEditSubMenu::~DVPatternEditSubMenu()
{
    if (tableView_) {
        tableView_->dataSource = nullptr;
        tableView_->setDelegate(nullptr);
    }
}

void DVPatternEditSubMenu::buildParts(ui::LayoutContext& ctx, const char* title)
{
    const auto sheet =
        DVDialogSheet::build(ctx, ui::tabletAndPhones(kSubMenuTablet, kSubMenuPhone), true).first;
    // Every frame below derives from this size. At 320 by 470 the title is 320 - 2 * 70 = 180
    // wide, which keeps it centred beside the Back button, and the list is 470 - 44 = 426 high.
    const ui::Size size = sheet.size;
    const ui::Ref<ui::View>& root = sheet.root;

    auto& label =
        ctx.outlet("titleLabel", titleLabel_,
                   ui::make<ui::Label>(ui::Rect(kSubMenuBackWidth, 0, size.width - 2 * kSubMenuBackWidth,
                                                kSubMenuHeadHeight)));
    label.setTextAlignment(ui::TextAlignment::Center);
    label.setTextColor(UIColorDVAdditional::textViewHeaderColor());
    label.setFont(ui::Font::named("HelveticaNeue", 17));
    label.setText(title);
    label.setAutoresizingMask(ui::kFlexibleWidth);
    root->addSubview(titleLabel_);

    auto& back = ctx.outlet("backButton", backButton_,
                            ui::make<ui::Button>(ui::Rect(0, 0, kSubMenuBackWidth, kSubMenuHeadHeight)));
    back.setTitle("Back", ui::kStateNormal);
    back.setTitleFont(ui::Font::named("HelveticaNeue", 15));
    back.setTitleColor(UIColorDVAdditional::buttonGreyTextColor(), ui::kStateNormal);
    back.setTitleColor(UIColorDVAdditional::buttonGreyTextColorTouch(), ui::kStateHighlighted);
    back.accessibilityLabel = "Back";
    root->addSubview(backButton_);

    auto& table = ctx.outlet("tableView", tableView_,
                             ui::make<ui::TableView>(ui::Rect(0, kSubMenuHeadHeight, size.width,
                                                              size.height - kSubMenuHeadHeight)));
    table.setBackgroundColor(ui::Color::clear());
    table.dataSource = this;
    table.setDelegate(this);
    table.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root->addSubview(tableView_);
    setView(root);
}

void DVPatternEditSubMenu::viewDidLoad()
{
    // The builder has already set the plain text, so it is read back and set again with its
    // spacing; a subclass names its title in one place.
    UILabelDVAdditional::setTextWithKern(*titleLabel_, titleLabel_->text(), kTitleKern);
    tableView_->reloadData();
}

ui::Ref<DVPlainCheckedCell> DVPatternEditSubMenu::makeRow(const std::string& title, bool checked)
{
    auto cell = ui::make<DVPlainCheckedCell>();
    cell->setTitle(title);
    cell->setIsChecked(checked);
    cell->setBackgroundColor(ui::Color::clear());
    cell->accessibilityLabel = title;
    return cell;
}

std::optional<double> DVPatternEditSubMenu::heightForRow(ui::TableView&, ui::IndexPath)
{
    return UITableViewDVAdditional::heightForRow();
}
