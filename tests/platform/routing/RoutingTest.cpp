#include "platform/routing/RoutingController.h"
#include "tests/support/JackServer.h"

#include <gtest/gtest.h>

#include <jack/jack.h>
#include <jack/ringbuffer.h>
#include <jack/transport.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// A second JACK client reading a stereo pair, as another program would.
struct Reader
{
    jack_client_t* client = nullptr;
    jack_port_t* in[2] = {nullptr, nullptr};
    jack_ringbuffer_t* ring = jack_ringbuffer_create(1 << 22);

    explicit Reader(const std::string& server)
    {
        jack_status_t st{};
        client = jack_client_open("reader", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                  &st, server.c_str());
        if (client == nullptr) return;
        in[0] = jack_port_register(client, "in L", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        in[1] = jack_port_register(client, "in R", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client, &Reader::process, this);
        jack_activate(client);
    }
    ~Reader()
    {
        if (client != nullptr) jack_client_close(client);
        jack_ringbuffer_free(ring);
    }

    static int process(jack_nframes_t n, void* arg)
    {
        auto* self = static_cast<Reader*>(arg);
        const auto* l = static_cast<const float*>(jack_port_get_buffer(self->in[0], n));
        const auto* r = static_cast<const float*>(jack_port_get_buffer(self->in[1], n));
        for (jack_nframes_t i = 0; i < n; ++i) {
            const float f[2] = {l[i], r[i]};
            jack_ringbuffer_write(self->ring, reinterpret_cast<const char*>(f), sizeof f);
        }
        return 0;
    }

    // Frames received so far, back in 16-bit values; silent frames are left out.
    void collect(std::vector<std::pair<int, int>>& out)
    {
        float f[2];
        while (jack_ringbuffer_read(ring, reinterpret_cast<char*>(f), sizeof f) == sizeof f) {
            const int a = static_cast<int>(std::lround(f[0] * 32768.0f));
            const int b = static_cast<int>(std::lround(f[1] * 32768.0f));
            if (a != 0 || b != 0) out.emplace_back(a, b);
        }
    }
};

template <typename Pred> bool waitFor(Pred pred, double seconds = 10.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

TEST(Routing, WithoutAServerNothingIsConnected)
{
    routing::Controller controller(
        {"drumvale-test", "dvtest-no-such-server-" + std::to_string(getpid()), true});
    EXPECT_FALSE(controller.start());
    EXPECT_FALSE(controller.isRunning());
    EXPECT_FALSE(controller.isConnected());
    EXPECT_FALSE(controller.senderPort().isMuted());
    const std::int16_t frames[4] = {1, 2, 3, 4};
    controller.senderPort().send(frames, 2, AudioTimeStamp{}); // harmless
    EXPECT_EQ(controller.portName(0), "");
}

// The rendered frames arrive, in order and whole, at a reader client of a private JACK server; while it
// reads, the port is connected and muted; starting the server's transport fires the play-toggle trigger.
TEST(Routing, RenderedFramesReachAReaderOnAPrivateServer)
{
    dvtest::JackServer server;
    if (server.couldNotStart()) GTEST_SKIP() << "no JACK server can start here: " << server.error();
    ASSERT_TRUE(server.running()) << server.error();

    routing::Controller controller({"drumvale-test", server.name(), true});
    ASSERT_TRUE(controller.start());
    routing::SenderPort& port = controller.senderPort();
    EXPECT_STREQ(port.name(), "Main Output");
    EXPECT_FALSE(controller.isConnected());
    EXPECT_FALSE(port.isMuted());

    Reader reader(server.name());
    ASSERT_NE(reader.client, nullptr);
    ASSERT_EQ(jack_connect(reader.client, controller.portName(0).c_str(), jack_port_name(reader.in[0])), 0);
    ASSERT_EQ(jack_connect(reader.client, controller.portName(1).c_str(), jack_port_name(reader.in[1])), 0);
    ASSERT_TRUE(waitFor([&] { return controller.isConnected(); }));
    EXPECT_TRUE(port.isMuted());

    // One second of numbered frames (left and right together give the frame's index), sent the way the
    // render callback sends them: 256 frames a period. The device clock that paces a real render thread is
    // stood in for by the reader's progress, so a loaded machine cannot make the sender run far ahead.
    constexpr int kFrames = 44100, kPeriod = 256;
    std::vector<std::int16_t> sent(2 * kFrames);
    for (int i = 0; i < kFrames; ++i) {
        sent[2 * i] = static_cast<std::int16_t>(1 + i % 20000);
        sent[2 * i + 1] = static_cast<std::int16_t>(-(1 + i / 20000));
    }
    std::vector<std::pair<int, int>> got;
    got.reserve(kFrames);
    const auto sendDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int done = 0; done < kFrames && std::chrono::steady_clock::now() < sendDeadline;) {
        reader.collect(got);
        if (done - static_cast<int>(got.size()) > 2048) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        port.send(sent.data() + 2 * done, std::min(kPeriod, kFrames - done), AudioTimeStamp{});
        done += kPeriod;
    }
    waitFor(
        [&] {
            reader.collect(got);
            return got.size() >= static_cast<std::size_t>(kFrames);
        },
        3.0);
    EXPECT_EQ(port.droppedFrames(), 0u);
    // Every frame arrives unchanged and in order. A JACK cycle missed on a loaded machine loses that cycle's
    // frames for the reader, or, when our client misses it, leaves our port's previous buffer in place, which
    // the reader then sees a second time: gaps and a repeat of the latest cycle are tolerated, nothing else.
    int last = -1;
    std::size_t fresh = 0;
    for (const auto& [left, right] : got) {
        const int index = (-right - 1) * 20000 + left - 1;
        ASSERT_GE(index, 0);
        ASSERT_LT(index, kFrames);
        ASSERT_EQ(sent[2 * index], left);
        if (index > last) {
            ++fresh;
            last = index;
        } else {
            ASSERT_GT(index, last - 2 * kPeriod) << "a frame older than the latest cycle came back";
        }
    }
    EXPECT_GE(fresh, static_cast<std::size_t>(kFrames * 9 / 10));
    EXPECT_EQ(last, kFrames - 1);

    int toggles = 0;
    controller.setPlayToggleTrigger([&] { ++toggles; });
    jack_transport_start(reader.client);
    ASSERT_TRUE(waitFor([&] {
        controller.poll();
        return toggles == 1;
    }));

    jack_disconnect(reader.client, controller.portName(0).c_str(), jack_port_name(reader.in[0]));
    jack_disconnect(reader.client, controller.portName(1).c_str(), jack_port_name(reader.in[1]));
    ASSERT_TRUE(waitFor([&] { return !controller.isConnected(); }));
    EXPECT_FALSE(port.isMuted());
    controller.stop();
}
