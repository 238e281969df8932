#pragma once

// Writes first-generation archives for tests with the archive library's own text output archive, so the
// layout of every file a test reads (the tracking level and class version before the first object of each
// type, vectors included; the item versions) is the library's and not a copy of the reader's idea of it.
#include "io/src/dataClasses/DVIORecords.h"

#include <string>

namespace dviotest {

// The class versions a file was written with. Versions above the registered ones are written as the
// registered version plus one (a newer writer), which the reader must take like the registered one.
struct Versions
{
    unsigned group = 1;
    unsigned channel = 2;
    unsigned event = 1;
};

// The file, with `library` in its header: 4 and above as the text archive writes today (its layout has
// not changed since), 1 to 3 without the item versions those library versions did not write.
std::string archiveOf(const KV::DVIO::Project& record, Versions versions = {}, unsigned library = 14);
std::string archiveOf(const KV::DVIO::Group& record, Versions versions = {}, unsigned library = 14);
std::string archiveOf(const KV::DVIO::Channel& record, Versions versions = {}, unsigned library = 14);

} // namespace dviotest
