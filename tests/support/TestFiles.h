#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dvtest {

// This test program's temporary sandbox root.
inline std::filesystem::path sandboxRoot()
{
    return std::getenv("DRUMVALE_ROOT");
}

// A path inside this test program's temporary sandbox root.
inline std::string sandboxFile(const std::string& name)
{
    return (std::filesystem::path(std::getenv("DRUMVALE_ROOT")) / name).string();
}

// The whole file as bytes; empty when it cannot be read.
inline std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The names of a folder's entries, sorted.
inline std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace dvtest
