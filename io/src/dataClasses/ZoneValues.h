#pragma once

#include <string>

namespace KV {

// What a sample zone of a channel holds, the same in both generations of the file records. The default
// values are the reading template of every attribute.
struct ZoneValues
{
    std::wstring name;
    std::wstring filename; // content-relative path of the sample file
    int samrate = 0;
    int frames = 0;
    int start = 0;
    int end = 0;
    int loopstart = 0;
    int loopend = 0;
    int attack = 0;
    int decay = 0;
    int rootkey = 60;
    int highkey = 127;
    int lowkey = 0;
    int highvel = 127;
    int lowvel = 0;
    float pan = 0.0f;
    float tune = 0.0f; // sample pitch minus 60, semitones
    float vol = 0.75f;

    bool operator==(const ZoneValues&) const = default;
};

} // namespace KV
