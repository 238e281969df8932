#pragma once

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/AudioEngine/PatternClasses/ProjectRunTimeData.h"
#include "Common/ProjectIO/FileRW/DocumentValues.h"

#include <string>

// Small helpers the project importers share.
namespace importhelpers {

// A stored wide string as UTF-8.
std::string utf8(const std::wstring& text);

// The file at path exists and may be read.
bool readable(const std::string& path);

// What the documents of both generations say of the project alike, range-checked: its texts, the tempo
// (one the clock cannot run at keeps the song model's default), the swing, quantized recording (the current
// scene field, 0 meaning on) and the sampling threshold. ProjectRecord is either generation's project record.
template <class ProjectRecord>
void importProjectSettings(const ProjectRecord& project, ProjectInfo& info, ProjectData& song,
                           ProjectRunTimeData& runtime)
{
    info.setProjectName(utf8(project.projname));
    info.setProjectPath(utf8(project.filename));
    info.setArtistText(utf8(project.artist));
    song.SetBpm(documentvalues::tempo(project.bpm, ProjectData().GetBpm()));
    runtime.m_fSwing = documentvalues::swing(project.swing);
    runtime.m_bQuantizeRecording = project.curscene == 0;
    info.setSamplingThreshold(documentvalues::clampFinite(project.threshold, 0.0f, 1.0f, 0.8f));
}

} // namespace importhelpers
