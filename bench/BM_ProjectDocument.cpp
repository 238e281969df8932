// Saving and loading a full project: four groups, 16 patterns holding 8,000 notes, 72 channels with their
// samples found through the content database and read into the sample pool. Target: each under 20 ms.
#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannelController.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/AudioEngine/PatternClasses/ProjectRunTimeData.h"
#include "Common/AudioIO/AudioFileIO.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/ProjectIO/FileRW/ExporterDV2.h"
#include "Common/ProjectIO/FileRW/ImporterDV2.h"
#include "io/src/dataClasses/Project.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kEventsPerPattern = 500; // 16 patterns: 8,000 notes
constexpr int kSampleFrames = 4410;

// One project shared by the three benchmarks. The constructor writes sample files, registers them
// in a content database, loads them into the channels of `info` and fills `song` with notes.
// Saving reads these objects. Loading builds a new song each time but puts its samples into this
// same `info`.
struct Fixture
{
    Fixture()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "drumvale-bench-XXXXXX").string();
        // mkdtemp writes the generated name over the X's in place, so it needs the string's own
        // writable buffer.
        if (mkdtemp(tmpl.data()) == nullptr) std::abort();
        root = tmpl;
        // Set before the store is opened and before userContentPath() is asked for below, so the
        // samples land under this run's own folder.
        foundation::setSandboxRootOverride(root);
        foundation::markMainThread();
        foundation::setLogToStderr(false);
        CoreDataManager& manager = CoreDataManager::sharedInstance();
        if (!manager.setupCoreDataStackWithStoreURL(std::filesystem::path(root) / "content.sqlite"))
            std::abort();

        // One sample file and library row per pad and keys channel.
        std::vector<std::string> relPaths;
        std::vector<std::int16_t> frames(kSampleFrames);
        // A ramp that stays within 16 bits: the last frame is 4409 * 7 = 30863, below 32767.
        for (int i = 0; i < kSampleFrames; ++i)
            frames[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i * 7);
        // 68 is 4 groups times 17 channels: indices 0 to 15 for the pads and 16 for the keys. The
        // channel loop below must use up exactly this many.
        for (int i = 0; i < 68; ++i) {
            const std::string rel = "User Library/Samples/S" + std::to_string(i) + ".wav";
            const std::string file = ConstStrings::sharedString().userContentPath() + "/" + rel;
            std::filesystem::create_directories(std::filesystem::path(file).parent_path());
            AudioFileIO io;
            if (!io.writeFile(file, frames.data(), kSampleFrames, 1)) std::abort();
            relPaths.push_back(rel);
        }
        std::vector<std::string> uris;
        // The call waits for the block, so `uris` is filled before it is read below. It follows
        // the order of `relPaths`, which makes uris[i] the sample S<i>.wav.
        const bool ok = manager.store()->saveWithBlockAndWait([&](data::Context& c) {
            auto* e = c.insertNewObject<CDExpansion>();
            e->setProduct_id("userlibrary");
            e->setName("userlibrary");
            e->setRel_path("User Library");
            e->setExpansionSourceType(DVExpansionSourceUser);
            e->setUser_created(true);
            e->setInstalled(true);
            for (const std::string& rel : relPaths) {
                auto* s = c.insertNewObject<CDSample>();
                s->setRel_path(rel);
                s->setName(rel);
                s->setCdexpansion(e);
                uris.push_back(s->uriRepresentation());
            }
        });
        if (!ok) std::abort();
        // The context belongs to the thread that builds the fixture. The load benchmark later uses
        // it from that same thread.
        context = manager.contextForCurrentThread();

        info.bindEngineChannels();
        int n = 0;
        for (int g = 0; g < 4; ++g) {
            song.SetGroupMode(g, g == 1 ? eGroupDataModeKeys : eGroupDataModePads);
            for (int i = 0; i <= 16; ++i) {
                // `n` runs on across the groups, so channel i of group g gets sample g * 17 + i:
                // group 2, channel 3 gets S37. The row is fetched again by its URI because the
                // objects made in the save block belong to that block's context.
                auto* sample = dynamic_cast<CDSample*>(
                    manager.getCDObjectForURL(uris[static_cast<std::size_t>(n++)], *context));
                MidiChannelController loader(info.getGroup(g)->getMidiChannel(i));
                if (!loader.setAudioData(sample)) std::abort();
            }
            for (int p = 0; p < 4; ++p) {
                song.SetGroupPatternExists(SelectedPattern(g, p), true);
                for (int e = 0; e < kEventsPerPattern; ++e) {
                    PatternEvent event(true);
                    // Channel numbers here count across the whole project, 18 per group. Event 5
                    // of group 2 goes to 2 * 18 + 5 = 41, while every note of the keys group goes
                    // to 18 + 16 = 34.
                    event.m_nChannel = g * 18 + (g == 1 ? 16 : e % 16);
                    event.m_nNote = 36 + e % 48;
                    event.m_nVelocity = 100;
                    event.m_nLengthTicks = 120;
                    // Starts are 60 ticks apart and notes last 120, so each note overlaps the
                    // next. On pads a channel comes round again only after 16 * 60 = 960 ticks, so
                    // its own notes never overlap. The last start is tick 499 * 60 = 29940.
                    song.AddEventToPattern(SelectedPattern(g, p), e * 60, event);
                }
                song.SetPatternLength(SelectedPattern(g, p), 8);
            }
        }
        for (int s = 0; s < 8; ++s) song.GetSceneList().AddSceneAtEnd(SceneItem());
        path = root + "/Full.dvlprj";
        settle();
    }

    // Lets the engine let go of samples no longer in use, then frees them. The order within a
    // round matters: rendering gives the engine the chance to release, collecting takes back what
    // it released, and only then can the purge drop it. The rendered audio is discarded.
    void settle()
    {
        std::vector<tStereo16bit> out(256);
        // Released slots are freed by a later purge, once the engine has given them back.
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < 12; ++i) renderer.renderCycle(out.data(), 256); // past a control tick
            engine.collectReturnedObjects();
            info.deleteUnusedSamples();
        }
    }

    std::string root;
    std::string path;
    data::Context* context = nullptr;
    // Declaration order matters from here on: `control` takes the engine, `renderer` takes the
    // control and `info` points to the engine. Destruction runs in reverse, so each goes before
    // what it refers to.
    AudioEngine engine{32};
    AudioControl control{engine};
    OfflineRenderer renderer{control};
    ProjectInfo info{&engine};
    ProjectData song;
    ProjectRunTimeData runtime;
};

