#include "platform/routing/RoutingController.h"

#include "platform/foundation/Log.h"

#include <jack/jack.h>
#include <jack/ringbuffer.h>
#include <jack/transport.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

namespace routing {

namespace {

// libjack, loaded when routing first starts rather than when the program does: most runs (a mixdown, the
// window with routing off) never offer their output, and the library with what it links would be loaded
// at every start for nothing. Only these entry points are called; the headers give the types.
#define DV_JACK_FUNCTIONS(X)                                                                                 \
    X(jack_activate)                                                                                         \
    X(jack_client_close)                                                                                     \
    X(jack_client_open)                                                                                      \
    X(jack_on_shutdown)                                                                                      \
    X(jack_port_by_id)                                                                                       \
    X(jack_port_get_buffer)                                                                                  \
    X(jack_port_name)                                                                                        \
    X(jack_port_register)                                                                                    \
    X(jack_ringbuffer_create)                                                                                \
    X(jack_ringbuffer_free)                                                                                  \
    X(jack_ringbuffer_read)                                                                                  \
    X(jack_ringbuffer_read_advance)                                                                          \
    X(jack_ringbuffer_read_space)                                                                            \
    X(jack_ringbuffer_write)                                                                                 \
    X(jack_ringbuffer_write_space)                                                                           \
    X(jack_set_error_function)                                                                               \
    X(jack_set_info_function)                                                                                \
    X(jack_set_port_connect_callback)                                                                        \
    X(jack_set_process_callback)                                                                             \
    X(jack_transport_query)

struct Jack
{
#define DV_JACK_POINTER(name) decltype(&::name) name = nullptr;
    DV_JACK_FUNCTIONS(DV_JACK_POINTER)
#undef DV_JACK_POINTER
};

// The entry points, or nullptr when the library or one of them cannot be loaded. The first call loads
// them, once for the process (the library is never unloaded); main thread, never the render thread.
const Jack* loadJack() noexcept
{
    static const Jack* const loaded = []() -> const Jack* {
        void* handle = dlopen("libjack.so.0", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return nullptr;
        static Jack api;
        bool all = true;
#define DV_JACK_LOAD(name)                                                                                   \
    api.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                                    \
    all = all && api.name != nullptr;
        DV_JACK_FUNCTIONS(DV_JACK_LOAD)
#undef DV_JACK_LOAD
        return all ? &api : nullptr;
    }();
    return loaded;
}

constexpr std::size_t kRingFrames = 16384; // about 0.37 s at 44,100 Hz
constexpr std::size_t kFrameBytes = 2 * sizeof(float);
constexpr std::size_t kMaxQueuedFrames = kRingFrames / 2; // more than this is stale: drop the oldest
constexpr float kScale = 1.0f / 32768.0f;

void quietJackError(const char*) {}

#if defined(__SANITIZE_THREAD__)
#define DV_ROUTING_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define DV_ROUTING_TSAN 1
#endif
#endif

#ifdef DV_ROUTING_TSAN
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);

// The ring orders its copies with barriers inside libjack, which ThreadSanitizer does not see (the library
// is not instrumented), so it takes every copy of a frame for a race. The copies are hidden from it rather
// than reported and then suppressed: a report runs on the JACK process thread under the sanitizer's own
// locks, closing the client cancels that thread wherever it is, and a cancellation inside a report left
// those locks held, so the close waited for ever for the thread to end.
struct RingCopies
{
    RingCopies() noexcept
    {
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
        AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    }
    ~RingCopies()
    {
        AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    }
    RingCopies(const RingCopies&) = delete;
    RingCopies& operator=(const RingCopies&) = delete;
};
#else
struct RingCopies
{};
#endif

} // namespace

struct Controller::Impl
{
    Controller& owner;
    Options options;
    const Jack* jack = nullptr; // set by the first start that finds the library
    jack_client_t* client = nullptr;
    jack_port_t* ports[2] = {nullptr, nullptr};
    jack_ringbuffer_t* ring = nullptr;
    std::atomic<bool> active{false};
    std::atomic<std::uint32_t> transportChanges{0};
    std::uint32_t deliveredChanges = 0; // main thread
    bool lastRolling = false;           // JACK process thread
    bool transportKnown = false;        // JACK process thread
    std::function<void()> trigger;

