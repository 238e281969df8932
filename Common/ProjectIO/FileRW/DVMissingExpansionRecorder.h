#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class ProjectRunTimeData;

// One sound pack of the store catalogue.
struct DVExpansionCatalogueItem
{
    std::string productId;
    std::string title;
};

// The sound-pack catalogue as the missing-pack announcement needs it. The store's catalogue implements it
// and installs itself with setExpansionCatalogue; without one no pack is known. Main thread.
class IExpansionCatalogue
{
public:
    virtual ~IExpansionCatalogue() = default;
    virtual std::optional<DVExpansionCatalogueItem>
    findItemWithProductID(const std::string& productId) const = 0;
    // The folder name cut at its last " Library" and trimmed, compared with the product titles.
    virtual std::optional<DVExpansionCatalogueItem>
    findItemWithTitle(const std::string& folderName) const = 0;
};

IExpansionCatalogue* expansionCatalogue();
void setExpansionCatalogue(IExpansionCatalogue* catalogue);

// A catalogue held as a plain list, with the title matching rule of the store's catalogue.
class DVExpansionCatalogueList final : public IExpansionCatalogue
{
public:
    explicit DVExpansionCatalogueList(std::vector<DVExpansionCatalogueItem> items) : m_items(std::move(items))
    {}
    std::optional<DVExpansionCatalogueItem>
    findItemWithProductID(const std::string& productId) const override;
    std::optional<DVExpansionCatalogueItem> findItemWithTitle(const std::string& folderName) const override;
    // The folder name cut at its last " Library", trimmed.
    static std::string titleForFolderName(std::string_view folderName);

private:
    std::vector<DVExpansionCatalogueItem> m_items;
};

// Collects, while one project is read, the sound packs whose samples could not be loaded because the pack
// is not installed, and announces them once at the end of the read. Main thread.
class DVMissingExpansionRecorder
{
public:
    static constexpr std::string_view kNotification = "DVSLoadedProjectExpensesMissed";
    static constexpr std::string_view kMissingIDsKey = "DVSLoadedProjectExpansionMissingIDs";

    void clear();
    void recordMissingExpansionId(const std::string& productId);
    // Trimmed of white space and line breaks; the user library and first-generation factory folders are
    // never packs.
    void recordMissingExpansionTitle(const std::string& folderName);
    // Fills the project's missing-pack list and posts the notification when anything was recorded.
    void notifyUserOfMissingExpansions(ProjectRunTimeData& runtime);

    const std::set<std::string>& missingIds() const { return m_ids; }
    const std::set<std::string>& missingTitles() const { return m_titles; }

private:
    std::set<std::string> m_ids;
    std::set<std::string> m_titles;
};
