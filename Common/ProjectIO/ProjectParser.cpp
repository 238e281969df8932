/*
 * Builds the browser's project lists by walking the content folders and keeps them on disk, so
 * that a later instance can read them instead of walking again. The public constructor sets the
 * paths through the NoLoad one, then takes its lists from readList or falls back to the update
 * methods, which refill the members and pass them to writeList. The static predicates at the end
 * do not use the lists: they split a path and compare its components with the folder names in
 * ConstStrings.
 */
#include "Common/ProjectIO/ProjectParser.h"

#include "Common/Consts/ConstStrings.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/FolderWalk.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/PropertyList.h"

#include <algorithm>
#include <optional>

using foundation::appendingPathComponent;
using foundation::isDotEntry;
using foundation::pathComponents;
using foundation::pathExtension;
using foundation::WalkEntry;

namespace {

const ConstStrings& strings()
{
    return ConstStrings::sharedString();
}

// Folds only A to Z, so the bytes of accented letters in UTF-8 pass through unchanged and the
// result does not depend on the locale.
std::string lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Exact extensions of project files listed from the factory and user libraries.
bool isProjectFile(std::string_view name, bool secondGeneration)
{
    const std::string ext = pathExtension(name);
    const ConstStrings& s = strings();
    // Both first-generation spellings always pass; the second-generation one passes only on
    // request, which is how the legacy user list leaves such files out.
    return ext == s.projectPathExt() || ext == s.ProjectPathExt() ||
           (secondGeneration && ext == s.projectPathExtV2());
}

// The name of the folder holding the entry ("" for a top-level entry).
std::string parentFolderName(const std::string& relative)
{
    const std::vector<std::string> parts = pathComponents(relative);
    // "Lib/Projects/a" has three parts, so index 1 gives "Projects". The size test also keeps the
    // unsigned subtraction from wrapping for a path of one part.
    return parts.size() >= 2 ? parts[parts.size() - 2] : std::string();
}

// A list of lists of strings, or nothing when the file cannot be read or holds anything else.
std::optional<ProjectParser::List> readList(const std::string& path)
{
    foundation::Value root;
    if (!foundation::readPropertyListFile(path, root)) return std::nullopt;
    const foundation::Array* groups = root.getArray();
    // An empty outer array is still a valid list, distinct from nullopt. updateUserData writes
    // exactly that when there are no legacy projects, and treating it as missing would walk the
    // folders on each construction.
    if (groups == nullptr) return std::nullopt;
    ProjectParser::List list;
    for (const foundation::Value& g : *groups) {
        const foundation::Array* entries = g.getArray();
        if (entries == nullptr) return std::nullopt;
        ProjectParser::Group group;
        for (const foundation::Value& e : *entries) {
            const std::string* text = e.getString();
            // One wrong entry rejects the whole file, because a partly read list would silently
            // hide projects while a rejected one is rebuilt.
            if (text == nullptr) return std::nullopt;
            group.push_back(*text);
        }
        list.push_back(std::move(group));
    }
    return list;
}

void writeList(const std::string& path, const ProjectParser::List& list)
{
    foundation::Array groups;
    groups.reserve(list.size());
    for (const ProjectParser::Group& group : list) {
        foundation::Array entries(group.begin(), group.end());
        groups.emplace_back(std::move(entries));
    }
    std::string error; // the lists still serve this instance; the next instance rebuilds the file
    if (!foundation::writePropertyListFile(path, foundation::Value(std::move(groups)),
                                           foundation::PlistFormat::Xml, &error))
        foundation::logMessage("Cannot write %s: %s", path.c_str(), error.c_str());
}

// Case-insensitive order of whole paths; ties keep the byte order so the result is stable.
void sortCaseInsensitive(ProjectParser::Group& group)
{
    std::sort(group.begin(), group.end(), [](const std::string& a, const std::string& b) {
        // Folding puts "a" before "B", where plain byte order would not. "Kick" and "kick" fold to
        // the same text, so the byte comparison decides and "Kick" comes first; std::sort alone
        // gives no fixed order for equal elements.
        const std::string la = lowered(a), lb = lowered(b);
        return la != lb ? la < lb : a < b;
    });
}

} // namespace

