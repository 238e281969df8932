/*
 * Fills in what differs between a kit save and an instrument save while the shared group save
 * drives the steps. Each class names its root folder and file extension, picks the channels whose
 * recordings go along, finds or inserts the row and has the session manager write the document.
 * Both row lookups run through one template that differs only in row type and table. A finished
 * save comes back through didSave, which hands the row to the group or its keys channel and then
 * tells the delegate; a failed one ends in didFail.
 */
#include "Common/Views/UserLibrarySave/DVSaveKitDialog.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

// The library's row of a kind for a relative path, or a new one.
template <typename Asset>
Asset* findOrCreate(const char* table, const std::string& name, const std::string& relPath,
                    CDExpansion& library, data::Context& context, bool* created)
{
    // A placeholder cannot stand for a table name, so that part is concatenated from the literals
    // passed below, while path and library id are bound as values.
    const std::string sql =
        std::string("SELECT id FROM ") + table + " WHERE rel_path = ? AND cdexpansion = ?";
    // The match is on path and library, not on the name, so saving to the same path again reuses
    // its row. *created is not written on this way out or when the insert fails, so the caller has
    // to start it at false to tell the cases apart.
    if (Asset* existing = context.fetchFirst<Asset>(sql, relPath, library.objectID().row)) return existing;
    auto* asset = context.insertNewObject<Asset>();
    if (!asset) return nullptr;
    asset->setName(name);
    asset->setRel_path(relPath);
    asset->setCdexpansion(&library);
    *created = true;
    return asset;
}

// Used for kits and instruments alike, in spite of the notification's name. Observers get the
// relative path of the saved row first, then the browser reset.
void postLoaded(const CDAsset& asset)
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.post(DVUserLibrarySaveDialog::kKitDidLoadNotification, nullptr,
                foundation::Value(asset.rel_path()));
    center.post(DVUserLibrarySaveDialog::kResetSoundBrowserNotification);
}

} // namespace

// ---- DVSaveKitDialog

DVSaveKitDialog::DVSaveKitDialog() : DVSaveGroupDialog("Save Kit", "Kit Name", "Enter Kit Name")
{
    if (GroupInfo* group = ProjectInfo::get().getGroup(-1)) setSaveFileName(group->getKitName());
}

CDUserPathNode* DVSaveKitDialog::getRootNode()
{
    return CoreDataManager::sharedInstance().userKitsRoot();
}

std::string DVSaveKitDialog::fileExtension() const
{
    return ConstStrings::sharedString().kitPathExtV2();
}

std::vector<int> DVSaveKitDialog::channelIndexes() const
{
    std::vector<int> pads(GroupInfo::kPadCount);
    for (int i = 0; i < GroupInfo::kPadCount; ++i) pads[std::size_t(i)] = i;
    return pads;
}

std::string DVSaveKitDialog::recordingName(const std::string&, int channelIndex) const
{
    // The typed name is ignored because several pads' recordings share one folder; the zero-based
    // channel index keeps them apart, so channel 3 gives "Sample 3" and the first pad "Sample 0".
    return "Sample " + std::to_string(channelIndex);
}

CDAsset* DVSaveKitDialog::findOrCreateAsset(const std::string& name, const std::string& relPath,
                                            CDExpansion& library, data::Context& context, bool* created)
{
    return findOrCreate<CDKit>("cdkit", name, relPath, library, context, created);
}

bool DVSaveKitDialog::writeDocument(const std::string& path)
{
    // Without a session manager this reports a failed write instead of calling through null.
    return g_sessionMgr && g_sessionMgr->SaveKitV2(path);
}

void DVSaveKitDialog::didSave(CDAsset& asset, GroupInfo& group)
{
    // With loadOnSuccess off the group keeps its present kit and nothing is posted, but the
    // delegate still hears of the save.
    if (m_loadOnSuccess) {
        group.setKit(dynamic_cast<CDKit*>(&asset));
        postLoaded(asset);
    }
    if (m_delegate) m_delegate->didSaveKit();
}

void DVSaveKitDialog::didFail()
{
    if (m_delegate) m_delegate->didFailSavingKit();
}

// ---- DVSaveInstrumentDialog

DVSaveInstrumentDialog::DVSaveInstrumentDialog()
    : DVSaveGroupDialog("Save Instrument", "Instrument Name", "Enter Instrument Name")
{
    GroupInfo* group = ProjectInfo::get().getGroup(-1);
    if (MidiChannel* channel = group ? group->getMidiChannel(group->getCurrentChannel()) : nullptr)
        setSaveFileName(channel->getName());
}

CDUserPathNode* DVSaveInstrumentDialog::getRootNode()
{
    return CoreDataManager::sharedInstance().userInstrumentsRoot();
}

std::string DVSaveInstrumentDialog::fileExtension() const
{
    return ConstStrings::sharedString().soundPathExtV2();
}

std::vector<int> DVSaveInstrumentDialog::channelIndexes() const
{
    return {GroupInfo::kKeysIndex};
}

std::string DVSaveInstrumentDialog::recordingName(const std::string& name, int) const
{
    // Only the keys channel is listed in channelIndexes, so a single recording can take the typed
    // name without a number.
    return name;
}

CDAsset* DVSaveInstrumentDialog::findOrCreateAsset(const std::string& name, const std::string& relPath,
                                                   CDExpansion& library, data::Context& context,
                                                   bool* created)
{
    return findOrCreate<CDInstrument>("cdinstrument", name, relPath, library, context, created);
}

bool DVSaveInstrumentDialog::writeDocument(const std::string& path)
{
    return g_sessionMgr && g_sessionMgr->SaveInstrumentV2(path);
}

void DVSaveInstrumentDialog::didSave(CDAsset& asset, GroupInfo& group)
{
    // m_loadOnSuccess is not consulted here, unlike in the kit save: the keys channel takes the
    // saved instrument each time.
    group.getMidiChannel(GroupInfo::kKeysIndex)->setInstrument(dynamic_cast<CDInstrument*>(&asset));
    postLoaded(asset);
    if (m_delegate) m_delegate->didSaveInstrument();
}

void DVSaveInstrumentDialog::didFail()
{
    if (m_delegate) m_delegate->didFailSavingInstrument();
}
