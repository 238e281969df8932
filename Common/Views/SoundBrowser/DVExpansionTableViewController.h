#pragma once
// The level of the sound browser that lists the installed sound packs: a grid of pack artwork, three to a
// row, laid over the plain list controller, configured by the same calls and reporting a tapped pack to
// the same delegate (without an index path). Artwork is read and decoded on the global queue, kept in a
// byte-bounded cache shared with those workers, and put into a cell on the main queue only while that
// item still shows the same pack; scrolling never reads a file or decodes an image on the main thread.
// Main thread only, but for the artwork tasks.
#include "Common/Services/SoundPacks/DVExpansionStoreItem.h"
#include "Common/Views/SoundBrowser/DVArtworkCache.h"
#include "Common/Views/SoundBrowser/DVExpansionCell.h"
#include "Common/Views/SoundBrowser/DVPlainTableViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/CollectionView.h"

#include <functional>
#include <memory>
#include <string>

class CoreDataManager;

// The grid's collection view; nothing of its own.
class DVCollectionView : public ui::CollectionView
{
public:
    using ui::CollectionView::CollectionView;
};

class DVExpansionTableViewController : public DVPlainTableViewController,
                                       private ui::CollectionViewDataSource,
                                       private ui::CollectionViewDelegate
{
public:
    static constexpr int kDefaultButtonsPerRow = 3;
    static constexpr ui::Size kArtworkSize{264, 224};
    static constexpr const char* kCollectionLabel = "Expansions Collection";
    // The catalogue entry of a product id, or nullptr. Called on the main thread.
    using CatalogueLookup = std::function<DVExpansionStoreItemPtr(const std::string& productID)>;

    // The catalogue is the shared sound-pack manager's unless another lookup is given; the packs' rows come
    // from the shared content database unless another is given.
    explicit DVExpansionTableViewController(CatalogueLookup lookup = {}, CoreDataManager* content = nullptr);
    ~DVExpansionTableViewController() override;

    void setData(const DVNodePtr& data) override;
    // Reloads the grid; the host calls it after setData.
    void showButtons();

    DVCollectionView* collectionView() const { return m_collectionView.get(); }
    // Shared with the artwork tasks, which may outlive the controller.
    DVArtworkCache& imageCache() const { return *m_imageCache; }
    ui::Size artworkSize() const { return m_artworkSize; }
    int buttonsPerRow() const { return m_buttonsPerRow; }
    // How many artwork reads the grid has queued (each one a cache miss), for the frame-time figures.
    std::size_t artworkLoadsStarted() const { return m_artworkLoadsStarted; }
    // The grid's item size for its current width.
    void setupItemSize();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void didReceiveMemoryWarning() override;

private:
    // ui::CollectionViewDataSource / ui::CollectionViewDelegate
    int numberOfItems(ui::CollectionView&, int section) override;
    ui::Ref<ui::CollectionViewCell> cellForItem(ui::CollectionView&, ui::IndexPath path) override;
    void didSelectItem(ui::CollectionView&, ui::IndexPath path) override;

    DVNodePtr itemNode(int item) const;
    DVExpansionStoreItemPtr catalogueEntry(const DVPlainTableCellData& node) const;
    // Reads, decodes and scales the artwork to the item on the global queue, then offers it to the item on
    // the main queue.
    void loadArtwork(const std::string& file, ui::IndexPath path, const DVNodePtr& node);
    void applyArtwork(ui::IndexPath path, const DVNodePtr& node, const ui::Ref<ui::Image>& image);

    int m_buttonsPerRow = kDefaultButtonsPerRow;
    ui::Size m_artworkSize = kArtworkSize;
    ui::Ref<DVCollectionView> m_collectionView;
    std::shared_ptr<DVArtworkCache> m_imageCache;
    CatalogueLookup m_lookup;
    CoreDataManager& m_content;
    std::size_t m_artworkLoadsStarted = 0;
    foundation::ObserverToken m_memoryWarning = foundation::kInvalidObserverToken;
};
