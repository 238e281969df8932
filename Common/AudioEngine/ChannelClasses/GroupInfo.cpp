/*
 * Applies group-wide settings to the channels of one group and moves its samples in and out when
 * the play mode changes. Mix setters store the value, pass it to the channels or the engine and
 * mark the project edited. The recorder channel is often handled apart from the pads and keys,
 * through its own engine channel number. The kit is kept as a URI and looked up at each request.
 */
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"

#include "Common/AudioEngine/ChannelClasses/ContentRef.h"
#include "Common/AudioEngine/ChannelClasses/ILiveSession.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/Core/CoreData/CDKit.h"

GroupInfo::GroupInfo(AudioEngine* engine, SampleDataPool* pool) : m_pEngine(engine)
{
    bind(engine, pool);
}

// Stores pointers in the group and its channels and sends nothing to the engine.
void GroupInfo::bind(AudioEngine* engine, SampleDataPool* pool)
{
    m_pEngine = engine;
    for (MidiChannel& c : m_aChannels) c.bind(engine, pool);
}

AudioEngine& GroupInfo::engine() const
{
    return m_pEngine != nullptr ? *m_pEngine : AudioEngine::get();
}

std::int32_t GroupInfo::getOutputPeak() const
{
    return engine().getGroupPeak(m_iGroupIndex);
}

MidiChannel* GroupInfo::getMidiChannel(int index)
{
    if (index == -1) {
        if (m_eMode == eGroupDataModeKeys) return &m_aChannels[kKeysIndex];
        // The pad screens write the current channel directly: a value outside the pads selects pad 0.
        const int pad = (m_iCurrentChannel >= 0 && m_iCurrentChannel < kPadCount) ? m_iCurrentChannel : 0;
        return &m_aChannels[static_cast<std::size_t>(pad)];
    }
    // Index 16 gives the keys channel, while 17 or an out-of-range 40 both end at the recorder
    // channel.
    if (index >= 0 && index <= kKeysIndex) return &m_aChannels[static_cast<std::size_t>(index)];
    return &m_aChannels[kRecorderIndex];
}

int GroupInfo::getCurrentChannel() const
{
    switch (m_eMode) {
    case eGroupDataModePads:
        // Returned as stored, so it may lie outside the pads, where getMidiChannel(-1) would fall
        // back to pad 0.
        return m_iCurrentChannel;
    case eGroupDataModeKeys:
        return kKeysIndex;
    case eGroupDataModeRecorder:
        return kRecorderIndex;
    }
    return -1;
}

void GroupInfo::setChannelGroupMode(eGroupDataMode mode)
{
    if (mode == m_eMode) return;
    // The mode being left is held first, so its sample uses are given back before the new mode
    // asks the pool for slots. The recorder mode has nothing to hold or reload.
    if (m_eMode == eGroupDataModeKeys)
        m_aChannels[kKeysIndex].setHold(true);
    else if (m_eMode == eGroupDataModePads)
        for (int i = 0; i < kPadCount; ++i) m_aChannels[static_cast<std::size_t>(i)].setHold(true);
    m_eMode = mode;
    if (mode == eGroupDataModeKeys)
        m_aChannels[kKeysIndex].setHold(false);
    else if (mode == eGroupDataModePads)
        for (int i = 0; i < kPadCount; ++i) m_aChannels[static_cast<std::size_t>(i)].setHold(false);
}

bool GroupInfo::isOriginal(eGroupDataMode mode) const
{
    // A negative mode turns into a huge unsigned index, so the one comparison rejects both ends.
    const auto i = static_cast<std::size_t>(mode);
    return i < m_aOriginal.size() && m_aOriginal[i];
}

void GroupInfo::setOriginal(eGroupDataMode mode, bool original)
{
    const auto i = static_cast<std::size_t>(mode);
    if (i < m_aOriginal.size()) m_aOriginal[i] = original;
}

void GroupInfo::setMuteFX1(bool mute)
{
    m_bMuteFX1 = mute;
    // The loop stops at the keys channel; the recorder is muted below by its engine channel
    // number, with 0 naming the first effect slot.
    for (int i = 0; i <= kKeysIndex; ++i) m_aChannels[static_cast<std::size_t>(i)].setMuteFX1(mute);
    engine().setFXMuteForChannelAndPad(mute, 0, m_iRecorderChannelNumber);
    livesession::markProjectEdited();
}

void GroupInfo::setMuteFX2(bool mute)
{
    m_bMuteFX2 = mute;
    for (int i = 0; i <= kKeysIndex; ++i) m_aChannels[static_cast<std::size_t>(i)].setMuteFX2(mute);
    engine().setFXMuteForChannelAndPad(mute, 1, m_iRecorderChannelNumber);
    livesession::markProjectEdited();
}

void GroupInfo::setVolume(float volume)
{
    m_fVolume = volume;
    // All 18 channels get the group volume as a separate engine value, so each channel's own
    // volume is kept.
    for (int i = 0; i < kChannelCount; ++i)
        engine().setChannelVolumeGroup(engine::channelFor(m_iGroupIndex, i), volume);
    livesession::markProjectEdited();
}

void GroupInfo::setPanning(float pan)
{
    m_fPan = pan;
    // Unlike the volume, this overwrites the own panning of the pads and the keys channel.
    for (int i = 0; i <= kKeysIndex; ++i) m_aChannels[static_cast<std::size_t>(i)].setPanning(pan);
    livesession::markProjectEdited();
}

void GroupInfo::setMute(bool mute)
{
    m_bMute = mute;
    livesession::markProjectEdited();
}

bool GroupInfo::isAllEmpty() const
{
    switch (m_eMode) {
    case eGroupDataModePads:
        // A held pad counts as filled, because only kEmpty passes the test.
        for (int i = 0; i < kPadCount; ++i)
            if (m_aChannels[static_cast<std::size_t>(i)].getLoadState() != MidiChannel::kEmpty) return false;
        return true;
    case eGroupDataModeKeys:
        return m_aChannels[kKeysIndex].getLoadState() == MidiChannel::kEmpty;
    case eGroupDataModeRecorder:
        return false;
    }
    return false;
}

void GroupInfo::setKit(const CDKit* kit)
{
    m_sKitURI = contentref::uriOf(kit);
}

CDKit* GroupInfo::getKit() const
{
    // Null when no kit is set, when its row is gone or when the URI names an object of another
    // class.
    return contentref::resolveAs<CDKit>(m_sKitURI);
}

std::string GroupInfo::getKitRelativePath() const
{
    const CDKit* kit = getKit();
    return kit != nullptr ? kit->rel_path() : std::string();
}

std::string GroupInfo::getKitName() const
{
    const CDKit* kit = getKit();
    return kit != nullptr ? kit->name() : std::string();
}
