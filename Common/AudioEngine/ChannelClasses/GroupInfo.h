#pragma once

#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/PatternClasses/GroupData.h"

#include <array>
#include <cstdint>
#include <string>

class AudioEngine;
class CDKit;
class SampleDataPool;

// One group's live sounds: 16 pads, the keys channel (index 16) and the recorder channel (index 17), the
// group's mix settings and its kit reference. Switching the play mode holds the channels of the mode it
// leaves and reloads those of the mode it enters. Main thread.
class GroupInfo
{
public:
    static constexpr int kPadCount = 16;
    static constexpr int kKeysIndex = 16;
    static constexpr int kRecorderIndex = 17;
    static constexpr int kChannelCount = 18;

    explicit GroupInfo(AudioEngine* engine = nullptr, SampleDataPool* pool = nullptr);
    GroupInfo(const GroupInfo&) = delete;
    GroupInfo& operator=(const GroupInfo&) = delete;
    void bind(AudioEngine* engine, SampleDataPool* pool);

    // 0..16 that channel, -1 the current one, anything else the recorder channel.
    MidiChannel* getMidiChannel(int index);
    int getCurrentChannel() const;
    void setCurrentChannel(int channel) { m_iCurrentChannel = channel; }

    eGroupDataMode getChannelGroupMode() const { return m_eMode; }
    void setChannelGroupMode(eGroupDataMode mode);

    bool isOriginal() const { return isOriginal(m_eMode); }
    bool isOriginal(eGroupDataMode mode) const;
    void setOriginal(bool original) { setOriginal(m_eMode, original); }
    void setOriginal(eGroupDataMode mode, bool original);

    void setMuteFX1(bool mute);
    void setMuteFX2(bool mute);
    bool getMuteFX1() const { return m_bMuteFX1; }
    bool getMuteFX2() const { return m_bMuteFX2; }
    void setVolume(float volume);
    float getVolume() const { return m_fVolume; }
    void setPanning(float pan);
    float getPanning() const { return m_fPan; }
    void setMute(bool mute);
    bool getMute() const { return m_bMute; }
    bool isAllEmpty() const;

    void setKit(const CDKit* kit);
    CDKit* getKit() const;
    const std::string& getKitURI() const { return m_sKitURI; }
    void setKitURI(std::string uri) { m_sKitURI = std::move(uri); }
    std::string getKitRelativePath() const;
    std::string getKitName() const;

    int getGroupIndex() const { return m_iGroupIndex; }
    void setGroupIndex(int index) { m_iGroupIndex = index; }
    int getRecorderChannelNumber() const { return m_iRecorderChannelNumber; }
    void setRecorderChannelNumber(int channel) { m_iRecorderChannelNumber = channel; }
    int getStepEditFocusBar() const { return m_iStepEditFocusBar; }
    void setStepEditFocusBar(int bar) { m_iStepEditFocusBar = bar; }
    // The loudest gain-scaled sample of the group's voices in the latest render buffer, as the render thread
    // published it (one atomic read; the level meters poll it). Main thread.
    std::int32_t getOutputPeak() const;

private:
    AudioEngine& engine() const;

    AudioEngine* m_pEngine;
    std::array<bool, 3> m_aOriginal{};
    eGroupDataMode m_eMode = eGroupDataModeRecorder;
    std::int32_t m_iCurrentChannel = 0;
    std::array<MidiChannel, kChannelCount> m_aChannels;
    std::int32_t m_iRecorderChannelNumber = -1;
    std::int32_t m_iStepEditFocusBar = 0;
    std::string m_sKitURI;
    std::int32_t m_iGroupIndex = 0;
    bool m_bMute = false;
    bool m_bMuteFX1 = false;
    bool m_bMuteFX2 = false;
    float m_fVolume = 0.8f;
    float m_fPan = 0.5f;
};
