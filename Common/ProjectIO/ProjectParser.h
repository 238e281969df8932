#pragma once
// The project lists of the project browser: the factory list (both factory libraries, one group per
// sound pack holding projects, the templates), the user list and the first-generation user list. Walking
// the content folders is slow, so each list is cached as an XML property list in Library/"BrowserData"
// and rebuilt only when asked. Also classifies content-relative paths.
//
// A plain object: every user makes its own instance, which loads the cached lists (building any that is
// missing or unreadable). Instances share nothing but the cache files, which are replaced atomically, so
// instances on different threads never see a half-written list. One instance per thread.
#include <string>
#include <string_view>
#include <vector>

class ProjectParser
{
public:
    // One section of the browser: relative paths, each beginning with the top folder it lives in.
    using Group = std::vector<std::string>;
    using List = std::vector<Group>;

    static constexpr std::string_view kBrowserDataFolderName = "BrowserData";
    static constexpr std::string_view kFactoryProjectsFileName = "FactoryProjects.plist";
    static constexpr std::string_view kUserProjectsFileName = "UserProjects.plist";
    static constexpr std::string_view kLegacyUserProjectsFileName = "LegacyUserProjects.plist";
    static constexpr std::string_view kTemplateProjectsFolderName = "Template Projects";

    // Loads the cached lists; a cache file that is missing, unreadable or not a list of lists of strings
    // is rebuilt (both user lists together).
    ProjectParser();

    // The lists themselves, not copies.
    List& getFactoryProjects() { return m_arrayFactoryData; }
    List& getUserProjects() { return m_arrayUserData; }
    List& getLegacyUserProjects() { return m_arrayLegacyUserData; }

    // Rebuild from the content folders and rewrite the cache files.
    void updateFactoryData();
    void updateUserData();
    // The top-level entries of the user content root other than the user library, the first-generation
    // factory library and ".DS_Store" (files too: entries are not tested for being folders).
    std::vector<std::string> getExpansionPackNames() const;

    // Rebuilds every list with a throw-away instance (after a load, an import, a pack install). any thread
    static void updateProjects();

    // At least three components, the first being the user library folder.
    static bool isUserProject(std::string_view relativePath);
    // Fewer than three components: the working copy ("TmpProject"/file) rather than a library project.
    static bool isUnsavedProject(std::string_view relativePath);
    // At least three components, the second being "Samples" or "My Samples".
    static bool isSample(std::string_view relativePath);
    // The first component (the second after a leading "/") names neither a factory library nor the user
    // library. False for a path without components.
    static bool isExpansion(std::string_view path);

    const std::string& factoryProjectsPath() const { return m_strFactoryProjectsPath; }
    const std::string& userProjectsPath() const { return m_strUserProjectsPath; }
    const std::string& legacyUserProjectsPath() const { return m_strLegacyUserProjectsPath; }

private:
    // Sets up the cache paths and folder only: for a caller that rebuilds every list at once and would
    // throw away whatever a load read or rebuilt.
    struct NoLoad
    {};
    explicit ProjectParser(NoLoad);

    std::string m_strUserProjectsPath;
    std::string m_strLegacyUserProjectsPath;
    std::string m_strFactoryProjectsPath;
    List m_arrayFactoryData;
    List m_arrayUserData;
    List m_arrayLegacyUserData;
};
