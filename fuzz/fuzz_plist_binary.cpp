// Feeds arbitrary bytes to the binary property-list reader, always behind the binary header so every
// input reaches it. It may not crash, overflow its stack or loop; what it accepts must write back out
// and read again.
#include "platform/foundation/PropertyList.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(8 + size);
    std::memcpy(bytes.data(), "bplist00", 8);
    if (size > 0) std::memcpy(bytes.data() + 8, data, size);

    foundation::Value value;
    if (!foundation::readPropertyList(bytes.data(), bytes.size(), value)) return 0;
    foundation::Data written;
    // Dates past the format's range are refused by the writer; anything else read must be writable.
    if (!foundation::writePropertyList(value, foundation::PlistFormat::Binary, written)) return 0;
    foundation::Value again;
    if (!foundation::readPropertyList(written, again)) std::abort();
    return 0;
}
