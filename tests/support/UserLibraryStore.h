#pragma once
// A fresh content store as a first start leaves it: a new database file in the test's sandbox holding the
// user library's row and its default folder nodes. Main thread.
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "platform/data/Context.h"
#include "tests/support/TestFiles.h"

#include <memory>
#include <string>

namespace dvtest {

// Opens the store `<name>.sqlite` in the sandbox; its main context, or null when it could not be opened
// or the user library not added.
inline std::shared_ptr<data::Context> openUserLibraryStore(const std::string& name)
{
    CoreDataManager& data = CoreDataManager::sharedInstance();
    if (!data.setupCoreDataStackWithStoreURL(sandboxFile(name + ".sqlite"))) return nullptr;
    std::shared_ptr<data::Context> context = data.getManagedContext();
    if (!context || !context->store().saveWithBlockAndWait([](data::Context& c) {
            auto* e = c.insertNewObject<CDExpansion>();
            e->setName("userlibrary");
            e->setProduct_id("userlibrary");
            e->setRel_path("User Library");
            e->setExpansionSourceType(DVExpansionSourceUser);
            e->setUser_created(true);
            e->setInstalled(true);
        }))
        return nullptr;
    data.createDefaultUserLibraryNodes();
    return context;
}

} // namespace dvtest
