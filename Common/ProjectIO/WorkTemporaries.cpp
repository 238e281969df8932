#include "Common/ProjectIO/WorkTemporaries.h"

#include "Common/Consts/ConstStrings.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/TemporaryFiles.h"

#include <string>

namespace worktemporaries {

int clearTemporariesOfEndedProcesses()
{
    const ConstStrings& s = ConstStrings::sharedString();
    int removed = 0;
    for (const std::string_view prefix : {kMixdownPrefix, kExportPrefix, kImportPrefix, kRenderPrefix})
        removed += foundation::removeTemporariesOfEndedProcesses(s.tmpPath(), std::string(prefix));
    for (const std::string* folder : {&s.tmpPath(), &s.documentsPath(), &s.userProjectPath(),
                                      &s.userKitPath(), &s.userSoundPath(), &s.tmpProjectPath()})
        removed += foundation::removeStaleTemporaryFilesIn(*folder);
    return removed;
}

} // namespace worktemporaries
