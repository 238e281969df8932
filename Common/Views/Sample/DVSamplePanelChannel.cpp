/*
 * Finds the channel behind the sample screen and does the small jobs its panels share: emptying
 * it, loading a library sample and playing a preview note. currentChannel and currentChannelIndex
 * both choose through isKeysMode, so the pointer and the engine number describe the same channel.
 * Nothing is cached except the pair that PreviewNote keeps from press to release.
 */
#include "Common/Views/Sample/DVSamplePanelChannel.h"

#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannelController.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Sequencer/Sequencer.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CoreDataManager.h"

namespace dvsamplepanel {

bool isKeysMode()
{
    // Without a session manager this is false, so the callers fall back to pads mode.
    return g_sessionMgr && g_sessionMgr->GetGroupMode(g_sessionMgr->GetSelectedGroup()) != eGroupDataModePads;
}

MidiChannel* currentChannel()
{
    GroupInfo* group = ProjectInfo::get().getGroup(-1);
    if (!group) return nullptr;
    return group->getMidiChannel(isKeysMode() ? kKeysChannel : group->getCurrentChannel());
}

int currentChannelIndex()
{
    const int group = g_sessionMgr ? g_sessionMgr->GetSelectedGroup() : 0;
    GroupInfo* info = ProjectInfo::get().getGroup(-1);
    const int index = isKeysMode() ? kKeysChannel : (info ? info->getCurrentChannel() : 0);
    // The sixth pad of group 2 gives 2 * 18 + 5 = 41, and that group's keys channel 2 * 18 + 16 =
    // 52.
    return group * engine::kChannelsPerGroup + index;
}

void clearKeepingNote(MidiChannel& channel, bool postReset)
{
    const int note = channel.getNote();
    const int octave = channel.getOctave();
    // Note and octave are read before this call, which would otherwise lose them.
    channel.clearChannel(false);
    channel.setNote(note);
    channel.setOctave(octave);
    if (postReset) channel.postChannelResetNotification();
}

bool loadTake(MidiChannel& channel, const CDSample* sample)
{
    return sample && MidiChannelController(&channel).setAudioData(sample);
}

bool loadSample(MidiChannel& channel, const CDSample* sample)
{
    if (!loadTake(channel, sample)) return false;
    // Reached only after a successful load, so a failed one leaves the group's mark alone.
    if (GroupInfo* group = ProjectInfo::get().getGroup(-1)) group->setOriginal(false);
    return true;
}

CDSample* sampleForRelativePath(const std::string& relativePath)
{
    data::Context* context = CoreDataManager::sharedInstance().contextForCurrentThread();
    return context ? CDSample::sampleForRelativePath(relativePath, *context) : nullptr;
}

void PreviewNote::press()
{
    if (!g_sessionMgr) return;
    if (isKeysMode()) g_sessionMgr->SetKeyPressed(true);
    channel = currentChannelIndex();
    MidiChannel* c = currentChannel();
    // With no channel the press still goes out, with note 60 and velocity 63.
    note = c ? c->getNote() : 60;
    g_sessionMgr->GetSequencer()->setEvent(Sequencer::kSetEventPress, channel, note,
                                           c ? c->getVelocity() : 63, -1, false);
}

void PreviewNote::release()
{
    // A channel of -1 means nothing has been pressed yet, so there is nothing to release.
    if (!g_sessionMgr || channel < 0) return;
    if (isKeysMode()) g_sessionMgr->SetKeyPressed(false);
    g_sessionMgr->GetSequencer()->setEvent(Sequencer::kSetEventRelease, channel, note, 0, -1, false);
}

} // namespace dvsamplepanel
