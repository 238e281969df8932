#pragma once

// Ctrl-C (SIGINT) and SIGTERM while it lives: the handler only raises a flag that the main loop reads, so
// the program can stop playing and save. A second signal ends the program at once. Main thread.
namespace app {

class StopSignal
{
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    bool requested() const;
};

} // namespace app
