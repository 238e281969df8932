// Where the sequencer meets the live sound setup: channel lights, default velocities and root notes,
// the groups' live modes and the metronome.
#include "Common/AudioEngine/Sequencer/Sequencer.h"

#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioIO/StreamEngine.h"

Sequencer::Sequencer(AudioControl& control)
    : Sequencer(control, AudioEngine::get(), ProjectInfo::get(), g_streamEngine)
{}

Sequencer::Sequencer(AudioControl& control, AudioEngine& engine, ProjectInfo& info, StreamEngine& streams)
    : m_audioControl(control), m_engine(engine),
      m_projectInfo(info), m_aZonePlayers{GroupStreamPlayer(streams), GroupStreamPlayer(streams),
                                          GroupStreamPlayer(streams), GroupStreamPlayer(streams)}
{
    for (int g = 0; g < engine::kGroupCount; ++g)
        m_aArpPlayers[static_cast<std::size_t>(g)].SetChannel(
            engine::channelFor(g, engine::kKeysChannelIndex));
    m_messages.reserve(64);
    m_passEvents.reserve(1024);
    m_renderEvents.reserve(engine::kMixQueueCapacity);
}

Sequencer::~Sequencer() = default;

MidiChannel* Sequencer::ChannelFor(int channel) const
{
    if (channel == engine::kMetronomeChannel) return &m_projectInfo.getMetronomeChannel();
    GroupInfo* group = m_projectInfo.getGroup(engine::groupOfChannel(channel));
    return group != nullptr ? group->getMidiChannel(engine::indexInGroup(channel)) : nullptr;
}

void Sequencer::SetChannelNoteOn(MidiChannel& channel, bool on, std::int32_t id, int note, int velocity)
{
    channel.setNoteOn(on, static_cast<std::uint32_t>(id), note, velocity, false);
}

int Sequencer::ChannelDefaultVelocity(int channel) const
{
    const MidiChannel* c = ChannelFor(channel);
    return c != nullptr ? c->getVelocity() : -1;
}

int Sequencer::ChannelRootNote(int channel) const
{
    const MidiChannel* c = ChannelFor(channel);
    return c != nullptr ? c->getNote() : -1;
}

int Sequencer::LiveGroupMode(int group) const
{
    const GroupInfo* g = m_projectInfo.getGroup(group);
    return g != nullptr ? g->getChannelGroupMode() : -1;
}

int Sequencer::LiveCurrentGroup() const
{
    return m_projectInfo.getCurrentGroup();
}

// Clicks are planned only while the click may be heard: a switched-on metronome stays out of a recording
// through the built-in speaker, where it would be recorded by the microphone.
bool Sequencer::IsMetronomeOn() const
{
    return m_projectInfo.getMetronome().shouldPlanClicks();
}

void Sequencer::MetronomeStartRecord()
{
    m_projectInfo.getMetronome().startRecord();
}

void Sequencer::MetronomeStopRecord()
{
    m_projectInfo.getMetronome().stopRecord();
}
