/*
 * Resolves a folder chain from the root down: each name is looked up below the folder found just
 * before it, and inserted there when missing. Finished chains are cached as raw row pointers that
 * nothing here removes, so a searcher must not be used after its context is gone or after a folder
 * it resolved is deleted.
 */
#include "Common/Core/CoreData/CDUserPathNodeSearcher.h"

#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDUserPathNode.h"

CDUserPathNode*
CDUserPathNodeSearcher::createUserPathNodesFromPathComponents(const std::vector<std::string>& components,
                                                              CDExpansion* expansion)
{
    // The key leaves out the library, and a hit returns before any tagging, so one searcher should
    // serve one library only.
    const std::string key = pathComponentsToKey(components);
    if (auto it = _cache.find(key); it != _cache.end()) return it->second;
    if (components.empty()) return nullptr;
    CDUserPathNode* node = nullptr;
    for (const std::string& name : components) {
        node = getUserPathNode(name, node, expansion);
        if (node == nullptr) return nullptr; // the write failed; the batch's save reports it
    }
    // Only the whole chain is stored: after "A/B/C", a request for "A/B" runs its queries again.
    _cache.emplace(key, node);
    return node;
}

CDUserPathNode* CDUserPathNodeSearcher::getUserPathNode(std::string_view name, CDUserPathNode* parent,
                                                        CDExpansion* expansion)
{
    const ConstStrings& strings = ConstStrings::sharedString();
    if (parent == nullptr && name == strings.sampleFolderName()) name = strings.userSampleFolderName();

    std::optional<std::int64_t> parentRow;
    if (parent != nullptr) parentRow = parent->objectID().row;
    // IS is needed because a top folder has a NULL parent, which "=" would never match in SQL.
    CDUserPathNode* node =
        _context->fetchFirst<CDUserPathNode>("SELECT id FROM cduserpathnode WHERE name = ?1 AND parent IS ?2 "
                                             "AND is_folder = 1 ORDER BY id LIMIT 1",
                                             name, parentRow);
    if (node == nullptr) {
        node = _context->insertNewObject<CDUserPathNode>();
        if (node == nullptr) return nullptr;
        node->setName(name);
        node->setIs_folder(true);
        node->setParent(parent);
    }
    if (expansion != nullptr) node->addCdexpansionfilterObject(expansion);
    return node;
}

std::string CDUserPathNodeSearcher::pathComponentsToKey(const std::vector<std::string>& components)
{
    std::string key;
    for (const std::string& c : components) {
        if (!key.empty()) key += '/';
        key += c;
    }
    return key;
}
