#pragma once
// The temporaries that mixdowns, exports, imports and file replacements write carry the id of their
// process, so whatever a killed one left can be told apart from the work of a process still running and
// cleared: at each start, and before the next operation of the same kind. Any thread.
#include <string_view>

namespace worktemporaries {

// The temporary folder's entries are named prefix + "<pid>" + the rest.
inline constexpr std::string_view kMixdownPrefix = "drumvale-mixdown-"; // the command line's render file
inline constexpr std::string_view kExportPrefix = "DVExport-";          // an export's scratch folder
inline constexpr std::string_view kImportPrefix = "DVImport-";          // an import's staging folder
inline constexpr std::string_view kRenderPrefix = "DVRender-";          // a mixdown's folder

// Removes, in the temporary folder, Documents and the user's project, kit and sound folders and the
// working copy's folder, every temporary of a process that no longer runs. Returns how many went.
int clearTemporariesOfEndedProcesses();

} // namespace worktemporaries
