// Differential check of the nesting measure against the two lenient XML readers: whatever text the
// measure lets through at a limit, neither TinyXML's tree nor libplist's value may nest deeper.
#include "platform/foundation/XmlNesting.h"

#include <plist/plist.h>
#include <tinyxml.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// The same number is given to the measure and held against both parsed trees; with two different
// numbers an abort would prove nothing about the measure.
constexpr int kLimit = 12;

// Walks the tree with a stack of its own instead of recursion, so deep nesting cannot exhaust the
// call stack before it is measured. The root counts as 0 and an element as one more than its
// parent: an element holding one empty element gives 2, a document without elements 0.
int treeDepth(const TiXmlNode* root)
{
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> pending{{root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
            // Text, comments and declarations add no level.
            if (child->ToElement() == nullptr) continue;
            deepest = std::max(deepest, depth + 1);
            pending.emplace_back(child, depth + 1);
        }
    }
    return deepest;
}

// Counts the root value itself as 1, so a dictionary holding an array of one string gives 3.
int plistDepth(plist_t root)
{
    int deepest = 0;
    std::vector<std::pair<plist_t, int>> pending{{root, 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        if (plist_get_node_type(node) == PLIST_ARRAY) {
            for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
                pending.emplace_back(plist_array_get_item(node, i), depth + 1);
        } else if (plist_get_node_type(node) == PLIST_DICT) {
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, it, &key, &value);
                // The key is a copy the caller has to free, while the value still belongs to the
                // tree. A null value marks the end of the dictionary.
                std::free(key);
                if (value == nullptr) break;
                pending.emplace_back(value, depth + 1);
            }
            std::free(it);
        }
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The copy adds the closing zero that Parse relies on and raw input lacks. TinyXML stops at a
    // zero byte inside the text, while libplist is told the full size.
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (foundation::measureXmlNesting(text, kLimit) != foundation::XmlNesting::Within) return 0;

    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (!document.Error() && treeDepth(&document) > kLimit) std::abort();

    plist_t value = nullptr;
    plist_from_xml(text.c_str(), static_cast<uint32_t>(size), &value);
    if (value != nullptr) {
        // The <plist> element holds the value: one level of the text more than the value's own.
        if (plistDepth(value) > kLimit) std::abort();
        plist_free(value);
    }
    return 0;
}
