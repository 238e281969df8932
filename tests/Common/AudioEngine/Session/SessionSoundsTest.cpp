/*
 * Loads library samples into a live session and checks where they land and what is posted about
 * it. Each test gets a fresh Core Data store on top of the session fixture, writes a real WAV into
 * the user library and registers it there as a sample. One test loads on the main thread and
 * follows the notifications; the other calls the browser interface from a second thread while the
 * main run loop is pumped to carry the load out.
 */
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/SoundBrowser/DVBrowserSession.h"
#include "platform/data/Context.h"
#include "tests/Common/AudioEngine/ChannelClasses/LiveSetupFixture.h"
#include "tests/Common/AudioEngine/Session/SessionFixture.h"
#include "tests/support/ToneWav.h"

#include <atomic>
#include <filesystem>
#include <thread>

using sessiontest::SessionFixture;

// Library samples loaded through the session, from the main thread and from a browser loader's queue.
class SessionSoundsTest : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        static int counter = 0;
        // The counter gives each test in the process a store of its own (session-1, session-2 and
        // so on), so samples added by one test are not found by the next.
        ASSERT_TRUE(CoreDataManager::sharedInstance().setupCoreDataStackWithStoreURL(
            dvtest::sandboxFile("stores/session-" + std::to_string(++counter) + ".sqlite")));
        context = CoreDataManager::sharedInstance().getManagedContext();
        ASSERT_TRUE(context);
        ASSERT_TRUE(livetest::addUserLibrary(*context));
    }
    void TearDown() override
    {
        // The fixture's hold on the context goes first, then the store, then the session: the
        // reverse of SetUp.
        context.reset();
        CoreDataManager::sharedInstance().shutDown();
        SessionFixture::TearDown();
    }

    CDSample* librarySample(const std::string& name)
    {
        const std::string rel = "User Library/Samples/" + name + ".wav";
        const std::string path = ConstStrings::sharedString().userContentPath() + "/" + rel;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The temporary stream closes at the end of this statement, so the whole file is on disk
        // before the sample is registered.
        std::ofstream(path, std::ios::binary) << dvtest::toneWavBytes(44100, 1, 2000);
        return livetest::addSample(*context, rel, name);
    }

    std::shared_ptr<data::Context> context;
};

TEST_F(SessionSoundsTest, ASampleLoadsIntoTheCurrentChannelAndMarksTheGroupChanged)
{
    CDSample* sample = librarySample("snare");
    ASSERT_NE(sample, nullptr);
    GroupInfo& group = *ProjectInfo::get().getGroup(0);
    group.setCurrentChannel(4);
    // Set beforehand so that the check below shows the load itself clearing the flag.
    group.setOriginal(true);

    ASSERT_TRUE(session->LoadSample(sample));
    MidiChannel& channel = *group.getMidiChannel(4);
    EXPECT_EQ(channel.getZoneCount(), 1);
    EXPECT_EQ(channel.getSampleURI(), sample->uriRepresentation());
    EXPECT_EQ(session->HasCurrentGroupChanged(), GroupDirtyLevelNewSound);
    EXPECT_FALSE(group.isOriginal());
    EXPECT_TRUE(wasPosted(sessionnote::kSampleWillLoadNotification));
    EXPECT_FALSE(wasPosted(sessionnote::kSampleDidLoadNotification));
    // The completion goes through the main queue: absent right after the load, present once the
    // queue has been drained.
    drainMainQueue();
    const auto it = std::find_if(posted.begin(), posted.end(), [](const sessiontest::Posted& p) {
        return p.name == sessionnote::kSampleDidLoadNotification;
    });
    ASSERT_NE(it, posted.end());
    EXPECT_EQ(it->object.integerOr(-1), channel.getChannelNumber());

    // Deleting the library sample clears it from the project.
    posted.clear();
    session->RemoveSampleIDURLFromCurrProject(sample->uriRepresentation());
    EXPECT_EQ(channel.getZoneCount(), 0);
    EXPECT_TRUE(wasPosted(sessionnote::kGroupButtonColorChange));

    // A failed load posts no completion.
    posted.clear();
    EXPECT_FALSE(session->LoadSample(nullptr));
    drainMainQueue();
    EXPECT_FALSE(wasPosted(sessionnote::kSampleDidLoadNotification));
}

TEST_F(SessionSoundsTest, TheBrowsersLoadsFromABackgroundQueueRunOnTheMainThreadIntoTheirTargetGroup)
{
    CDSample* sample = librarySample("kick");
    ASSERT_NE(sample, nullptr);
    IBrowserSession* browser = browserSession();
    ASSERT_NE(browser, nullptr);
    GroupInfo& target = *ProjectInfo::get().getGroup(2);
    target.setCurrentChannel(1);
    // The selected group differs from the target, so a load that followed the selection would not
    // reach group 2.
    session->SetSelectedGroup(0);

    std::atomic<bool> done{false};
    bool loaded = false;
    std::thread loader([&] {
        loaded = browser->LoadSample(sample, *context, target);
        done.store(true);
    });
    // The load waits for the main loop.
    EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return done.load(); }, 10.0));
    // Joining before pumping the loop would hang, as the loader waits for this thread. After the
    // join, the plain bool can be read without a race.
    loader.join();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(target.getMidiChannel(1)->getZoneCount(), 1);
    EXPECT_EQ(ProjectInfo::get().getGroup(0)->getMidiChannel(1)->getZoneCount(), 0);

    browser->SetCurrentGroupChanged(GroupDirtyLevelSampleSettings);
    EXPECT_EQ(browser->HasCurrentGroupChanged(), GroupDirtyLevelSampleSettings);
}
