/*
 * Moves the current channel's sample into the chosen folder and points the channel at the
 * resulting row. File move and row changes happen inside one store block through
 * migrateUnsavedSample, and the file moves are kept or rolled back according to the outcome. The
 * delegate then hears the result with the history position read at the start.
 */
#include "Common/Views/UserLibrarySave/DVSaveSampleDialog.h"

#include "Common/AudioEngine/ChannelClasses/MidiChannelController.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataManager.h"

DVSaveSampleDialog::DVSaveSampleDialog()
    : DVUserLibrarySaveDialog("Save Sample", "Sample Name", "Enter Sample Name")
{}

CDUserPathNode* DVSaveSampleDialog::getRootNode()
{
    return CoreDataManager::sharedInstance().userSamplesRoot();
}

// Needs a chosen folder as well as a name: without m_selectedNode, a channel, the store or the
// library, the block is skipped and the save is reported as failed.
bool DVSaveSampleDialog::saveSample(const std::string& name)
{
    GroupInfo* group = ProjectInfo::get().getGroup(-1);
    MidiChannel* channel = group ? group->getMidiChannel(group->getCurrentChannel()) : nullptr;
    // Read before anything moves, so success and failure report the same take; -1 stands for no
    // channel.
    const std::int32_t pos = channel ? channel->getSamplingHistory().getSamplingPos() : -1;
    CoreDataManager& data = CoreDataManager::sharedInstance();
    std::shared_ptr<data::Store> store = data.store();
    CDExpansion* library = userLibrary();
    bool saved = false;
    if (channel && store && library && m_selectedNode) {
        const std::string oldURI = channel->getSampleURI();
        // The block works in its own context, so only ids and the URI cross into it and the rows
        // are fetched again there.
        const data::ObjectId libraryId = library->objectID(), folderId = m_selectedNode->objectID();
        DVFileMoves moves;
        bool overwritten = false;
        std::string savedURI;
        // The move and the rows in one short save block; the file goes back when the rows do not commit.
        saved = store->saveWithBlockAndWait([&](data::Context& c) {
            auto* sample = dynamic_cast<CDSample*>(data.getCDObjectForURL(oldURI, c));
            auto* lib = c.existingObjectWithID<CDExpansion>(libraryId);
            auto* folder = c.existingObjectWithID<CDUserPathNode>(folderId);
            CDSample* result = sample && lib && folder ? migrateUnsavedSample(*sample, &name, *lib, *folder,
                                                                              c, true, moves, &overwritten)
                                                       : nullptr;
            if (!result) {
                // Marks the block as failed so that a half-done migration is not committed.
                c.markFailed();
                return;
            }
            // The row belongs to the block's context; its URI is carried out to look it up again
            // in the main one.
            savedURI = result->uriRepresentation();
        });
        data::Context* main = data.contextForCurrentThread();
        auto* result =
            saved && main ? dynamic_cast<CDSample*>(data.getCDObjectForURL(savedURI, *main)) : nullptr;
        saved = result != nullptr;
        if (saved) {
            moves.keep();
            // In this case migrateUnsavedSample deleted the row behind oldURI and an existing
            // library row took the file, so the old URI has to be exchanged before the channel is
            // renewed.
            if (overwritten) MidiChannelController::replace(oldURI, result, channel);
            MidiChannelController(channel).renewChannelAfterMove(result);
        } else {
            moves.rollback();
        }
    }
    if (!saved) {
        showFailure(kFailedMessage);
        if (m_delegate) m_delegate->didFailSavingSampleAtPos(pos);
        return false;
    }
    if (m_delegate) m_delegate->didSaveSampleAtPos(pos);
    return true;
}
