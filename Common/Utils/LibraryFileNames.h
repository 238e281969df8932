#pragma once
// Names of files that enter the user library from outside (a WAV import, a file copied there by hand or by
// an older version). Projects and kits refer to samples in UTF-8 documents, so a name that is not UTF-8 is
// given its UTF-8 form; and a name given so never replaces a different file already there: it takes the
// next free name, numbered as the library numbers every taken name ("Kick.wav", "Kick 1.wav", ...).
// Any thread.
#include <string>
#include <string_view>

namespace libraryfilenames {

// `name` with " n" before its extension: ("Kick.wav", 2) gives "Kick 2.wav", ("Kick", 1) "Kick 1".
std::string numberedName(std::string_view name, unsigned n);
// The first of `name`, its numbered names 1, 2, ... that nothing in `folder` has (not even a dangling link).
std::string freeName(const std::string& folder, const std::string& name);
// Renames the file `folder`/`name`, whose name is not UTF-8, to the UTF-8 form of that name, or to the
// next free name when a different file has that form; never over anything already there. Answers the new
// name, or "" when the file keeps its name (a valid name, or a rename refused; the refusal is logged).
std::string renameToUtf8Name(const std::string& folder, const std::string& name);

} // namespace libraryfilenames
