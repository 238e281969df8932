// The pack preview player against a loopback content server: real downloads, real FFmpeg decoding and
// a stepped null sound device, with the main run loop on a manual clock so the 10 s wait and the progress
// timer fire only when the test moves time.
#include "Common/Services/SoundPacks/DVPrehearItemsPlayer.h"
#include "Common/Services/Analytics/AnalyticsSink.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/foundation/Log.h"
#include "platform/media/NetworkStreamPlayer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RealtimeGuard.h"
#include "tests/support/ToneWav.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

constexpr int kTrackFrames = 22050; // half a second

// Keeps selections and status changes in full order, so that a missing or repeated callback shows
// up, but only the latest progress value.
class Recorder : public DVPrehearItemsPlayerDelegate
{
public:
    void itemAtIndexWasSelected(unsigned index, const std::string& name) override
    {
        selected.push_back(std::to_string(index) + " " + name);
    }
    void prehearPlayerStatusChanged(DVPrehearPlayerStatus status) override { statuses.push_back(status); }
    void progressWasUpdated(float value) override { progress = value; }
    void bufferIsEmpty() override { ++empties; }
    void bufferIsFull() override { ++fulls; }
    std::string packName() override { return "Dusty Breaks"; }

    std::vector<std::string> selected;
    std::vector<int> statuses;
    // Starts outside the 0 to 1 range of real progress, so "never told" differs from the 0 sent on
    // stopping.
    float progress = -1.0f;
    int empties = 0;
    int fulls = 0;
};

// Joins the player to a local server, a device that moves only when stepped, and the process-wide
// main loop. The loop's clock is shared with other tests, so the destructor has to put the old one
// back.
struct PrehearFixture : ::testing::Test
{
    dvtest::LogCapture quietLog; // first in, last out: quiet from set-up to teardown
    PrehearFixture()
    {
        m_oldClock = loop().clock();
        loop().setClock(m_clock);
        const std::string wav = dvtest::toneWavBytes(44100, 2, kTrackFrames, -1, 8000.0, 330.0);
        // The path is a regular expression, so one handler serves both tracks with the same bytes.
        // A path with no handler, such as /missing.wav, is answered with 404.
        server.server().Get("/(one|two).wav", [wav](const httplib::Request&, httplib::Response& res) {
            res.set_content(wav, "audio/wav");
        });
        // Sends the start of a file, then nothing until the test ends.
        server.server().Get("/stall.wav", [this, wav](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "audio/wav", [this, wav](std::size_t offset, httplib::DataSink& sink) {
                    // The provider is called again after each write. The first call, at offset 0,
                    // sends 1000 bytes; the next arrives with offset 1000 and holds the connection
                    // open without sending more.
                    if (offset == 0) return sink.write(wav.data(), 1000);
                    while (!m_closing.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    return false;
                });
        });
        server.start();
        AnalyticsSink::shared().startSession("ABCDEFGHIJ0123456789");
        std::ifstream events(AnalyticsSink::eventsFilePath(), std::ios::ate);
        // The file may already hold events from earlier tests. Opening at the end makes tellg give
        // its present size, from which usageEvents later reads; if there is no file yet, the start
        // stays 0.
        if (events) m_eventsStart = events.tellg();
    }
    ~PrehearFixture() override
    {
        // Comes before the server is stopped, because the stalled handler loops on its server
        // thread until this flag is set.
        m_closing.store(true);
        player.reset();
        server.stop();
        AnalyticsSink::shared().startSession("");
        loop().setClock(m_oldClock);
    }

    static foundation::RunLoop& loop() { return foundation::RunLoop::main(); }

