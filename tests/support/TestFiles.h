#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace dvtest {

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

} // namespace dvtest
