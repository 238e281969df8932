#include "Common/Views/SoundBrowser/DVExpansionTableViewController.h"

#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Services/SoundPacks/DVExpansionsList.h"
#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "platform/foundation/Dispatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageContext.h"
#include "platform/ui/Path.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>

namespace dispatch = foundation::dispatch;

namespace {

// The grid's spacing, on the tablets and on the phones.
struct GridMetrics
{
    double verticalDivider;   // between items of a row
    double horizontalDivider; // between rows
    double topMargin, leftMargin, rightMargin, bottomMargin;
};
constexpr GridMetrics kPadGrid{12, 18, 18, 16, 16, 16};
constexpr GridMetrics kPhoneGrid{12, 16, 16, 12, 12, 16};

DVExpansionStoreItemPtr sharedCatalogueEntry(const std::string& productID)
{
    const std::shared_ptr<DVExpansionsList> list = ExpansionManager::sharedManager().expansionList();
    return list ? list->findItemWithProductID(productID) : nullptr;
}

// The artwork file decoded and drawn once at the size the item shows it (aspect kept), so that the main
// thread mostly copies its pixels. Runs on a worker.
ui::Ref<ui::Image> fittedArtwork(const std::string& file, ui::Size item, double scale)
{
    const ui::Ref<ui::Image> decoded = ui::Image::fromFile(file);
    if (!decoded || item.width <= 0 || item.height <= 0) return decoded;
    const ui::Size size = decoded->size();
    if (size.width <= 0 || size.height <= 0) return nullptr;
    const double fit = std::min(item.width / size.width, item.height / size.height);
    const ui::Size fitted{std::round(size.width * fit), std::round(size.height * fit)};
    // Never more pixels than the file has: a larger item scales the image up when it draws, and the cache
    // keeps no more than the files hold.
    const double pixels = std::min(scale, decoded->pixelWidth() / fitted.width);
    // The rounded corners and the black edge go into the pixels too, so the grid draws a plain image.
    ui::ImageContext context(fitted, false, pixels);
    ui::GraphicsContext& g = context.context();
    const ui::Path outline = ui::Path::roundedRect({{0, 0}, fitted}, DVExpansionCell::kCornerRadius);
    g.save();
    g.clip(outline);
    g.drawImage(*decoded, {{0, 0}, fitted});
    g.restore();
    g.setStrokeColor(ui::Color::black());
    g.setLineWidth(2); // half of it inside the clip: a 1-point edge
    g.save();
    g.clip(outline);
    g.stroke(outline);
    g.restore();
    return context.image();
}

} // namespace

DVExpansionTableViewController::DVExpansionTableViewController(CatalogueLookup lookup,
                                                               CoreDataManager* content)
    : m_imageCache(std::make_shared<DVArtworkCache>()),
      m_lookup(lookup ? std::move(lookup) : CatalogueLookup(&sharedCatalogueEntry)),
      m_content(content ? *content : CoreDataManager::sharedInstance())
{
    m_memoryWarning = foundation::NotificationCenter::defaultCenter().addObserver(
        std::string(ui::kApplicationDidReceiveMemoryWarningNotification),
        [cache = m_imageCache](const foundation::Notification&) { cache->emptyCache(); }, this);
}

DVExpansionTableViewController::~DVExpansionTableViewController()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(m_memoryWarning);
    if (m_collectionView) {
        m_collectionView->removeFromSuperview();
        m_collectionView->dataSource = nullptr;
        m_collectionView->setDelegate(nullptr);
    }
    m_imageCache->emptyCache();
}

void DVExpansionTableViewController::viewDidLoad()
{
    DVPlainTableViewController::viewDidLoad();
    // The grid covers the list; the list stays only for what the level shares with it.
    if (tableView()) tableView()->setHidden(true);
    m_buttonsPerRow = kDefaultButtonsPerRow;
    // The host hands the device its own layout was built for (setIsPhone, which loads this view) before
    // the grid is made.
    const GridMetrics& m = this->isPhone() ? kPhoneGrid : kPadGrid;
    ui::FlowLayout layout;
    const double third = std::floor(view().bounds().width() / 3);
    layout.itemSize = {third, third};
    layout.minimumInteritemSpacing = m.verticalDivider;
    layout.minimumLineSpacing = m.horizontalDivider;
    m_collectionView = ui::make<DVCollectionView>(ui::Rect{{0, 0}, view().bounds().size}, layout);
    m_collectionView->dataSource = this;
    m_collectionView->setDelegate(this);
    m_collectionView->setBackgroundColor(ui::Color::clear());
    m_collectionView->delaysContentTouches = false;
    m_collectionView->accessibilityLabel = kCollectionLabel;
    m_collectionView->registerCell(DVExpansionCell::kReuseIdentifier, [](const std::string& identifier) {
        return ui::make<DVExpansionCell>(identifier);
    });
    m_collectionView->setContentInset({m.topMargin, m.leftMargin, m.bottomMargin, m.rightMargin});
    // The grid starts at its top margin, as an inset scroll view does.
    m_collectionView->setContentOffset(m_collectionView->minimumOffset());
    view().addSubview(m_collectionView);
}

