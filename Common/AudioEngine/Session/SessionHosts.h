#pragma once
// The session's side of the interfaces through which the document readers and writers, the sound
// browser's loaders and the audio unit, all in layers below it, reach it. Each forwards to the session;
// kept apart so the session's own header needs none of those layers. Private to the session folder.

#include "Common/AudioEngine/AudioLoop/RemoteIO.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/SoundBrowser/DVBrowserSession.h"
#include "Common/ProjectIO/FileRW/IDocumentSession.h"

class SessionDocumentHost final : public IDocumentSession
{
public:
    explicit SessionDocumentHost(SessionMgr& session) : m_session(session) {}

    bool HasCurrentProjectChanged() const override { return m_session.IsCurrentProjectEdited(); }
    void SetCurrentProjectEdited(bool edited) override { m_session.SetCurrentProjectEdited(edited); }
    bool GetGroupMute(int group) const override { return m_session.GetGroupMute(group); }
    void SetGroupMute(int group, bool mute) override { m_session.SetGroupMute(group, mute); }
    void SetSelectedGroup(int group) override { m_session.SetSelectedGroup(group); }

private:
    SessionMgr& m_session;
};

// The sound browser's loads run on a loader's background queue; see SessionHosts.cpp for how they reach
// the live setup.
class SessionBrowserHost final : public IBrowserSession
{
public:
    explicit SessionBrowserHost(SessionMgr& session) : m_session(session) {}

    bool LoadKit(CDKit* kit, data::Context& context, GroupInfo& target) override;
    bool LoadInstrument(CDInstrument* instrument, data::Context& context, GroupInfo& target) override;
    bool LoadSample(CDSample* sample, data::Context& context, GroupInfo& target) override;
    int HasCurrentGroupChanged() const override { return m_session.HasCurrentGroupChanged(); }
    void SetCurrentGroupChanged(int level) override;
    void RemoveSampleIDURLFromCurrProject(const std::string& uri) override
    {
        m_session.RemoveSampleIDURLFromCurrProject(uri);
    }

private:
    SessionMgr& m_session;
};

class SessionRemoteIOHost final : public RemoteIOHost
{
public:
    int getMicState() override;
    void setMicState(int state) override;
    void setMicrophoneAvailable(bool available) override;
    void setSessionRestartNeeded(bool needed) override;
    void reapplyEffectSlots() override;
    bool isMonitorOn() override;
    // The audio-input page's headphone-monitoring switch, kept for the audio unit's resets.
    static void setIsMonitorOn(bool on);
};

struct SessionMgr::Hosts
{
    explicit Hosts(SessionMgr& session) : documents(session), browser(session) {}
    SessionDocumentHost documents;
    SessionBrowserHost browser;
    SessionRemoteIOHost remoteIO;
};
