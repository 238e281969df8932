// Feeds arbitrary bytes to the project document reader: parsing, the file records and applying them to
// a song model and a live sound setup may never crash or read outside a buffer.
#include "fuzz/ProjectDocumentInput.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static std::string root = "/tmp/drumvale-fuzz-XXXXXX";
    if (mkdtemp(root.data()) != nullptr) setenv("DRUMVALE_ROOT", root.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static dvfuzz::DocumentTarget target;
    return dvfuzz::readProjectDocument(target, data, size);
}
