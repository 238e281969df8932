#pragma once
// An HTTP server on 127.0.0.1 and a free port for the lifetime of a test: the test registers its
// handlers, then starts it. Link PkgConfig::CPP_HTTPLIB (see dv_link_httplib).
#include "tests/support/BoundedWait.h"

#include <httplib.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace dvtest {

class LoopbackHttpServer
{
public:
    LoopbackHttpServer() = default;
    ~LoopbackHttpServer() { stop(); }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    httplib::Server& server() { return m_server; }

    // Where two byte strings first differ, with a few escaped bytes of each from there, for test messages
    // that must not print megabytes; empty when equal.
    static std::string firstDifference(const std::string& got, const std::string& want)
    {
        if (got == want) return {};
        std::size_t i = 0;
        while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
        const auto snippet = [i](const std::string& s) {
            std::string out;
            for (std::size_t k = i; k < s.size() && k < i + 40; ++k) {
                const unsigned char c = static_cast<unsigned char>(s[k]);
                if (c >= 32 && c < 127)
                    out += static_cast<char>(c);
                else
                    out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
            }
            return out;
        };
        return "sizes " + std::to_string(got.size()) + " vs " + std::to_string(want.size()) +
               ", first difference at " + std::to_string(i) + ": got \"" + snippet(got) + "\" want \"" +
               snippet(want) + "\"";
    }

    // Binds and serves; handlers registered before this call are in place.
    void start()
    {
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        if (!spinUntil([this] { return m_server.is_running(); }))
            throw std::runtime_error("the loopback server on port " + std::to_string(m_port) +
                                     " did not start listening");
    }
    void stop()
    {
        if (!m_thread.joinable()) return;
        m_server.stop();
        m_thread.join();
    }
    int port() const { return m_port; }
    std::string url(const std::string& path = "") const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace dvtest
