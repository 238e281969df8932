/*
 * Shows the names of the available effects with one row ticked and reports the row the user taps.
 * The constructor registers the layout; build creates the views, stores them in the owner and
 * makes the owner the table's data source and delegate. Setting the delegate copies its selected
 * index and its names into this object, and the table callbacks read those copies. A tap updates
 * the index, reloads the table and only then reaches the delegate, which also decides what the
 * back button leads to.
 */
#include "Common/Views/Mixer/DVFXSelection.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/ViewAttributes+DVAdditional.h"
#include "Common/Views/Controls/Cells/DVPlainCheckedCell.h"
#include "Common/Views/Dialogs/DVDialogSheet.h"

namespace {

constexpr double kHeadHeight = 44;
constexpr double kBackWidth = 70;

// The list covers the effect panels: a column of the mixer on the tablet, the whole screen on a phone.
struct Metrics
{
    ui::Size size;
};
constexpr Metrics kPadMetrics{{320, 480}};
// kFillsScreen takes the place of a fixed size, so build lays out its views from the size the
// sheet returns, not from these metrics.
constexpr Metrics kPhoneMetrics{DVDialogSheet::kFillsScreen};

} // namespace

DVFXSelection::DVFXSelection() : ui::ViewController(kLayoutName)
{
    registerLayout();
}

DVFXSelection::~DVFXSelection()
{
    releaseUI();
}

void DVFXSelection::registerLayout()
{
    // The initialiser of a local static runs once, so later constructors do not add the layout
    // again. The names listed are those build passes to ctx.outlet: change both together.
    static const bool registered = [] {
        ui::layouts().add<DVFXSelection>(
            kLayoutName, &DVFXSelection::build, {"tableView", "bkgImageView", "titleLabel", "backButton"},
            [](const std::string&) -> ui::Ref<ui::ViewController> { return ui::make<DVFXSelection>(); });
        return true;
    }();
    (void)registered;
}

void DVFXSelection::build(ui::LayoutContext& ctx, DVFXSelection& owner)
{
    const auto [sheet, m] = DVDialogSheet::build(ctx, ui::tabletAndPhones(kPadMetrics, kPhoneMetrics));
    const ui::Size size = sheet.size;
    const ui::Ref<ui::View>& root = sheet.root;
    auto& bkg =
        ctx.outlet("bkgImageView", owner.m_bkgImageView, ui::make<ui::ImageView>(ui::Rect({0, 0}, size)));
    bkg.setBackgroundColor(UIColorDVAdditional::greyBackgroundColor());
    bkg.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    // Added first, so that the title, the button and the table lie above it.
    root->addSubview(owner.m_bkgImageView);

    // The title leaves the back button's width free on both sides, which keeps it centred on the
    // whole list: at a width of 320 it runs from 70 to 250.
    auto& title =
        ctx.outlet("titleLabel", owner.m_titleLabel,
                   ui::make<ui::Label>(ui::Rect(kBackWidth, 0, size.width - 2 * kBackWidth, kHeadHeight)));
    title.setTextAlignment(ui::TextAlignment::Center);
    title.setTextColor(UIColorDVAdditional::textViewHeaderColor());
    title.setFont(ui::Font::named("HelveticaNeue", 18));
    title.setAutoresizingMask(ui::kFlexibleWidth);
    root->addSubview(owner.m_titleLabel);

    auto& back = ctx.outlet("backButton", owner.m_backButton,
                            ui::make<ui::Button>(ui::Rect(0, 0, kBackWidth, kHeadHeight)));
    back.setTitle("Back", ui::kStateNormal);
    back.setTitleFont(ui::Font::named("HelveticaNeue", 15));
    back.setTitleColor(UIColorDVAdditional::buttonGreyTextColor(), ui::kStateNormal);
    back.setTitleColor(UIColorDVAdditional::buttonGreyTextColorTouch(), ui::kStateHighlighted);
    back.accessibilityLabel = "Back";
    back.addTarget(ui::action(&owner, &DVFXSelection::backButtonPressed), ui::kTouchUpInside);
    root->addSubview(owner.m_backButton);

    auto& table =
        ctx.outlet("tableView", owner.m_tableView,
                   ui::make<ui::TableView>(ui::Rect(0, kHeadHeight, size.width, size.height - kHeadHeight)));
    table.setBackgroundColor(ui::Color::clear());
    table.dataSource = &owner;
    table.setDelegate(&owner);
    table.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root->addSubview(owner.m_tableView);
    owner.setView(root);
}

void DVFXSelection::viewDidLoad()
{
    // A title set before the view existed was only stored, so it reaches the label here.
    if (m_titleLabel) m_titleLabel->setText(m_fxTitle);
}

void DVFXSelection::setDelegate(DVFXSelectionDelegate* delegate)
{
    // Setting the same delegate again does not read its list again. To refresh the names, set null
    // first and then the delegate.
    if (delegate == m_delegate) return;
    m_delegate = delegate;
    // A null delegate leaves the last names and index in place, so the rows stay as they were.
    if (delegate) {
        m_selectedItemIndex = delegate->selectedFxIndex();
        m_effectList = delegate->fxListForSelection(*this);
    }
    if (m_tableView) m_tableView->reloadData();
}

void DVFXSelection::setFxTitle(const std::string& title)
{
    if (title == m_fxTitle) return;
    m_fxTitle = title;
    if (m_titleLabel) m_titleLabel->setText(title);
}

void DVFXSelection::backButtonPressed()
{
    if (m_delegate) m_delegate->shouldCloseFXSelection(*this);
}

void DVFXSelection::releaseUI()
{
    // The table holds plain pointers to this object. They are cleared in case another reference
    // keeps the table alive longer.
    if (m_tableView) {
        m_tableView->dataSource = nullptr;
        m_tableView->setDelegate(nullptr);
    }
}

int DVFXSelection::numberOfRows(ui::TableView&, int)
{
    return static_cast<int>(m_effectList.size());
}

ui::Ref<ui::TableViewCell> DVFXSelection::cellForRow(ui::TableView&, ui::IndexPath path)
{
    // Rows are few and the list lives briefly: each row gets a new cell.
    auto cell = ui::make<DVPlainCheckedCell>();
    // The row is a valid index because numberOfRows reports the size of this same vector.
    cell->setTitle(m_effectList[static_cast<std::size_t>(path.row)]);
    cell->setIsChecked(path.row == m_selectedItemIndex);
    cell->setBackgroundColor(ui::Color::clear());
    return cell;
}

std::optional<double> DVFXSelection::heightForRow(ui::TableView&, ui::IndexPath)
{
    return UITableViewDVAdditional::heightForRow();
}

void DVFXSelection::didSelectRow(ui::TableView& table, ui::IndexPath path)
{
    if (path.row != m_selectedItemIndex) {
        if (auto* old = dynamic_cast<DVPlainCheckedCell*>(
                table.cellForRow(ui::IndexPath{0, static_cast<int>(m_selectedItemIndex)})))
            old->setIsChecked(false);
        if (auto* picked = dynamic_cast<DVPlainCheckedCell*>(table.cellForRow(path)))
            picked->setIsChecked(true);
        // The index must change before the reload, since cellForRow compares each row with it to
        // place the tick.
        m_selectedItemIndex = path.row;
    }
    table.reloadData();
    // Told last, when the index and the rows already agree. A tap on the row that is already
    // ticked is reported too.
    if (m_delegate) m_delegate->didSelectFxAtIndex(m_selectedItemIndex);
}