    void makePlayer(std::vector<std::string> paths)
    {
        items.clear();
        // There are three names, so a test may pass at most three paths.
        const char* names[] = {"First Groove", "Second Groove", "Third Groove"};
        for (std::size_t i = 0; i < paths.size(); ++i)
            items.push_back(DVExpansionPrehearItem::prehearItemWithName(names[i], server.url(paths[i])));
        monitor = std::make_shared<DVNetworkMonitor>([this] { return network; });
        // The factory runs when the player needs a stream, not here, so playersMade counts the
        // streams really opened. The device belongs to the stream player, which is handed to the
        // caller; `device` and `stream` only watch them and are valid only as long as that stream
        // player lives.
        player = std::make_unique<DVPrehearItemsPlayer>(
            monitor, [this](const std::string& url, media::StreamPlayer::Observer observer) {
                auto stepped = std::make_unique<audio::NullAudioDevice>(
                    audio::NullDeviceOptions{audio::NullDeviceOptions::Mode::Stepped});
                device = stepped.get();
                auto made = std::make_unique<media::NetworkStreamPlayer>(url, std::move(observer),
                                                                         std::move(stepped));
                stream = made.get();
                ++playersMade;
                return made;
            });
        player->setDelegate(&recorder);
        player->setPrehearItems(&items);
    }

    // Turns the main loop (without moving its clock) until pred holds; the downloads and decoding are real.
    bool waitFor(const std::function<bool()>& pred)
    {
        // Real time sets this limit because the loop's manual clock stands still here. A download
        // that hangs makes the wait return false, and the caller's assertion fails instead of the
        // test running forever.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            loop().runOnce();
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Runs the sound device for about `frames` frames (while it runs), each period as a render thread.
    void render(int frames)
    {
        // Allocated outside the realtime scope, so that this buffer is not counted as an
        // allocation by the render path. It holds 4096 stereo frames, which one device period must
        // not exceed.
        std::vector<std::int16_t> out(4096 * 2);
        // Works in whole periods, so it may render up to one period more than asked, and it ends
        // early if the device stops, as at the end of a track.
        for (int done = 0; done < frames && device->isRunning();
             done += static_cast<int>(device->periodFrames())) {
            dvtest::RealtimeScope scope;
            device->step(nullptr, out.data());
        }
    }

    // Plays the current track to its end (its data arrives as the device asks for it).
    void playToEnd()
    {
        // Remembers the stream and index first, because reaching the end can make the player open
        // the next track within the same wait. Rendering only while `stream` is unchanged keeps
        // the next track from being played on. The last track has no successor, so there the
        // stopped status ends the wait instead of a new index.
        media::StreamPlayer* playing = stream;
        const unsigned index = player->currentItemIndex();
        ASSERT_TRUE(waitFor([&] {
            if (stream == playing && device->isRunning()) render(1024);
            return player->currentItemIndex() != index || player->status() == DVPrehearPlayerStatusStopped;
        }));
    }

    // Usage events with the title since the fixture started.
    int usageEvents(const std::string& title) const
    {
        std::ifstream in(AnalyticsSink::eventsFilePath());
        in.seekg(m_eventsStart);
        std::string line;
        int n = 0;
        while (std::getline(in, line))
            if (line.find("EXPACKSTORE Preview Track") != std::string::npos &&
                line.find(title) != std::string::npos)
                ++n;
        return n;
    }

    std::shared_ptr<foundation::ManualClock> m_clock = std::make_shared<foundation::ManualClock>(100.0);
    std::shared_ptr<foundation::Clock> m_oldClock;
    // Set on the test thread and read on a server thread, hence atomic. It is declared before the
    // server, so it outlives the handlers that read it.
    std::atomic<bool> m_closing{false};
    std::streamoff m_eventsStart = 0;
    dvtest::LoopbackHttpServer server;
    DVPrehearItemsPlayer::PrehearItems items;
    net::NetworkStatus network = net::NetworkStatus::ReachableViaWiFi;
    std::shared_ptr<DVNetworkMonitor> monitor;
    Recorder recorder;
    std::unique_ptr<DVPrehearItemsPlayer> player;
    audio::NullAudioDevice* device = nullptr;
    media::NetworkStreamPlayer* stream = nullptr;
    int playersMade = 0;
};

} // namespace