ProjectParser::ProjectParser(NoLoad)
{
    const std::string folder = appendingPathComponent(strings().libraryPath(), kBrowserDataFolderName);
    m_strUserProjectsPath = appendingPathComponent(folder, kUserProjectsFileName);
    m_strLegacyUserProjectsPath = appendingPathComponent(folder, kLegacyUserProjectsFileName);
    m_strFactoryProjectsPath = appendingPathComponent(folder, kFactoryProjectsFileName);
    // Has to happen before an update method runs, since both write their cache files into this
    // folder.
    foundation::createDirectories(folder);
}

ProjectParser::ProjectParser() : ProjectParser(NoLoad{})
{
    // A damaged cache would otherwise hide every project until the next rebuild: it counts as missing.
    if (auto factory = readList(m_strFactoryProjectsPath))
        m_arrayFactoryData = std::move(*factory);
    else
        updateFactoryData();
    // Both files are read before either is used, because updateUserData rebuilds the two lists
    // together: if one is missing, the other's content is dropped too. The test below asks whether
    // each was readable, not whether it holds projects.
    auto user = readList(m_strUserProjectsPath);
    auto legacy = readList(m_strLegacyUserProjectsPath);
    if (user && legacy) {
        m_arrayUserData = std::move(*user);
        m_arrayLegacyUserData = std::move(*legacy);
    } else {
        updateUserData();
    }
}

// The group order is fixed: the factoryLibrary2FolderName library at index 0, the
// factoryLibraryFolderName one at index 1, then the packs, with the templates last. The libraries
// and the templates get their group even when it is empty, so only the number of packs in between
// varies.
void ProjectParser::updateFactoryData()
{
    const ConstStrings& s = strings();
    m_arrayFactoryData.clear();

    for (const std::string* library : {&s.factoryLibrary2FolderName(), &s.factoryLibraryFolderName()}) {
        Group group;
        // The bundle's projects live below its "Projects" folder; its templates are listed on their own.
        foundation::walkFolder(appendingPathComponent(s.factoryContentPath(), *library), *library,
                               [&](const WalkEntry& e) {
                                   // The walk is given the library name as prefix, so parts[0] is
                                   // the library and parts[1] the first folder inside it.
                                   // Library/Projects/file is therefore the shortest path that can
                                   // pass.
                                   const std::vector<std::string> parts = pathComponents(e.relative);
                                   if (parts.size() >= 3 && !isDotEntry(e.name) &&
                                       parts[1] == s.projectFolderName() && isProjectFile(e.name, true) &&
                                       parentFolderName(e.relative) != kTemplateProjectsFolderName)
                                       group.push_back(e.relative);
                               });
        // The user content copy of the library: any depth.
        foundation::walkFolder(appendingPathComponent(s.userContentPath(), *library), *library,
                               [&](const WalkEntry& e) {
                                   if (!isDotEntry(e.name) && isProjectFile(e.name, true))
                                       group.push_back(e.relative);
                               });
        m_arrayFactoryData.push_back(std::move(group));
    }

    for (const std::string& pack : getExpansionPackNames()) {
        Group group;
        foundation::walkFolder(
            appendingPathComponent(s.userContentPath(), pack), pack, [&](const WalkEntry& e) {
                if (isDotEntry(e.name)) return;
                // Unlike isProjectFile, this folds the extension first, so capitals in a pack's
                // file names do not matter. The constants compared below must be lower case to
                // match at all.
                const std::string ext = lowered(pathExtension(e.name));
                const std::vector<std::string> parts = pathComponents(e.relative);
                // First-generation projects anywhere in the pack; second-generation ones only below its
                // top "Projects" folder.
                if (ext == s.projectPathExt() ||
                    (ext == s.projectPathExtV2() && parts.size() >= 3 && parts[1] == s.projectFolderName()))
                    group.push_back(e.relative);
            });
        // getExpansionPackNames does not check what an entry is, so a name that yields no project
        // is dropped here instead of becoming an empty section.
        if (!group.empty()) m_arrayFactoryData.push_back(std::move(group));
    }

    Group templates;
    // No test of name or extension here: whatever the walk reports below the bundle's template
    // folder is listed.
    foundation::walkFolder(appendingPathComponent(s.mainBundlePath(), kTemplateProjectsFolderName),
                           std::string(kTemplateProjectsFolderName),
                           [&](const WalkEntry& e) { templates.push_back(e.relative); });
    m_arrayFactoryData.push_back(std::move(templates));

    writeList(m_strFactoryProjectsPath, m_arrayFactoryData);
}

