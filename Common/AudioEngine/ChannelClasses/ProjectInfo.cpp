#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ILiveSession.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"

#include <memory>

namespace {

std::unique_ptr<ProjectInfo>& instance()
{
    static std::unique_ptr<ProjectInfo> project = std::make_unique<ProjectInfo>();
    return project;
}

} // namespace

ProjectInfo& ProjectInfo::get()
{
    return *instance();
}

ProjectInfo& ProjectInfo::resetForTesting(AudioEngine* engine, foundation::UserDefaults* defaults)
{
    std::unique_ptr<ProjectInfo>& project = instance();
    // Samples the render thread has handed back for release still point into the old project's pool:
    // release them while it exists, or the next collection frees freed memory.
    if (project && project->m_pEngine) project->m_pEngine->collectReturnedObjects();
    project.reset();
    project = std::make_unique<ProjectInfo>(engine, defaults);
    return *project;
}

ProjectInfo::ProjectInfo(AudioEngine* engine, foundation::UserDefaults* defaults)
    : m_pEngine(engine), m_metronome(defaults),
      m_metronomeChannel(engine, &m_pool), m_aEffects{EffectInfo(engine), EffectInfo(engine)}
{
    for (GroupInfo& g : m_aGroups) g.bind(engine, &m_pool);
    for (int g = 0; g < kGroupCount; ++g) m_aGroups[static_cast<std::size_t>(g)].setGroupIndex(g);
    m_aEffects[1].setSlotNumber(1);
    m_metronome.bindRouteSpeakerState(&m_eSpeakerState);
    EffectInfo::setProjectEditedHandler(&livesession::markProjectEdited);
}

ProjectInfo::~ProjectInfo() = default;

void ProjectInfo::bindEngineChannels()
{
    for (int g = 0; g < kGroupCount; ++g) {
        GroupInfo& group = m_aGroups[static_cast<std::size_t>(g)];
        group.setGroupIndex(g);
        group.setRecorderChannelNumber(engine::channelFor(g, GroupInfo::kRecorderIndex));
        for (int i = 0; i <= GroupInfo::kKeysIndex; ++i)
            group.getMidiChannel(i)->setChannelNumber(engine::channelFor(g, i));
    }
    m_metronomeChannel.setChannelNumber(engine::kMetronomeChannel);
}

GroupInfo* ProjectInfo::getGroup(int index)
{
    if (index == -1) index = m_iCurrentGroup;
    if (index < 0 || index >= kGroupCount) return nullptr;
    return &m_aGroups[static_cast<std::size_t>(index)];
}

void ProjectInfo::setCurrentGroup(int group)
{
    if (group != m_iCurrentGroup && group >= 0 && group < kGroupCount) m_iCurrentGroup = group;
}

EffectInfo* ProjectInfo::getEffect(int slot)
{
    return (slot >= 0 && slot < kEffectCount) ? &m_aEffects[static_cast<std::size_t>(slot)] : nullptr;
}

void ProjectInfo::setSamplingThreshold(float threshold)
{
    m_fSamplingThreshold = threshold;
    if (ILiveSession* session = liveSession()) {
        session->SetSamplerSamplingThreshold(threshold);
        session->SetSamplerRecordingThreshold(threshold);
    }
}

void ProjectInfo::setRecordingThreshold(float threshold)
{
    m_fRecordingThreshold = threshold;
    if (ILiveSession* session = liveSession()) session->SetSamplerRecordingThreshold(threshold);
}

SampleData* ProjectInfo::getSampleData(const std::string& identifier)
{
    return m_pool.getSampleData(identifier, nullptr);
}

void ProjectInfo::deleteUnusedSamples()
{
    m_pool.deleteUnusedSamples();
}

int ProjectInfo::getNumberOfUsedEntriesInSampleData() const
{
    return m_pool.getNumberOfUsedEntriesInSampleData();
}
