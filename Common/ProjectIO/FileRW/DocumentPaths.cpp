/*
 * Checks relative paths component by component as plain text, without touching the disk, and takes
 * file names apart.
 */
#include "Common/ProjectIO/FileRW/DocumentPaths.h"

#include "platform/foundation/PathUtils.h"

namespace documentpaths {

bool isSafeRelativePath(std::string_view path)
{
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos ||
        path.find('\\') != std::string_view::npos)
        return false;
    std::size_t begin = 0;
    // Running to begin == size also visits the empty part after a trailing slash. Whole components
    // are compared: "a/../b" is refused at its second part, while "a..b" passes.
    while (begin <= path.size()) {
        std::size_t end = path.find('/', begin);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(begin, end - begin);
        if (part == ".." || part == ".") return false;
        begin = end + 1;
    }
    return true;
}

std::string lastComponent(std::string_view path)
{
    return foundation::lastPathComponent(path);
}

std::string stem(std::string_view path)
{
    return foundation::deletingPathExtension(foundation::lastPathComponent(path));
}

} // namespace documentpaths
