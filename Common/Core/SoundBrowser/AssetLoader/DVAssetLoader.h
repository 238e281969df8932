#pragma once
// Loaders that bring a library kit, instrument or sample into a group: the target is made silent first,
// the load runs on the default-priority global queue so the interface keeps running, and the result comes
// back once, on the main queue. The kit loader asks first whether to save a changed kit.
//
// Sample memory is never freed under a playing voice: clearing a channel hands its slots to the engine,
// which gives each its final release only once no voice of that channel plays it, and the pool purge frees
// only released slots. So however long the voices take to stop, the purge after the silence wait frees
// nothing a voice reads; the wait only keeps the load from competing with ringing voices.
//
// A loader keeps itself alive until its completion has been submitted (or its question was answered).

#include "Common/ProjectIO/DVDialogService.h"
#include "platform/data/Store.h"

#include <functional>
#include <memory>
#include <string>

class AudioEngine;
class GroupInfo;
class IBrowserSession;

class DVAssetLoader : public std::enable_shared_from_this<DVAssetLoader>
{
public:
    static constexpr const char* kKitWillLoadNotification = "DVKitWillLoadNotification";
    // The silence wait: at most this many sleeps of this length.
    static constexpr int kSilenceWaitSteps = 2;
    static constexpr double kSilenceWaitSeconds = 0.2;

    // Factory: creates the loader, calls execute and returns it. Main thread.
    static std::shared_ptr<DVAssetLoader>
    loadKitID(const data::ObjectId& kitID, GroupInfo* group, std::string kitName,
              std::function<void(bool loaded, bool savedFirst)> completion);
    static std::shared_ptr<DVAssetLoader> loadInstrumentID(const data::ObjectId& instrumentID,
                                                           GroupInfo* group,
                                                           std::function<void(bool)> completion);
    static std::shared_ptr<DVAssetLoader> loadSampleID(const data::ObjectId& sampleID, GroupInfo* group,
                                                       std::function<void(bool)> completion);

    virtual ~DVAssetLoader() = default;

    // Starts the load. Main thread.
    virtual void execute();
    // The background work; its result goes to the completion. The base loads nothing.
    virtual bool onExecute() { return false; }
    // Submits the completion with the result to the main queue (nothing without one).
    virtual void fireCompletionWithResult(bool result);

    const data::ObjectId& objectToLoadID() const { return m_objectToLoadID; }
    GroupInfo* loadIntoGroup() const { return m_loadIntoGroup; }

protected:
    DVAssetLoader(const data::ObjectId& id, GroupInfo* group, std::function<void(bool)> completion);

    // Runs onExecute on the global queue and reports its result.
    void runBaseFlow();
    // Sleeps while the group's voices ring, at most kSilenceWaitSteps times. background queue
    void waitForSilence(AudioEngine& engine) const;
    // Clears the current channel of the target group without its reset notice, keeping its selected note
    // and octave, then posts the notice. Main thread.
    void clearCurrentChannelKeepingNote();

    data::ObjectId m_objectToLoadID;
    GroupInfo* m_loadIntoGroup; // not owned
    std::function<void(bool)> m_completion;
    IBrowserSession* m_session = nullptr; // taken on the main thread at execute
};

class DVInstrumentLoader : public DVAssetLoader
{
public:
    DVInstrumentLoader(const data::ObjectId& id, GroupInfo* group, std::function<void(bool)> completion)
        : DVAssetLoader(id, group, std::move(completion))
    {}
    void execute() override;
    bool onExecute() override;
};

class DVSampleLoader : public DVAssetLoader
{
public:
    DVSampleLoader(const data::ObjectId& id, GroupInfo* group, std::function<void(bool)> completion)
        : DVAssetLoader(id, group, std::move(completion))
    {}
    void execute() override;
    bool onExecute() override;
};

class DVKitLoader : public DVAssetLoader
{
public:
    DVKitLoader(const data::ObjectId& id, GroupInfo* group, std::string kitName,
                std::function<void(bool, bool)> completion);
    ~DVKitLoader() override;

    void execute() override;
    void fireCompletionWithResult(bool result) override;

    // The unsaved-work answers. Main thread.
    void unsavedWorkDidCancel();
    void unsavedWorkDidDiscard();
    void unsavedWorkDidSave();

    const std::string& kitName() const { return m_kitName; }

private:
    void showUnsavedWorkView();
    void releaseUnsaveWorkView();
    void loadKit();
    bool runKitWork();

    std::string m_kitName;
    std::function<void(bool, bool)> m_kitLoadCompletion;
    std::shared_ptr<DVUnsavedWorkDialog> m_unsavedWorkView;
    std::shared_ptr<DVAssetLoader> m_selfWhileAsking; // the loader's hold on itself while asking
    bool m_unsavedWorkViewDidSave = false;
};
