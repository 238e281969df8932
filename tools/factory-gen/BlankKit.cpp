#include "tools/factory-gen/BlankKit.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/AudioEngine/PatternClasses/ProjectRunTimeData.h"
#include "Common/ProjectIO/FileRW/ExporterDV2.h"

namespace factorygen {

namespace {

// The group the quick action records into; its fresh colour goes with the kit.
constexpr int kBlankKitGroup = 3;

} // namespace

bool writeBlankKit(const std::filesystem::path& resources, std::string* error)
{
    const ProjectData song;
    const ProjectRunTimeData runtime;
    // A setup of its own, with no engine behind it: nothing is loaded, every pad stays empty.
    ProjectInfo setup;
    const std::filesystem::path path = resources / kBlankKitFile;
    if (ExporterDV2(&song, &runtime, &setup).exportKitToFile(path.string(), kBlankKitGroup)) return true;
    *error = "cannot write " + path.string();
    return false;
}

} // namespace factorygen
