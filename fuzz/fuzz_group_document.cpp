// Feeds arbitrary bytes to the kit and sound document reader (one group's channels and zones): parsing,
// the records and applying them to a live sound setup may never crash or read outside a buffer.
#include "fuzz/ProjectDocumentInput.h"

#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static std::string root = "/tmp/drumvale-fuzz-XXXXXX";
    if (mkdtemp(root.data()) != nullptr) setenv("DRUMVALE_ROOT", root.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static dvfuzz::DocumentTarget target;
    XmlArchive archive;
    if (!archive.OpenReadBuffer(std::string(reinterpret_cast<const char*>(data), size))) return 0;
    KV::DVIO2::Group group;
    group.Serialize(archive, 0);
    ProjectData song;
    ProjectRunTimeData runtime;
    ImporterDV2 importer(&song, &runtime, &target.info);
    importer.importGroup(group, *target.info.getGroup(0), 0);
    target.settle();
    return 0;
}
