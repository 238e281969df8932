#pragma once

#include "tests/support/BoundedWait.h"

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace dvtest {

// A private JACK server for one test: `jackd -n <unique name> -d dummy -r 44100 -p 256`, which needs no
// sound hardware. The constructor waits until a client can join it; running() is false (with a reason)
// when jackd cannot start at all. The destructor stops it. Include only from tests linking JACK.
// Test programs run side by side under ctest, and several private JACK servers starting and serving clients
// at once on a loaded machine miss cycles and refuse clients: one server at a time runs, machine-wide, held
// by a lock file for the server's lifetime. From taking the lock until the destructor runs, a watchdog
// bounds the test: the test's JACK clients are closed in between.
class JackServer
{
public:
    JackServer()
    {
        m_lockFd = open("/tmp/drumvale-test-jackd.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_lockFd >= 0) flock(m_lockFd, LOCK_EX);
        m_watchdog =
            std::make_unique<Watchdog>("a test on the private JACK server (closing a JACK client joins "
                                       "its threads, and once hung there under ThreadSanitizer)");
        static std::atomic<int> counter{0};
        m_name = "dvtest-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
        const char* argv[] = {"jackd", "-n",    m_name.c_str(), "-d",  "dummy",
                              "-r",    "44100", "-p",           "256", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc =
            posix_spawnp(&m_pid, "jackd", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            m_pid = -1;
            m_error = "jackd could not be run (is jackd2 installed?)";
            return;
        }
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                m_error = "jackd exited at start-up";
                return;
            }
            jack_status_t js{};
            jack_client_t* c = jack_client_open(
                "dvtest-probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &js,
                m_name.c_str());
            if (c != nullptr) {
                jack_client_close(c);
                m_running = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        m_error = "jackd did not accept clients within 15 s";
    }

    ~JackServer()
    {
        m_watchdog.reset(); // the test's clients are closed by now
        stop();
        if (m_lockFd >= 0) close(m_lockFd); // releases the lock
    }

    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    bool running() const { return m_running; }
    // jackd is missing or exits at once: the tests that need it skip.
    bool couldNotStart() const { return !m_running && m_pid == -1; }
    const std::string& name() const { return m_name; }
    const std::string& error() const { return m_error; }

private:
    void stop()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && waitpid(m_pid, &status, WNOHANG) != m_pid; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (waitpid(m_pid, &status, WNOHANG) == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
    }

    std::string m_name;
    std::string m_error;
    pid_t m_pid = -1;
    bool m_running = false;
    int m_lockFd = -1;
    std::unique_ptr<Watchdog> m_watchdog;
};

} // namespace dvtest
