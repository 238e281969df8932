/*
 * Parses the project document on its own and looks up the samples its zones name in the content
 * library, sorting them into found and missing. The result is built in a local and moved out at
 * the end, so a document that cannot be read leaves the caller's struct untouched.
 */
#include "app/ProjectSamples.h"

#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/ProjectIO/FileRW/DocumentPaths.h"
#include "Common/ProjectIO/FileRW/ImporterDV2.h"
#include "io/src/dataClasses/Project.h"
#include "io/src/utils/StringHelper.h"

#include <algorithm>
#include <unistd.h>

namespace app {

namespace {

bool sampleFileFound(const std::string& reference, data::Context* context)
{
    // Without a database context every reference counts as missing.
    if (context == nullptr || !documentpaths::isSafeRelativePath(reference)) return false;
    const CDSample* sample = CDSample::sampleForRelativePath(reference, *context);
    return sample != nullptr && ::access(sample->absolutePath().c_str(), R_OK) == 0;
}

} // namespace

bool checkProjectSamples(const std::string& projectPath, ProjectSamples& out)
{
    KV::DVIO2::Project project;
    if (!ImporterDV2::readProject(projectPath, project)) return false;
    data::Context* context = CoreDataManager::sharedInstance().contextForCurrentThread();
    ProjectSamples result;
    const auto check = [&](const KV::DVIO2::Channel& channel) {
        for (const KV::DVIO2::Zone& zone : channel.zone) {
            const std::string reference = KV::DVIO::StringHelper::convertWStringToUtf8(zone.filename);
            if (reference.empty()) continue;
            if (sampleFileFound(reference, context)) {
                // Counts zones, not distinct files: a sample used by three zones adds 3 when
                // found, but one entry when missing.
                ++result.found;
            } else if (std::find(result.missing.begin(), result.missing.end(), reference) ==
                       result.missing.end()) {
                result.missing.push_back(reference);
            }
        }
    };
    for (const KV::DVIO2::Group& group : project.group) {
        for (const KV::DVIO2::Channel& pad : group.padchan) check(pad);
        check(group.keychan);
        // Recorded zones are only noted here; their files are not looked up.
        if (!group.audiochan.zone.empty()) result.hasRecordedAudio = true;
    }
    out = std::move(result);
    return true;
}

} // namespace app
