#pragma once
// What the kit and instrument saves share: the group's unsaved recordings move into a new sample folder of
// the user library, the document's row and node go into the chosen folder, and the document is written
// from the current group under a temporary name and renamed into place. Rows commit in one short save
// block; when the document cannot be written the rows, the files and the channels go back as they were.
// Main thread only.
#include "Common/Views/UserLibrarySave/DVUserLibrarySaveDialog.h"

#include <vector>

class CDAsset;
class GroupInfo;

class DVSaveGroupDialog : public DVUserLibrarySaveDialog
{
public:
    using DVUserLibrarySaveDialog::DVUserLibrarySaveDialog;

    // The save of a confirmed name into the chosen folder. True on success.
    bool saveGroup(const std::string& name);

protected:
    // The channels of the group whose recordings go along, and the name each moved recording takes.
    virtual std::vector<int> channelIndexes() const = 0;
    virtual std::string recordingName(const std::string& name, int channelIndex) const = 0;
    // The document's row for the relative path: the library's one, or a new one.
    virtual CDAsset* findOrCreateAsset(const std::string& name, const std::string& relPath,
                                       CDExpansion& library, data::Context& context, bool* created) = 0;
    // Writes the group's document to an absolute path.
    virtual bool writeDocument(const std::string& path) = 0;
    // After a successful save, with the saved row in the main context.
    virtual void didSave(CDAsset& asset, GroupInfo& group) = 0;
    // After a failed save (the alert is shown).
    virtual void didFail() = 0;
    virtual const char* failedMessage() const = 0;
    void onSave(const std::string& name) override { saveGroup(name); }
};
