#pragma once
// Finds or creates folder chains of the user folder tree for one batch of work in one context, caching
// each chain it resolved so a folder with many files costs one lookup.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace data {
class Context;
}
class CDExpansion;
class CDUserPathNode;

class CDUserPathNodeSearcher
{
public:
    // A searcher always needs its context; it belongs to that context's thread for one batch.
    explicit CDUserPathNodeSearcher(data::Context& context) : _context(&context) {}

    // The deepest folder of the chain named by the components (root first), created where missing and
    // tagged with the library when one is given; nullptr for an empty list.
    CDUserPathNode* createUserPathNodesFromPathComponents(const std::vector<std::string>& components,
                                                          CDExpansion* expansion);
    // One folder below parent (nullptr = at the top, where "Samples" means "My Samples").
    CDUserPathNode* getUserPathNode(std::string_view name, CDUserPathNode* parent, CDExpansion* expansion);
    // The cache key: the names joined as a path.
    static std::string pathComponentsToKey(const std::vector<std::string>& components);

private:
    data::Context* _context;
    std::unordered_map<std::string, CDUserPathNode*> _cache;
};
