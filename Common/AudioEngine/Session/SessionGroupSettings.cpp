/*
 * Keeps the settings of each group: mode, colours, mute, scale, chords, arpeggiator and pressure.
 * A typical setter turns away an invalid group, stores the value in m_pRunTimeData, hands it to
 * m_pSequencer, which plays by it, and then logs the change. The active chord type follows from
 * the scale and the chord mode, so it is read back from the run-time data before the sequencer
 * gets it. A change of group mode or pad colour edits the song instead: it ends a recording first
 * and captures an undo point once the new state is in place. Loading a project brings both stores
 * into line in one pass.
 */
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/AudioEngine/Session/SessionPost.h"
#include "Common/Services/Analytics/Analytics.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"

#include <array>

namespace {

using sessionpost::post;

// The arpeggiator feature of the feature-discovery catalogue, and its first step.
constexpr int kArpFeature = 12;
constexpr int kArpFeatureStep = 0;
// The arpeggiator rate that counts as untouched (events per bar).
constexpr int kDefaultArpRate = 4;
// The timeline shows a muted group in this colour.
constexpr std::int32_t kMutedTimelineColor = 17;
// One colour index per group, in group order. Should kGroupCount grow, the added groups would
// silently get 0 until values are added here.
constexpr std::array<std::int32_t, engine::kGroupCount> kDefaultGroupColors{1, 3, 5, 7};

// The handler and the switch below belong to the process, not to one session.
SessionMgr::FeatureStepHandler g_featureStepHandler = nullptr;
// While false, a new arpeggiator rate does not complete the step; setting the mode or the octaves
// still does.
bool g_arpRateStep = true;

void markFeatureStepComplete(int feature, int step)
{
    if (g_featureStepHandler != nullptr) g_featureStepHandler(feature, step);
}

} // namespace

void SessionMgr::SetFeatureStepHandler(FeatureStepHandler handler, bool arpRateStep)
{
    g_featureStepHandler = handler;
    g_arpRateStep = arpRateStep;
}

DVChordModeEnum SessionMgr::GetChordModeForType(int type)
{
    // Both harmonizer families, from 200 and from 300, share one range. Types outside the two
    // ranges, such as 0, 1 or 307, give DVChordModeOff.
    if (type >= 400 && type <= 415) return DVChordModeChordSet;
    if (type >= 200 && type <= 306) return DVChordModeHarmonizer;
    return DVChordModeOff;
}

// ---- groups ----

void SessionMgr::SetGroupMode(int group, eGroupDataMode mode)
{
    if (!engine::isValidGroup(group)) return;
    // Read before StopRecording, since afterwards the session no longer tells that a recording was
    // running.
    const bool wasRecording = IsRecording();
    // A running audio recording is dropped: its group is about to change what it plays.
    StopRecording(true);
    // Playback ends only together with a recording; otherwise it goes on through the mode change.
    if (wasRecording) StopPlaying();
    // Choosing the present mode keeps patterns, scenes and undo steps as they are, and only passes
    // the modes to the channel setup again.
    if (m_pProjectData->GetGroupMode(group) == mode) {
        m_pProjectData->SetGroupMode(group, mode);
        RefreshChannelSetup();
        return;
    }
    // Posted while the old mode and its patterns are still in place; kGroupModeDidChange follows
    // once the scenes match the new mode.
    post(sessionnote::kGroupModeWillChange);
    m_pProjectData->SetGroupMode(group, mode);
    RefreshChannelSetup();
    m_pProjectData->ResetPatternsForGroup(group);
    SetSelectedPattern(SelectedPattern(group, 0), false);
    RefreshSelectedPattern();

    // The group starts its new mode with one empty pattern, used by the current scene only.
    SceneList& scenes = m_pProjectData->GetSceneList();
    const int current = GetCurrentSceneID();
    const auto slot = static_cast<std::size_t>(group);
    for (int pos = 0; pos < scenes.GetNumberOfScenes(); ++pos) {
        SceneItem scene;
        if (!scenes.GetSceneForPos(pos, scene)) continue;
        // A slot of -1 means that the scene plays no pattern of this group. With three scenes and
        // the second one current, the group's slots become -1, 0, -1; the slots of the other
        // groups keep their values. The scene is a copy, so SetScene has to write it back.
        scene.m_aPatterns[slot] = scene.m_nSceneID == current ? 0 : -1;
        scenes.SetScene(scene);
    }
    // Repeated because the scene slots have changed since the first refresh.
    RefreshSelectedPattern();
    post(sessionnote::kTimelineRebuild);
    post(sessionnote::kGroupModeDidChange);
    // Captured last, so that the undo step holds the new mode together with the reset patterns and
    // scenes.
    CaptureUndoPoint("Change Group Mode", group);
}