TEST_F(PrehearFixture, PlaysEveryTrackOfThePackInTurnAndStopsAfterTheLast)
{
    makePlayer({"/one.wav", "/two.wav"});
    player->setEnabled(true);
    // Enabling already selects the first track and tells the delegate, before anything is started.
    EXPECT_EQ(recorder.selected, (std::vector<std::string>{"0 First Groove"}));
    // Clears earlier counts, so the zero expected at the end covers just this test's rendering.
    dvtest::resetRealtimeViolations();

    player->startPlayer();
    EXPECT_EQ(player->status(), DVPrehearPlayerStatusBuffering);
    ASSERT_TRUE(waitFor([&] { return player->status() == DVPrehearPlayerStatusPlaying; }));

    // A quarter of the track, then one tick of the progress timer.
    render(kTrackFrames / 2);
    // 11025 of the 22050 frames have been rendered, so progress should be about 0.5; the tolerance
    // of 0.05, some 1100 frames, leaves room for rounding up to whole periods. The value is sent
    // by a timer, so nothing arrives until the clock moves and the loop turns.
    m_clock->advanceBy(DVPrehearItemsPlayer::kProgressIntervalSeconds);
    loop().runOnce();
    EXPECT_NEAR(recorder.progress, 0.5f, 0.05f);

    playToEnd();
    EXPECT_EQ(player->currentItemIndex(), 1u);
    EXPECT_EQ(recorder.selected.back(), "1 Second Groove");
    ASSERT_TRUE(waitFor([&] { return player->status() == DVPrehearPlayerStatusPlaying; }));
    EXPECT_FALSE(player->hasNextItem());
    playToEnd();

    EXPECT_EQ(player->status(), DVPrehearPlayerStatusStopped);
    EXPECT_EQ(player->currentItemIndex(), 1u);
    EXPECT_EQ(recorder.progress, 0.0f);
    // Buffering is 1, playing 2 and stopped 0. Moving from the first track to the second goes
    // straight back to buffering, with no stopped in between.
    EXPECT_EQ(recorder.statuses, (std::vector<int>{1, 2, 1, 2, 0})) << "each change is told once";
    EXPECT_EQ(usageEvents("Dusty Breaks - First Groove"), 1);
    EXPECT_EQ(usageEvents("Dusty Breaks - Second Groove"), 1);
    EXPECT_EQ(dvtest::realtimeViolations().total(), 0u) << "the render path neither allocates nor locks";
}

TEST_F(PrehearFixture, ATrackIsReportedOncePerSelectionHoweverOftenItIsPausedAndResumed)
{
    makePlayer({"/one.wav", "/two.wav"});
    player->setEnabled(true);
    player->startPlayer();
    ASSERT_TRUE(waitFor([&] { return player->status() == DVPrehearPlayerStatusPlaying; }));
    // The loop is not turned inside these rounds, so both status changes must happen within
    // togglePlayPause itself. Resuming goes directly to playing, without another buffering phase.
    for (int i = 0; i < 3; ++i) {
        player->togglePlayPause();
        EXPECT_EQ(player->status(), DVPrehearPlayerStatusStopped);
        player->togglePlayPause();
        EXPECT_EQ(player->status(), DVPrehearPlayerStatusPlaying) << "the buffer stayed good";
    }
    EXPECT_EQ(playersMade, 1) << "the same track keeps its player";
    EXPECT_EQ(usageEvents("First Groove"), 1);

    // Rewinding starts the track again from its first frame.
    render(4096);
    EXPECT_GT(stream->currentTime(), 0.0);
    player->rewindPlayer();
    EXPECT_EQ(stream->currentTime(), 0.0);
    // Each try renders only about 256 frames, so that time moving past zero is noticed long before
    // the 22050-frame track could end.
    ASSERT_TRUE(waitFor([&] {
        render(256);
        return stream->currentTime() > 0.0;
    }));
    EXPECT_EQ(player->status(), DVPrehearPlayerStatusPlaying);
    EXPECT_EQ(usageEvents("First Groove"), 1);

    // Changing track while playing carries on playing by itself: no startPlayer call is needed,
    // only a wait for the new track to buffer.
    player->selectNextItem();
    ASSERT_TRUE(waitFor([&] { return player->status() == DVPrehearPlayerStatusPlaying; }));
    player->selectPreviousItem();
    ASSERT_TRUE(waitFor([&] { return player->status() == DVPrehearPlayerStatusPlaying; }));
    EXPECT_EQ(usageEvents("Dusty Breaks - First Groove"), 2) << "coming back is a new selection";
    EXPECT_EQ(usageEvents("Dusty Breaks - Second Groove"), 1);

    // Stepping back from the first track pauses and keeps it.
    player->selectPreviousItem();
    // The index stays at 0 and does not wrap round to the last track.
    EXPECT_EQ(player->currentItemIndex(), 0u);
    EXPECT_EQ(player->status(), DVPrehearPlayerStatusStopped);
    EXPECT_FALSE(player->hasPreviousItem());
}

