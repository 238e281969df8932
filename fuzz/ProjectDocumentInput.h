#pragma once
// One input of the document-reader fuzzing: the bytes as a project document, read into the file records
// and applied to a song model and a live sound setup of its own. Shared by the libFuzzer target and the
// short run in the tests. Main thread.
#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/AudioEngine/PatternClasses/ProjectRunTimeData.h"
#include "Common/ProjectIO/FileRW/ImporterDV2.h"
#include "io/src/dataClasses/Project.h"
#include "io/src/utils/XmlArchive.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dvfuzz {

// A live setup on an engine that the reader's edits reach through the offline renderer.
struct DocumentTarget
{
    AudioEngine engine{32};
    AudioControl control{engine};
    OfflineRenderer renderer{control};
    ProjectInfo info{&engine};

    DocumentTarget() { info.bindEngineChannels(); }

    void settle()
    {
        std::vector<tStereo16bit> out(256);
        renderer.renderCycle(out.data(), 256);
        engine.collectReturnedObjects();
    }
};

inline int readProjectDocument(DocumentTarget& target, const std::uint8_t* data, std::size_t size)
{
    XmlArchive archive;
    if (!archive.OpenReadBuffer(std::string(reinterpret_cast<const char*>(data), size))) return 0;
    KV::DVIO2::Project project;
    project.Serialize(archive, 0);
    ProjectData song;
    ProjectRunTimeData runtime;
    ImporterDV2 importer(&song, &runtime, &target.info);
    importer.importProject(project);
    // The song must stay usable: lengths and scene lookups over everything that was read.
    (void)song.GetProjectMusicLength();
    for (int g = 0; g < 4; ++g)
        for (int p = 0; p < 4; ++p) (void)song.GetPatternLength(SelectedPattern(g, p));
    target.settle();
    return 0;
}

} // namespace dvfuzz
