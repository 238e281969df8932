/*
 * Recognises the mixdown files by name and clears leftover temporary files and folders from the
 * work folders. Whether a mixdown file is still in use is left to foundation::removeIfUnused; the
 * name test only narrows the candidates.
 */
#include "Common/ProjectIO/WorkTemporaries.h"

#include "Common/Consts/ConstStrings.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/TemporaryFiles.h"

#include <filesystem>
#include <system_error>

namespace worktemporaries {

bool isMixdownFileName(std::string_view name)
{
    if (!name.starts_with(kMixdownPrefix)) return false;
    std::string_view rest = name.substr(kMixdownPrefix.size());
    if (!rest.ends_with(".wav") && !rest.ends_with(".m4a")) return false;
    // Both accepted extensions are four characters long; one of another length would need its own
    // count here.
    rest.remove_suffix(4);
    // Without this, a name with no digits would pass the loop below.
    if (rest.empty()) return false;
    for (const char c : rest)
        if (c < '0' || c > '9') return false;
    return true;
}

int removeUnusedMixdownFiles(const std::string& folder)
{
    int removed = 0;
    std::error_code ec;
    // The error_code forms do not throw on file system errors: a folder that cannot be opened ends
    // the loop with a count of 0.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (isMixdownFileName(it->path().filename().string()) &&
            foundation::removeIfUnused(it->path().string(), false))
            ++removed;
    return removed;
}

int clearTemporariesOfEndedProcesses()
{
    const ConstStrings& s = ConstStrings::sharedString();
    int removed = removeUnusedMixdownFiles(s.tmpPath());
    for (const std::string_view prefix : {kExportPrefix, kImportPrefix, kRenderPrefix})
        removed += foundation::removeUnusedTemporaryFolders(s.tmpPath(), prefix);
    for (const std::string* folder :
         {&s.tmpPath(), &s.userProjectPath(), &s.userKitPath(), &s.userSoundPath(), &s.tmpProjectPath()})
        removed += foundation::removeStaleTemporaryFilesIn(*folder);
    return removed;
}

} // namespace worktemporaries
