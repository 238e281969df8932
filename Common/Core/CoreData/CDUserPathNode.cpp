/*
 * Stores a folder tree in cduserpathnode rows: the parent link is a column of the child, and
 * children are found by query. A file node links to its asset through one of three columns, and
 * setting such a link first clears it on other nodes with a direct UPDATE. Library tags sit in a
 * separate link table and are added or removed by SQL as well. These direct writes begin with
 * beginWrite and report a failed statement with markFailed on the context. Path building and
 * subtree tests both climb the parent links, up to kMaxDepth steps.
 */
#include "Common/Core/CoreData/CDUserPathNode.h"

#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDSample.h"

#include <algorithm>

namespace {
struct UserPathNodeColumns
{
    data::Column name{"cduserpathnode", "name"};
    data::Column is_folder{"cduserpathnode", "is_folder"};
    data::Column parent{"cduserpathnode", "parent"};
    data::Column cdkit{"cduserpathnode", "cdkit"};
    data::Column cdinstrument{"cduserpathnode", "cdinstrument"};
    data::Column cdsample{"cduserpathnode", "cdsample"};
};
const UserPathNodeColumns& userPathNodeColumns()
{
    static const UserPathNodeColumns c;
    return c;
}

// One-to-one: a row that moves to this node leaves the node that held it.
constexpr const char* kReleaseKit = "UPDATE cduserpathnode SET cdkit = NULL WHERE cdkit = ?1 AND id <> ?2";
constexpr const char* kReleaseInstrument =
    "UPDATE cduserpathnode SET cdinstrument = NULL WHERE cdinstrument = ?1 AND id <> ?2";
constexpr const char* kReleaseSample =
    "UPDATE cduserpathnode SET cdsample = NULL WHERE cdsample = ?1 AND id <> ?2";
} // namespace

std::string CDUserPathNode::name() const
{
    return textValue(userPathNodeColumns().name).value_or(std::string());
}
void CDUserPathNode::setName(std::string_view value)
{
    setTextValue(userPathNodeColumns().name, value);
}
bool CDUserPathNode::is_folder() const
{
    return integerValue(userPathNodeColumns().is_folder).value_or(0) != 0;
}
void CDUserPathNode::setIs_folder(bool value)
{
    setIntegerValue(userPathNodeColumns().is_folder, value ? 1 : 0);
}
CDUserPathNode* CDUserPathNode::parent() const
{
    return static_cast<CDUserPathNode*>(toOneValue(userPathNodeColumns().parent, kEntityName));
}
void CDUserPathNode::setParent(CDUserPathNode* folder)
{
    setToOneValue(userPathNodeColumns().parent, folder);
}
std::vector<CDUserPathNode*> CDUserPathNode::children() const
{
    return managedObjectContext().fetchAll<CDUserPathNode>(
        "SELECT id FROM cduserpathnode WHERE parent = ?1 ORDER BY id", objectID().row);
}

CDKit* CDUserPathNode::cdkit() const
{
    return static_cast<CDKit*>(toOneValue(userPathNodeColumns().cdkit, CDKit::kEntityName));
}
CDInstrument* CDUserPathNode::cdinstrument() const
{
    return static_cast<CDInstrument*>(
        toOneValue(userPathNodeColumns().cdinstrument, CDInstrument::kEntityName));
}
CDSample* CDUserPathNode::cdsample() const
{
    return static_cast<CDSample*>(toOneValue(userPathNodeColumns().cdsample, CDSample::kEntityName));
}

namespace {
// Takes the asset away from whichever other node holds it. With kit 7 on node 3 and a move to node
// 5, the UPDATE clears node 3; the test id <> ?2 spares node 5, so setting the same kit again
// leaves the link alone.
void release(data::Context& context, const char* sql, const data::Object* asset, std::int64_t node)
{
    // A null asset means the link is being cleared, so there is no former holder to look for.
    if (asset == nullptr || !context.beginWrite()) return;
    if (!context.query(sql).bindAll(asset->objectID().row, node).execute()) context.markFailed();
}
} // namespace

void CDUserPathNode::setCdkit(CDKit* kit)
{
    // Runs before the new link is written, so the kit is not on two nodes in between.
    release(managedObjectContext(), kReleaseKit, kit, objectID().row);
    setToOneValue(userPathNodeColumns().cdkit, kit);
}
void CDUserPathNode::setCdinstrument(CDInstrument* instrument)
{
    release(managedObjectContext(), kReleaseInstrument, instrument, objectID().row);
    setToOneValue(userPathNodeColumns().cdinstrument, instrument);
}
void CDUserPathNode::setCdsample(CDSample* sample)
{
    release(managedObjectContext(), kReleaseSample, sample, objectID().row);
    setToOneValue(userPathNodeColumns().cdsample, sample);
}

