#pragma once
// The blank kit the phone's record-sample quick action loads into group D: sixteen pads without sounds,
// written by the program's own kit writer from a group of a fresh project, so it always reads back as the
// program expects.
#include <filesystem>
#include <string>

namespace factorygen {

inline constexpr const char* kBlankKitFile = "Blank Kit.dvlgrp";

// Writes the blank kit as `kBlankKitFile` directly below `resources`. False with a message when it cannot.
bool writeBlankKit(const std::filesystem::path& resources, std::string* error);

} // namespace factorygen
