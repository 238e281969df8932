/*
 * Loads a library kit, instrument or sample into a group in two stages. On the main thread execute
 * takes the session, checks the target and clears its channels; onExecute or runKitWork then does
 * the blocking work on a global queue, where the row is read in a context of its own. The result
 * returns through fireCompletionWithResult, which submits the caller's completion to the main
 * queue. A kit load may first stop at a question about unsaved work, and the answer decides
 * whether the pads are cleared at all.
 */
#include "Common/Core/SoundBrowser/AssetLoader/DVAssetLoader.h"

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/SoundBrowser/DVBrowserSession.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

#include <chrono>
#include <thread>

namespace dispatch = foundation::dispatch;

namespace {

// Reads the row in the calling thread's own context, blocking, and hands it to the engine load.
template <typename Row>
bool loadRowInOwnContext(const data::ObjectId& id, const std::function<bool(Row*, data::Context&)>& load)
{
    // A row belongs to its context, so the object id crosses the threads and the row is looked up
    // again here. Without a context the load reports false.
    std::shared_ptr<data::Context> context = CoreDataManager::sharedInstance().getManagedContext();
    if (!context) return false;
    bool result = false;
    // The wait lets the block capture locals by reference, and the row is used only inside the
    // block, while its context is alive and current.
    context->performAndWait([&] {
        Row* row = context->existingObjectWithID<Row>(id);
        // A row deleted since the tap loads nothing.
        result = row != nullptr && load(row, *context);
    });
    return result;
}

} // namespace

// ---- factory ----

std::shared_ptr<DVAssetLoader> DVAssetLoader::loadKitID(const data::ObjectId& kitID, GroupInfo* group,
                                                        std::string kitName,
                                                        std::function<void(bool, bool)> completion)
{
    // The caller may drop the returned pointer: the queued work, or the open question, holds the
    // loader.
    auto loader = std::make_shared<DVKitLoader>(kitID, group, std::move(kitName), std::move(completion));
    loader->execute();
    return loader;
}

std::shared_ptr<DVAssetLoader> DVAssetLoader::loadInstrumentID(const data::ObjectId& instrumentID,
                                                               GroupInfo* group,
                                                               std::function<void(bool)> completion)
{
    auto loader = std::make_shared<DVInstrumentLoader>(instrumentID, group, std::move(completion));
    loader->execute();
    return loader;
}

std::shared_ptr<DVAssetLoader> DVAssetLoader::loadSampleID(const data::ObjectId& sampleID, GroupInfo* group,
                                                           std::function<void(bool)> completion)
{
    auto loader = std::make_shared<DVSampleLoader>(sampleID, group, std::move(completion));
    loader->execute();
    return loader;
}

// ---- base ----

DVAssetLoader::DVAssetLoader(const data::ObjectId& id, GroupInfo* group, std::function<void(bool)> completion)
    : m_objectToLoadID(id), m_loadIntoGroup(group), m_completion(std::move(completion))
{}

void DVAssetLoader::execute()
{
    m_session = browserSession();
    runBaseFlow();
}

void DVAssetLoader::runBaseFlow()
{
    // The task's copy of this pointer keeps the loader alive through onExecute and the submission
    // of the completion. The loader must therefore already be owned by a shared_ptr, as the
    // factory arranges.
    std::shared_ptr<DVAssetLoader> self = shared_from_this();
    dispatch::globalQueue(dispatch::Priority::Default).async([self] {
        const bool result = self->onExecute();
        self->fireCompletionWithResult(result);
    });
}

void DVAssetLoader::fireCompletionWithResult(bool result)
{
    if (!m_completion) return;
    // The completion is copied into the task, so it can run after the loader is gone.
    dispatch::mainQueue().async([completion = m_completion, result] { completion(result); });
}

void DVAssetLoader::waitForSilence(AudioEngine& engine) const
{
    const int group = m_loadIntoGroup->getGroupIndex();
    // The count is checked before each sleep, so a silent group costs no time. With 2 steps of 0.2
    // s, a group that keeps ringing is slept on at steps 0 and 1; step 2 logs the count and
    // returns, after about 0.4 s. The load then goes on regardless.
    for (int step = 0; engine.getNumVoicesActive(group) != 0; ++step) {
        if (step == kSilenceWaitSteps) {
            foundation::logMessage("Browser: Number of Voices while wait-loop stops: %i",
                                   engine.getNumVoicesActive(group));
            return;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(kSilenceWaitSeconds));
    }
}

void DVAssetLoader::clearCurrentChannelKeepingNote()
{
    MidiChannel* channel = m_loadIntoGroup->getMidiChannel(-1);
    // Clearing would lose the selected note and octave, so both are read first. The notice is
    // posted last, when they are back in place, so its listeners do not see the cleared values.
    const int note = channel->getNote();
    const int octave = channel->getOctave();
    channel->clearChannel(false);
    channel->setNote(note);
    channel->setOctave(octave);
    channel->postChannelResetNotification();
}

