/*
 * Draws one row of the sound browser and turns a tap on its star into a change of the node. A
 * registered layout factory makes the cell and calls awakeFromLayout, which takes the device's
 * sizes and measures the two places the function image can have. For each node, setData resets the
 * right end and chooses icon, star and placements; the checked and playing marks have to be set
 * after it, because it clears them. The setters choose placements by changing constants and
 * swapping priorities, and layoutSubviews compares those priorities to compute the frames.
 */
#include "Common/Views/SoundBrowser/DVSoundBrowserCell.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UILabel+DVAdditional.h"
#include "Common/Views/SoundBrowser/DVItunesTrackCell.h"

#include <algorithm>
#include <cmath>

namespace {

// The row as its layout draws it, per device.
struct Metrics
{
    double rowHeight;
    double titleFont;
    double highlightWhite; // a touched row's grey
};
constexpr Metrics kPadMetrics{44, 16, 0.2};
// The row height of 41 equals DVPlainTableViewController::kPhoneCellHeight, so the two need
// changing together.
constexpr Metrics kPhoneMetrics{41, 15, 0.231};

constexpr double kIconX = 8;
constexpr double kIconBox = 28;
constexpr double kTitleGap = 8;
constexpr double kStarBox = 30;
constexpr double kFunctionBox = 24;
constexpr double kEditedWidth = 52;
// Distances from the right edge, as the layout places things before any node is shown.
constexpr double kStarTrailing = 24;
// Centre of the function image on a row with a star. Its box ends 58 - 12 = 46 from the right edge
// and the star begins at 24 + 15 = 39, which leaves 7 between them.
constexpr double kFunctionTrailing = 58;
// The label is 52 wide, so it covers 96 to 44 from the right edge and stays left of the star,
// which begins at 39.
constexpr double kEditedFactoryTrailing = 70;
// Without a star the label can sit further right, covering 62 to 10 from the edge.
constexpr double kEditedUserTrailing = 36;
constexpr double kEditedGap = 16;

// The same six names that awakeFromLayout passes to ctx.outlet; a view added to one place belongs
// in the other too.
const char* const kOutlets[] = {"bkgImageView",      "titleLabel",  "icoImageView",
                                "functionImageView", "btnFavorite", "isEditedLabel"};

Metrics metricsFor(const ui::DeviceProfile& profile)
{
    return ui::variantMetrics<Metrics>(
        profile, {{"", kPadMetrics}, {"5", kPhoneMetrics}, {"6", kPhoneMetrics}, {"6Plus", kPhoneMetrics}});
}

std::vector<std::string> outletNames(std::initializer_list<const char*> extra = {})
{
    std::vector<std::string> names(std::begin(kOutlets), std::end(kOutlets));
    names.insert(names.end(), extra.begin(), extra.end());
    return names;
}

} // namespace

void DVSoundBrowserCell::registerLayouts()
{
    // The static's initialiser runs on the first call only, so later calls register nothing.
    static const bool registered = [] {
        ui::layouts().addCell<DVSoundBrowserCell>(
            kLayoutName,
            [](ui::LayoutContext& ctx) {
                auto cell = ui::make<DVSoundBrowserCell>();
                cell->awakeFromLayout(ctx);
                return cell;
            },
            outletNames());
        ui::layouts().addCell<DVItunesTrackCell>(
            DVItunesTrackCell::kLayoutName,
            [](ui::LayoutContext& ctx) {
                auto cell = ui::make<DVItunesTrackCell>();
                cell->awakeFromLayout(ctx);
                ctx.outlet("artworkImageView", cell->m_artworkImageView, cell->m_artworkImageView);
                ctx.outlet("artistLabel", cell->m_artistLabel, cell->m_artistLabel);
                return cell;
            },
            outletNames({"artworkImageView", "artistLabel"}));
        return true;
    }();
    (void)registered;
}

