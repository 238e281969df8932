#pragma once
// The user's own kits, instruments or samples as folder trees: the first level has one section per library
// with entries of the kind at the root (the user library, the first generation's, user-created packs); a
// folder row becomes the level of its folder when opened. The browser reopens on the sound loaded now, or
// on the folder or item the user last opened; it loads items through the asset loaders and deletes items
// and whole folders from disk and from the database.
//
// Deleting touches only files that the database lists under the deleted entry, and only after their path
// has been resolved (links followed) to a place inside the library's own folder.

#include "Common/Core/SoundBrowser/DVBrowserViewModel.h"

#include <optional>
#include <string>
#include <vector>

class CDExpansion;
class CDUserPathNode;

class DVUserPathNodeViewModel : public DVCoreDataBaseViewModel
{
public:
    // One child of a folder as the tree shows it.
    struct ChildRow
    {
        data::ObjectId node;
        std::string name;
        bool isFolder = false;
        DVBrowserItemCategory category = DVBrowserItemCategoryNone;
    };

    // ---- what each subclass supplies ----
    virtual CDUserPathNode* getRootNodeInContext(data::Context& context) = 0;
    virtual std::string keyPathToContent() const = 0;
    virtual std::string title() const { return "User Library"; }
    virtual void onContentWasDeleted(const std::string& /*objectURI*/) {}

    // ---- queries ----
    std::vector<ChildRow> getChildren(CDUserPathNode* folder, CDExpansion* expansion, data::Context& context);
    void fetchTopLevelExpansions(data::Context& context);
    std::string sectionNameForExpansion(CDExpansion* expansion) const;
    static DVBrowserItemCategory categoryForNode(const CDUserPathNode* node);
    const std::vector<data::ObjectId>& topLevelExpansions() const { return m_topLevelExpansions; }

    // ---- navigation and actions ----
    void userDidSelectData(const DVNodePtr& row) override;
    void userDidSelectBack() override;
    void refresh(bool force) override;
    void userDidDeleteData(const DVNodePtr& row) override;
    void refresh(bool force, bool useSelectedNode, std::optional<data::ObjectId> nodeID);
    std::vector<CDUserPathNode*> getSelectedPathInContext(data::Context& context);
    bool drillDownToSelectedObject(const DVNodePtr& firstLevel, data::Context& context);
    DVNodePtr createLevelForNode(CDUserPathNode* folder, DVNodePtr parent, data::Context& context);
    void loadAssetFromUserPathNode(const DVNodePtr& row, CDUserPathNode* node);
    void popSelectedNodeID();
    void userDidDeleteDataWithID(CDUserPathNode* node, const DVNodePtr& referenceRow, data::Context& context);

    bool currentViewNodeInUse() const { return m_currentViewNodeInUse; }
    const std::optional<data::ObjectId>& currentViewNodeID() const { return m_currentViewNodeID; }

protected:
    void performInitialQuery() override;
    DVNodePtr createRowForChild(const ChildRow& child) const;
    // The library a row of the tree belongs to: the section its parent links lead to.
    static std::optional<data::ObjectId> libraryOfRow(const DVNodePtr& row);

private:
    std::string childrenSql() const;
    // The file of a user asset, resolved, when it lies inside its library's folder; nothing otherwise.
    static std::optional<std::string> safeAssetPath(CDExpansion* library, const std::string& relPath);
    static void removeEmptyDirectory(CDExpansion* library, const std::string& relPath);

    std::vector<data::ObjectId> m_topLevelExpansions;
    bool m_currentViewNodeInUse = false;
    std::optional<data::ObjectId> m_currentViewNodeID;
};

class DVUserLibraryKitsViewModel : public DVUserPathNodeViewModel
{
public:
    CDUserPathNode* getRootNodeInContext(data::Context& context) override;
    std::string keyPathToContent() const override { return "cdkit"; }
    std::string title() const override { return "Kits"; }
    data::Object* selectedObjectInContext(data::Context& context) override;
};

class DVUserLibraryInstrumentsViewModel : public DVUserPathNodeViewModel
{
public:
    CDUserPathNode* getRootNodeInContext(data::Context& context) override;
    std::string keyPathToContent() const override { return "cdinstrument"; }
    std::string title() const override { return "Instruments"; }
    data::Object* selectedObjectInContext(data::Context& context) override;
};

class DVUserLibrarySamplesViewModel : public DVUserPathNodeViewModel
{
public:
    CDUserPathNode* getRootNodeInContext(data::Context& context) override;
    std::string keyPathToContent() const override { return "cdsample"; }
    std::string title() const override { return "Samples"; }
    data::Object* selectedObjectInContext(data::Context& context) override;
    void onContentWasDeleted(const std::string& objectURI) override;
};
