#pragma once
// Which samples a project document's pads and keys refer to and whether the content library finds each,
// read apart from the load so that a command-line mixdown can say what will be silent. Main thread, after
// the content library is ready.
#include <string>
#include <vector>

namespace app {

struct ProjectSamples
{
    std::vector<std::string> missing; // the references not found, each once, in document order
    int found = 0;                    // references that resolve to a sample file on disk
    bool hasRecordedAudio = false;    // recorded-audio regions, which play from their own files
};

// False when the document cannot be read.
bool checkProjectSamples(const std::string& projectPath, ProjectSamples& out);

} // namespace app
