#pragma once
// The program with its window: the application delegate starts the system in its order, the window shows
// the device's root screen (the tablet's, or the phone's for a phone profile or device setting), and the
// program runs until the window closes, then terminates in order (background save finished, content
// database closed). Main thread.
#include <optional>
#include <string>

namespace app {

struct WindowOptions
{
    std::string profile = "ipad"; // a device profile name
    bool profileChosen = false;   // given on the command line (else the device setting's, and a quick
                                  // action picks a phone)
    double zoom = 0;              // 0: fit the display
    bool pressure = false;
    std::string quickAction; // "record-sample" or "new-project"
    std::string url;         // opened once the window runs
};

int runWindow(const WindowOptions& options);

} // namespace app
