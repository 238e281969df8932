/*
 * Turns a frame range of a source file into a library sample, keeping the new file only when its
 * row commits. The source path and range must be set before a confirmed name arrives through
 * onSave, because the save reads them from members. File work comes first and the store
 * transaction second, with DVFileMoves holding the way back in between. Rows pass between contexts
 * as object ids or URIs, not as pointers.
 */
#include "Common/Views/UserLibrarySave/DVSaveCroppedSample.h"

#include "Common/Additional/NSString+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannelController.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/SoundBrowser/AssetLoader/DVAssetLoader.h"
#include "Common/ProjectIO/FileHelper.h"
#include "platform/foundation/NotificationCenter.h"

#include <filesystem>

namespace fs = std::filesystem;

DVSaveCroppedSample::DVSaveCroppedSample()
    : DVUserLibrarySaveDialog("Save Sample", "Sample Name", "Enter Sample Name")
{
    // Without a current group or a selected channel the base dialog's name stays as it is.
    GroupInfo* group = ProjectInfo::get().getGroup(-1);
    if (MidiChannel* channel = group ? group->getMidiChannel(group->getCurrentChannel()) : nullptr)
        setSaveFileName(channel->getName());
}

CDUserPathNode* DVSaveCroppedSample::getRootNode()
{
    return CoreDataManager::sharedInstance().userSamplesRoot();
}

void DVSaveCroppedSample::setData(std::int64_t startFrame, std::int64_t endFrame, double durationMs)
{
    m_startFrame = startFrame;
    m_endFrame = endFrame;
    m_duration = durationMs;
    // An empty region still saves one whole frame.
    if (m_startFrame == m_endFrame) {
        // For example, 500..500 becomes 499..500, while 0..0 becomes 0..1 because no frame lies
        // before the first. The duration stays as passed in.
        if (m_startFrame <= 0)
            m_endFrame = m_startFrame + 1;
        else
            m_startFrame -= 1;
    }
}

// The cleaned name is checked against the files of the chosen folder, so the suggestion changes
// with the folder. Without a user library there is no folder path to check, and the name is
// returned uncleaned.
std::string DVSaveCroppedSample::presetNameForFolder(CDUserPathNode& folder)
{
    CDExpansion* library = userLibrary();
    if (!library) return m_saveFileName;
    const std::string folderPath = getAbsPathForSampleName(nullptr, *library, folder, nullptr);
    return FileHelper::uniqueFileNameForBasicName(
        NSStringDVAdditional::fileSystemAcceptableString(m_saveFileName), folderPath, kNameSeparator);
}

bool DVSaveCroppedSample::saveCroppedSample(const std::string& name)
{
    CoreDataManager& data = CoreDataManager::sharedInstance();
    std::shared_ptr<data::Store> store = data.store();
    CDExpansion* library = userLibrary();
    std::string relPath;
    const std::string target = targetPathForName(name, &relPath);
    bool saved = false;
    std::string savedURI;
    if (store && library && m_selectedNode && !target.empty() && DVFileMoves::createFoldersFor(target)) {
        // Written beside the target, then renamed over it: an existing file stays whole until then.
        const fs::path temporary = DVFileMoves::temporaryPathFor(target);
        DVFileMoves moves;
        std::string writerError;
        const bool written = FileHelper::writeSampleRegion(m_sourcePath, temporary.string(), m_startFrame,
                                                           m_endFrame, &writerError);
        // The delegate gets the writer's own message here; the general failure message still
        // follows below.
        if (!written && m_delegate) m_delegate->didFailWithError(writerError);
        if (written && moves.move(temporary, target, true)) {
            // The ids are taken outside the block because the block has to fetch its own instances
            // from context c.
            const data::ObjectId libraryId = library->objectID(), folderId = m_selectedNode->objectID();
            saved = store->saveWithBlockAndWait([&](data::Context& c) {
                auto* lib = c.existingObjectWithID<CDExpansion>(libraryId);
                auto* folder = c.existingObjectWithID<CDUserPathNode>(folderId);
                CDSample* sample =
                    lib && folder ? data.createUserSample(name, relPath, lib, folder, c) : nullptr;
                if (!sample) return c.markFailed();
                savedURI = sample->uriRepresentation();
            });
        }
        if (saved) {
            moves.keep();
        } else {
            // The rollback renames the new file back to its temporary name and restores a replaced
            // one, so the temporary can be deleted only afterwards. The same removal clears what a
            // failed write left behind.
            moves.rollback();
            std::error_code ec;
            fs::remove(temporary, ec);
        }
    }
    data::Context* main = data.contextForCurrentThread();
    // The row made in the block belongs to that block's context, so it is looked up again for this
    // thread.
    auto* sample = saved && main ? dynamic_cast<CDSample*>(data.getCDObjectForURL(savedURI, *main)) : nullptr;
    if (!sample) {
        showFailure(kFailedMessage);
        return false;
    }
    // Other channels that play this sample follow once the current channel has it.
    GroupInfo* group = ProjectInfo::get().getGroup(-1);
    // The callback captures the URI by value and fetches the row anew, so it does not depend on
    // this call's pointer still being valid.
    DVAssetLoader::loadSampleID(sample->objectID(), group, [savedURI](bool) {
        CoreDataManager& manager = CoreDataManager::sharedInstance();
        data::Context* context = manager.contextForCurrentThread();
        if (auto* loaded =
                context ? dynamic_cast<CDSample*>(manager.getCDObjectForURL(savedURI, *context)) : nullptr)
            MidiChannelController::renewAllChannelsAfterMove(loaded);
        foundation::NotificationCenter::defaultCenter().post(kResetSoundBrowserNotification);
    });
    if (m_delegate) m_delegate->didSaveCroppedSample(name);
    return true;
}

void DVSaveCroppedSample::willClose()
{
    if (m_delegate) m_delegate->saveCroppedSampleDidClose();
}
