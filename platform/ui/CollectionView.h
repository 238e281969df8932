#pragma once
// The collection view as the sound-pack grid uses it: a vertical flow layout (item size, spacings, section
// and content insets), cells registered by identifier and kept only for visible items, did-select and cell
// highlight while a finger rests on an item. Main thread only.
#include "platform/ui/CellPool.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class CollectionView;

class CollectionViewCell : public View
{
public:
    explicit CollectionViewCell(std::string reuseIdentifier = {}, Rect frame = {});
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    virtual void prepareForReuse();
    View& contentView() { return *m_content; }
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    void layoutSubviews() override;

private:
    std::string m_reuseIdentifier;
    Ref<View> m_content;
    bool m_selected = false;
    bool m_highlighted = false;
};

// Vertical flow: items of one size fill lines left to right; the free width of a line spreads evenly
// between its items (never below the minimum spacing), and every line uses the spacing of a full line.
struct FlowLayout
{
    Size itemSize{50, 50};
    double minimumInteritemSpacing = 10;
    double minimumLineSpacing = 10;
    EdgeInsets sectionInset;
};

class CollectionViewDataSource
{
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSections(CollectionView&) { return 1; }
    virtual int numberOfItems(CollectionView&, int section) = 0;
    virtual Ref<CollectionViewCell> cellForItem(CollectionView&, IndexPath path) = 0;
};

class CollectionViewDelegate : public ScrollViewDelegate
{
public:
    virtual bool shouldHighlightItem(CollectionView&, IndexPath) { return true; }
    virtual void didHighlightItem(CollectionView&, IndexPath) {}
    virtual void didUnhighlightItem(CollectionView&, IndexPath) {}
    virtual void didSelectItem(CollectionView&, IndexPath) {}
};

class CollectionView : public ScrollView
{
public:
    using CellFactory = CellPool<CollectionViewCell>::Factory;

    explicit CollectionView(Rect frame = {}, FlowLayout layout = {});

    CollectionViewDataSource* dataSource = nullptr;
    CollectionViewDelegate* collectionDelegate() const { return m_delegate; }
    void setDelegate(CollectionViewDelegate* delegate);
    const FlowLayout& layout() const { return m_layout; }
    void setLayout(const FlowLayout& layout);

    void registerCell(const std::string& identifier, CellFactory factory);
    Ref<CollectionViewCell> dequeueReusableCell(const std::string& identifier, IndexPath path);

    void reloadData();
    int numberOfSections() const { return static_cast<int>(m_frames.size()); }
    int numberOfItems(int section) const;
    Rect frameForItem(IndexPath path) const;
    CollectionViewCell* cellForItem(IndexPath path) const;
    std::vector<CollectionViewCell*> visibleCells() const;
    std::optional<IndexPath> indexPathForItemAtPoint(Point p) const; // in the view's coordinates
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
    void selectItem(std::optional<IndexPath> path);
    std::optional<IndexPath> selectedItem() const { return m_selected; }

    void layoutSubviews() override;
    void setBounds(Rect bounds) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

private:
    void computeLayout();
    void tile();
    void unhighlight();

    FlowLayout m_layout;
    CollectionViewDelegate* m_delegate = nullptr;
    std::vector<std::vector<Rect>> m_frames;
    std::map<IndexPath, Ref<CollectionViewCell>> m_visible;
    CellPool<CollectionViewCell> m_pool;
    std::optional<IndexPath> m_selected;
    std::optional<IndexPath> m_touchItem;
    Touch* m_touch = nullptr;
    bool m_loaded = false;
};

} // namespace ui
