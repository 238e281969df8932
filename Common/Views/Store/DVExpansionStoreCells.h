#pragma once
// The rows of the store list. A catalog row shows a pack's cover, title and subtitle and its state: the
// "DOWNLOAD" action, the download bar, or the installed mark; a pack the loaded project misses shows
// "Missing in Project" instead of its subtitle. The latest row (the "Featured" section) adds a large cover
// and a short description. The layout is built here; what differs per device comes from the store's metrics
// table of the profile the row's layout is built for. Main thread only.
#include "Common/Services/SoundPacks/DVExpansionStoreItem.h"
#include "Common/Views/Controls/Cells/DVSelectableCell.h"
#include "Common/Views/Store/DVExpansionStoreListViewModel.h"
#include "Common/Views/Store/DVStoreControls.h"
#include "Common/Views/Store/DVStoreMetrics.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layouts.h"

class DVBaseExpansionStoreCell : public DVSelectableCell
{
public:
    DVBaseExpansionStoreCell(const DVStoreMetrics& metrics, std::string reuseIdentifier);

    const DVExpansionStoreItemPtr& expansionItem() const { return m_expansionItem; }
    // Shows the item and refreshes the row.
    virtual void setExpansionItem(const DVExpansionStoreItemPtr& shown) { m_expansionItem = shown; }
    DVExpansionStoreItemPtr item; // kept for callers, unused by the store
    bool isMissingForCurrentProject = false;

    // Shows the item's current state.
    virtual void refresh() {}

protected:
    DVExpansionStoreItemPtr m_expansionItem;
    // The row is drawn on its own background image (the phones' rows).
    const bool m_rowsOnImages;
};

class DVExpansionStoreCatalogCell : public DVBaseExpansionStoreCell
{
public:
    static constexpr const char* kLayoutName = kDVExpansionStoreCatalogCell;
    static ui::Color missingColor() { return ui::Color::from255(255, 58, 48); }

    // Registers the layouts of both row kinds once, under their reuse ids; the rows are loaded by name.
    static void registerLayouts();

    explicit DVExpansionStoreCatalogCell(const DVStoreMetrics& metrics,
                                         std::string reuseIdentifier = kLayoutName);

    void setExpansionItem(const DVExpansionStoreItemPtr& item) override;
    void refresh() override;
    void layoutSubviews() override;

    ui::ImageView& albumCover() { return *m_albumCover; }
    ui::Label& titleLabel() { return *m_titleLabel; }
    ui::Label& descriptionLabel() { return *m_descriptionLabel; }
    ui::Label& statusLabel() { return *m_statusLabel; }
    ui::ImageView& installedMark() { return *m_installedMark; }
    DVProgressView& progressView() { return *m_progressView; }

protected:
    // Records the row's parts as outlets and lays it out at `height` across the screen.
    void recordOutlets(ui::LayoutContext& ctx, double height);
    virtual void refreshForMissingStatus();
    // The cover's side and the height the labels share, for this row kind.
    virtual double coverSide() const;
    // The cover this row kind shows for the item (read from disk once per item shown).
    virtual ui::Ref<ui::Image> coverFor(const DVExpansionStoreItem& shown) const;

    ui::Ref<ui::ImageView> m_albumCover;
    ui::Ref<ui::Label> m_titleLabel, m_descriptionLabel, m_statusLabel;
    ui::Ref<ui::ImageView> m_installedMark;
    ui::Ref<DVProgressView> m_progressView;
};

class DVExpansionStoreLatestCell : public DVExpansionStoreCatalogCell
{
public:
    static constexpr const char* kLayoutName = kDVExpansionStoreLatestCell;

    explicit DVExpansionStoreLatestCell(const DVStoreMetrics& metrics);

    void layoutSubviews() override;
    ui::Label& shortDescriptionLabel() { return *m_shortDescriptionLabel; }

protected:
    friend class DVExpansionStoreCatalogCell; // its layout records the short description
    void refreshForMissingStatus() override;
    double coverSide() const override;
    ui::Ref<ui::Image> coverFor(const DVExpansionStoreItem& shown) const override;

private:
    ui::Ref<ui::Label> m_shortDescriptionLabel;
};
