#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ILiveSession.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"

#include <memory>
#include <mutex>
#include <vector>

namespace {

std::unique_ptr<ProjectInfo>& instance()
{
    static std::unique_ptr<ProjectInfo> project = std::make_unique<ProjectInfo>();
    return project;
}

// The pools of torn-down setups whose slots the engine has not all given back. Never destroyed: the exit
// tears the process's setup down while the render thread may still play from it.
std::vector<std::unique_ptr<SampleDataPool>>& retiredPools()
{
    static auto* pools = new std::vector<std::unique_ptr<SampleDataPool>>();
    return *pools;
}

// Frees what the engine has released of the retired pools and lets the empty ones go.
void purgeRetiredPools()
{
    std::lock_guard lock(m_mutexAllocDeallocSamples);
    auto& pools = retiredPools();
    for (auto& pool : pools) pool->deleteUnusedSamples();
    std::erase_if(pools, [](const std::unique_ptr<SampleDataPool>& pool) { return pool->isEmpty(); });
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
    AudioEngine& previous = project && project->m_pEngine ? *project->m_pEngine : AudioEngine::get();
    previous.collectReturnedObjects();
    project.reset();
    project = std::make_unique<ProjectInfo>(engine, defaults);
    purgeRetiredPools();
    return *project;
}

ProjectInfo::ProjectInfo(AudioEngine* engine, foundation::UserDefaults* defaults)
    : m_pEngine(engine), m_metronome(defaults),
      m_metronomeChannel(engine, m_pool.get()), m_aEffects{EffectInfo(engine), EffectInfo(engine)}
{
    for (GroupInfo& g : m_aGroups) g.bind(engine, m_pool.get());
    for (int g = 0; g < kGroupCount; ++g) m_aGroups[static_cast<std::size_t>(g)].setGroupIndex(g);
    m_aEffects[1].setSlotNumber(1);
    m_metronome.bindRouteSpeakerState(&m_eSpeakerState);
    EffectInfo::setProjectEditedHandler(&livesession::markProjectEdited);
}

ProjectInfo::~ProjectInfo()
{
    // The channels, destroyed after this body, give their samples back through the engine, whose final
    // releases come later from the render thread: the slots must still be there then. A pool nothing uses
    // any more goes now.
    std::lock_guard lock(m_mutexAllocDeallocSamples);
    m_pool->deleteUnusedSamples();
    retiredPools().push_back(std::move(m_pool));
}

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
    return m_pool->getSampleData(identifier, nullptr);
}

void ProjectInfo::deleteUnusedSamples()
{
    m_pool->deleteUnusedSamples();
    purgeRetiredPools();
}

int ProjectInfo::getNumberOfUsedEntriesInSampleData() const
{
    return m_pool->getNumberOfUsedEntriesInSampleData();
}

int ProjectInfo::retiredPoolCount()
{
    std::lock_guard lock(m_mutexAllocDeallocSamples);
    return static_cast<int>(retiredPools().size());
}
