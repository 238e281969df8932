#pragma once
// One folder or file of the user libraries' shared folder tree. A file node points to its kit, instrument
// or sample; a folder lists in cdexpansionfilter the libraries that have content at or below it.

#include "platform/data/Context.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CDAsset;
class CDExpansion;
class CDInstrument;
class CDKit;
class CDSample;

class CDUserPathNode : public data::Object
{
public:
    static constexpr std::string_view kEntityName = "CDUserPathNode";
    CDUserPathNode(data::Context& context, const data::ObjectId& id) : data::Object(context, id) {}

    std::string name() const;
    void setName(std::string_view value);
    bool is_folder() const;
    void setIs_folder(bool value);
    // nullptr for a root folder.
    CDUserPathNode* parent() const;
    void setParent(CDUserPathNode* folder);
    std::vector<CDUserPathNode*> children() const;

    CDKit* cdkit() const;
    void setCdkit(CDKit* kit);
    CDInstrument* cdinstrument() const;
    void setCdinstrument(CDInstrument* instrument);
    CDSample* cdsample() const;
    void setCdsample(CDSample* sample);
    // Links the asset by its own kind (kit, instrument or sample); a node holds at most one asset and an
    // asset at most one node.
    void setAsset(CDAsset* asset);

    std::vector<CDExpansion*> cdexpansionfilter() const;
    bool cdexpansionfilterContains(const CDExpansion* expansion) const;
    void addCdexpansionfilterObject(CDExpansion* expansion);
    void removeCdexpansionfilterObject(CDExpansion* expansion);

    // Names from the root down to this node, joined with "/".
    std::string getRelativePath() const;

    // Every folder without children.
    static std::vector<CDUserPathNode*> getEmptyFoldersLeaves(data::Context& context);
    // The nodes that are the folder itself or lie below it.
    static std::vector<CDUserPathNode*> filterNodes(const std::vector<CDUserPathNode*>& nodes,
                                                    const CDUserPathNode* parent);
    // The test filterNodes applies: the node, or a node on its chain of parents, is the folder.
    static std::function<bool(const CDUserPathNode*)>
    predicateToFilterNodesByParent(const CDUserPathNode* parent);

    // Parent chains are walked at most this deep, so a damaged store with a cycle cannot hang a walk.
    static constexpr int kMaxDepth = 1024;
};
