#pragma once
// The store screens against the real pack manager, fed by the loopback content server of the sound-pack
// tests: free packs with archives, a store pack and a bundle. The screens reach the manager and the
// project's answers through DVStoreServices; alerts raised through the alert service are recorded.
#include "Common/ProjectIO/DVAlertService.h"
#include "Common/Views/Store/DVStoreServices.h"
#include "platform/ui/DeviceProfile.h"
#include "tests/Common/Services/SoundPacks/SoundPackFixture.h"

#include <set>
#include <string>
#include <vector>

namespace storetest {

inline constexpr const char* kDrums = "com.drumvale.drums.one";
inline constexpr const char* kBass = "com.drumvale.bass.two";
// Store products (a pack and a bundle) carry the store prefix; free packs are named by their archive.
inline constexpr const char* kKeys = "com.drumvale.expansion.keys";
inline constexpr const char* kBundle = "com.drumvale.expansion.allsets";

struct RaisedAlert
{
    std::string title, message, button;
};

class AlertRecorder : public DVAlertService
{
public:
    AlertRecorder() { DVAlertService::setShared(this); }
    ~AlertRecorder() override { DVAlertService::setShared(nullptr); }
    void showAlert(const std::string& title, const std::string& message, const std::string& button) override
    {
        raised.push_back({title, message, button});
    }
    std::vector<RaisedAlert> raised;
};

// Makes the named device profile current (the fixture starts on the tablet and restores the device after).
void useDevice(const char* profile);

class StoreScreensTest : public soundpacks::SoundPackTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Serves the catalogue: latest {drums}; full {drums, bass, keys (store), bundle of drums, bass and an
    // id nobody lists} (the bundle only with `withBundle`). Starts the manager and waits for it.
    void serveCatalogAndStart(bool withBundle = true,
                              std::vector<std::string> bundleMembers = {kDrums, "com.nobody.lists", kBass});
    // A free pack's archive and catalogue entry.
    foundation::Dictionary servePack(const std::string& id, const std::string& folder);
    DVExpansionStoreItemPtr item(const std::string& productID) const;

    AlertRecorder alerts;
    std::set<std::string> missingInProject;
    std::set<std::string> foldersInUse;
    std::vector<std::string> unloaded;
    std::uint64_t freeSpace = std::uint64_t{1} << 40;

private:
    ui::DeviceProfile m_savedProfile;
};

} // namespace storetest
