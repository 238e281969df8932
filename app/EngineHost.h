#pragma once

#include <string>

// The engine as the program runs it before any screen exists: started in the design's order (user folders
// through project I/O, the session and its 0.01 s tick on the main loop, the content database, the audio
// session), then either playing a song until its end or Ctrl-C, or rendering a mixdown. Main thread.
namespace app {

// Plays the working copy (or, without one, the demo project) once through the scene list on the sound
// device, or on the null device when none opens, and saves the working copy on the way out. 0 when it
// played and saved.
int playSong();

// Renders PROJECT through the project mixdown into out, a ".wav" or ".m4a" file, with a progress line:
// the song and, with tail, the two seconds after it in which the effects ring out. 0 only when the file is
// complete; otherwise one line on stderr and a non-zero code.
int renderMixdown(const std::string& project, const std::string& out, bool tail = true);

} // namespace app