void SessionMgr::RefreshChannelSetup()
{
    // ProjectInfo keeps its own copy of each group's mode. Whatever changes the modes in the song
    // must call this afterwards, or the channel setup goes on with the old ones.
    ProjectInfo& info = ProjectInfo::get();
    for (int g = 0; g < engine::kGroupCount; ++g)
        if (GroupInfo* setup = info.getGroup(g)) setup->setChannelGroupMode(m_pProjectData->GetGroupMode(g));
}

std::int32_t SessionMgr::GetGroupColor(int group) const
{
    return m_pProjectData->GetGroupColor(group);
}

std::int32_t SessionMgr::GetGroupColorForTimeline(int group) const
{
    // This asks for the effective mute, so a group silenced automatically during a recording
    // changes colour too.
    return GetGroupMute(group) ? kMutedTimelineColor : GetGroupColor(group);
}

void SessionMgr::SetDefaultGroupColors()
{
    for (int g = 0; g < engine::kGroupCount; ++g)
        SetGroupColor(g, kDefaultGroupColors[static_cast<std::size_t>(g)], false);
}

std::int32_t SessionMgr::GetColorForPad(int group, int pad) const
{
    // Pads have colours of their own only in a pads group; in other modes each pad shows the
    // group's colour.
    if (m_pProjectData->GetGroupMode(group) == eGroupDataModePads)
        return m_pProjectData->GetPadColor(group, pad);
    return GetGroupColor(group);
}

std::int32_t SessionMgr::GetColorForSelectedPad() const
{
    const int group = m_iSelectedGroup;
    if (m_pProjectData->GetGroupMode(group) != eGroupDataModePads) return GetGroupColor(group);
    const GroupInfo* setup = ProjectInfo::get().getGroup(group);
    // Without a channel setup the colour of pad 0 stands in.
    return m_pProjectData->GetPadColor(group, setup != nullptr ? setup->getCurrentChannel() : 0);
}

void SessionMgr::SetColorForPad(int group, int pad, std::int32_t color)
{
    StopRecording(false);
    Analytics::passCheckpoint(kALCOLORChangePad, kALCOLOR_HueIndex, Analytics::toString(color));
    m_pProjectData->SetPadColor(group, pad, color);
    CaptureUndoPoint("Change Pad Color", group);
    // After the caller's own updates: the pad buttons read the colour when the notification arrives.
    foundation::dispatch::mainQueue().async([pad] {
        // The pad is captured by value because this runs after the method has returned; it travels
        // as the notification's value.
        foundation::NotificationCenter::defaultCenter().post(sessionnote::kPadButtonColorChange, nullptr,
                                                             foundation::Value(pad));
    });
}

bool SessionMgr::GetGroupMute(int group) const
{
    // The automatic state mutes a group only while another group is selected, so the answer can
    // change with the selection although the stored state does not.
    const eGroupMuteState state = m_pRunTimeData->GetGroupMuteState(group);
    // The group being recorded into is never shown muted by the recording.
    return (state == eGroupMuteStateAutoRecording && group != m_iSelectedGroup) ||
           state == eGroupMuteStateUser;
}

void SessionMgr::SetGroupMute(int group, bool mute)
{
    if (!engine::isValidGroup(group)) return;
    eGroupMuteState state = eGroupMuteStateUser;
    if (!mute) {
        // Taking back a mute while the selected group records audio, with the speaker state not
        // external, leads to the automatic state instead of none. With group 0 selected and
        // recording, unmuting group 2 this way leaves GetGroupMute(2) true, now because of the
        // recording and no longer by the user's choice.
        const bool recordingThroughSpeaker = IsRecording() &&
                                             GetGroupMode(m_iSelectedGroup) == eGroupDataModeRecorder &&
                                             ProjectInfo::get().getSpeakerState() != Audio::kSpeakerExternal;
        state = recordingThroughSpeaker ? eGroupMuteStateAutoRecording : eGroupMuteStateNone;
    }
    m_pRunTimeData->SetGroupMuteState(group, state);
    // The state must be stored first: the sequencer gets the effective mute that GetGroupMute
    // derives from it, which may differ from the argument.
    m_pSequencer->muteGroup(group, GetGroupMute(group));
    ReplanGroup(group, m_pSequencer->GetCurrMusicTime());
    post(sessionnote::kTimelineRebuild);
}

// ---- keys ----

void SessionMgr::SetRootKey(int group, DVScaleRootEnum root)
{
    if (!engine::isValidGroup(group)) return;
    m_pRunTimeData->SetScaleRoot(group, root);
    // Must come before the logging, which reads the key back from the sequencer.
    m_pSequencer->SetRootKey(group, root);
    LogScaleAnalytics(group);
}

