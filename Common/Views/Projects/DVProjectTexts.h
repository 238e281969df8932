#pragma once
// The project screens' messages carry the project's name in place of "%@".
#include <string>

inline std::string textWithName(const char* format, const std::string& name)
{
    std::string text = format;
    if (const auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, name);
    return text;
}
