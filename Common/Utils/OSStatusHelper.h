#pragma once
// Logging of failed platform status codes (audio device and session calls).

#include <cstdint>
#include <string>

class OSStatusHelper
{
public:
    OSStatusHelper() = delete;

    // "noErr" for 0; otherwise the four bytes, most significant first, as a four-character text ('insz' gives
    // "insz"). A byte that is not printable ASCII shows as '?', so the text stays valid.
    static std::string NSStringFromOSStatus(std::int32_t status);

    // Nothing for 0; otherwise logs the code and its text, then its description. Never stops the program.
    static void OSStatusAssert(std::int32_t status);
};