void DVExpansionTableViewController::viewDidLayoutSubviews()
{
    DVPlainTableViewController::viewDidLayoutSubviews();
    setupItemSize();
}

void DVExpansionTableViewController::setupItemSize()
{
    if (!m_collectionView) return;
    m_collectionView->setFrame({{0, 0}, view().bounds().size});
    ui::FlowLayout layout = m_collectionView->layout();
    const ui::EdgeInsets inset = m_collectionView->contentInset();
    const double available = m_collectionView->bounds().width() - inset.left - inset.right -
                             layout.sectionInset.left - layout.sectionInset.right -
                             layout.minimumInteritemSpacing * (m_buttonsPerRow - 1);
    const double width = std::floor(available / m_buttonsPerRow);
    const float height = std::floor(static_cast<float>(width * m_artworkSize.height / m_artworkSize.width));
    if (layout.itemSize == ui::Size{width, height}) return;
    layout.itemSize = {width, height};
    m_collectionView->setLayout(layout);
}

void DVExpansionTableViewController::didReceiveMemoryWarning()
{
    m_imageCache->emptyCache();
}

void DVExpansionTableViewController::setData(const DVNodePtr& data)
{
    DVPlainTableViewController::setData(data);
    m_artworkSize = kArtworkSize;
}

void DVExpansionTableViewController::showButtons()
{
    if (m_collectionView) m_collectionView->reloadData();
}

DVNodePtr DVExpansionTableViewController::itemNode(int item) const
{
    const DVNodeList* nodes = data() ? data()->nodes() : nullptr;
    if (!nodes || item < 0 || item >= static_cast<int>(nodes->size())) return nullptr;
    return (*nodes)[static_cast<std::size_t>(item)];
}

int DVExpansionTableViewController::numberOfItems(ui::CollectionView&, int)
{
    const DVNodeList* nodes = data() ? data()->nodes() : nullptr;
    return nodes ? static_cast<int>(nodes->size()) : 0;
}

DVExpansionStoreItemPtr DVExpansionTableViewController::catalogueEntry(const DVPlainTableCellData& node) const
{
    if (!node.metadataID()) return nullptr;
    const std::shared_ptr<data::Context> context = m_content.getManagedContext();
    if (!context) return nullptr;
    const auto* pack = context->existingObjectWithID<CDExpansion>(*node.metadataID());
    return pack ? m_lookup(pack->product_id()) : nullptr;
}

ui::Ref<ui::CollectionViewCell> DVExpansionTableViewController::cellForItem(ui::CollectionView& grid,
                                                                            ui::IndexPath path)
{
    ui::Ref<ui::CollectionViewCell> dequeued =
        grid.dequeueReusableCell(DVExpansionCell::kReuseIdentifier, path);
    auto cell = std::dynamic_pointer_cast<DVExpansionCell>(dequeued);
    const DVNodePtr node = itemNode(path.row);
    if (!cell || !node) return dequeued;
    // A re-used cell forgets the pack it showed before, whatever the catalogue knows of this one.
    cell->configure(node);
    const DVExpansionStoreItemPtr entry = catalogueEntry(*node);
    if (!entry) return cell;
    cell->accessibilityLabel = entry->productTitle;
    if (ui::Ref<ui::Image> cached = m_imageCache->objectForKey(entry->imagePathBig)) {
        cell->setExpansionImage(cached);
        return cell;
    }
    loadArtwork(entry->imagePathBig, path, node);
    return cell;
}

void DVExpansionTableViewController::loadArtwork(const std::string& file, ui::IndexPath path,
                                                 const DVNodePtr& node)
{
    ++m_artworkLoadsStarted;
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    std::shared_ptr<DVArtworkCache> cache = m_imageCache;
    const ui::Size item = m_collectionView->layout().itemSize;
    const double scale = ui::Screen::main().scale;
    dispatch::globalQueue(dispatch::Priority::Default)
        .async([weakSelf, cache, file, path, node, item, scale] {
            // The same pack may be asked for again before the first read lands: every answer shows the
            // one image the cache keeps.
            ui::Ref<ui::Image> image = cache->objectForKey(file);
            if (!image) image = cache->storeUnlessPresent(file, fittedArtwork(file, item, scale));
            if (!image) return;
            dispatch::mainQueue().async([weakSelf, path, node, image] {
                auto self = std::static_pointer_cast<DVExpansionTableViewController>(weakSelf.lock());
                if (self) self->applyArtwork(path, node, image);
            });
        });
}

void DVExpansionTableViewController::applyArtwork(ui::IndexPath path, const DVNodePtr& node,
                                                  const ui::Ref<ui::Image>& image)
{
    if (!m_collectionView) return;
    auto* cell = dynamic_cast<DVExpansionCell*>(m_collectionView->cellForItem(path));
    // Only while the item is on screen and still shows the pack the image was read for.
    if (cell && cell->node() == node) cell->setExpansionImage(image);
}

void DVExpansionTableViewController::didSelectItem(ui::CollectionView&, ui::IndexPath path)
{
    const DVNodePtr node = itemNode(path.row);
    if (node && m_delegate) m_delegate->plainTableDidSelectRowAtIndexWithData(*this, std::nullopt, node);
}
