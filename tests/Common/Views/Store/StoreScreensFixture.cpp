/*
 * Sets up the surroundings the store screens need: a device profile, a pack manager and the shared
 * services through which the screens ask about projects and disk space. Packs are put on the test
 * server and listed in a catalogue before the manager starts, because starting waits for that
 * catalogue. Teardown clears the shared services before the base fixture goes down.
 */
#include "StoreScreensFixture.h"

#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "platform/foundation/Md5.h"

namespace storetest {

void useDevice(const char* profile)
{
    ui::DeviceProfile::setCurrent(ui::DeviceProfile::named(profile));
}

void StoreScreensTest::SetUp()
{
    soundpacks::SoundPackTest::SetUp();
    // Saved before the switch to the tablet, or TearDown would restore the wrong profile.
    m_savedProfile = ui::DeviceProfile::current();
    useDevice("ipad");
    createManager();
    // The callbacks capture the fixture and read its members when called, so a test can change the
    // missing ids, the folders in use or the free space after SetUp.
    DVStoreServices services;
    services.manager = manager.get();
    services.isExpansionMissingForCurrentProject = [this](const std::string& id) {
        return missingInProject.count(id) > 0;
    };
    services.isExpansionInUse = [this](const std::string& folder) { return foldersInUse.count(folder) > 0; };
    services.unloadDeletedSamples = [this](const std::string& folder) { unloaded.push_back(folder); };
    services.freeDiskSpace = [this] { return freeSpace; };
    services.openURL = [](const std::string&) {};
    DVStoreServices::shared() = std::move(services);
}

void StoreScreensTest::TearDown()
{
    // The services hold a bare manager pointer and callbacks into this fixture, so they must be
    // emptied before either goes away.
    DVStoreServices::shared() = DVStoreServices();
    ui::DeviceProfile::setCurrent(m_savedProfile);
    soundpacks::SoundPackTest::TearDown();
}

foundation::Dictionary StoreScreensTest::servePack(const std::string& id, const std::string& folder)
{
    // A held archive stalls mid-way: it needs more than one piece.
    const std::string noise = soundpacks::incompressibleBytes(300000);
    const std::string bytes = soundpacks::makeZip(
        {{folder + "/Kits/Kit/k.dvlgrp", "kit of " + id}, {folder + "/Samples/s.wav", noise}});
    server.setArchive(id, bytes);
    // The checksum covers the exact bytes served. The size is in units of 1024 bytes, rounded up:
    // 300500 bytes give 294.
    return soundpacks::packEntry(server.packAddress(id), folder, foundation::md5Hex(bytes),
                                 (bytes.size() + 1023) / 1024);
}

void StoreScreensTest::serveCatalogAndStart(bool withBundle, std::vector<std::string> bundleMembers)
{
    const auto drums = servePack(kDrums, "Drum Set");
    const auto bass = servePack(kBass, "Bass Set");
    // This pack is only listed; no archive is put on the server for it.
    const auto keys = soundpacks::packEntry(kKeys, "Keys Set", "0123456789abcdef0123456789abcdef", 2048);
    std::vector<foundation::Dictionary> full{drums, bass, keys};
    if (withBundle) full.push_back(soundpacks::bundleEntry(kBundle, "All Sets", bundleMembers));
    server.setCatalog(soundpacks::catalogOf(server.baseAddress(), {drums}, full));
    startAndWaitForCatalog();
}

DVExpansionStoreItemPtr StoreScreensTest::item(const std::string& productID) const
{
    return manager->expansionList()->findItemWithProductID(productID);
}

} // namespace storetest
