/*
 * Turns the parser's project lists into table sections and maps index paths to relative project
 * paths and on to files on disk. A load call fills the sections, and the lookups and deletion then
 * work on that copy, so rows change only through another load or a deletion. Deletion resolves the
 * project file, gathers the recordings it names, spares those that other listed projects name, and
 * then drops the row.
 */
#include "Common/Views/Projects/DVProjectsArray.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/ProjectIO/FileRW/DocumentPaths.h"
#include "Common/ProjectIO/Operations/ProjectIO.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

// The file a recording name stands for under `folder`, when every step from `root` down to it is a real
// folder or file (no link) and the name stays below the folder.
std::optional<fs::path> recordingFile(const fs::path& root, const fs::path& folder, const std::string& name)
{
    // Checked first, because the walk below only rules out links and missing steps, not a name
    // that leaves the folder.
    if (!documentpaths::isSafeRelativePath(name)) return std::nullopt;
    std::error_code ec;
    fs::path step = root;
    // The walk covers the folder's own steps too: for root /c, folder /c/User Library/Audio Tracks
    // and name a.wav it tests User Library, Audio Tracks and a.wav in turn.
    const fs::path below = folder.lexically_relative(root) / fs::path(name);
    for (const fs::path& part : below) {
        step /= part;
        // symlink_status looks at the link itself, where status would follow it and hide it. A
        // missing step sets ec and ends the walk as well.
        const fs::file_status status = fs::symlink_status(step, ec);
        if (ec || fs::is_symlink(status)) return std::nullopt;
    }
    // The last step must be a file, so a name that stands for a folder yields nothing.
    if (!fs::is_regular_file(fs::symlink_status(step, ec))) return std::nullopt;
    return step;
}

} // namespace

bool DVProjectsArray::isReadableFile(const std::filesystem::path& path)
{
    std::error_code ec;
    // The type is tested first because opening a folder as a stream can succeed on some platforms.
    return fs::is_regular_file(path, ec) && std::ifstream(path).good();
}

void DVProjectsArray::loadFactoryData()
{
    m_projectsArray = m_projectParser.getFactoryProjects();
}

void DVProjectsArray::loadUserData()
{
    // The scan has to come before the lists are read, or the sections would show the content as it
    // was before.
    m_projectParser.updateUserData();
    m_projectsArray = m_projectParser.getUserProjects();
    const ProjectParser::List& legacy = m_projectParser.getLegacyUserProjects();
    // The first generation's groups go behind the user's own, so the user sections keep the lowest
    // indexes.
    m_projectsArray.insert(m_projectsArray.end(), legacy.begin(), legacy.end());
}

bool DVProjectsArray::rowsInAnySection() const
{
    return std::any_of(m_projectsArray.begin(), m_projectsArray.end(),
                       [](const ProjectParser::Group& g) { return !g.empty(); });
}

std::size_t DVProjectsArray::rowsInSection(std::size_t section) const
{
    return section < m_projectsArray.size() ? m_projectsArray[section].size() : 0;
}

std::optional<std::string> DVProjectsArray::pathForProjectAtIndexPath(ui::IndexPath indexPath) const
{
    if (indexPath.section < 0 || indexPath.row < 0) return std::nullopt;
    const auto section = static_cast<std::size_t>(indexPath.section);
    const auto row = static_cast<std::size_t>(indexPath.row);
    // Callers may pass a stale index path: a row equal to the group's size is already out of range
    // and gives nothing.
    if (section >= m_projectsArray.size() || row >= m_projectsArray[section].size()) return std::nullopt;
    return m_projectsArray[section][row];
}

std::string DVProjectsArray::sectionNameForSection(std::size_t section) const
{
    // This also covers a section past the end, since rowsInSection answers 0 there, and so guards
    // the front() below.
    if (rowsInSection(section) == 0) return kEmptySectionName;
    const fs::path first(m_projectsArray[section].front());
    // A first path of "User Library/Projects/Beat" gives "User Library".
    return first.begin()->string();
}

std::optional<ui::IndexPath> DVProjectsArray::pathForCurrentProject() const
{
    const std::string& current = ProjectInfo::get().getProjectPath();
    for (std::size_t s = 0; s < m_projectsArray.size(); ++s) {
        const auto& group = m_projectsArray[s];
        // The match is by exact text, so the loaded path has to be spelled as the lists spell it.
        if (auto it = std::find(group.begin(), group.end(), current); it != group.end())
            return ui::IndexPath{static_cast<int>(s), static_cast<int>(it - group.begin())};
    }
    return std::nullopt;
}

std::optional<std::string> DVProjectsArray::resolveProjectFile(const std::string& relativePath,
                                                               std::string* root)
{
    if (!documentpaths::isSafeRelativePath(relativePath)) return std::nullopt;
    const ConstStrings& strings = ConstStrings::sharedString();
    std::vector<std::string> roots{strings.userContentPath()};
    if (strings.appGroupUserContentPath()) roots.push_back(*strings.appGroupUserContentPath());
    // The order decides: when both roots hold the same relative path, the user content root wins.
    for (const std::string& r : roots) {
        const fs::path file = fs::path(r) / relativePath;
        if (!isReadableFile(file)) continue;
        // The root is reported because the recordings are looked up under the same one; it is left
        // untouched when nothing is found.
        if (root != nullptr) *root = r;
        return file.string();
    }
    return std::nullopt;
}

std::vector<std::string> DVProjectsArray::recordingFilesOfProject(const std::string& relativePath)
{
    std::string root;
    const std::optional<std::string> file = resolveProjectFile(relativePath, &root);
    if (!file) return {};
    const ConstStrings& strings = ConstStrings::sharedString();
    const std::vector<std::string> names = ProjectIO::recordingNamesInProject(*file);
    const fs::path folder = fs::path(root) / strings.streamTrackPath();
    std::vector<std::string> files;
    for (const std::string& name : names)
        if (auto f = recordingFile(root, folder, name)) files.push_back(f->lexically_normal().string());
    // Paths are normalised so that two projects naming the same file give equal strings, which the
    // deletion relies on when it compares them.
    return files;
}

std::optional<std::string> DVProjectsArray::deleteProjectAtIndexPath(ui::IndexPath indexPath)
{
    const std::optional<std::string> path = pathForProjectAtIndexPath(indexPath);
    if (!path) return std::nullopt;
    std::error_code ec;
    if (const std::optional<std::string> file = resolveProjectFile(*path)) {
        // The names are read out of the project file, so this has to happen before that file is
        // removed.
        const std::vector<std::string> own = recordingFilesOfProject(*path);
        if (!own.empty()) {
            // A recording another listed project still plays stays.
            std::set<std::string> shared;
            // If this project names a.wav and b.wav and another listed one names b.wav, only a.wav
            // is removed. Reading every other project is skipped when this one has no recordings.
            for (const auto& group : m_projectsArray)
                for (const std::string& other : group)
                    if (other != *path)
                        for (std::string& f : recordingFilesOfProject(other)) shared.insert(std::move(f));
            for (const std::string& f : own)
                if (!shared.count(f)) fs::remove(f, ec);
        }
        fs::remove(*file, ec);
    }
    auto& group = m_projectsArray[static_cast<std::size_t>(indexPath.section)];
    // The row goes even when no file was found for it. A section left without rows stays, so the
    // indexes of later sections do not shift.
    group.erase(group.begin() + indexPath.row);
    return path;
}
