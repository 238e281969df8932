#include "platform/media/decode/FfmpegLibrary.h"

#include <dlfcn.h>

#include <array>
#include <string>

namespace media {

namespace {

#define DV_STRINGIFY2(x) #x
#define DV_STRINGIFY(x) DV_STRINGIFY2(x)

// The libraries of the headers the program was built against, by their file names with major versions.
constexpr std::array<const char*, 4> kLibraries = {
    "libavutil.so." DV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." DV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libavcodec.so." DV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." DV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};

#undef DV_STRINGIFY
#undef DV_STRINGIFY2

struct Loaded
{
    Ffmpeg api;
    bool complete = false;

    Loaded()
    {
        std::array<void*, kLibraries.size()> handles{};
        for (std::size_t i = 0; i < kLibraries.size(); ++i) {
            // Kept for the life of the process: the entry points stay valid after this.
            handles[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_LOCAL);
            if (handles[i] == nullptr) return;
        }
        const auto find = [&](const char* name) -> void* {
            for (void* handle : handles)
                if (void* symbol = dlsym(handle, name)) return symbol;
            return nullptr;
        };
        bool all = true;
#define DV_FFMPEG_LOAD(name)                                                                                 \
    api.name = reinterpret_cast<decltype(&::name)>(find(#name));                                             \
    all = all && api.name != nullptr;
        DV_FFMPEG_FUNCTIONS(DV_FFMPEG_LOAD)
#undef DV_FFMPEG_LOAD
        complete = all;
    }
};

} // namespace

const Ffmpeg* ffmpeg() noexcept
{
    static const Loaded loaded;
    return loaded.complete ? &loaded.api : nullptr;
}

} // namespace media
