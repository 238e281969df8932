#pragma once
// The temporaries that mixdowns, exports, imports and file replacements write are held in use (locked, see
// platform/foundation/TemporaryFiles.h) by the process writing them, so whatever a killed one left can be
// told apart from the work of a process still running, in whichever process-id namespace it runs, and
// cleared: at each start, and before the next operation of the same kind. Only the program's own folders
// are cleared, and only of the exact forms it writes. Any thread.
#include <string>
#include <string_view>

namespace worktemporaries {

// The temporary folder's entries are named prefix + "<pid>" + the rest.
inline constexpr std::string_view kMixdownPrefix = "drumvale-mixdown-"; // the command line's render file
inline constexpr std::string_view kExportPrefix = "DVExport-";          // an export's scratch folder
inline constexpr std::string_view kImportPrefix = "DVImport-";          // an import's staging folder
inline constexpr std::string_view kRenderPrefix = "DVRender-";          // a mixdown's folder

// The command line's render file as an earlier version left it in the temporary folder:
// "drumvale-mixdown-<digits>.wav" or ".m4a".
bool isMixdownFileName(std::string_view name);
// Removes those render files in folder that no process holds. Returns how many went.
int removeUnusedMixdownFiles(const std::string& folder);

// Removes, in the temporary folder, the user's project, kit and sound folders and the working copy's
// folder, every temporary no process holds any more; never anything in Documents, the folder shared with
// other programs. Returns how many went.
int clearTemporariesOfEndedProcesses();

} // namespace worktemporaries