DVScaleRootEnum SessionMgr::GetRootKey(int group) const
{
    if (!engine::isValidGroup(group)) return static_cast<DVScaleRootEnum>(0);
    return static_cast<DVScaleRootEnum>(m_pSequencer->GetRootKey(group));
}

void SessionMgr::SetScale(int group, DVScaleTypeEnum scale)
{
    if (!engine::isValidGroup(group)) return;
    // Chord types are remembered per scale and chord mode, so a new scale can bring up another
    // type without anyone choosing one. Comparing the active type before and after finds this, and
    // only then is the sequencer given a chord type and the chord logged.
    const DVChordTypeEnum before = m_pRunTimeData->GetActiveChordType(group);
    m_pRunTimeData->SetScaleType(group, scale);
    m_pSequencer->SetScale(group, scale);
    const DVChordTypeEnum after = m_pRunTimeData->GetActiveChordType(group);
    if (after != before) {
        m_pSequencer->SetChordType(group, after);
        LogChordAnalytics(group);
    }
    LogScaleAnalytics(group);
}

DVScaleTypeEnum SessionMgr::GetScale(int group) const
{
    if (!engine::isValidGroup(group)) return DVScaleTypeChromatic;
    return static_cast<DVScaleTypeEnum>(m_pSequencer->GetScale(group));
}

void SessionMgr::SetChordType(int group, DVChordTypeEnum type)
{
    if (!engine::isValidGroup(group)) return;
    // A type one past the end of its family (as the relative index still reads them) is its family's last.
    if (type == DVChordTypeChromaticLast + 1 || type == DVChordTypeScaleLast + 1)
        type = static_cast<DVChordTypeEnum>(type - 1);
    // Derived after the correction above, so that a type one past its family's end still gets its
    // family's mode.
    const DVChordModeEnum mode = GetChordModeForType(type);
    // Stored under the present scale and the type's own mode, which leaves the types remembered
    // for other combinations alone. Type 405, for example, goes to the chord set; the next line
    // then makes that mode the active one.
    m_pRunTimeData->SetChordType(group, m_pRunTimeData->GetScaleType(group), mode, type);
    m_pRunTimeData->SetActiveChordMode(group, mode);
    m_pSequencer->SetChordType(group, type);
    LogChordAnalytics(group);
}

DVChordTypeEnum SessionMgr::GetChordType() const
{
    return m_pRunTimeData->GetActiveChordType(m_iSelectedGroup);
}

void SessionMgr::SetChordMode(int group, DVChordModeEnum mode)
{
    if (!engine::isValidGroup(group)) return;
    m_pRunTimeData->SetActiveChordMode(group, mode);
    // The sequencer is told only a chord type, never a mode, so a change of mode reaches it as the
    // type remembered for that mode.
    m_pSequencer->SetChordType(group, m_pRunTimeData->GetActiveChordType(group));
    LogChordAnalytics(group);
}

DVChordModeEnum SessionMgr::GetChordMode(int group) const
{
    return m_pRunTimeData->GetActiveChordMode(group);
}

int SessionMgr::GetChordTypeRelativeIndex() const
{
    // The position within the type's family, for the selected group: 305 gives 5, 203 gives 3 and
    // 412 gives 12, while 0 and 1 stand for themselves. The upper bounds 307 and 215 let a value
    // one past a family's last type still be read within that family.
    const int type = GetChordType();
    if (type == 0 || type == 1) return type;
    if (type >= 300 && type <= 307) return type - 300;
    if (type >= 200 && type <= 215) return type - 200;
    return type - 400;
}

// ---- arpeggiator ----

void SessionMgr::SetArpEnabled(int group, bool on)
{
    if (!engine::isValidGroup(group)) return;
    // This switches the running arpeggiator only. The user's own switch lives in the run-time data
    // and is set by SetArpEnabledUser, so the two can differ.
    m_pSequencer->SetArpEnabled(group, on);
}

bool SessionMgr::GetArpEnabled(int group) const
{
    return engine::isValidGroup(group) && m_pSequencer->IsArpEnabled(group);
}

void SessionMgr::SetArpEnabledUser(int group, bool on)
{
    if (!engine::isValidGroup(group)) return;
    m_pRunTimeData->SetArpEnabled(group, on);
    // The switch is already stored as off, so the rate reported here is 0. Switching on is not
    // logged.
    if (!on) LogArpAnalytics(group);
}

bool SessionMgr::GetArpEnabledUser() const
{
    return m_pRunTimeData->GetArpEnabled(m_iSelectedGroup);
}

