#pragma once
// The remembered browser paths of the factory browsers, for the life of the process (never saved): one
// store for kits and one for instruments (per group) and one for samples (per channel). A path is the list
// of level identities that led to the loaded item. Each store has its own lock; any thread.

#include "platform/data/Store.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// One level identity: a content object, or a marker / root title.
using DVStackPathEntry = std::variant<data::ObjectId, std::shared_ptr<const std::string>>;
using DVStackPath = std::vector<DVStackPathEntry>;

class DVFactoryBrowserState
{
public:
    static DVFactoryBrowserState& kits();
    static DVFactoryBrowserState& instruments();
    static DVFactoryBrowserState& samples();
    // Forgets every path of the three stores (a project was unloaded).
    static void clearAll();

    std::optional<DVStackPath> selectionPathForGroup(int group) const;
    std::optional<DVStackPath> selectionPathForChannel(int channel) const;
    // Stores (nothing removes) the group's path, then forgets the paths of the group's 18 channels.
    void setSelectionPath(std::optional<DVStackPath> path, int group);
    void setSelectionPathForChannel(std::optional<DVStackPath> path, int channel);
    void clearChannelsForGroup(int group);
    void clear();

private:
    static std::vector<int> channelKeysForGroup(int group);
    static void removeOrSetValue(std::optional<DVStackPath> value, int key, std::map<int, DVStackPath>& dict);

    mutable std::recursive_mutex m_mutex;
    std::map<int, DVStackPath> m_groups;
    std::map<int, DVStackPath> m_channels;
};
