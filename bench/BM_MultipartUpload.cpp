// A 300 MB track upload through the REST client to a loopback server: the body is streamed from the file,
// so the process's peak memory stays far below the file's size (goal: under 50 MB). Reports the peak
// resident size and the throughput.
#include "Common/Networking/APINetworking.h"
#include "tests/support/RawHttpServer.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr std::int64_t kFileBytes = 300ll << 20;

class Waiter : public APINetworkingDelegate
{
public:
    void uploadTaskComplete(bool success) override
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
        m_success = success;
        m_cv.notify_all();
    }
    bool wait()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_done; });
        m_done = false;
        return m_success;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    bool m_success = false;
};

double peakResidentMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void BM_MultipartUpload300MB(benchmark::State& state)
{
    // A sparse file: its 300 MB read back as zeros without taking disk space.
    std::string path = (std::filesystem::temp_directory_path() / "drumvale-bench-XXXXXX").string();
    const int fd = mkstemp(path.data());
    if (fd < 0 || ftruncate(fd, kFileBytes) != 0) {
        state.SkipWithError("cannot create the test file");
        return;
    }
    close(fd);
    dvtest::RawHttpServer server(
        [](const dvtest::RawHttpServer::Request&) {
            return dvtest::RawHttpServer::Response{201, "{}"};
        },
        /*keepBodies=*/false);
    Waiter waiter;
    APINetworking api;
    api.setBaseURLWithString(server.url());
    api.setDelegate(&waiter);
    const foundation::Dictionary params{{"track[title]", "Bench"}, {"track[asset_data]", path}};

    for (auto _ : state) {
        if (!api.uploadFileWithEndpoint("tracks", params) || !waiter.wait()) {
            state.SkipWithError("upload failed");
            break;
        }
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(state.iterations() * kFileBytes);
    state.counters["peakRssMB"] = peakResidentMB();
}
BENCHMARK(BM_MultipartUpload300MB)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
