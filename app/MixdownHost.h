#pragma once
// The command-line mixdown: the engine started with only what a render needs, the project loaded, its
// song written to a file. Main thread.
#include <string>

class SessionMgr;

namespace app {

// Renders PROJECT through the project mixdown into out, a ".wav" or ".m4a" file, with a progress line:
// the song and, with tail, the two seconds after it in which the effects ring out. 0 only when the file is
// complete; otherwise one line on stderr and a non-zero code.
int renderMixdown(const std::string& project, const std::string& out, bool tail = true);

// The loaded song's length in seconds, at its tempo.
double songSeconds(SessionMgr& session);

} // namespace app
