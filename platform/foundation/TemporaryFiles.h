#pragma once
// Clearing the temporaries of processes that no longer run. Any thread.
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// Removes (with their contents, for folders) the entries of folder named prefix + "<pid>" + anything not a
// digit, whose process no longer runs. Returns how many were removed.
int removeTemporariesOfEndedProcesses(const std::string& folder, const std::string& prefix);

// For a temporary named prefix + "<pid>" + rest whose process no longer runs: the rest of its name. None
// for any other name, and while the process runs (or is not ours to ask about).
std::optional<std::string_view> restAfterEndedProcess(std::string_view name, std::string_view prefix);

} // namespace foundation
