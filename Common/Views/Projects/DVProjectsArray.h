#pragma once
// The project browser's list model: sections of project paths (relative to the content roots) for the
// factory side or the user side, the section titles, where the loaded project sits, and deleting a user
// project with its own recordings. Main thread only.
#include "Common/ProjectIO/ProjectParser.h"
#include "platform/ui/IndexPath.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class DVProjectsArray
{
public:
    static constexpr const char* kEmptySectionName = "Empty";

    // Reads the stored project lists; no sections yet.
    DVProjectsArray() = default;

    // The factory lists as stored, without scanning the content again.
    void loadFactoryData();
    // Scans the user content again: the user projects, then the first generation's user projects.
    void loadUserData();

    std::size_t sectionsCount() const { return m_projectsArray.size(); }
    bool rowsInAnySection() const;
    std::size_t rowsInSection(std::size_t section) const;
    std::optional<std::string> pathForProjectAtIndexPath(ui::IndexPath indexPath) const;
    // "Empty" for a section without rows, else the first component of its first path.
    std::string sectionNameForSection(std::size_t section) const;
    // The first row holding the loaded project's path.
    std::optional<ui::IndexPath> pathForCurrentProject() const;
    // Deletes the project file and those of its recordings no other listed project uses, removes the
    // row and returns its path; nothing for a row past the end.
    std::optional<std::string> deleteProjectAtIndexPath(ui::IndexPath indexPath);

    ProjectParser& projectParser() { return m_projectParser; }
    const ProjectParser::List& projectsArray() const { return m_projectsArray; }

    // The recordings a project file names, as files under "User Library/Audio Tracks" of the content
    // root the project lies in. A name that is absolute, climbs with "..", or passes through a link is
    // left out: a project read from an imported archive may name anything.
    static std::vector<std::string> recordingFilesOfProject(const std::string& relativePath);
    // The project file under the user content root, else under the first generation's shared root;
    // nothing when neither holds a readable file.
    static std::optional<std::string> resolveProjectFile(const std::string& relativePath,
                                                         std::string* root = nullptr);

    // A regular file that opens for reading (a link to one counts).
    static bool isReadableFile(const std::filesystem::path& path);

private:
    ProjectParser m_projectParser;
    ProjectParser::List m_projectsArray;
};
