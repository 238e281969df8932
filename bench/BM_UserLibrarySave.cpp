// A kit save with a take on each of the 16 pads into a store of 50,000 user-library sample rows, as the
// save dialog runs it on the main thread: the takes move into a new sample folder, the rows commit in one
// save block and the kit document is written. Target: under 50 ms per save.
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannelController.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioIO/AudioFileIO.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Views/UserLibrarySave/DVSaveKitDialog.h"
#include "bench/BenchContentStore.h"
#include "platform/foundation/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Each folder gets kRows / kFolders = 200 rows. The division is in integers, so kRows must stay a
// multiple of kFolders or the store holds fewer rows than stated.
constexpr int kRows = 50000;
constexpr int kFolders = 250;

// The using-declaration makes the dialog's selected node public here, so the benchmark can set the
// destination folder without driving the dialog's interface.
struct KitSave : DVSaveKitDialog
{
    using DVSaveKitDialog::m_selectedNode;
};

// The constructor fills the store and starts a session once; recordTakes then loads group 0 with
// new takes before each save.
struct Fixture
{
    // Declared first and so destroyed last: the defaults file lies under the sandbox's root.
    benchstore::ContentSandbox sandbox;
    std::unique_ptr<foundation::UserDefaults> defaults;
    std::shared_ptr<data::Context> main;
    std::vector<std::int16_t> take = std::vector<std::int16_t>(22050, 1000);

    Fixture()
    {
        CoreDataManager& manager = CoreDataManager::sharedInstance();
        main = manager.getManagedContext();
        // The library row gets a save of its own because the next block looks it up by product id.
        const bool ok = manager.store()->saveWithBlockAndWait([&](data::Context& c) {
            auto* e = c.insertNewObject<CDExpansion>();
            e->setProduct_id("userlibrary");
            e->setName("userlibrary");
            e->setRel_path("User Library");
            e->setExpansionSourceType(DVExpansionSourceUser);
            e->setUser_created(true);
            e->setInstalled(true);
        });
        manager.createDefaultUserLibraryNodes();
        const bool filled = manager.store()->saveWithBlockAndWait([&](data::Context& c) {
            CDExpansion* library = CDExpansion::expansionByProductId("userlibrary", c);
            CDUserPathNode* root = manager.userSamplesRootInContext(c);
            for (int f = 0; f < kFolders; ++f) {
                auto* folder = c.insertNewObject<CDUserPathNode>();
                folder->setName("Folder " + std::to_string(f));
                folder->setIs_folder(true);
                folder->setParent(root);
                folder->addCdexpansionfilterObject(library);
                for (int i = 0; i < kRows / kFolders; ++i) {
                    // Sample names repeat from folder to folder; the folder number in the path
                    // keeps the 50,000 paths distinct.
                    const std::string name = "Sample " + std::to_string(i);
                    manager.createUserSample(
                        name, "User Library/My Samples/Folder " + std::to_string(f) + "/" + name + ".wav",
                        library, folder, c);
                }
            }
        });
        // A partly filled store would give a misleading time, so the run ends here.
        if (!ok || !filled) std::abort();
        defaults = std::make_unique<foundation::UserDefaults>(sandbox.root() + "/defaults.plist");
        // ProjectInfo gets a plain pointer; the fixture keeps ownership of the defaults.
        ProjectInfo::resetForTesting(&AudioEngine::get(), defaults.get());
        ProjectInfo::get().getMetronome().setMetronome(false);
        createSessionMgr().Initialize();
        g_sessionMgr->SetSelectedGroup(0);
        g_sessionMgr->SetGroupMode(0, eGroupDataModePads);
        g_sessionMgr->RefreshChannelSetup();
    }
    // The session goes first, then ProjectInfo is reset while the defaults it was given still
    // exist, since members are destroyed only after this body. The main context is released before
    // the sandbox goes.
    ~Fixture()
    {
        destroySessionMgr();
        ProjectInfo::resetForTesting();
        main.reset();
    }

    // A fresh take on every pad, each a file and a row in "Unsaved Recordings".
    void recordTakes(int round)
    {
        CoreDataManager& manager = CoreDataManager::sharedInstance();
        // The rows are created in the save block's context, so they are carried out as URI strings
        // and looked up again in the main context for the channels.
        std::vector<std::string> uris(16);
        manager.store()->saveWithBlockAndWait([&](data::Context& c) {
            for (int pad = 0; pad < 16; ++pad) {
                // The round number keeps names and files distinct between saves, as in "Take 3-0"
                // for the first pad of round 3.
                const std::string name = "Take " + std::to_string(round) + "-" + std::to_string(pad);
                const std::string rel = "User Library/Unsaved Recordings/" + name + ".wav";
                const std::string path = ConstStrings::sharedString().userContentPath() + "/" + rel;
                std::filesystem::create_directories(std::filesystem::path(path).parent_path());
                AudioFileIO().writeFile(path, take.data(), int(take.size()), 1);
                uris[std::size_t(pad)] =
                    manager
                        .createUserSample(name, rel, CDExpansion::expansionByProductId("userlibrary", c),
                                          manager.userUnsavedRecordingsNodeInContext(c), c)
                        ->uriRepresentation();
            }
        });
        GroupInfo& group = *ProjectInfo::get().getGroup(0);
        for (int pad = 0; pad < 16; ++pad) {
            MidiChannel& channel = *group.getMidiChannel(pad);
            // The pad still holds the sample of the previous round, so it is cleared before the
            // new take is assigned.
            channel.clearChannel(false);
            MidiChannelController(&channel).setAudioData(
                dynamic_cast<CDSample*>(manager.getCDObjectForURL(uris[std::size_t(pad)], *main)));
        }
    }
};

void BM_KitSaveWith16Takes(benchmark::State& state)
{
    // Built outside the loop, so filling the store is not timed.
    Fixture fixture;
    int round = 0;
    for (auto _ : state) {
        // A save uses up the unsaved takes by moving them, so each round needs 16 new ones.
        // Recording them and making the dialog stay off the clock; only saveGroup is timed.
        state.PauseTiming();
        fixture.recordTakes(++round);
        auto dialog = std::make_shared<KitSave>();
        dialog->m_selectedNode = CoreDataManager::sharedInstance().userKitsRoot();
        state.ResumeTiming();
        // After an error the loop ends at its next check, so no further rounds run.
        if (!dialog->saveGroup("Live Kit " + std::to_string(round))) state.SkipWithError("the save failed");
    }
    // Reported beside the result for comparison only; nothing here enforces it.
    state.counters["target_ms"] = 50;
}

} // namespace

// The fixed count bounds the store's growth: 20 rounds add 20 x 16 = 320 takes to the 50,000 rows.
BENCHMARK(BM_KitSaveWith16Takes)->Unit(benchmark::kMillisecond)->Iterations(20);
