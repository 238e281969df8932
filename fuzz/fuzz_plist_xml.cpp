// Feeds arbitrary text to the XML property-list reader: it may not crash or overflow its stack, however
// deep or damaged the input.
#include "platform/foundation/PropertyList.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size >= 8 && data[0] == 'b' && data[1] == 'p') return 0; // the binary target covers those
    foundation::Value value;
    foundation::readPropertyList(data, size, value);
    return 0;
}
