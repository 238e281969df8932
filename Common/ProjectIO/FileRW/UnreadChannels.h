#pragma once
// The document channels whose sounds could not be loaded when they were read (a sample not found, the
// content library unavailable): the live channel stays empty, as it has nothing to play, and a save writes
// the channel back as it was read instead of dropping it with its sample references. Loading a sound into
// the channel, or unloading the project, forgets it. Keyed by the live channel. Main thread.
namespace KV::DVIO2 {
struct Channel;
}
class MidiChannel;

namespace unreadchannels {

void remember(const MidiChannel& live, const KV::DVIO2::Channel& document);
void forget(const MidiChannel& live);
void forgetAll();
// The channel as read while the live one is still empty; nullptr otherwise.
const KV::DVIO2::Channel* find(const MidiChannel& live);

} // namespace unreadchannels