// ---- instrument ----

void DVInstrumentLoader::execute()
{
    m_session = browserSession();
    // A null group is turned away before anything is cleared, and the caller still gets its
    // completion, with false.
    if (m_loadIntoGroup == nullptr) {
        fireCompletionWithResult(false);
        return;
    }
    clearCurrentChannelKeepingNote();
    runBaseFlow();
}

bool DVInstrumentLoader::onExecute()
{
    if (m_session == nullptr) return false;
    AudioEngine& engine = m_session->Engine();
    // Only the group's current channel is stopped, since an instrument replaces just that one.
    engine.stopAllVoices(m_loadIntoGroup->getMidiChannel(-1)->getChannelNumber());
    waitForSilence(engine);
    // The purge comes before the load, so slots already released are freed before new samples are
    // brought in.
    m_session->Project().deleteUnusedSamples();
    GroupInfo& target = *m_loadIntoGroup;
    IBrowserSession* session = m_session;
    return loadRowInOwnContext<CDInstrument>(m_objectToLoadID,
                                             [&](CDInstrument* row, data::Context& context) {
                                                 return session->LoadInstrument(row, context, target);
                                             });
}

// ---- sample ----

void DVSampleLoader::execute()
{
    m_session = browserSession();
    if (m_loadIntoGroup == nullptr) {
        fireCompletionWithResult(false);
        return;
    }
    MidiChannel* channel = m_loadIntoGroup->getMidiChannel(-1);
    const std::shared_ptr<data::Store> store = CoreDataManager::sharedInstance().store();
    // The shortcut needs a store, a valid id and a channel that already names a sample. If one is
    // missing the normal load runs, so an empty channel is not mistaken for a match.
    if (store && m_objectToLoadID.valid() && !channel->getSampleURI().empty() &&
        store->uriRepresentation(m_objectToLoadID) == channel->getSampleURI()) {
        // The sample is already there: nothing is cleared or stopped.
        fireCompletionWithResult(true);
        return;
    }
    clearCurrentChannelKeepingNote();
    runBaseFlow();
}

bool DVSampleLoader::onExecute()
{
    if (m_session == nullptr) return false;
    GroupInfo& target = *m_loadIntoGroup;
    IBrowserSession* session = m_session;
    return loadRowInOwnContext<CDSample>(m_objectToLoadID, [&](CDSample* row, data::Context& context) {
        return session->LoadSample(row, context, target);
    });
}

// ---- kit ----

DVKitLoader::DVKitLoader(const data::ObjectId& id, GroupInfo* group, std::string kitName,
                         std::function<void(bool, bool)> completion)
    : DVAssetLoader(id, group, nullptr), m_kitName(std::move(kitName)),
      m_kitLoadCompletion(std::move(completion))
{}

DVKitLoader::~DVKitLoader()
{
    if (m_unsavedWorkView) {
        m_unsavedWorkView->onAnswer = nullptr;
        DVDialogService::hide(m_unsavedWorkView);
    }
}

void DVKitLoader::execute()
{
    m_session = browserSession();
    if (m_loadIntoGroup == nullptr) {
        fireCompletionWithResult(false);
        return;
    }
    // The question is skipped only when nothing would be lost. A count of 0 on an original kit
    // loads at once, a count of 0 on a kit that is not original asks, and a group with all pads
    // empty loads whatever the count. Without a session the count is taken as 0.
    const int changed = m_session != nullptr ? m_session->HasCurrentGroupChanged() : 0;
    if ((changed == 0 && m_loadIntoGroup->isOriginal()) || m_loadIntoGroup->isAllEmpty())
        loadKit();
    else
        showUnsavedWorkView();
}

void DVKitLoader::showUnsavedWorkView()
{
    auto dialog = std::make_shared<DVUnsavedWorkDialog>();
    dialog->kitSaving = true;
    dialog->message = "Save your kit before opening " + m_kitName + "?";
    // The loader owns the dialog and the dialog owns this handler, so a strong pointer here would
    // close a second ownership cycle. If the loader is gone, the answer does nothing.
    std::weak_ptr<DVAssetLoader> weak = weak_from_this();
    dialog->onAnswer = [weak](DVUnsavedWorkAnswer answer) {
        auto loader = std::static_pointer_cast<DVKitLoader>(weak.lock());
        if (!loader) return;
        switch (answer) {
        case DVUnsavedWorkAnswer::Cancel:
            loader->unsavedWorkDidCancel();
            break;
        case DVUnsavedWorkAnswer::Discard:
            loader->unsavedWorkDidDiscard();
            break;
        case DVUnsavedWorkAnswer::Save:
            loader->unsavedWorkDidSave();
            break;
        }
    };
    m_unsavedWorkView = dialog;
    // This deliberate cycle keeps the loader alive while no queued work holds it. It is set before
    // the dialog is shown, and releaseUnsaveWorkView must break it after every answer.
    m_selfWhileAsking = shared_from_this();
    DVDialogService::show(dialog);
}

