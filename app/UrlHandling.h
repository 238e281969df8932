#pragma once
// URLs the desktop opens with this program (its desktop entry claims their schemes): a second start with a
// URL hands it to the instance already running for the same sandbox, which routes it on its main loop.
#include "platform/net/UrlHandoff.h"

#include <functional>
#include <memory>
#include <string>

namespace app {

// The socket through which instances of this sandbox meet.
std::string urlHandoffSocket();

// Routes an opened URL: the SoundCloud login redirect goes to the SoundCloud client; anything else is
// logged as not handled. main thread
void handleOpenedUrl(const std::string& url);
// While the window runs, opened URLs go to the application object instead (null restores the default).
void setOpenedUrlHandler(std::function<void(const std::string&)> handler);

// Hands url to the running instance, or handles it here when none runs. Returns the exit status.
int openUrlFromCommandLine(const std::string& url);

// Listens for URLs from later starts while the program runs; each is routed on the main loop.
std::unique_ptr<net::UrlHandoffListener> startUrlListener();

// Writes the desktop entry that claims the program's URL schemes for this program, and makes it their
// default handler. Returns the exit status.
int registerUrlHandler(const char* argv0);

} // namespace app