void CDUserPathNode::setAsset(CDAsset* asset)
{
    // A null asset fails all three casts, so the call changes nothing; to clear a link, pass
    // nullptr to the setter of that kind.
    if (auto* kit = dynamic_cast<CDKit*>(asset))
        setCdkit(kit);
    else if (auto* instrument = dynamic_cast<CDInstrument*>(asset))
        setCdinstrument(instrument);
    else if (auto* sample = dynamic_cast<CDSample*>(asset))
        setCdsample(sample);
}

std::vector<CDExpansion*> CDUserPathNode::cdexpansionfilter() const
{
    return managedObjectContext().fetchAll<CDExpansion>(
        "SELECT expansion FROM cduserpathnode_cdexpansionfilter WHERE node = ?1 ORDER BY expansion",
        objectID().row);
}

bool CDUserPathNode::cdexpansionfilterContains(const CDExpansion* expansion) const
{
    if (expansion == nullptr) return false;
    data::Query q = managedObjectContext().query(
        "SELECT 1 FROM cduserpathnode_cdexpansionfilter WHERE node = ?1 AND expansion = ?2");
    q.bindAll(objectID().row, expansion->objectID().row);
    return q.step();
}

void CDUserPathNode::addCdexpansionfilterObject(CDExpansion* expansion)
{
    data::Context& context = managedObjectContext();
    if (expansion == nullptr || isDeleted() || !context.beginWrite()) return;
    // OR IGNORE skips a pair that would break a uniqueness rule of the table, without an error
    // that would mark the context as failed.
    if (!context
             .query(
                 "INSERT OR IGNORE INTO cduserpathnode_cdexpansionfilter (node, expansion) VALUES (?1, ?2)")
             .bindAll(objectID().row, expansion->objectID().row)
             .execute())
        context.markFailed();
}

void CDUserPathNode::removeCdexpansionfilterObject(CDExpansion* expansion)
{
    data::Context& context = managedObjectContext();
    if (expansion == nullptr || isDeleted() || !context.beginWrite()) return;
    if (!context.query("DELETE FROM cduserpathnode_cdexpansionfilter WHERE node = ?1 AND expansion = ?2")
             .bindAll(objectID().row, expansion->objectID().row)
             .execute())
        context.markFailed();
}

std::string CDUserPathNode::getRelativePath() const
{
    std::vector<std::string> names;
    const CDUserPathNode* node = this;
    // Climbs from this node to the root, so the names are collected in reverse. A chain longer
    // than kMaxDepth loses its topmost names.
    for (int depth = 0; node != nullptr && depth < kMaxDepth; ++depth) {
        names.push_back(node->name());
        node = node->parent();
    }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        // For names collected as Kick, Drums, User, the reverse walk gives User/Drums/Kick; no
        // separator goes before the first name.
        if (!path.empty()) path += '/';
        path += *it;
    }
    return path;
}

std::vector<CDUserPathNode*> CDUserPathNode::getEmptyFoldersLeaves(data::Context& context)
{
    // Only the lowest level is returned: if folder a holds the empty folder b, b is listed and a
    // is not. Once b is deleted, a can turn up in the next call.
    return context.fetchAll<CDUserPathNode>(
        "SELECT n.id FROM cduserpathnode n WHERE n.is_folder = 1 AND NOT EXISTS "
        "(SELECT 1 FROM cduserpathnode c WHERE c.parent = n.id) ORDER BY n.id");
}

std::function<bool(const CDUserPathNode*)>
CDUserPathNode::predicateToFilterNodesByParent(const CDUserPathNode* parent)
{
    // The folder is captured as a plain pointer and matched by address, so it must be the same
    // object that parent() returns for that row. A null node or a null folder matches nothing.
    return [parent](const CDUserPathNode* node) {
        for (int depth = 0; node != nullptr && depth < kMaxDepth; ++depth) {
            if (node == parent) return true;
            node = node->parent();
        }
        return false;
    };
}

std::vector<CDUserPathNode*> CDUserPathNode::filterNodes(const std::vector<CDUserPathNode*>& nodes,
                                                         const CDUserPathNode* parent)
{
    const auto test = predicateToFilterNodesByParent(parent);
    std::vector<CDUserPathNode*> out;
    // Keeps the order of the input; null entries are dropped by the test.
    std::copy_if(nodes.begin(), nodes.end(), std::back_inserter(out), test);
    return out;
}
