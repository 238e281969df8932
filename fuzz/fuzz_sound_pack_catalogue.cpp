// Feeds arbitrary bytes to the sound-pack catalogue as the content server's answer: the property-list
// reader, the model's four lists and its lookups may never crash, whatever the shape of the entries.
#include "Common/Services/SoundPacks/DVExpansionsList.h"
#include "Common/Services/SoundPacks/DVStoreKitState.h"
#include "platform/foundation/PropertyList.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
std::string g_root;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_root = "/tmp/drumvale-fuzz-catalogue-XXXXXX";
    if (mkdtemp(g_root.data()) == nullptr) std::abort();
    setenv("DRUMVALE_ROOT", g_root.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    foundation::Value value;
    if (!foundation::readPropertyList(data, size, value) || value.getArray() == nullptr) return 0;
    foundation::Array catalog = *value.getArray();
    // The answer may open with the base address of the assets, which the store takes off first.
    if (!catalog.empty() && catalog.front().getString() != nullptr) catalog.erase(catalog.begin());
    static const DVStoreKitState state(g_root + "/state");
    const DVExpansionsList list(catalog, state, g_root + "/cache");
    for (const auto& items : {list.latestItems, list.bundleItems, list.freeItems, list.paidItems}) {
        for (const DVExpansionStoreItemPtr& item : items) {
            if (item == nullptr) continue;
            (void)list.findItemWithProductID(item->productID);
            (void)list.getBundleParents(item);
        }
    }
    (void)list.findItemWithTitle("Deep House Library");
    (void)list.findItemBeingDownloaded();
    return 0;
}
