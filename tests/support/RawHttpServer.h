/*
 * Records the requests a test's client sends and answers each one through a callback. The
 * constructor binds the socket, reads back the port and starts one thread, which accepts a
 * connection, parses the request, calls the handler, stores the request and sends the answer
 * before it accepts the next. The stored list is shared between that thread and the test, so both
 * sides take the mutex. Destruction raises an atomic flag, joins the thread and then closes the
 * listening socket.
 */
#pragma once
// A minimal HTTP/1.1 server on 127.0.0.1 and a free port that keeps every request's bytes exactly as sent
// (httplib splits multipart bodies into parts). One connection at a time, one request per connection,
// bodies with Content-Length only. The answer comes from a function of the request. Header-only, POSIX.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dvtest {

class RawHttpServer
{
public:
    struct Request
    {
        std::string method, target;
        std::map<std::string, std::string> headers; // names in lower case
        std::string body;                           // empty when keepBodies is false
        // Counted as bytes are taken off the connection, so it holds even when body stays empty.
        std::uint64_t bodySize = 0;

        // The lookup is exact, so pass the name in lower case. A missing header and an empty one
        // both give an empty string.
        std::string header(const std::string& lowerName) const
        {
            const auto it = headers.find(lowerName);
            return it == headers.end() ? std::string() : it->second;
        }
    };
    struct Response
    {
        int status = 200;
        std::string body;
    };
    using Handler = std::function<Response(const Request&)>;

    // keepBodies false counts body bytes without keeping them (large uploads).
    explicit RawHttpServer(Handler handler, bool keepBodies = true)
        : m_handler(std::move(handler)), m_keepBodies(keepBodies)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so sin_port is 0 and bind picks a free port, which getsockname then reports.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        ::listen(m_fd, 16);
        // Started in the body because m_mutex and m_requests are declared after m_thread and must
        // exist before serve() runs.
        m_thread = std::thread([this] { serve(); });
    }
    ~RawHttpServer()
    {
        // The socket is closed only after the join, since serve() uses it until it sees the flag.
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    std::string url(const std::string& path = "") const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // A request is stored before its answer is sent, so a client holding the answer finds its
    // request here.
    std::vector<Request> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            // The 20 ms limit brings the loop back to m_stop; a blocking accept would hold up the
            // destructor's join.
            if (::poll(&p, 1, 20) <= 0) continue;
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0) continue;
            handle(client);
            ::close(client);
        }
    }

    // Reads into buffer until it holds at least `size` bytes; false when the peer closed or stop was asked.
    bool fill(int fd, std::string& buffer, std::size_t size)
    {
        char chunk[65536];
        while (buffer.size() < size) {
            pollfd p{fd, POLLIN, 0};
            if (m_stop) return false;
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return false;
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
        return true;
    }

    void handle(int fd)
    {
        std::string buffer;
        std::size_t headEnd = std::string::npos;
        // Asking for one byte more than is held forces a read. One read may bring more than asked,
        // even part of the body.
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos)
            if (!fill(fd, buffer, buffer.size() + 1)) return;
        Request request;
        const std::string head = buffer.substr(0, headEnd);
        buffer.erase(0, headEnd + 4);
        std::size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        request.method = first.substr(0, first.find(' '));
        // In "POST /a?b=1 HTTP/1.1" the spaces are at 4 and 11, so this takes 6 characters from 5:
        // "/a?b=1".
        request.target = first.substr(first.find(' ') + 1, first.rfind(' ') - first.find(' ') - 1);
        while (lineEnd != std::string::npos) {
            const std::size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line =
                head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            std::string value = line.substr(colon + 1);
            // A value of spaces only becomes empty, as npos erases it all.
            value.erase(0, value.find_first_not_of(' '));
            request.headers[name] = value;
        }
        const std::string length = request.header("content-length");
        std::uint64_t remaining = length.empty() ? 0 : std::stoull(length);
        while (remaining > 0) {
            if (buffer.empty() && !fill(fd, buffer, 1)) return;
            const std::size_t take =
                static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer.size()));
            if (m_keepBodies) request.body.append(buffer, 0, take);
            // Dropped piece by piece, so a large upload that is only counted never piles up in
            // memory.
            buffer.erase(0, take);
            request.bodySize += take;
            remaining -= take;
        }
        // Called without the mutex, so a handler may call requests(); the current request is not
        // in that list yet.
        const Response response = m_handler(request);
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
        }
        std::string answer = "HTTP/1.1 ";
        answer += std::to_string(response.status);
        answer += " X\r\nContent-Length: ";
        answer += std::to_string(response.body.size());
        answer += "\r\nConnection: close\r\n\r\n";
        answer += response.body;
        std::size_t sent = 0;
        while (sent < answer.size()) {
            // send may take only part of the answer, hence the loop. MSG_NOSIGNAL makes a closed
            // peer an error return instead of a SIGPIPE that would end the test program.
            const ssize_t n = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    Handler m_handler;
    bool m_keepBodies;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
};

} // namespace dvtest
