/*
 * Builds and searches the node tree behind lists. A level holds its rows either in one flat list
 * or in sections that each hold their own, and rows record their place as they are appended.
 * Lookups go one level down and return either the node or its index path. The index path functions
 * prefer the flat list whenever it exists, while the node lookups by identifier or payload follow
 * the contains-sections flag, so list and flag have to agree. Linking a child to its level needs
 * that level to be owned by a shared_ptr.
 */
#include "Common/Data/DVPlainTableCellData.h"

#include <algorithm>

namespace {

// Two absent identifiers do not match here, whereas comparing the optionals directly would call
// them equal and make every row without an identifier match another.
bool sameID(const std::optional<data::ObjectId>& a, const std::optional<data::ObjectId>& b)
{
    return a.has_value() && b.has_value() && *a == *b;
}

} // namespace

DVNodePtr DVPlainTableCellData::createWithTitle(std::string title, std::int64_t identificator)
{
    DVNodePtr node = create();
    node->m_title = std::move(title);
    node->m_identificator = identificator;
    return node;
}

bool DVPlainTableCellData::hasRows() const
{
    return (m_nodes && !m_nodes->empty()) || (m_section && !m_section->empty());
}

void DVPlainTableCellData::addCategoryNode(const DVNodePtr& node)
{
    if (!m_nodes) m_nodes = std::make_unique<DVNodeList>();
    // The size is read before the append, so it is the index the row is about to get: the first
    // row records 0. A folder is left out because its selection fields describe the chosen row of
    // the level it becomes.
    if (!node->isFolder()) node->setSelection(static_cast<std::int64_t>(m_nodes->size()), 0);
    node->setParentNode(shared_from_this());
    m_nodes->push_back(node);
}

void DVPlainTableCellData::addSection(const DVNodePtr& section)
{
    m_isContainSection = true;
    if (!m_section) m_section = std::make_unique<DVNodeList>();
    m_section->push_back(section);
}

// Sets no parent links; addNode sets them before it calls this on the section. The row's index is
// its place within this section, not within the whole level.
void DVPlainTableCellData::addSectionItem(const DVNodePtr& node, std::int64_t sectionIndex)
{
    if (!m_nodes) m_nodes = std::make_unique<DVNodeList>();
    if (!node->isFolder()) node->setSelection(static_cast<std::int64_t>(m_nodes->size()), sectionIndex);
    m_nodes->push_back(node);
}

// Finds the section by a linear search and falls back to a new one at the end. With sections "A"
// and "B" and three rows already in "B", a content row added under "B" records row 3, section 1.
// Under "C" a section is opened at index 2 and the row records row 0, section 2. The node's parent
// is the level, not the section, which it reaches through its own link.
void DVPlainTableCellData::addNode(const DVNodePtr& node, const std::string& sectionTitle)
{
    DVNodePtr target;
    std::int64_t index = 0;
    if (m_section) {
        for (std::size_t i = 0; i < m_section->size(); ++i) {
            if ((*m_section)[i]->title() == sectionTitle) {
                target = (*m_section)[i];
                index = static_cast<std::int64_t>(i);
                break;
            }
        }
    }
    if (!target) {
        target = createWithTitle(sectionTitle);
        // A new section takes category and type from the row that opens it; rows added later do
        // not change them.
        target->setItemCategory(node->itemCategory());
        target->setItemType(node->itemType());
        addSection(target);
        index = static_cast<std::int64_t>(m_section->size()) - 1;
    }
    node->setParentNode(shared_from_this());
    node->setParentSection(target);
    target->addSectionItem(node, index);
}

void DVPlainTableCellData::sortNodes()
{
    if (!m_nodes) return;
    // A sorted copy replaces the list, so a pointer obtained earlier from nodes() is no longer
    // valid afterwards. The nodes themselves are shared, not copied.
    auto sorted = std::make_unique<DVNodeList>(*m_nodes);
    // Stable, so rows with equal titles keep the order in which they were added.
    std::stable_sort(sorted->begin(), sorted->end(),
                     [](const DVNodePtr& a, const DVNodePtr& b) { return a->title() < b->title(); });
    m_nodes = std::move(sorted);
}

DVNodePtr DVPlainTableCellData::nodeByTitle(const std::string& title) const
{
    if (!m_nodes) return nullptr;
    for (const DVNodePtr& n : *m_nodes)
        if (n->title() == title) return n;
    return nullptr;
}

