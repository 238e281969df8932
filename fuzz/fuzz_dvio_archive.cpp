// Feeds arbitrary and mutated first-generation archives to the archive reader: it may refuse them, but
// never crash, read outside its input or allocate by a count the input cannot back.
#include "io/src/dataClasses/DVIORecords.h"

#include <cstdint>
#include <string>

namespace {

// A small project of two groups, written as the text archive lays it out.
const std::string kSeed =
    "22 serialization::archive 14 0 0 0 0  4 Seed 4 none 4 none 4 none 100 50 0.800000012 0 0 0 0 2 0"
    " 0 1 0 0 7 default 0 0 0 0.800000012 0.5 -1 1 0 0 0 3840 1 4 undo 0 0 1 0 0 1 960 2 60 64 120 0 "
    "2147483647 0 1 0 0 2 8 7 default 7 A/b.wav 0 0 0 60 64 0.800000012 0.5 0 1 0 0.5 2 0 0 0 0 0 1 0"
    " 7 U/s.wav 1 0 0 0 0  7 A/b.wav 0 0 0 100 0 0 0 0 60 127 0 127 0 0 0 0.75 8 7 default 0  0 0 0 6"
    "0 64 0.800000012 0.5 0 1 0 0.5 2 0 0 0 0 0 0 0 0 0 8 7 default 0  0 0 0 60 64 0.800000012 0.5 0 "
    "1 0 0.5 2 0 0 0 0 0 0 0 1 0 0  7 A/b.wav 0 0 0 100 0 0 0 0 60 127 0 127 0 0 0 0.75 0  1 1 0 960 "
    "2 60 64 120 0 2147483647 0 0 1 0 3840 1 4 undo 0 0 1 0 960 2 60 64 120 0 2147483647 0 0 7 defaul"
    "t 0 0 0 0.800000012 0.5 -1 1 0 3840 1 4 undo 0 0 1 0 960 2 60 64 120 0 2147483647 0 1 0 8 7 defa"
    "ult 7 A/b.wav 0 0 0 60 64 0.800000012 0.5 0 1 0 0.5 2 0 0 0 0 0 1 0 7 U/s.wav 1 0 0  7 A/b.wav 0"
    " 0 0 100 0 0 0 0 60 127 0 127 0 0 0 0.75 8 7 default 0  0 0 0 60 64 0.800000012 0.5 0 1 0 0.5 2 "
    "0 0 0 0 0 0 0 0 0 8 7 default 0  0 0 0 60 64 0.800000012 0.5 0 1 0 0.5 2 0 0 0 0 0 0 0 1 0 0  7 "
    "A/b.wav 0 0 0 100 0 0 0 0 60 127 0 127 0 0 0 0.75 0  1 1 0 960 2 60 64 120 0 2147483647 0 0 1 0 "
    "3840 1 4 undo 0 0 1 0 960 2 60 64 120 0 2147483647 1 0 0 0 0 8 0 0 0 1 0.5 0.5 1 0.5 0.5 1 0.5 0"
    ".5 1 0.5 0.5 1 0.5 0.5 1 0.5 0.5 1 0.5 0.5 1 0.5 0.5 4.4994998 30.0000019 50 0 0 50 0 0 0 100 43"
    ".9000015 50 8 50 100 100 100 0 0 100 100 100 22.0499992 6 50 25.2999992 0 50 25.2999992 0 50 25."
    "2999992 0 ";

template <class Record> void read(const std::string& bytes)
{
    Record record;
    std::string error;
    KV::DVIO::serializeFromBytes(record, bytes, error);
}

} // namespace

// The first byte picks the form: 0-2 read the rest as a project, kit or sound; 3 edits the seed project
// with (offset, byte) triples and, for a left-over byte, cuts it there.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        read<KV::DVIO::Project>(rest);
        break;
    case 1:
        read<KV::DVIO::Group>(rest);
        break;
    case 2:
        read<KV::DVIO::Channel>(rest);
        break;
    default: {
        std::string bytes = kSeed;
        std::size_t i = 0;
        for (; i + 3 <= rest.size(); i += 3) {
            const std::size_t at =
                (static_cast<std::uint8_t>(rest[i]) << 8 | static_cast<std::uint8_t>(rest[i + 1])) %
                bytes.size();
            bytes[at] = rest[i + 2];
        }
        if (i < rest.size()) bytes.resize(static_cast<std::uint8_t>(rest[i]) * bytes.size() / 256);
        read<KV::DVIO::Project>(bytes);
    }
    }
    return 0;
}
