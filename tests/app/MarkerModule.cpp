// Stands in for a library another user put where the program might look for its sound module: loading it
// writes "loaded" to the file DV_MODULE_MARKER names. It has none of the module's entry points.
#include <cstdio>
#include <cstdlib>

namespace {

struct MarkLoading
{
    MarkLoading()
    {
        const char* marker = std::getenv("DV_MODULE_MARKER");
        if (marker == nullptr) return;
        if (std::FILE* file = std::fopen(marker, "w")) {
            std::fputs("loaded\n", file);
            std::fclose(file);
        }
    }
};

const MarkLoading markLoading;

} // namespace
