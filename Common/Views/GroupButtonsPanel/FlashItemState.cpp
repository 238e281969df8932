/*
 * Tells whether a group's sounding notes equal the last non-empty set stored. updateState gathers
 * one bit per pad and updateKeysState one per note of the keys channel; both end in
 * compareAndStore and share its stored set, so using both on one object would compare unlike sets.
 */
#include "Common/Views/GroupButtonsPanel/FlashItemState.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"

namespace {

constexpr int kKeysChannel = GroupInfo::kPadCount; // a group's keys channel follows its pads

} // namespace

bool FlashItemState::compareAndStore(const NoteSet& now, bool empty)
{
    // An empty set returns before the store, so the old one stays: after {0}, nothing and {0}
    // again, the last call returns true.
    if (empty) return false;
    if (now == flashSum_) return true;
    flashSum_ = now;
    return false;
}

bool FlashItemState::updateState(int group)
{
    GroupInfo* info = ProjectInfo::get().getGroup(group);
    if (info == nullptr || group < 0) return false;
    NoteSet now;
    for (int pad = 0; pad < GroupInfo::kPadCount; ++pad) {
        MidiChannel* channel = info->getMidiChannel(pad);
        if (channel == nullptr) continue;
        now.set(static_cast<std::size_t>(pad), channel->getNoteOn());
        if (channel->getShouldNoteBeFlashed()) now.reset(static_cast<std::size_t>(pad));
    }
    bool empty = true;
    for (int pad = 0; pad < GroupInfo::kPadCount && empty; ++pad)
        empty = !now.test(static_cast<std::size_t>(pad));
    return compareAndStore(now, empty);
}

bool FlashItemState::updateKeysState(int group)
{
    GroupInfo* info = ProjectInfo::get().getGroup(group);
    if (info == nullptr || group < 0) return false;
    MidiChannel* keys = info->getMidiChannel(kKeysChannel);
    if (keys == nullptr) return false;
    NoteSet now;
    for (int note = 0; note < kNoteCount; ++note)
        now.set(static_cast<std::size_t>(note), keys->isNoteFlagOn(note));
    return compareAndStore(now, now.none());
}
