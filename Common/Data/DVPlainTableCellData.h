#pragma once
// The one node type behind every plain list: a level (one list on screen, flat or in sections), a section
// of a level, a folder row (which becomes the next level when opened) or a content row. Which role a node
// plays follows only from the fields it has filled. A node owns its children and sections; its parent
// links never keep their target alive. No lock of its own: a tree is built on one thread and published
// through a browser view model, whose lock guards it.

#include "platform/data/Store.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Category of a browser, a view model and a row.
enum DVBrowserItemCategory : std::int32_t {
    DVBrowserItemCategoryNone = 0,
    DVBrowserItemCategorySample = 1,
    DVBrowserItemCategoryKit = 2,
    DVBrowserItemCategoryInstrument = 3,
    DVBrowserItemCategoryMediaSong = 4,
    DVBrowserItemCategoryExpansion = 5,
};

// Source of a browser, a view model and a row.
enum DVBrowserItemType : std::int32_t {
    DVBrowserItemTypeNone = 0,
    DVBrowserItemTypeUserLibrary = 1,
    DVBrowserItemTypeFactory = 2,
    DVBrowserItemTypeMediaLibrary = 3,
};

// (row, section) of a row in a level.
struct DVIndexPath
{
    std::int64_t row = 0;
    std::int64_t section = 0;
    friend bool operator==(const DVIndexPath&, const DVIndexPath&) = default;
};

// The free payload of a node. Shared marker strings are compared by identity (the very same object) or by
// their text, as each caller needs.
using DVMetadata = std::shared_ptr<const std::string>;

class DVPlainTableCellData;
using DVNodePtr = std::shared_ptr<DVPlainTableCellData>;
using DVNodeList = std::vector<DVNodePtr>;

class DVPlainTableCellData : public std::enable_shared_from_this<DVPlainTableCellData>
{
public:
    static DVNodePtr create() { return std::make_shared<DVPlainTableCellData>(); }
    static DVNodePtr createWithTitle(std::string title, std::int64_t identificator = 0);

    DVPlainTableCellData() = default;
    // Row kinds of other browsers derive from the node (and are told apart by dynamic_cast).
    virtual ~DVPlainTableCellData() = default;
    DVPlainTableCellData(const DVPlainTableCellData&) = delete;
    DVPlainTableCellData& operator=(const DVPlainTableCellData&) = delete;

    // ---- fields ----
    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    std::int64_t identificator() const { return m_identificator; }
    void setIdentificator(std::int64_t value) { m_identificator = value; }
    std::int64_t selectedSection() const { return m_selectedSection; }
    void setSelectedSection(std::int64_t value) { m_selectedSection = value; }
    std::int64_t selectedRow() const { return m_selectedRow; }
    void setSelectedRow(std::int64_t value) { m_selectedRow = value; }
    // Both at once; (-1, -1) is "none".
    void setSelection(std::int64_t row, std::int64_t section)
    {
        m_selectedRow = row;
        m_selectedSection = section;
    }
    void clearSelection() { setSelection(-1, -1); }

    // Absent (nullptr) until the first child or section.
    const DVNodeList* nodes() const { return m_nodes.get(); }
    void setNodes(std::unique_ptr<DVNodeList> nodes) { m_nodes = std::move(nodes); }
    const DVNodeList* section() const { return m_section.get(); }
    void setSection(std::unique_ptr<DVNodeList> sections) { m_section = std::move(sections); }
    bool hasRows() const;

    DVPlainTableCellData* parentNode() const { return m_parentNode.lock().get(); }
    DVNodePtr parentNodeRef() const { return m_parentNode.lock(); }
    void setParentNode(const DVNodePtr& parent) { m_parentNode = parent; }
    DVPlainTableCellData* parentSection() const { return m_parentSection.lock().get(); }
    void setParentSection(const DVNodePtr& section) { m_parentSection = section; }

    bool isContainSection() const { return m_isContainSection; }
    void setIsContainSection(bool value) { m_isContainSection = value; }
    bool isFolder() const { return m_isFolder; }
    void setIsFolder(bool value) { m_isFolder = value; }
    bool isFavoritesFolder() const { return m_isFavoritesFolder; }
    void setIsFavoritesFolder(bool value) { m_isFavoritesFolder = value; }
    bool isFavorite() const { return m_isFavorite; }
    void setIsFavorite(bool value) { m_isFavorite = value; }
    std::int32_t itemCategory() const { return m_itemCategory; }
    void setItemCategory(std::int32_t value) { m_itemCategory = value; }
    std::int32_t itemType() const { return m_itemType; }
    void setItemType(std::int32_t value) { m_itemType = value; }
    const DVMetadata& metadata() const { return m_metadata; }
    void setMetadata(DVMetadata value) { m_metadata = std::move(value); }
    const std::optional<data::ObjectId>& metadataID() const { return m_metadataID; }
    void setMetadataID(std::optional<data::ObjectId> id) { m_metadataID = id; }

    // ---- building ----
    // Appends a child to the flat list; a non-folder first records its own place (0, index).
    void addCategoryNode(const DVNodePtr& node);
    // Appends a section and marks the level sectioned.
    void addSection(const DVNodePtr& section);
    // On a section: appends a row; a non-folder records its place (sectionIndex, index).
    void addSectionItem(const DVNodePtr& node, std::int64_t sectionIndex);
    // On a level: appends the row to the first section with that exact title, opening one when none.
    void addNode(const DVNodePtr& node, const std::string& sectionTitle);
    // Sorts the flat list by title, plain byte order; the recorded own places stay as they were.
    void sortNodes();

    // ---- lookups (one level deep) ----
    DVNodePtr nodeByTitle(const std::string& title) const;
    DVNodePtr nodeByIndexPath(const DVIndexPath& path) const;
    std::optional<DVIndexPath> nodeIndexPath(const DVPlainTableCellData& node) const;
    // This node, a section or a row whose identifier names the same object; an absent id matches nothing.
    DVNodePtr nodeByMetadataID(const std::optional<data::ObjectId>& id);
    std::optional<DVIndexPath> nodeIndexPathForMetadataID(const std::optional<data::ObjectId>& id) const;
    // The same by identity of the payload (the very same shared value).
    DVNodePtr nodeByMetadata(const DVMetadata& value);
    std::optional<DVIndexPath> nodeIndexPathForMetadata(const DVMetadata& value) const;

    // Marks the row naming the object as the level's selection; false (selection untouched) when absent.
    bool markSelection(const std::optional<data::ObjectId>& id);

private:
    // The rows that index paths address: the flat list when it exists, else each section's rows.
    template <typename Match> std::optional<DVIndexPath> findIndexPath(Match match) const;

    std::string m_title;
    std::int64_t m_identificator = 0;
    std::int64_t m_selectedSection = -1;
    std::int64_t m_selectedRow = -1;
    std::unique_ptr<DVNodeList> m_nodes;
    std::unique_ptr<DVNodeList> m_section;
    std::weak_ptr<DVPlainTableCellData> m_parentNode;
    bool m_isContainSection = false;
    bool m_isFolder = false;
    bool m_isFavoritesFolder = false;
    bool m_isFavorite = false;
    std::int32_t m_itemCategory = 0;
    std::int32_t m_itemType = 0;
    DVMetadata m_metadata;
    std::optional<data::ObjectId> m_metadataID;
    std::weak_ptr<DVPlainTableCellData> m_parentSection;
};