// Built on the first call, whichever benchmark makes it, and before that benchmark's timed loop.
// Changes made to it carry over to the benchmarks that follow.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_SaveFullProject(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        ExporterDV2 writer(&f.song, &f.runtime, &f.info);
        benchmark::DoNotOptimize(writer.exportProjectToFile(f.path, eExportOptionDV2Autosave));
    }
    // The size of the file left by the last iteration, as each one writes to the same path.
    // file_size throws if there is no file.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(f.path));
}
BENCHMARK(BM_SaveFullProject)->Unit(benchmark::kMillisecond);

void BM_LoadFullProject(benchmark::State& state)
{
    Fixture& f = fixture();
    {
        // Writes the document first, so this benchmark also works when a filter selects it alone.
        ExporterDV2 writer(&f.song, &f.runtime, &f.info);
        if (!writer.exportProjectToFile(f.path, eExportOptionDV2Autosave)) std::abort();
    }
    for (auto _ : state) {
        // A new song and runtime for each load, so nothing adds up from one iteration to the next.
        // They are destroyed at the end of the iteration, after timing has resumed, so that cost
        // is counted.
        ProjectData song;
        ProjectRunTimeData runtime;
        ImporterDV2 reader(&song, &runtime, &f.info);
        reader.setContext(f.context);
        benchmark::DoNotOptimize(reader.importProjectFromFile(f.path));
        // settle() renders 3 * 12 = 36 cycles, which would otherwise count as load time.
        state.PauseTiming();
        f.settle(); // the engine hands back the samples of the previous load
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadFullProject)->Unit(benchmark::kMillisecond);

// The document alone: parsing and reading the file records, without applying them.
void BM_ReadFullProjectDocument(benchmark::State& state)
{
    Fixture& f = fixture();
    {
        ExporterDV2 writer(&f.song, &f.runtime, &f.info);
        if (!writer.exportProjectToFile(f.path, eExportOptionDV2Autosave)) std::abort();
    }
    for (auto _ : state) {
        // Only the file's records are filled; no song, channel or database context is passed in.
        // The gap between this time and the full load is therefore roughly the cost of applying
        // the records and loading the samples.
        KV::DVIO2::Project project;
        benchmark::DoNotOptimize(ImporterDV2::readProject(f.path, project));
    }
}
BENCHMARK(BM_ReadFullProjectDocument)->Unit(benchmark::kMillisecond);

} // namespace