DVNodePtr DVPlainTableCellData::nodeByIndexPath(const DVIndexPath& path) const
{
    // The "none" selection (-1, -1) ends here, before the casts to an unsigned type.
    if (path.row < 0 || path.section < 0) return nullptr;
    const auto row = static_cast<std::size_t>(path.row);
    // In a flat list the section is ignored: row 2, section 5 still gives the third row. An
    // existing but empty flat list also hides the sections.
    if (m_nodes) return row < m_nodes->size() ? (*m_nodes)[row] : nullptr;
    if (!m_section || static_cast<std::size_t>(path.section) >= m_section->size()) return nullptr;
    const DVNodeList* rows = (*m_section)[static_cast<std::size_t>(path.section)]->nodes();
    if (rows == nullptr || row >= rows->size()) return nullptr;
    return (*rows)[row];
}

// Returns the first match in display order. It chooses between flat list and sections just as
// nodeByIndexPath does, so a path found here leads back to the same node there while the lists are
// unchanged.
template <typename Match> std::optional<DVIndexPath> DVPlainTableCellData::findIndexPath(Match match) const
{
    if (m_nodes) {
        for (std::size_t i = 0; i < m_nodes->size(); ++i)
            if (match(*(*m_nodes)[i])) return DVIndexPath{static_cast<std::int64_t>(i), 0};
        return std::nullopt;
    }
    if (!m_section) return std::nullopt;
    for (std::size_t s = 0; s < m_section->size(); ++s) {
        const DVNodeList* rows = (*m_section)[s]->nodes();
        // A section without rows is skipped but still counted, so later sections keep their index.
        if (rows == nullptr) continue;
        for (std::size_t i = 0; i < rows->size(); ++i)
            if (match(*(*rows)[i]))
                return DVIndexPath{static_cast<std::int64_t>(i), static_cast<std::int64_t>(s)};
    }
    return std::nullopt;
}

std::optional<DVIndexPath> DVPlainTableCellData::nodeIndexPath(const DVPlainTableCellData& node) const
{
    // The row is found by identifier, not by address: another node object naming the same object
    // matches, and a node without an identifier is not found.
    const std::optional<data::ObjectId>& id = node.metadataID();
    return findIndexPath([&](const DVPlainTableCellData& n) { return sameID(n.metadataID(), id); });
}

// Tries this node first, then each section before that section's rows. A section can therefore be
// returned here, though nodeIndexPathForMetadataID finds rows alone.
DVNodePtr DVPlainTableCellData::nodeByMetadataID(const std::optional<data::ObjectId>& id)
{
    if (!id) return nullptr;
    if (sameID(m_metadataID, id)) return shared_from_this();
    if (m_isContainSection) {
        if (!m_section) return nullptr;
        for (const DVNodePtr& s : *m_section) {
            if (sameID(s->metadataID(), id)) return s;
            if (const DVNodeList* rows = s->nodes())
                for (const DVNodePtr& n : *rows)
                    if (sameID(n->metadataID(), id)) return n;
        }
        return nullptr;
    }
    if (m_nodes)
        for (const DVNodePtr& n : *m_nodes)
            if (sameID(n->metadataID(), id)) return n;
    return nullptr;
}

std::optional<DVIndexPath>
DVPlainTableCellData::nodeIndexPathForMetadataID(const std::optional<data::ObjectId>& id) const
{
    if (!id) return std::nullopt;
    return findIndexPath([&](const DVPlainTableCellData& n) { return sameID(n.metadataID(), id); });
}

DVNodePtr DVPlainTableCellData::nodeByMetadata(const DVMetadata& value)
{
    if (!value) return nullptr;
    // Comparing shared pointers compares addresses: two separate strings with the same text do not
    // match.
    if (m_metadata == value) return shared_from_this();
    if (m_isContainSection) {
        if (!m_section) return nullptr;
        for (const DVNodePtr& s : *m_section) {
            if (s->metadata() == value) return s;
            if (const DVNodeList* rows = s->nodes())
                for (const DVNodePtr& n : *rows)
                    if (n->metadata() == value) return n;
        }
        return nullptr;
    }
    if (m_nodes)
        for (const DVNodePtr& n : *m_nodes)
            if (n->metadata() == value) return n;
    return nullptr;
}

std::optional<DVIndexPath> DVPlainTableCellData::nodeIndexPathForMetadata(const DVMetadata& value) const
{
    if (!value) return std::nullopt;
    return findIndexPath([&](const DVPlainTableCellData& n) { return n.metadata() == value; });
}

bool DVPlainTableCellData::markSelection(const std::optional<data::ObjectId>& id)
{
    const std::optional<DVIndexPath> path = nodeIndexPathForMetadataID(id);
    if (!path) return false;
    setSelection(path->row, path->section);
    return true;
}
