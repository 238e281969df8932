#pragma once

#include "Common/AudioEngine/ChannelClasses/EffectInfo.h"
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MetronomeInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/SpeakerState.h"
#include "Common/AudioEngine/GeneralClasses/SampleData.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class AudioEngine;

namespace foundation {
class UserDefaults;
}

// The root of the live sound setup: the four groups, the two effect slots, the metronome settings and
// its channel, the sample pool, the sampler thresholds and the audio-route state. One per process.
// Main thread (library loaders take pool slots from background queues).
class ProjectInfo
{
public:
    static constexpr int kGroupCount = 4;
    static constexpr int kEffectCount = 2;

    // The process-wide instance, created on first use with AudioEngine::get().
    static ProjectInfo& get();
    // Tests: replace the instance by a fresh one playing on `engine` (AudioEngine::get() when null) and
    // reading the metronome switches from `defaults` (the standard defaults when null).
    static ProjectInfo& resetForTesting(AudioEngine* engine = nullptr,
                                        foundation::UserDefaults* defaults = nullptr);

    explicit ProjectInfo(AudioEngine* engine = nullptr, foundation::UserDefaults* defaults = nullptr);
    ~ProjectInfo();
    ProjectInfo(const ProjectInfo&) = delete;
    ProjectInfo& operator=(const ProjectInfo&) = delete;

    // Gives every channel, group and effect slot its engine channel or slot number and binds the metronome
    // channel to channel 72; the start-up code calls it once before the engine runs.
    void bindEngineChannels();

    // 0..3, or -1 for the current group; null for anything else.
    GroupInfo* getGroup(int index);
    void setCurrentGroup(int group);
    int getCurrentGroup() const { return m_iCurrentGroup; }
    EffectInfo* getEffect(int slot);
    MetronomeInfo& getMetronome() { return m_metronome; }
    MidiChannel& getMetronomeChannel() { return m_metronomeChannel; }

    void setSamplingThreshold(float threshold);
    float getSamplingThreshold() const { return m_fSamplingThreshold; }
    void setRecordingThreshold(float threshold);
    float getRecordingThreshold() const { return m_fRecordingThreshold; }
    void setHasSomethingChangedInProject(bool) {}

    // Route state, written by the route handling.
    bool isMicrophoneAvailable() const { return m_bMicrophoneAvailable; }
    void setMicrophoneAvailable(bool available) { m_bMicrophoneAvailable = available; }
    std::int32_t getInputState() const { return m_iInputState; }
    void setInputState(std::int32_t state) { m_iInputState = state; }
    Audio::eSpeakerState getSpeakerState() const { return m_eSpeakerState; }
    void setSpeakerState(Audio::eSpeakerState state) { m_eSpeakerState = state; }
    bool isSessionRestartNeeded() const { return m_bSessionRestartNeeded; }
    void setSessionRestartNeeded(bool needed) { m_bSessionRestartNeeded = needed; }

    // Project texts (UTF-8).
    const std::string& getProjectName() const { return m_sProjectName; }
    void setProjectName(std::string name) { m_sProjectName = std::move(name); }
    const std::string& getProjectPath() const { return m_sProjectPath; }
    void setProjectPath(std::string path) { m_sProjectPath = std::move(path); }
    const std::string& getArtistText() const { return m_sArtistText; }
    void setArtistText(std::string text) { m_sArtistText = std::move(text); }

    // The sample pool. deleteUnusedSamples also frees what the engine has released of the pools of
    // setups already torn down, and lets those pools go once nothing of them is left.
    SampleData* getSampleData(const std::string& identifier);
    void deleteUnusedSamples();
    int getNumberOfUsedEntriesInSampleData() const;
    SampleDataPool& getSamplePool() { return *m_pool; }

    // Pools of torn-down setups still waiting for the engine's final releases. Main thread.
    static int retiredPoolCount();

private:
    AudioEngine* m_pEngine;
    std::string m_sProjectName;
    std::string m_sProjectPath;
    std::string m_sArtistText;
    float m_fSamplingThreshold = 0.7f;
    float m_fRecordingThreshold = 0.33f;
    bool m_bMicrophoneAvailable = false;
    std::int32_t m_iInputState = 1;
    Audio::eSpeakerState m_eSpeakerState = Audio::kSpeakerBuiltIn;
    bool m_bSessionRestartNeeded = false;
    std::int32_t m_iCurrentGroup = 0;
    // The pool outlives the channels that point into it. The engine may still play its samples, or hold
    // their final releases, when the setup is torn down (a test's reset, the process's exit): the
    // destructor then retires it instead of freeing it, and it goes once the engine has given it all back.
    std::unique_ptr<SampleDataPool> m_pool = std::make_unique<SampleDataPool>();
    MetronomeInfo m_metronome;
    MidiChannel m_metronomeChannel;
    std::array<GroupInfo, kGroupCount> m_aGroups;
    std::array<EffectInfo, kEffectCount> m_aEffects;
};
