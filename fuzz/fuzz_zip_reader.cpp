// Feeds arbitrary bytes to the zip reader as an archive file: listing and unpacking it (within small
// caps) may never crash, read outside a buffer or write outside the target folder.
#include "platform/zip/ZipReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {
std::string g_root;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_root = "/tmp/drumvale-fuzz-zip-XXXXXX";
    if (mkdtemp(g_root.data()) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string archive = g_root + "/input.zip";
    const std::string target = g_root + "/out";
    std::FILE* f = std::fopen(archive.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    {
        zip::ZipReader reader;
        if (reader.open(archive)) {
            (void)reader.entries();
            zip::ExtractOptions options;
            options.maxEntries = 64;
            options.maxTotalBytes = 16u << 20;
            reader.extractAll(target, options);
        }
    }
    // Nothing may land beside the target folder.
    for (const auto& e : std::filesystem::directory_iterator(g_root)) {
        const std::string name = e.path().filename().string();
        if (name != "input.zip" && name != "out") std::abort();
    }
    std::error_code ec;
    std::filesystem::remove_all(target, ec);
    return 0;
}
