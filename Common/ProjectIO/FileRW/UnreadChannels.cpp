#include "Common/ProjectIO/FileRW/UnreadChannels.h"

#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "io/src/dataClasses/Channel.h"

#include <map>

namespace unreadchannels {

namespace {
std::map<const MidiChannel*, KV::DVIO2::Channel>& channels()
{
    static std::map<const MidiChannel*, KV::DVIO2::Channel> unread;
    return unread;
}
} // namespace

void remember(const MidiChannel& live, const KV::DVIO2::Channel& document)
{
    channels()[&live] = document;
}

void forget(const MidiChannel& live)
{
    channels().erase(&live);
}

void forgetAll()
{
    channels().clear();
}

const KV::DVIO2::Channel* find(const MidiChannel& live)
{
    const auto it = channels().find(&live);
    if (it == channels().end()) return nullptr;
    if (live.getLoadState() != MidiChannel::kEmpty) { // a sound was loaded into it since
        channels().erase(it);
        return nullptr;
    }
    return &it->second;
}

} // namespace unreadchannels
