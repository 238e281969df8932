/*
 * Saves the current group into the user library in two stages: one store transaction moves its
 * unsaved recordings and prepares the asset row, then the document is written and renamed into
 * place. Rows, files, channels and dirty marks change at different moments, so each failure exit
 * undoes only what has happened by then. SaveRecord carries what the rows need for that and
 * DVFileMoves what the files need. Once the moves are kept, nothing is undone any more.
 */
#include "Common/Views/UserLibrarySave/DVSaveGroupDialog.h"

#include "Common/AudioEngine/ChannelClasses/MidiChannelController.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "platform/foundation/Log.h"

#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

// What a moved recording was, so that a failed save can put it back.
struct MovedRecording
{
    int channel;
    // The URI finds the row again in whichever context is at hand; the other strings are the
    // values from before the move.
    std::string uri, relPath, name, nodeName;
    data::ObjectId parent;
};

// The rows a save made or changed, for the way back.
struct SaveRecord
{
    std::vector<MovedRecording> moved;
    // Each id is set only when this save inserted the row, so the way back never deletes an asset
    // or node that was there before.
    std::optional<data::ObjectId> sampleFolder, asset, assetNode;
    std::string assetURI;
};

// Puts the rows a failed save changed back as they were: the recordings' names and places, and no new
// sample folder, asset or asset node.
bool restoreRows(CoreDataManager& data, data::Store& store, const SaveRecord& record)
{
    // All rows go back in one transaction, and a single recording that cannot be found fails the
    // whole of it.
    return store.saveWithBlockAndWait([&](data::Context& c) {
        for (const MovedRecording& m : record.moved) {
            auto* sample = dynamic_cast<CDSample*>(data.getCDObjectForURL(m.uri, c));
            auto* parent = c.existingObjectWithID<CDUserPathNode>(m.parent);
            if (!sample || !parent || !sample->cduserpathnode()) return c.markFailed();
            sample->setRel_path(m.relPath);
            sample->setName(m.name);
            sample->cduserpathnode()->setName(m.nodeName);
            sample->cduserpathnode()->setParent(parent);
        }
        // The loop above has already put the recordings under their old parents, so the sample
        // folder no longer holds them when it is deleted. Ids that were not set are skipped.
        for (const auto& id : {record.assetNode, record.asset, record.sampleFolder})
            if (id)
                if (data::Object* o = c.existingObjectWithID(*id)) c.deleteObject(o);
    });
}

} // namespace

