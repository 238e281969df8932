// Installing a large sound pack: a generated 200 MB pack archive is unpacked, swapped into the user content
// folder and measured, the way a downloaded pack is. Archives stream through fixed buffers, so the process's
// peak memory must stay far below the archive's size (the goal is under 50 MB).
#include "Common/Services/SoundPacks/ExpansionPackInstaller.h"
#include "platform/foundation/Sandbox.h"
#include "platform/zip/ZipWriter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kPackBytes = 200ull * 1024 * 1024;
constexpr int kFiles = 40; // 5 MB samples

fs::path benchRoot()
{
    static const fs::path root = [] {
        const fs::path p = fs::temp_directory_path() / ("dv-bench-packs-" + std::to_string(::getpid()));
        fs::create_directories(p);
        foundation::setSandboxRootOverride(p.string());
        return p;
    }();
    return root;
}

// The archive, generated once: incompressible noise, as sample data mostly is.
const fs::path& generatedPack()
{
    static const fs::path path = [] {
        const fs::path p = benchRoot() / "generated.zip";
        zip::ZipWriter writer;
        writer.create(p.string());
        std::uint64_t x = 88172645463325252ull;
        for (int f = 0; f < kFiles; ++f) {
            std::uint64_t left = kPackBytes / kFiles;
            writer.addGenerated(
                "Big Pack/Samples/Noise " + std::to_string(f) + ".wav",
                [&](unsigned char* buffer, std::size_t capacity) {
                    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, left));
                    for (std::size_t i = 0; i < n; ++i) {
                        x ^= x << 13;
                        x ^= x >> 7;
                        x ^= x << 17;
                        buffer[i] = static_cast<unsigned char>(x);
                    }
                    left -= n;
                    return n;
                },
                0);
        }
        writer.addText("Big Pack/Projects/Demo.dvlprj", "<document/>");
        writer.close();
        return p;
    }();
    return path;
}

class Done : public ExpansionPackInstallerDelegate
{
public:
    void productInstalled(const std::string&, std::uint64_t size) override { sizeOnDisk = size; }
    void productInstallFailed(const std::string&, const std::string&) override { failed = true; }
    void installerCompleted() override {}
    std::atomic<std::uint64_t> sizeOnDisk{0};
    std::atomic<bool> failed{false};
};

double peakResidentMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void BM_PackInstall(benchmark::State& state)
{
    const fs::path root = benchRoot();
    const fs::path& archive = generatedPack();
    SoundPackFolders folders;
    folders.libraryPath = (root / "Library").string();
    folders.appStoreCache = (root / "Library/AppStoreCache").string();
    folders.downloadFolder = (root / "tmp/AppStoreDownload").string();
    folders.transferFolder = (root / "tmp/AppStoreTransfer").string();
    folders.stagingFolder = (root / "tmp/appStoreTmp").string();
    folders.userContentPath = (root / "Library/Drumvale").string();
    fs::create_directories(folders.downloadFolder);
    Done done;
    ExpansionPackInstaller installer(folders, nullptr);
    installer.setDelegate(&done);
    for (auto _ : state) {
        // A hard link stands in for the verified download; the installer deletes it when done.
        fs::create_hard_link(archive, fs::path(folders.downloadFolder) / "com.drumvale.big.pack.zip");
        installer.doInstall();
        installer.waitUntilIdle();
        if (done.failed) state.SkipWithError("the pack did not install");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackBytes));
    state.counters["sizeOnDiskMB"] = static_cast<double>(done.sizeOnDisk.load()) / (1024.0 * 1024.0);
    state.counters["peakMemoryMB"] = peakResidentMB();
    fs::remove_all(folders.userContentPath);
}
BENCHMARK(BM_PackInstall)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(benchRoot(), ec);
    return 0;
}
