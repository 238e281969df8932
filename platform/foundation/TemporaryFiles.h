#pragma once
// Clearing the temporaries of processes that no longer run. Any thread.
#include <string>

namespace foundation {

// Removes (with their contents, for folders) the entries of folder named prefix + "<pid>" + anything not a
// digit, whose process no longer runs. Returns how many were removed.
int removeTemporariesOfEndedProcesses(const std::string& folder, const std::string& prefix);

} // namespace foundation
