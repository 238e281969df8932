/*
 * Builds a working session for each test, records what it posts and takes it down again. SetUp()
 * prepares the live setup first, then the session and its scene, and starts listening last, so
 * posted begins without the notifications of the setup. Tests act through session and read the
 * results from posted or usage(), calling drainMainQueue() when work waits on the main queue.
 */
#pragma once
// The application's session after start-up, with one scene selected, on the process-wide engine and a
// fresh live setup. Every notification is recorded (name and object), the main queue is drained on
// request, and usage events are read back from the analytics sink's file.

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Services/Analytics/AnalyticsSink.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace sessiontest {

struct Posted
{
    std::string name;
    foundation::Value object;
};

struct UsageEvent
{
    std::string name;
    std::map<std::string, std::string> params;
};

class SessionFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        foundation::markMainThread();
        // Shared by the tests of one process, so each gets its own defaults file and sees no
        // settings from an earlier test.
        static int n = 0;
        defaults = std::make_unique<foundation::UserDefaults>(
            dvtest::sandboxFile("session-fixture-" + std::to_string(++n) + ".plist"));
        ProjectInfo::resetForTesting(&AudioEngine::get(), defaults.get());
        ProjectInfo::get().getMetronome().setMetronome(false);
        session = &createSessionMgr();
        session->Initialize();
        session->GetProjectData().GetSceneList().AddSceneAtEnd(SceneItem());
        sceneId = session->GetProjectData().GetSceneList().GetSceneIDForPos(0);
        // Needs the scene added just above, whose id is known only once it is in the list.
        session->SetSelectedScene(SelectedScene(sceneId), false);
        session->RefreshChannelSetup();
        // As the editing operations do: the history holds the state the tests start from.
        session->CaptureUndoPoint("Start", -1);
        drainMainQueue();
        AnalyticsSink::shared().startSession("ABCDEFGHIJ0123456789");
        // Comes after startSession(), so events written up to here are left out of usage().
        markUsage();
        token = foundation::NotificationCenter::defaultCenter().addObserver(
            "",
            [this](const foundation::Notification& note) {
                posted.push_back({note.name, note.object});
            },
            this);
    }
    void TearDown() override
    {
        // The callback captures this, so it has to go before the fixture does. Removing it first
        // also keeps the teardown's own notifications out of posted.
        foundation::NotificationCenter::defaultCenter().removeObserver(token);
        AnalyticsSink::shared().startSession("");
        session->m_pSequencer->m_nTransportState = Sequencer::kStopped;
        destroySessionMgr();
        // Runs work still queued after the session is gone, so that it does not turn up in the
        // next test.
        drainMainQueue();
    }

    static void drainMainQueue()
    {
        // Stops at the first turn that handles nothing. The limit of 100 keeps work that queues
        // itself again from hanging the test.
        for (int turn = 0; turn < 100 && foundation::RunLoop::main().runOnce() > 0; ++turn) {}
    }

    std::vector<std::string> postedNames() const
    {
        std::vector<std::string> names;
        for (const Posted& p : posted) names.push_back(p.name);
        return names;
    }
    bool wasPosted(const std::string& name) const
    {
        for (const Posted& p : posted)
            if (p.name == name) return true;
        return false;
    }

    // Usage events from now on.
    void markUsage()
    {
        // Opening at the end makes tellg() the file's size. A file that does not exist yet gives
        // 0, so later events are read from its beginning.
        std::ifstream in(AnalyticsSink::eventsFilePath(), std::ios::ate);
        usageStart = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    }
    std::vector<UsageEvent> usage() const
    {
        std::vector<UsageEvent> out;
        std::ifstream in(AnalyticsSink::eventsFilePath());
        in.seekg(usageStart);
        std::string line;
        while (std::getline(in, line)) {
            // With exceptions switched off, a line that is not valid JSON comes back as discarded
            // and is skipped.
            const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded() || j.value("type", "") != "event") continue;
            UsageEvent e;
            e.name = j.value("name", "");
            // Strings are stored without quotes and other values as their JSON text, so a number 3
            // is compared as "3".
            if (j.contains("params"))
                for (const auto& [key, value] : j["params"].items())
                    e.params[key] = value.is_string() ? value.get<std::string>() : value.dump();
            out.push_back(std::move(e));
        }
        return out;
    }
    std::vector<std::string> usageNames() const
    {
        std::vector<std::string> names;
        for (const UsageEvent& e : usage()) names.push_back(e.name);
        return names;
    }

    std::unique_ptr<foundation::UserDefaults> defaults;
    // Not owned here: createSessionMgr() provides it and destroySessionMgr() ends it, so it must
    // not be used after TearDown().
    SessionMgr* session = nullptr;
    int sceneId = -1;
    foundation::ObserverToken token = foundation::kInvalidObserverToken;
    std::vector<Posted> posted;
    std::streamoff usageStart = 0;
};

} // namespace sessiontest
