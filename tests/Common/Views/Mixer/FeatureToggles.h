#pragma once
// Turns the "Reverb" feature toggle on or off the way a tester does: the toggle file in the Documents
// folder, read again as on activation (which posts "DVResetFeatureToggles"). Main thread.
#include "Common/Utils/DVFeatureToggleManager.h"
#include "platform/foundation/Sandbox.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace mixertest {

inline void setReverbToggle(bool on)
{
    foundation::createSandboxFolders();
    const std::string path = foundation::documentsPath() + "/" + DVFeatureToggleManager::kFileName;
    if (on) {
        std::ofstream(path) << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><array><dict><key>ID</key><string>Reverb</string><key>enabled</key><true/></dict></array></plist>
)";
    } else {
        std::filesystem::remove(path);
    }
    DVFeatureToggleManager::instance().reloadFeatures();
}

} // namespace mixertest