DVSoundBrowserCell::DVSoundBrowserCell(std::string reuseIdentifier)
    : ui::TableViewCell(std::move(reuseIdentifier)), m_bkgImageView(ui::make<ui::ImageView>()),
      m_titleLabel(ui::make<ui::Label>()), m_icoImageView(ui::make<ui::ImageView>()),
      m_functionImageView(ui::make<ui::ImageView>()), m_btnFavorite(ui::make<ui::Button>()),
      m_editedLabelFactoryConstraint(kEditedFactoryTrailing, kPriorityYielding, "editedLabelFactory", this),
      m_editedLabelUserContraint(kEditedUserTrailing, kPriorityWanted, "editedLabelUser", this),
      m_isEditedLabel(ui::make<ui::Label>()),
      m_imageViewNormalConstraint(kFunctionTrailing, kPriorityWanted, "imageViewNormal", this),
      m_imageViewEditedConstraint(kEditedGap, kPriorityYielding, "imageViewEdited", this)
{
    setBackgroundColor(ui::Color::clear());
    m_bkgImageView->setBackgroundColor(ui::Color::clear());
    m_icoImageView->setContentMode(ui::ContentMode::Center);
    m_functionImageView->setContentMode(ui::ContentMode::Center);
    m_titleLabel->setFont(ui::Font::named("HelveticaNeue", kPadMetrics.titleFont));
    m_titleLabel->setTextColor(UIColorDVAdditional::textEnabledColor());
    m_isEditedLabel->setFont(ui::Font::named("HelveticaNeue-Italic", 12));
    m_isEditedLabel->setTextColor(ui::Color::from255(240, 160, 32));
    m_isEditedLabel->setTextAlignment(ui::TextAlignment::Center);
    m_isEditedLabel->setText("Edited");
    m_btnFavorite->setImage(ui::Image::named("FavoriteStar"), ui::kStateNormal);
    m_btnFavorite->setImage(ui::Image::named("FavoriteStarSelected"), ui::kStateSelected);
    m_btnFavorite->setImage(ui::Image::named("FavoriteStarSelected"),
                            ui::kStateSelected | ui::kStateHighlighted);
    // Not ui::action: the cell has no shared owner yet while it is constructed. The star is the cell's own
    // subview, so the cell outlives every action the star sends.
    m_btnFavorite->addTarget([this](ui::Control&, const ui::Event*) { clickFavorite(); }, ui::kTouchUpInside);
    // Subviews stack in the order they are added, so the background image has to come first to lie
    // behind the rest.
    for (const ui::Ref<ui::View>& view :
         std::initializer_list<ui::Ref<ui::View>>{m_bkgImageView, m_icoImageView, m_titleLabel,
                                                  m_isEditedLabel, m_functionImageView, m_btnFavorite})
        contentView().addSubview(view);
    // As the layout leaves it before a node is shown; setData decides what a row shows.
    m_isEditedLabel->setHidden(true);
    // Starting values for a cell constructed directly; awakeFromLayout replaces both with measured
    // ones.
    m_defaultConstant = m_imageViewNormalConstraint.constant();
    m_folderConstant = kStarTrailing;
}

void DVSoundBrowserCell::awakeFromLayout(ui::LayoutContext& ctx)
{
    const Metrics m = metricsFor(ctx.profile());
    ctx.outlet("bkgImageView", m_bkgImageView, m_bkgImageView);
    ctx.outlet("titleLabel", m_titleLabel, m_titleLabel);
    ctx.outlet("icoImageView", m_icoImageView, m_icoImageView);
    ctx.outlet("functionImageView", m_functionImageView, m_functionImageView);
    ctx.outlet("btnFavorite", m_btnFavorite, m_btnFavorite);
    ctx.outlet("isEditedLabel", m_isEditedLabel, m_isEditedLabel);
    m_titleLabel->setFont(ui::Font::named("HelveticaNeue", m.titleFont));
    m_highlightWhite = m.highlightWhite;
    m_activatedColour = UIColorDVAdditional::cellBackgroundHighlighted(ctx.profile());
    setFrame({0, 0, ctx.profile().screen.width, m.rowHeight});
    // The frames measured below come from layoutSubviews, so the row needs its size and a layout
    // pass first. Without them the distance between star and function image would not be known.
    layoutIfNeeded();
    m_isEditedLabel->setHidden(true);
    m_defaultConstant = m_imageViewNormalConstraint.constant();
    // The star's place, measured on the laid-out row: rows without a star move the function image there.
    const double starToFunction = m_functionImageView->frame().midX() - m_btnFavorite->frame().midX();
    // With the function image centred 58 from the right edge and the star 24, the difference of
    // their centres is -34, so the folder constant becomes 58 - 34 = 24.
    m_folderConstant = m_defaultConstant + std::round(starToFunction);
}

