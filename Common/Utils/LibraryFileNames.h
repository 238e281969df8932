#pragma once
// Names of files that enter the user library from outside (a WAV import, a file copied there by hand or by
// an older version). Projects and kits refer to samples in UTF-8 documents, so a name that is not UTF-8 is
// given its UTF-8 form; and a name given so never replaces a different file already there: it takes the
// next free name, numbered as the library numbers every taken name ("Kick.wav", "Kick 1.wav", ...).
// The UTF-8 form of a name can be longer than the file system allows (each Latin-1 letter past ASCII takes
// two bytes): such a name is cut at a character boundary before its extension, leaving room for a number.
// Any thread.
#include <cstddef>
#include <string>
#include <string_view>

namespace libraryfilenames {

// The counter room a cut name keeps: " 999", so that its first numbered names fit as they are.
inline constexpr std::size_t kCounterRoom = 4;
// The limit taken when the file system does not tell its own.
inline constexpr std::size_t kDefaultNameMax = 255;

// `name` with " n" before its extension: ("Kick.wav", 2) gives "Kick 2.wav", ("Kick", 1) "Kick 1".
std::string numberedName(std::string_view name, unsigned n);
// The longest name, in bytes, the file system of `folder` takes (its NAME_MAX). A folder still to be made
// answers for the nearest folder above it that exists; kDefaultNameMax when none says.
std::size_t nameMax(const std::string& folder);
// `name` as it is when it has at most `limit` bytes; else its stem cut at a UTF-8 character boundary so
// that the stem and the extension have `limit` bytes at most.
std::string fittedName(std::string_view name, std::size_t limit);

// The outcome of a search for a free name: the name, or the errno of the check that ended it.
struct FreeName
{
    std::string name; // empty when error is set
    int error = 0;
    explicit operator bool() const { return error == 0; }
};

// The first of `name`, its numbered names 1, 2, ... that nothing in `folder` has (not even a dangling link).
// A name longer than the folder's file system takes is cut first (fittedName, keeping kCounterRoom), and
// each numbered name is cut as far as its number needs. Only a check that finds nothing (ENOENT) frees a
// name; any other error (a folder that cannot be searched, a path that is not a folder) ends the search.
FreeName freeName(const std::string& folder, const std::string& name);
// Renames the file `folder`/`name`, whose name is not UTF-8, to the UTF-8 form of that name (cut as
// freeName cuts it when too long), or to the next free name when a different file has that form; never
// over anything already there. Answers the new name, or "" when the file keeps its name (a valid name, or
// a rename refused; the refusal is logged).
std::string renameToUtf8Name(const std::string& folder, const std::string& name);

} // namespace libraryfilenames
