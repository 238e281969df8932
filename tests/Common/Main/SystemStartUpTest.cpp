// The start-up shared by the application delegate and the window-less play mode, on a real session: its
// steps run once each, in their order.
#include "Common/Main/SystemStartUp.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordedStartUp : public SystemStartUp
{
public:
    std::vector<std::string> steps;

protected:
    void sessionInitialized(SessionMgr&) override { steps.push_back("session"); }
    void setupRoutingController() override
    {
        steps.push_back(CoreDataManager::sharedInstance().isStopping() ? "routing, no content" : "routing");
    }
    void updateAudioRoute() override { steps.push_back("route"); }
    void startAudioSession(bool startUnit) override
    {
        steps.push_back(startUnit ? "audio with unit" : "audio");
    }
};

} // namespace

TEST(SystemStartUp, RunsItsStepsOnceInOrder)
{
    foundation::markMainThread();
    SessionMgr& session = createSessionMgr();
    RecordedStartUp startUp;
    startUp.startEngineSystem(session);
    EXPECT_EQ(startUp.steps, (std::vector<std::string>{"session", "routing", "route", "audio with unit"}));
    CoreDataManager::sharedInstance().shutDown();
    destroySessionMgr();
}