void SessionMgr::SetArpRate(int group, int rate, int pad)
{
    if (!engine::isValidGroup(group)) return;
    m_pSequencer->SetArpRate(group, rate, pad);
    m_pRunTimeData->SetArpRate(group, rate);
    // A pad of 0 or more sets that pad's rate, which is neither logged nor counted as trying the
    // feature; a negative pad means the whole group.
    if (pad >= 0) return;
    LogArpAnalytics(group);
    // Going back to the default rate of 4 does not complete the step.
    if (rate != kDefaultArpRate && g_arpRateStep) markFeatureStepComplete(kArpFeature, kArpFeatureStep);
}

int SessionMgr::GetArpRate(int group, int pad) const
{
    return engine::isValidGroup(group) ? m_pSequencer->GetArpRate(group, pad) : 0;
}

void SessionMgr::SetArpMode(int group, DVArpModeEnum mode)
{
    if (!engine::isValidGroup(group)) return;
    m_pSequencer->SetArpMode(group, mode);
    m_pRunTimeData->SetArpMode(group, mode);
    LogArpAnalytics(group);
    // Unlike the rate, any mode completes the step, even the one already set.
    markFeatureStepComplete(kArpFeature, kArpFeatureStep);
}

DVArpModeEnum SessionMgr::GetArpMode() const
{
    if (!engine::isValidGroup(m_iSelectedGroup)) return m_pRunTimeData->GetArpMode(m_iSelectedGroup);
    return static_cast<DVArpModeEnum>(m_pSequencer->GetArpMode(m_iSelectedGroup));
}

void SessionMgr::SetArpNumOctaves(int group, int count)
{
    if (!engine::isValidGroup(group)) return;
    m_pSequencer->SetArpNumOctaves(group, count);
    m_pRunTimeData->SetArpOctaves(group, count);
    LogArpAnalytics(group);
    markFeatureStepComplete(kArpFeature, kArpFeatureStep);
}

int SessionMgr::GetArpNumOctaves() const
{
    return engine::isValidGroup(m_iSelectedGroup) ? m_pSequencer->GetArpNumOctaves(m_iSelectedGroup) : 0;
}

void SessionMgr::SetPressureMode(DVPressureMode mode)
{
    // The sequencer is not told of the pressure mode; the notification announces the change.
    m_pRunTimeData->SetPressureMode(m_iSelectedGroup, mode);
    post(sessionnote::k3DTouchPerformanceModeChanged);
}

DVPressureMode SessionMgr::GetPressureMode() const
{
    return m_pRunTimeData->GetPressureMode(m_iSelectedGroup);
}

void SessionMgr::ApplyKeyboardSettingsToSequencer(const ProjectRunTimeData& loaded)
{
    // Values go from the loaded data into the session's own, and the sequencer is then fed from
    // the session's own, so both end up with the same settings.
    ProjectRunTimeData& own = *m_pRunTimeData;
    for (int g = 0; g < engine::kGroupCount; ++g) {
        own.SetScaleRoot(g, loaded.GetScaleRoot(g));
        own.SetScaleType(g, loaded.GetScaleType(g));
        // The three remembered chord types: chromatic harmonizer, in-scale harmonizer, chord set.
        for (const auto& [scale, mode] : {std::pair{DVScaleTypeChromatic, DVChordModeHarmonizer},
                                          std::pair{DVScaleTypeMajor, DVChordModeHarmonizer},
                                          std::pair{DVScaleTypeChromatic, DVChordModeChordSet}})
            own.SetChordType(g, scale, mode, loaded.GetChordType(g, scale, mode));
        // The active chord type depends on the scale, the remembered types and this mode, so all
        // of them must be copied before it is read for the sequencer below.
        own.SetActiveChordMode(g, loaded.GetActiveChordMode(g));
        m_pSequencer->SetRootKey(g, own.GetScaleRoot(g));
        m_pSequencer->SetScale(g, own.GetScaleType(g));
        m_pSequencer->SetChordType(g, own.GetActiveChordType(g));

        // The user's switch is taken over as saved, even though the sequencer's arpeggiator is
        // turned off below.
        own.SetArpEnabled(g, loaded.GetArpEnabled(g));
        own.SetArpRate(g, loaded.GetArpRate(g));
        own.SetArpMode(g, loaded.GetArpMode(g));
        own.SetArpOctaves(g, loaded.GetArpOctaves(g));
        // A loaded project never starts with a running arpeggiator or note repeat.
        m_pSequencer->SetArpEnabled(g, false);
        // The pad of -1 sets the rate for the whole group.
        m_pSequencer->SetArpRate(g, own.GetArpRate(g), -1);
        m_pSequencer->SetArpMode(g, own.GetArpMode(g));
        m_pSequencer->SetArpNumOctaves(g, own.GetArpOctaves(g));
        own.SetPressureMode(g, loaded.GetPressureMode(g));
    }
}
