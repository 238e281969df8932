#pragma once
// Path-string helpers with the mobile OS's string rules: "/" separates components, a trailing "/" is
// dropped (except for the root "/"), repeated "/" collapse to one, and an extension is the text after
// the last "." of the last component, provided that component has more than the extension.
// All functions are pure and may be called from any thread.
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// "a/b" + "c" -> "a/b/c"; "a/" + "/c/" -> "a/c"; "" + "c" -> "c"; "/" + "c" -> "/c".
std::string appendingPathComponent(std::string_view path, std::string_view component);
// "/a/b/" -> {"/", "a", "b"}; "a//b" -> {"a", "b"}; "" -> {}.
std::vector<std::string> pathComponents(std::string_view path);
// "/a/b.wav" -> "wav"; "/a/.hidden" -> ""; "/a.b/c" -> ""; "x." -> "".
std::string pathExtension(std::string_view path);
// "/a/b.wav" -> "/a/b"; "/a/.hidden" -> "/a/.hidden"; "/a/b/" -> "/a/b".
std::string deletingPathExtension(std::string_view path);
// "/a/b.wav" -> "b.wav"; "/a/b/" -> "b"; "/" -> "/"; "" -> "".
std::string lastPathComponent(std::string_view path);
// "/a/b.wav" -> "/a"; "/a" -> "/"; "a" -> ""; "/" -> "/".
std::string deletingLastPathComponent(std::string_view path);
// "/a/b" + "wav" -> "/a/b.wav"; "/a/b/" + "wav" -> "/a/b.wav"; an empty extension leaves the path
// (normalised) unchanged; returns "" when the path is empty or the root, where no extension can go.
std::string appendingPathExtension(std::string_view path, std::string_view extension);
// Collapses repeated "/" and drops a trailing "/" (not the root's).
std::string standardizedPathSeparators(std::string_view path);
// True when the path starts with "/".
bool isAbsolutePath(std::string_view path);
// True when a name the user typed can stand as one file name inside a folder of ours: not empty, no leading
// "." (so neither "." nor ".." nor a hidden file), no "/" or "\\", no control characters.
bool isPlainFileName(std::string_view name);

} // namespace foundation
