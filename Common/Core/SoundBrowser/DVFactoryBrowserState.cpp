/*
 * Remembers, in three separate process-wide stores, the path that led to a loaded item, keyed by
 * group or by channel number. A lookup hands back a copy, or nothing when no path was stored.
 * Saving a group's path also drops the paths of that group's channels in the same store, not in
 * the other two.
 */
#include "Common/Core/SoundBrowser/DVFactoryBrowserState.h"

#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"

DVFactoryBrowserState& DVFactoryBrowserState::kits()
{
    static DVFactoryBrowserState state;
    return state;
}

DVFactoryBrowserState& DVFactoryBrowserState::instruments()
{
    static DVFactoryBrowserState state;
    return state;
}

DVFactoryBrowserState& DVFactoryBrowserState::samples()
{
    static DVFactoryBrowserState state;
    return state;
}

void DVFactoryBrowserState::clearAll()
{
    // Each store is cleared under its own lock in turn, so the three are not emptied as one atomic
    // step.
    kits().clear();
    instruments().clear();
    samples().clear();
}

std::optional<DVStackPath> DVFactoryBrowserState::selectionPathForGroup(int group) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_groups.find(group);
    if (it == m_groups.end()) return std::nullopt;
    return it->second;
}

std::optional<DVStackPath> DVFactoryBrowserState::selectionPathForChannel(int channel) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_channels.find(channel);
    if (it == m_channels.end()) return std::nullopt;
    return it->second;
}

void DVFactoryBrowserState::setSelectionPath(std::optional<DVStackPath> path, int group)
{
    std::lock_guard lock(m_mutex);
    removeOrSetValue(std::move(path), group, m_groups);
    // Takes the mutex a second time on this thread, which works because it is recursive; holding
    // it throughout hides the half-done state from readers.
    clearChannelsForGroup(group);
}

void DVFactoryBrowserState::setSelectionPathForChannel(std::optional<DVStackPath> path, int channel)
{
    std::lock_guard lock(m_mutex);
    removeOrSetValue(std::move(path), channel, m_channels);
}

void DVFactoryBrowserState::clearChannelsForGroup(int group)
{
    std::lock_guard lock(m_mutex);
    for (int key : channelKeysForGroup(group)) m_channels.erase(key);
}

void DVFactoryBrowserState::clear()
{
    std::lock_guard lock(m_mutex);
    m_groups.clear();
    m_channels.clear();
}

// Turns the group's local channel indices, from 0 up to kChannelsPerGroup - 1, into the
// project-wide numbers used as keys.
std::vector<int> DVFactoryBrowserState::channelKeysForGroup(int group)
{
    std::vector<int> keys;
    keys.reserve(engine::kChannelsPerGroup);
    for (int i = 0; i < engine::kChannelsPerGroup; ++i) keys.push_back(engine::channelFor(group, i));
    return keys;
}

// An absent value erases the key, whereas a present but empty path is stored and later returned as
// an empty path.
void DVFactoryBrowserState::removeOrSetValue(std::optional<DVStackPath> value, int key,
                                             std::map<int, DVStackPath>& dict)
{
    if (value)
        dict[key] = std::move(*value);
    else
        dict.erase(key);
}