    Impl(Controller& o, Options opts) : owner(o), options(std::move(opts)) {}

    // The JACK callbacks are deliberately not noexcept: closing a client may cancel its thread inside
    // one of them (jack_port_by_id talks to the server), and the cancellation unwinds through our frame;
    // a noexcept frame would turn that into std::terminate.
    static int process(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<Impl*>(arg);
        const Jack& jack = *self->jack;
        auto* left = static_cast<float*>(jack.jack_port_get_buffer(self->ports[0], frames));
        auto* right = static_cast<float*>(jack.jack_port_get_buffer(self->ports[1], frames));
        std::size_t queued = jack.jack_ringbuffer_read_space(self->ring) / kFrameBytes;
        if (queued > kMaxQueuedFrames + frames) {
            jack.jack_ringbuffer_read_advance(self->ring, (queued - kMaxQueuedFrames) * kFrameBytes);
            queued = kMaxQueuedFrames;
        }
        const std::size_t n = std::min<std::size_t>(queued, frames);
        for (std::size_t i = 0; i < n; ++i) {
            float f[2];
            {
                [[maybe_unused]] const RingCopies copies;
                jack.jack_ringbuffer_read(self->ring, reinterpret_cast<char*>(f), kFrameBytes);
            }
            left[i] = f[0];
            right[i] = f[1];
        }
        std::fill(left + n, left + frames, 0.0f);
        std::fill(right + n, right + frames, 0.0f);

        const bool rolling = jack.jack_transport_query(self->client, nullptr) == JackTransportRolling;
        if (self->transportKnown && rolling != self->lastRolling)
            self->transportChanges.fetch_add(1, std::memory_order_release);
        self->lastRolling = rolling;
        self->transportKnown = true;
        return 0;
    }

    static void portConnect(jack_port_id_t a, jack_port_id_t b, int connect, void* arg)
    {
        auto* self = static_cast<Impl*>(arg);
        jack_port_t* pa = self->jack->jack_port_by_id(self->client, a);
        jack_port_t* pb = self->jack->jack_port_by_id(self->client, b);
        const bool ours =
            pa == self->ports[0] || pa == self->ports[1] || pb == self->ports[0] || pb == self->ports[1];
        if (!ours) return;
        self->owner.m_iConnections.fetch_add(connect != 0 ? 1 : -1, std::memory_order_acq_rel);
    }