bool DVSaveGroupDialog::saveGroup(const std::string& name)
{
    CoreDataManager& data = CoreDataManager::sharedInstance();
    std::shared_ptr<data::Store> store = data.store();
    GroupInfo* group = ProjectInfo::get().getGroup(-1);
    CDExpansion* library = userLibrary();
    CDUserPathNode* samplesRoot = data.userSamplesRoot();
    data::Context* main = data.contextForCurrentThread();
    std::string relPath;
    const std::string target = targetPathForName(name, &relPath);
    // Everything is checked before the first change, so this exit has nothing to undo.
    if (!store || !group || !library || !samplesRoot || !main || !m_selectedNode || target.empty()) {
        showFailure(failedMessage());
        didFail();
        return false;
    }
    // The block works in its own context and must fetch these rows by id instead of using the
    // pointers held here.
    const data::ObjectId libraryId = library->objectID(), folderId = m_selectedNode->objectID(),
                         samplesRootId = samplesRoot->objectID();
    DVFileMoves moves;
    SaveRecord record;
    const bool committed = store->saveWithBlockAndWait([&](data::Context& c) {
        auto* lib = c.existingObjectWithID<CDExpansion>(libraryId);
        auto* folder = c.existingObjectWithID<CDUserPathNode>(folderId);
        auto* samples = c.existingObjectWithID<CDUserPathNode>(samplesRootId);
        if (!lib || !folder || !samples) return c.markFailed();
        // Stays null until a recording needs it: with unsaved recordings on channels 0 and 2 the
        // folder is made at 0 and reused at 2, and with none no folder appears in the library.
        CDUserPathNode* sampleFolder = nullptr;
        for (int index : channelIndexes()) {
            MidiChannel* channel = group->getMidiChannel(index);
            auto* sample = channel
                               ? dynamic_cast<CDSample*>(data.getCDObjectForURL(channel->getSampleURI(), c))
                               : nullptr;
            if (!sample || !isUnsavedRecording(*sample, c)) continue;
            if (!sampleFolder) {
                // One sample folder per save, named after the document, made at the first recording.
                sampleFolder = c.insertNewObject<CDUserPathNode>();
                if (!sampleFolder) return c.markFailed();
                sampleFolder->setName(findAvailableNodeName(name, *lib, *samples, c));
                sampleFolder->setIs_folder(true);
                sampleFolder->setParent(samples);
                sampleFolder->addCdexpansionfilterObject(lib);
                record.sampleFolder = sampleFolder->objectID();
            }
            CDUserPathNode* node = sample->cduserpathnode();
            // Must come before the migration, which changes the very names, path and parent noted
            // here.
            record.moved.push_back({index, sample->uriRepresentation(), sample->rel_path(), sample->name(),
                                    node->name(), node->parent()->objectID()});
            const std::string newName = recordingName(name, index);
            // One failed migration fails the whole transaction; files already moved for earlier
            // channels come back through the rollback after the block.
            if (!migrateUnsavedSample(*sample, &newName, *lib, *sampleFolder, c, false, moves, nullptr))
                return c.markFailed();
        }
        bool created = false;
        CDAsset* asset = findOrCreateAsset(name, relPath, *lib, c, &created);
        if (!asset) return c.markFailed();
        if (created) record.asset = asset->objectID();
        CDUserPathNode* node = asset->cduserpathnode();
        // An asset that already has a node keeps it; a new node is made and recorded only when
        // there is none.
        if (!node) {
            node = c.insertNewObject<CDUserPathNode>();
            if (!node) return c.markFailed();
            node->setName(name);
            node->setIs_folder(false);
            node->setAsset(asset);
            record.assetNode = node->objectID();
        }
        node->setParent(folder);
        data.tagUserLibraryBranch(folder, lib, c);
        record.assetURI = asset->uriRepresentation();
    });
    // Looks the row up at each call, as it serves twice: after the commit for the new places and
    // after a restore for the old ones.
    auto channelSample = [&](const MovedRecording& m) {
        return dynamic_cast<CDSample*>(data.getCDObjectForURL(m.uri, *main));
    };
    // No row change was committed and no channel was renewed yet, so bringing the files back is
    // enough.
    if (!committed) {
        moves.rollback();
        showFailure(failedMessage());
        didFail();
        return false;
    }
    // The channels play the recordings from their new places before the document is written from them.
    for (const MovedRecording& m : record.moved)
        MidiChannelController(group->getMidiChannel(m.channel))
            .renewChannelAfterMove(channelSample(m), false);

    // Writing the document marks the group's sounds saved; if the document never reaches its place they
    // are still unsaved, so their marks go back too.
    const auto dirty = g_sessionMgr != nullptr ? g_sessionMgr->HasCurrentGroupChanged() : GroupDirtyLevelNone;
    const bool original = group->isOriginal();
    const fs::path temporary = DVFileMoves::temporaryPathFor(target);
    std::error_code ec;
    bool written = DVFileMoves::createFoldersFor(target) && writeDocument(temporary.string());
    if (written) {
        fs::rename(temporary, target, ec);
        written = !ec;
    }
    // After a successful rename nothing is left under this name and the call does nothing;
    // otherwise it clears the partial or unplaced file. The result is already held in written,
    // because this call overwrites ec.
    fs::remove(temporary, ec);
    CDAsset* asset =
        written ? dynamic_cast<CDAsset*>(data.getCDObjectForURL(record.assetURI, *main)) : nullptr;
    if (!asset) {
        foundation::logMessage("failed writing %s", target.c_str());
        // Rows, files and channels go back as they were.
        if (!restoreRows(data, *store, record))
            foundation::logMessage("failed restoring the rows of %s", target.c_str());
        moves.rollback();
        // The channels are renewed last, so that they pick up rows and files that are already back
        // in place.
        for (const MovedRecording& m : record.moved)
            MidiChannelController(group->getMidiChannel(m.channel))
                .renewChannelAfterMove(channelSample(m), false);
        if (g_sessionMgr != nullptr) g_sessionMgr->SetCurrentGroupChanged(dirty);
        group->setOriginal(original);
        showFailure(failedMessage());
        didFail();
        return false;
    }
    // This clears the recorded steps, so the rollback in the destructor finds nothing to undo.
    moves.keep();
    // The takes now live in the library: they leave the channels' sampling histories.
    for (const MovedRecording& m : record.moved) {
        // The index was recorded only where getMidiChannel gave a channel, hence no null check.
        SamplingHistory& history = group->getMidiChannel(m.channel)->getSamplingHistory();
        // The current position names the take to delete, so it can be reset to -1 only after the
        // deletion.
        history.deleteSamplingAtPos(history.getSamplingPos());
        history.setSamplingPos(-1);
    }
    didSave(*asset, *group);
    return true;
}