ui::Ref<ui::Image> DVSoundBrowserCell::iconFor(const DVPlainTableCellData& node)
{
    const char* folderIcon = node.isFavoritesFolder() ? "favorites_icon" : "IconFolder";
    // The category wins over being a folder: a folder with one of these categories gets the
    // category's icon. The folder icons serve the remaining folders, and any other node gets no
    // icon.
    switch (node.itemCategory()) {
    case DVBrowserItemCategorySample:
        return ui::Image::named("IconTrack");
    case DVBrowserItemCategoryKit:
        return ui::Image::named("IconPads");
    case DVBrowserItemCategoryInstrument:
        return ui::Image::named("IconKeys");
    case DVBrowserItemCategoryMediaSong:
        return ui::Image::named("EmptyAlbumCover");
    case DVBrowserItemCategoryExpansion:
        return ui::Image::named("expansions_icon");
    default:
        return node.isFolder() ? ui::Image::named(folderIcon) : nullptr;
    }
}

void DVSoundBrowserCell::setData(const DVNodePtr& data)
{
    // Setting the node the row already shows changes nothing, so its marks survive. A change
    // inside that node is not picked up here either; for the star, setIsFavorite does that.
    if (data == m_data) return;
    m_data = data;
    UILabelDVAdditional::setTextWithKern(*m_titleLabel, data ? data->title() : std::string(), kTitleKern);
    // The right end starts empty, so the mark setters that follow draw the marks afresh.
    m_functionImageView->setImage(nullptr);
    // The activated and edited flags are left alone. Their looks still match them, so on a reused
    // row they stay from the previous node until their setters are called.
    m_isChecked = false;
    m_isPlaying = false;
    m_imageViewNormalConstraint.setConstant(m_folderConstant);
    m_btnFavorite->setEnabled(false);
    m_btnFavorite->setHidden(true);
    m_editedLabelFactoryConstraint.setPriority(kPriorityYielding);
    m_editedLabelUserContraint.setPriority(kPriorityWanted);
    if (!data) {
        m_icoImageView->setImage(nullptr);
        return;
    }
    // Folders are tested first, so a factory folder gets the arrow and no star. An item that is
    // neither a folder nor a factory sound keeps the empty right end set above, and its check mark
    // appears where the star would be.
    if (data->isFolder()) {
        m_functionImageView->setImage(ui::Image::named("NavigationMarkArrow"));
    } else if (data->itemType() == DVBrowserItemTypeFactory) {
        m_imageViewNormalConstraint.setConstant(m_defaultConstant);
        m_btnFavorite->setEnabled(true);
        m_btnFavorite->setHidden(false);
        m_editedLabelFactoryConstraint.setPriority(kPriorityWanted);
        m_editedLabelUserContraint.setPriority(kPriorityYielding);
        m_btnFavorite->accessibilityLabel = data->title() + " Favorite";
        m_btnFavorite->setSelected(data->isFavorite());
    }
    m_icoImageView->setImage(iconFor(*data));
}

void DVSoundBrowserCell::setIsChecked(bool checked)
{
    if (checked == m_isChecked) return;
    m_isChecked = checked;
    // A folder keeps its arrow.
    if (m_data && m_data->isFolder()) return;
    m_functionImageView->setImage(checked ? ui::Image::named("CellIconCheck") : nullptr);
}

void DVSoundBrowserCell::setIsPlaying(bool playing)
{
    if (playing == m_isPlaying) return;
    m_isPlaying = playing;
    m_functionImageView->setImage(playing ? ui::Image::named("IconiTunesSong") : nullptr);
}

void DVSoundBrowserCell::setIsActivated(bool activated)
{
    if (activated == m_isActivated) return;
    m_isActivated = activated;
    m_bkgImageView->setBackgroundColor(activated ? m_activatedColour : ui::Color::clear());
}