void ProjectParser::updateUserData()
{
    const ConstStrings& s = strings();
    m_arrayUserData.clear();
    m_arrayLegacyUserData.clear();

    const std::string& library = s.userLibraryFolderName();
    Group user;
    foundation::walkFolder(appendingPathComponent(s.userContentPath(), library), library,
                           [&](const WalkEntry& e) {
                               if (!isDotEntry(e.name) && isProjectFile(e.name, true))
                                   user.push_back(e.relative);
                           });
    Group legacy;
    // The app group root is optional; without it the legacy list simply stays empty.
    if (const auto& legacyRoot = s.appGroupUserContentPath())
        foundation::walkFolder(appendingPathComponent(*legacyRoot, library), library,
                               [&](const WalkEntry& e) {
                                   if (!isDotEntry(e.name) && isProjectFile(e.name, false))
                                       legacy.push_back(e.relative);
                               });
    sortCaseInsensitive(user);
    sortCaseInsensitive(legacy);
    m_arrayUserData.push_back(std::move(user));
    // The user list always holds one group, even an empty one, while the legacy list holds one or
    // none. Check the legacy list before taking its first group.
    if (!legacy.empty()) m_arrayLegacyUserData.push_back(std::move(legacy));

    // Both files are written even when there is nothing to list, since the constructor rebuilds
    // unless it can read the two of them.
    writeList(m_strUserProjectsPath, m_arrayUserData);
    writeList(m_strLegacyUserProjectsPath, m_arrayLegacyUserData);
}

std::vector<std::string> ProjectParser::getExpansionPackNames() const
{
    const ConstStrings& s = strings();
    std::vector<std::string> names;
    for (std::string& name : foundation::folderEntryNames(s.userContentPath()))
        if (name != s.userLibraryFolderName() && name != ".DS_Store" && name != s.factoryLibraryFolderName())
            names.push_back(std::move(name));
    return names;
}

void ProjectParser::updateProjects()
{
    // The results reach others only through the cache files: an instance that already exists keeps
    // its old lists until it is updated or replaced.
    ProjectParser parser{NoLoad{}};
    parser.updateFactoryData();
    parser.updateUserData();
}

bool ProjectParser::isUserProject(std::string_view relativePath)
{
    const std::vector<std::string> parts = pathComponents(relativePath);
    return parts.size() >= 3 && parts[0] == strings().userLibraryFolderName();
}

bool ProjectParser::isUnsavedProject(std::string_view relativePath)
{
    // Only the number of components counts, and a leading "/" is one of them: "a/b" has two and
    // answers true, "/a/b" has three and answers false.
    return pathComponents(relativePath).size() < 3;
}

bool ProjectParser::isSample(std::string_view relativePath)
{
    const std::vector<std::string> parts = pathComponents(relativePath);
    return parts.size() >= 3 &&
           (parts[1] == strings().sampleFolderName() || parts[1] == strings().userSampleFolderName());
}

bool ProjectParser::isExpansion(std::string_view path)
{
    const std::vector<std::string> parts = pathComponents(path);
    if (parts.empty()) return false;
    // "/Pack/x" is decided by index 1 and "Pack/x" by index 0, so absolute and relative forms get
    // the same answer.
    std::size_t deciding = parts[0] == "/" ? 1 : 0;
    if (deciding >= parts.size()) return false; // "/" alone names nothing
    const std::string& name = parts[deciding];
    const ConstStrings& s = strings();
    // Decided by exclusion: any other first name answers true, whether or not such a pack exists
    // on disk.
    return name != s.factoryLibraryFolderName() && name != s.userLibraryFolderName() &&
           name != s.factoryLibrary2FolderName();
}
