#pragma once
// Opening a URL in the program that is already running: the desktop starts a second copy of the program
// with the URL as its argument (its desktop entry claims the URL's scheme); that copy hands the URL to the
// running one over a Unix-domain socket and exits. Only processes of the same user are heard. Plain
// POSIX; the listener runs a thread of its own. A hand-over is answered only once the running program has
// taken the URL (on its main loop), and every wait on either side is bounded: a program that is stopped or
// hung, or that is quitting, is not taken for one that answered.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace net {

// The socket of the instance that uses sandboxRoot: "drumvale-<hash of the root>.sock" in
// $XDG_RUNTIME_DIR when it is set, else in fallbackFolder (a folder only this user can write).
std::string urlHandoffSocketPath(std::string_view sandboxRoot, std::string_view fallbackFolder);

// The longest URL handed over; longer ones are refused on both sides.
inline constexpr std::size_t kMaxHandoffUrlBytes = 16 * 1024;

// How long a listener waits for its program to take a URL before it refuses it.
inline constexpr double kHandoffTakeSeconds = 3.0;

// How a hand-over went.
enum class Handoff {
    Taken,      // the listening instance took the URL
    NoListener, // nothing of this user's listens there: no socket, one a program that ended left behind,
                // or one this user may not reach
    NotTaken,   // one listens but refused the URL (or it was too long), or did not answer in time
};

// Hands url to the instance listening at socketPath, giving up after timeoutSeconds (connecting, sending
// and the answer together). listenerPid, when given, receives the listening process's id when it is known
// (0 otherwise). any thread
Handoff handOff(const std::string& socketPath, std::string_view url, double timeoutSeconds = 5.0,
                int* listenerPid = nullptr);
// The same, true only when it was taken. any thread
inline bool handOffUrl(const std::string& socketPath, std::string_view url, double timeoutSeconds = 5.0,
                       int* listenerPid = nullptr)
{
    return handOff(socketPath, url, timeoutSeconds, listenerPid) == Handoff::Taken;
}

// Listens for handed-over URLs while it lives.
class UrlHandoffListener
{
public:
    // Takes one handed-over URL: answers true once, for the first call made while the hand-over still
    // waits; false after it was refused (too late, or the listener stopped taking). any thread
    using Take = std::function<bool()>;
    // Called on the listener thread with each URL. The URL counts as handed over only when take() is
    // called and answers true within kHandoffTakeSeconds (typically from a task the handler posts to the
    // program's main loop); whoever calls take() drops the URL when it answers false.
    using Handler = std::function<void(std::string url, Take take)>;

    // Takes the socket over when no live instance holds it (a stale file of a crashed run is replaced).
    UrlHandoffListener(std::string socketPath, Handler handler);
    ~UrlHandoffListener(); // stops the thread and removes the socket file
    UrlHandoffListener(const UrlHandoffListener&) = delete;
    UrlHandoffListener& operator=(const UrlHandoffListener&) = delete;

    // False when another instance already listens, or the socket could not be made.
    bool listening() const { return m_listenFd >= 0; }
    const std::string& socketPath() const { return m_path; }

    // From now on every hand-over is refused at once, the one waiting too (the program is quitting: a later
    // start waits for the data folder instead). any thread
    void stopTaking();

private:
    struct Pending; // one hand-over waiting to be taken, shared with its take()

    void serve();
    void serveOne(int fd);
    bool waitUntilTaken(const std::shared_ptr<Pending>& pending, int fd);

    std::string m_path;
    Handler m_handler;
    int m_listenFd = -1;
    int m_wakeFds[2] = {-1, -1};
    std::mutex m_mutex; // guards the two below
    bool m_taking = true;
    std::shared_ptr<Pending> m_pending;
    std::thread m_thread;
};

// A desktop entry that runs executablePath with the opened URL ("%u") and claims each scheme as
// "x-scheme-handler/<scheme>". The Exec value is quoted and escaped as desktop entries require.
std::string urlSchemeDesktopEntry(std::string_view name, std::string_view executablePath,
                                  const std::vector<std::string>& schemes);

// Writes that entry as <applicationsFolder>/<fileName> and makes it the default handler of each scheme
// in <configFolder>/mimeapps.list (other lines of that file are kept). True when both files are written.
bool installUrlSchemeHandler(const std::string& applicationsFolder, const std::string& configFolder,
                             const std::string& fileName, std::string_view executablePath,
                             const std::vector<std::string>& schemes);

} // namespace net