void DVSoundBrowserCell::setIsEdited(bool edited)
{
    if (edited == m_isEdited) return;
    m_isEdited = edited;
    m_isEditedLabel->setHidden(!edited);
    // Swapping the priorities makes layoutSubviews place the function image beside the edited
    // label instead of at its distance from the right edge.
    m_imageViewEditedConstraint.setPriority(edited ? kPriorityWanted : kPriorityYielding);
    m_imageViewNormalConstraint.setPriority(edited ? kPriorityYielding : kPriorityWanted);
}

void DVSoundBrowserCell::setIsFavorite()
{
    // Needed when the favourite changed outside this row, since setData returns early for the same
    // node. With no node the star is unselected.
    m_btnFavorite->setSelected(m_data && m_data->isFavorite());
}

void DVSoundBrowserCell::clickFavorite()
{
    if (!m_data) return;
    // The node changes before the star and the delegate, so the delegate already reads the new
    // value.
    m_data->setIsFavorite(!m_data->isFavorite());
    m_btnFavorite->setSelected(m_data->isFavorite());
    if (m_delegate) m_delegate->favoriteButtonChangedWithData(m_data);
}

void DVSoundBrowserCell::setHighlighted(bool highlighted, bool animated)
{
    ui::TableViewCell::setHighlighted(highlighted, animated);
    // Touch colours the cell's own background while activation colours m_bkgImageView, so ending a
    // touch does not clear the activated mark.
    setBackgroundColor(highlighted ? ui::Color::fromWhite(m_highlightWhite) : ui::Color::clear());
}

double DVSoundBrowserCell::titleLeft() const
{
    return kIconX + kIconBox + kTitleGap;
}

ui::Rect DVSoundBrowserCell::titleFrame(double left, double right) const
{
    // The width stops at 0 when the right end leaves no room, so a narrow row never gets a
    // negative one.
    return {left, 0, std::max(0.0, right - left), bounds().height()};
}

void DVSoundBrowserCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Size size = contentView().bounds().size;
    const double midY = size.height / 2;
    m_bkgImageView->setFrame({0, 0, size.width, size.height});
    m_icoImageView->setFrame({kIconX, midY - kIconBox / 2, kIconBox, kIconBox});
    m_btnFavorite->setFrame(
        {size.width - kStarTrailing - kStarBox / 2, midY - kStarBox / 2, kStarBox, kStarBox});

    const bool factoryLabel =
        m_editedLabelFactoryConstraint.priority() > m_editedLabelUserContraint.priority();
    const double labelTrailing =
        factoryLabel ? m_editedLabelFactoryConstraint.constant() : m_editedLabelUserContraint.constant();
    // Computed even while the label is hidden. On a factory row 320 wide the centre is 320 - 70 =
    // 250, so the label runs from 224 to 276.
    const ui::Rect label{size.width - labelTrailing - kEditedWidth / 2, 0, kEditedWidth, size.height};
    m_isEditedLabel->setFrame(label);

    const bool edited = m_imageViewEditedConstraint.priority() > m_imageViewNormalConstraint.priority();
    // On that same row the image is centred at 224 - 16 = 208 when edited, and at 320 - 58 = 262
    // when not.
    const double functionMidX = edited ? label.minX() - m_imageViewEditedConstraint.constant()
                                       : size.width - m_imageViewNormalConstraint.constant();
    m_functionImageView->setFrame(
        {functionMidX - kFunctionBox / 2, midY - kFunctionBox / 2, kFunctionBox, kFunctionBox});

    // The title ends left of whatever is visible at the right end. The function image's box counts
    // even when it has no picture, so the title keeps its width when a check mark comes or goes.
    // On the edited row above the box starts at 196, so the title runs from 44 to 188.
    double right = m_functionImageView->frame().minX();
    if (!m_btnFavorite->isHidden()) right = std::min(right, m_btnFavorite->frame().minX());
    if (!m_isEditedLabel->isHidden()) right = std::min(right, label.minX());
    m_titleLabel->setFrame(titleFrame(titleLeft(), right - kTitleGap));
}