TEST_F(PrehearFixture, NoSoundWithoutTheScreenOrWithoutAConnection)
{
    struct Case
    {
        const char* what;
        bool enabled;
        net::NetworkStatus network;
        int wantEmpties;
    };
    // Without being enabled, a start is ignored silently. Offline, the delegate hears at once that
    // the buffer is empty, with no clock movement and so no ten-second wait.
    for (const Case& c : {Case{"not enabled", false, net::NetworkStatus::ReachableViaWiFi, 0},
                          Case{"offline", true, net::NetworkStatus::NotReachable, 1}}) {
        SCOPED_TRACE(c.what);
        recorder = Recorder();
        playersMade = 0;
        // Set before makePlayer builds the monitor, so that even its first read gives this case's
        // status.
        network = c.network;
        makePlayer({"/one.wav"});
        player->setEnabled(c.enabled);
        player->startPlayer();
        EXPECT_EQ(player->status(), DVPrehearPlayerStatusStopped);
        EXPECT_EQ(recorder.empties, c.wantEmpties);
        // The player was stopped and stays so, hence no status is told, not even a brief
        // buffering; the start is turned down before any stream is opened.
        EXPECT_TRUE(recorder.statuses.empty());
        EXPECT_EQ(playersMade, 0);
        EXPECT_EQ(player->isOnline(), c.network != net::NetworkStatus::NotReachable);
    }
}

TEST_F(PrehearFixture, TheTenSecondWaitEndsInEmptyOrFull)
{
    struct Case
    {
        const char* path;
        bool pauseAtOnce; // the user pauses while it buffers
        bool refused;     // the server answers that there is no such file
        int wantEmpties, wantFulls;
    };
    // The stalled file never gets enough data and the missing one fails at once, yet both are told
    // as empty only when the wait ends. The third case pauses a good download: the pause does not
    // cancel the wait, which then reports a full buffer while the player stays stopped.
    for (const Case& c : {Case{"/stall.wav", false, false, 1, 0}, Case{"/missing.wav", false, true, 1, 0},
                          Case{"/one.wav", true, false, 0, 1}}) {
        SCOPED_TRACE(c.path);
        recorder = Recorder();
        makePlayer({c.path});
        player->setEnabled(true);
        player->startPlayer();
        EXPECT_EQ(player->status(), DVPrehearPlayerStatusBuffering);
        if (c.pauseAtOnce) {
            player->pausePlayer();
            // Waits for enough real data before the clock is moved, since otherwise the result
            // would depend on how fast the download ran.
            ASSERT_TRUE(waitFor([&] { return stream->isPlaybackLikelyToKeepUp(); }));
        } else {
            // The first bytes (or the refusal) have arrived: still not enough to play.
            ASSERT_TRUE(waitFor([&] { return stream->hasError() || stream->bytesDownloaded() >= 1000; }));
            EXPECT_EQ(stream->hasError(), c.refused);
            EXPECT_FALSE(stream->isPlaybackLikelyToKeepUp());
            // Gives the player a turn to react to the data or the error, to show that neither ends
            // the wait early.
            loop().runOnce();
        }
        // The wait began at the clock's present value, as waitFor does not move it. In the first
        // case that is 100, so this step reaches 109.5 and the next lands exactly on 110, when the
        // wait is due.
        m_clock->advanceBy(DVPrehearItemsPlayer::kBufferWaitSeconds - 0.5);
        loop().runOnce();
        EXPECT_EQ(recorder.empties + recorder.fulls, 0) << "not before ten seconds";
        m_clock->advanceBy(0.5);
        loop().runOnce();
        EXPECT_EQ(recorder.empties, c.wantEmpties);
        EXPECT_EQ(recorder.fulls, c.wantFulls);
        EXPECT_EQ(player->status(), DVPrehearPlayerStatusStopped);
        // Ends this case's player before the next makePlayer clears the items it was given.
        player.reset();
    }
}