    static void shutdown(void* arg)
    {
        auto* self = static_cast<Impl*>(arg);
        self->active.store(false, std::memory_order_release);
        self->owner.m_iConnections.store(0, std::memory_order_release);
    }
};

Controller::Controller(Options options) : m_impl(std::make_unique<Impl>(*this, std::move(options))) {}

Controller::Controller() : Controller(Options{}) {}

Controller::~Controller()
{
    stop();
}

bool Controller::start()
{
    if (m_impl->client != nullptr) return true;
    if (m_impl->jack == nullptr) m_impl->jack = loadJack();
    if (m_impl->jack == nullptr) {
        foundation::logMessage(
            "Routing: the JACK library cannot be loaded; the output is not offered to other "
            "programs");
        return false;
    }
    const Jack& jack = *m_impl->jack;
    jack.jack_set_error_function(quietJackError);
    jack.jack_set_info_function(quietJackError);
    const bool named = !m_impl->options.serverName.empty();
    const auto openOptions = static_cast<jack_options_t>(JackNoStartServer | (named ? JackServerName : 0));
    jack_status_t status{};
    jack_client_t* client =
        named ? jack.jack_client_open(m_impl->options.clientName.c_str(), openOptions, &status,
                                      m_impl->options.serverName.c_str())
              : jack.jack_client_open(m_impl->options.clientName.c_str(), openOptions, &status);
    if (client == nullptr) {
        foundation::logMessage(
            "Routing: no JACK server is running; the output is not offered to other programs");
        return false;
    }
    m_impl->client = client;
    m_impl->ring = jack.jack_ringbuffer_create(kRingFrames * kFrameBytes);
    const std::string base = SenderPort::kName;
    m_impl->ports[0] =
        jack.jack_port_register(client, (base + " L").c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    m_impl->ports[1] =
        jack.jack_port_register(client, (base + " R").c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (m_impl->ring == nullptr || m_impl->ports[0] == nullptr || m_impl->ports[1] == nullptr ||
        jack.jack_set_process_callback(client, &Impl::process, m_impl.get()) != 0 ||
        jack.jack_set_port_connect_callback(client, &Impl::portConnect, m_impl.get()) != 0) {
        foundation::logMessage("Routing: could not register the JACK ports");
        stop();
        return false;
    }
    jack.jack_on_shutdown(client, &Impl::shutdown, m_impl.get());
    if (jack.jack_activate(client) != 0) {
        foundation::logMessage("Routing: could not activate the JACK client");
        stop();
        return false;
    }
    m_impl->active.store(true, std::memory_order_release);
    return true;
}

void Controller::stop()
{
    if (m_impl->client == nullptr) return;
    m_impl->active.store(false, std::memory_order_release);
    m_impl->jack->jack_client_close(
        m_impl->client); // deactivates first: the process thread has stopped afterwards
    m_impl->client = nullptr;
    m_impl->ports[0] = m_impl->ports[1] = nullptr;
    if (m_impl->ring != nullptr) m_impl->jack->jack_ringbuffer_free(m_impl->ring);
    m_impl->ring = nullptr;
    m_iConnections.store(0, std::memory_order_release);
}

bool Controller::isRunning() const
{
    return m_impl->active.load(std::memory_order_acquire);
}

std::string Controller::portName(int channel) const
{
    if (m_impl->client == nullptr || channel < 0 || channel > 1) return {};
    return m_impl->jack->jack_port_name(m_impl->ports[channel]);
}

void Controller::setPlayToggleTrigger(std::function<void()> trigger)
{
    m_impl->trigger = std::move(trigger);
}

bool Controller::poll()
{
    const std::uint32_t changes = m_impl->transportChanges.load(std::memory_order_acquire);
    if (changes == m_impl->deliveredChanges) return false;
    m_impl->deliveredChanges = changes;
    if (m_impl->trigger) m_impl->trigger();
    return true;
}

void SenderPort::send(const std::int16_t* frames, std::uint32_t count, const AudioTimeStamp&) noexcept
{
    Controller::Impl& impl = *m_owner.m_impl;
    if (frames == nullptr || !impl.active.load(std::memory_order_acquire) || !m_owner.isConnected()) return;
    const std::size_t space = impl.jack->jack_ringbuffer_write_space(impl.ring) / kFrameBytes;
    const std::size_t n = std::min<std::size_t>(space, count);
    for (std::size_t i = 0; i < n; ++i) {
        const float f[2] = {static_cast<float>(frames[2 * i]) * kScale,
                            static_cast<float>(frames[2 * i + 1]) * kScale};
        [[maybe_unused]] const RingCopies copies;
        impl.jack->jack_ringbuffer_write(impl.ring, reinterpret_cast<const char*>(f), kFrameBytes);
    }
    if (n < count) m_uDropped.fetch_add(count - n, std::memory_order_relaxed);
}

bool SenderPort::isMuted() const noexcept
{
    return m_owner.m_impl->options.muteOutputWhenConnected && m_owner.isConnected();
}

} // namespace routing
