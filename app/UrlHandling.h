#pragma once
// URLs the desktop opens with this program (its desktop entry claims their schemes): a second start with a
// URL hands it to the instance already running for the same sandbox, which routes it on its main loop.
// One window or player owns a data folder at a time: a second start on it hands over to the first, with
// its URL when it has one, and ends. The hand-over counts once the first program's main loop has taken it;
// a first that is stopped or hung is named as not answering within a few seconds, and one quitting takes
// no hand-over: the second then takes the folder as soon as it comes free.
#include "platform/foundation/FileLock.h"
#include "platform/net/UrlHandoff.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace app {

// The file in the data folder whose lock the running window or player holds (mixdowns and --info never
// take it). The kernel lets go of the lock when the process ends, however it ends.
inline constexpr const char* kDataFolderLockName = "drumvale.lock";
// What a second start without a URL hands over: the first brings its window to the front.
inline constexpr const char* kStartHandoff = "drumvale-start:";

// Takes the data folder for this start, holding lock until the process ends. When another start holds it:
// hands url (or the start itself) to it, or takes the folder if it comes free meanwhile; says which, and
// returns the exit status (0 when handed over, 1 when the other did not answer within a few seconds). Where
// the lock tells nothing (a file system that grants none, a lock file this user cannot open) the program of
// this user on the folder is asked all the same; with none listening, this start goes on without the lock
// (the lock file it cannot open ends it instead, with 1, naming the file).
std::optional<int> takeDataFolderOrHandOver(const std::string& url, foundation::FileLock& lock);
// While the window runs, a start handed over raises it (null restores the default: a line in the log).
void setStartHandedOverHandler(std::function<void()> handler);

// The socket through which instances of this sandbox meet, named after the folder itself (a root reached
// through a symbolic link meets the program on it, as the lock does).
std::string urlHandoffSocket();

// Routes an opened URL: the SoundCloud login redirect goes to the SoundCloud client; anything else is
// logged as not handled. main thread
void handleOpenedUrl(const std::string& url);
// While the window runs, opened URLs go to the application object instead (null restores the default).
void setOpenedUrlHandler(std::function<void(const std::string&)> handler);

// Hands url to the running instance, or handles it here when none runs. Returns the exit status.
int openUrlFromCommandLine(const std::string& url);

// Listens for URLs from later starts while the program runs; each is routed on the main loop, and is
// answered as taken only once the main loop has run it. The program calls stopTaking() when it quits.
std::unique_ptr<net::UrlHandoffListener> startUrlListener();

// Writes the desktop entry that claims the program's URL schemes for this program, and makes it their
// default handler. Returns the exit status.
int registerUrlHandler(const char* argv0);

} // namespace app
