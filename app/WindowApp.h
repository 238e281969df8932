#pragma once
// The program with its window: the application delegate starts the system in its order, the window shows
// the device's root screen (the tablet's, or the phone's for a phone profile or device setting), and the
// program runs until the window closes, then terminates in order (background save finished, content
// database closed). Main thread.
#include "app/CommandLine.h"

namespace app {

int runWindow(const WindowOptions& options);

} // namespace app