void DVKitLoader::releaseUnsaveWorkView()
{
    if (!m_unsavedWorkView) return;
    // The member is emptied before the dialog is hidden, so a second call returns at the check
    // above.
    std::shared_ptr<DVUnsavedWorkDialog> dialog = std::move(m_unsavedWorkView);
    m_unsavedWorkView.reset();
    dialog->onAnswer = nullptr;
    DVDialogService::hide(dialog);
    // Last: this may release the loader itself.
    std::shared_ptr<DVAssetLoader> hold = std::move(m_selfWhileAsking);
    m_selfWhileAsking.reset();
}

void DVKitLoader::unsavedWorkDidCancel()
{
    // Releasing the dialog also drops the loader's hold on itself; this local pointer keeps the
    // object valid until the method returns. The other two answers need it for the same reason.
    std::shared_ptr<DVAssetLoader> keep = shared_from_this();
    m_unsavedWorkViewDidSave = false;
    fireCompletionWithResult(false);
    releaseUnsaveWorkView();
}

void DVKitLoader::unsavedWorkDidDiscard()
{
    std::shared_ptr<DVAssetLoader> keep = shared_from_this();
    m_unsavedWorkViewDidSave = false;
    loadKit();
    // The old changes were given up, so the count is reset and does not trigger the question for
    // the next kit.
    if (m_session != nullptr) m_session->SetCurrentGroupChanged(0);
    releaseUnsaveWorkView();
}

void DVKitLoader::unsavedWorkDidSave()
{
    std::shared_ptr<DVAssetLoader> keep = shared_from_this();
    // The flag reaches the completion as its second argument, which tells a load after saving from
    // one after discarding.
    m_unsavedWorkViewDidSave = true;
    loadKit();
    if (m_session != nullptr) m_session->SetCurrentGroupChanged(0);
    releaseUnsaveWorkView();
}

void DVKitLoader::loadKit()
{
    // The mutes are read before the pads are cleared, so clearing can never lose them.
    std::array<bool, GroupInfo::kPadCount> muted{};
    for (int pad = 0; pad < GroupInfo::kPadCount; ++pad) {
        MidiChannel* channel = m_loadIntoGroup->getMidiChannel(pad);
        muted[static_cast<std::size_t>(pad)] = channel->getMute();
        channel->clearChannel(true);
    }
    // Posted once every pad is cleared and before the background load is queued.
    foundation::NotificationCenter::defaultCenter().post(kKitWillLoadNotification, nullptr);
    std::shared_ptr<DVAssetLoader> self = shared_from_this();
    // The mutes are captured by value because this method returns long before the load ends.
    dispatch::globalQueue(dispatch::Priority::Default).async([self, muted] {
        auto kitLoader = std::static_pointer_cast<DVKitLoader>(self);
        const bool result = kitLoader->runKitWork();
        // Mutes are channel state of the main thread: they are set again there, before the completion.
        dispatch::mainQueue().async([kitLoader, muted, result] {
            // Only pads that were muted are touched; the others keep what the load gave them. With
            // pads 2 and 5 muted before, just those two are muted again.
            for (int pad = 0; pad < GroupInfo::kPadCount; ++pad)
                if (muted[static_cast<std::size_t>(pad)])
                    kitLoader->m_loadIntoGroup->getMidiChannel(pad)->setMute(true);
            // This submits one more main-queue task, so the caller's completion runs after the
            // mutes are back.
            kitLoader->fireCompletionWithResult(result);
        });
    });
}

bool DVKitLoader::runKitWork()
{
    if (m_session == nullptr) return false;
    AudioEngine& engine = m_session->Engine();
    const int group = m_loadIntoGroup->getGroupIndex();
    // A kit replaces every pad, so each pad's engine channel is stopped, its number worked out
    // from group and pad.
    for (int pad = 0; pad < GroupInfo::kPadCount; ++pad) engine.stopAllVoices(engine::channelFor(group, pad));
    waitForSilence(engine);
    m_session->Project().deleteUnusedSamples();
    GroupInfo& target = *m_loadIntoGroup;
    IBrowserSession* session = m_session;
    return loadRowInOwnContext<CDKit>(m_objectToLoadID, [&](CDKit* row, data::Context& context) {
        return session->LoadKit(row, context, target);
    });
}

void DVKitLoader::fireCompletionWithResult(bool result)
{
    // The base completion is null for kits, so this override uses the two-argument one. The saved
    // flag is copied at submission, and the task does not need the loader.
    if (!m_kitLoadCompletion) return;
    dispatch::mainQueue().async([completion = m_kitLoadCompletion, result, saved = m_unsavedWorkViewDidSave] {
        completion(result, saved);
    });
}
