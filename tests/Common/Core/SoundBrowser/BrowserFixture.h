#pragma once
// Shared set-up of the sound-browser tests: a content database of its own per test (factory library,
// sound packs, the user libraries) built row by row, a live sound setup playing on its own engine, a
// session that really loads samples into the target group's channels, a dialog service answering as
// the test says, and a scripted screen that drives a view model the way the sound-browser screen does.

#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDGenre.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/SoundBrowser/DVBrowserSession.h"
#include "Common/Core/SoundBrowser/DVBrowserViewModel.h"
#include "Common/ProjectIO/DVDialogService.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace browsertest {

CoreDataManager& manager();

// Loads for real: a sample or instrument into the target group's current channel (an instrument is
// played by its sample of the same name), a kit into the target group's first pads (one sample per pad,
// from the kit's table); records every call.
class LoadingSession : public IBrowserSession
{
public:
    LoadingSession(AudioEngine& engine, ProjectInfo& project) : m_engine(engine), m_project(project) {}

    bool LoadKit(CDKit* kit, data::Context& context, GroupInfo& target) override;
    bool LoadInstrument(CDInstrument* instrument, data::Context& context, GroupInfo& target) override;
    bool LoadSample(CDSample* sample, data::Context& context, GroupInfo& target) override;
    int HasCurrentGroupChanged() const override { return changedLevel; }
    void SetCurrentGroupChanged(int level) override { changedLevel = level; }
    void RemoveSampleIDURLFromCurrProject(const std::string& uri) override;
    AudioEngine& Engine() override { return m_engine; }
    ProjectInfo& Project() override { return m_project; }

    // Kit name -> sample relative paths, one per pad.
    std::map<std::string, std::vector<std::string>> kitSamples;
    std::atomic<int> loads{0};
    std::atomic<bool> failLoads{false};
    int changedLevel = 0;
    std::vector<std::string> removedURIs;

private:
    AudioEngine& m_engine;
    ProjectInfo& m_project;
};

// Answers every question with a fixed button, recording the questions. As the service's contract says, a
// kit question's Save stores the kit (here: runs saveKit, which records what would be stored) before the
// answer arrives.
class AnsweringDialogs : public DVDialogService
{
public:
    void showDialog(const std::shared_ptr<DVUnsavedWorkDialog>& dialog) override;
    void hideDialog(const std::shared_ptr<DVUnsavedWorkDialog>&) override { ++hidden; }

    DVUnsavedWorkAnswer answer = DVUnsavedWorkAnswer::Cancel;
    std::function<void()> saveKit;
    std::vector<std::string> messages;
    std::vector<bool> kitSaving;
    int hidden = 0;
};

// The screen: records what the model tells it, in order, as short texts.
class ScreenDriver : public DVBrowserViewModelDelegate
{
public:
    void onBrowserStackRebuild() override { log.push_back("rebuild"); }
    void onBrowserNavigatedForward(const DVNodePtr& level) override
    {
        log.push_back("forward " + level->title());
    }
    void onBrowserNavigatedBack(const DVNodePtr& level) override
    {
        log.push_back("back " + (level ? level->title() : std::string("-")));
    }
    void onBrowserSelectionChanged(const DVNodePtr& row) override
    {
        log.push_back("selected " + row->title());
    }
    void onBrowserSelectionChangedWithIndexPath(const std::optional<DVIndexPath>& path) override
    {
        log.push_back(path ? "path " + std::to_string(path->row) + "," + std::to_string(path->section)
                           : "path -");
    }
    void onBrowserShouldPreviewCurrentChannel() override { log.push_back("preview"); }
    void onBrowserLoadFailed() override { log.push_back("failed"); }

    std::vector<std::string> log;
};

class BrowserTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // ---- content ----
    // A library row; returns its id.
    data::ObjectId addLibrary(const std::string& productID, const std::string& name,
                              const std::string& relPath, DVExpansionSourceType source, bool user, int rank,
                              bool system, bool installed = true);
    // A factory or pack asset in a genre path ("Drums/Kicks"); returns its id.
    template <typename Asset>
    data::ObjectId addAsset(const std::string& name, const data::ObjectId& library,
                            const std::string& genrePath, bool favorite = false);
    // A user asset in a folder path below its kind's root ("A/B"), with its file written; returns the node
    // id.
    template <typename Asset>
    data::ObjectId addUserAsset(const std::string& name, const data::ObjectId& library,
                                const std::string& folderPath);
    data::ObjectId folderNode(const std::string& rootName, const std::string& folderPath);
    std::string uriOf(const data::ObjectId& id) const;
    data::ObjectId genre(const std::string& path);
    // A 16-bit WAV of some frames at a relative path under the root of a source type.
    static std::string writeWav(const std::string& absolutePath, int frames = 2000, int seed = 1);

    // ---- screen ----
    // Turns the main loop until pred holds (work on other threads does not wake the loop); false after 30 s.
    static bool runUntil(const std::function<bool()>& pred);
    // Lets queued main-queue work run.
    static void drain();
    static std::vector<std::string> titles(const DVNodePtr& level);
    static std::vector<std::string> sectionTitles(const DVNodePtr& level);
    std::vector<std::string> stackTitles(DVBaseBrowserViewModel& model);
    // Renders a few cycles so the engine applies what it was sent.
    void settle(int cycles = 2);

    AudioEngine engine{32};
    AudioControl control{engine};
    OfflineRenderer renderer{control};
    std::unique_ptr<foundation::UserDefaults> defaults;
    ProjectInfo* project = nullptr;
    std::unique_ptr<LoadingSession> session;
    AnsweringDialogs dialogs;
    ScreenDriver screen;
    std::shared_ptr<data::Context> context;
    std::shared_ptr<data::Store> store;
};

} // namespace browsertest
