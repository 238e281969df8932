/*
 * Splits, joins and trims path strings purely as text, without looking at the file system. Most
 * functions first pass their input through standardizedPathSeparators, so the searches for the
 * last "/" or "." that follow can rely on single separators and no trailing one except in the root
 * "/". The two extension readers share extensionDot, which decides whether a dot counts as the
 * start of an extension.
 */
#include "platform/foundation/PathUtils.h"

namespace foundation {

std::string standardizedPathSeparators(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        // A "/" is skipped when the output already ends in one: "a//b///" becomes "a/b/" here, and
        // the last step drops the final "/".
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(c);
    }
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

bool isAbsolutePath(std::string_view path)
{
    return !path.empty() && path.front() == '/';
}

std::string appendingPathComponent(std::string_view path, std::string_view component)
{
    std::string base = standardizedPathSeparators(path);
    std::string comp = standardizedPathSeparators(component);
    while (!comp.empty() && comp.front() == '/') comp.erase(comp.begin());
    // A component of nothing but "/" ends up empty here and leaves the base as it is.
    if (comp.empty()) return base;
    if (base.empty()) return comp;
    if (base.back() != '/') base.push_back('/');
    return base + comp;
}

std::vector<std::string> pathComponents(std::string_view path)
{
    std::vector<std::string> out;
    if (path.empty()) return out;
    std::size_t i = 0;
    if (path.front() == '/') {
        out.emplace_back("/");
        while (i < path.size() && path[i] == '/') ++i;
    }
    while (i < path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        // Two separators in a row give j == i, an empty piece that is not stored.
        if (j > i) out.emplace_back(path.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

std::string lastPathComponent(std::string_view path)
{
    std::string p = standardizedPathSeparators(path);
    if (p == "/" || p.empty()) return p;
    std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string deletingLastPathComponent(std::string_view path)
{
    std::string p = standardizedPathSeparators(path);
    if (p == "/" || p.empty()) return p;
    std::size_t slash = p.rfind('/');
    if (slash == std::string::npos) return "";
    // Cutting at position 0 would lose the root: "/a" must give "/" and not "".
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

namespace {
// Position of the extension's "." in p, or npos. The dot must not start the last component.
std::size_t extensionDot(const std::string& p)
{
    std::size_t slash = p.rfind('/');
    std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = p.rfind('.');
    // For "/a.b/c" start is 5 and the dot is at 2, in a folder name; for "/a/.hidden" both are 3,
    // a leading dot. Neither counts as an extension.
    if (dot == std::string::npos || dot <= start) return std::string::npos;
    return dot;
}
} // namespace

std::string pathExtension(std::string_view path)
{
    std::string p = standardizedPathSeparators(path);
    std::size_t dot = extensionDot(p);
    return dot == std::string::npos ? std::string() : p.substr(dot + 1);
}

std::string deletingPathExtension(std::string_view path)
{
    std::string p = standardizedPathSeparators(path);
    std::size_t dot = extensionDot(p);
    return dot == std::string::npos ? p : p.substr(0, dot);
}

std::string appendingPathExtension(std::string_view path, std::string_view extension)
{
    std::string p = standardizedPathSeparators(path);
    if (p.empty() || p == "/") return "";
    if (extension.empty()) return p;
    p.push_back('.');
    p.append(extension);
    return p;
}

bool isPlainFileName(std::string_view name)
{
    if (name.empty() || name.front() == '.') return false;
    for (const char c : name) {
        // Where char is signed, the bytes of non-ASCII UTF-8 text are negative and would pass for
        // control characters below 0x20.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '/' || c == '\\') return false;
    }
    return true;
}

} // namespace foundation
