#pragma once
#include <functional>

// The engine as the program runs it before any screen exists, started in the application's order (user
// folders through project I/O, the session and its 0.01 s tick on the main loop, the content database, the
// dispatcher, the audio session), playing a song until its end or Ctrl-C. Main thread.
namespace app {

// Plays the working copy (or, without one, the demo project) once through the scene list on the sound
// device, or on the null device when none opens, and saves the working copy on the way out. 0 when it
// played and saved. quitting runs once playing ends, before the save (later starts then wait for the
// data folder instead of being handed to this one).
int playSong(const std::function<void()>& quitting);

} // namespace app
