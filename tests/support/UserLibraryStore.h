#pragma once
// A fresh content store as a first start leaves it: a new database file in the test's sandbox holding the
// user library's row and its default folder nodes. Main thread.
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "platform/data/Context.h"
#include "tests/support/TestFiles.h"

#include <functional>
#include <memory>
#include <string>

namespace dvtest {

// Makes `e` the user library's row as a first start writes it.
inline void describeUserLibrary(CDExpansion& e)
{
    e.setName("userlibrary");
    e.setProduct_id("userlibrary");
    e.setRel_path("User Library");
    e.setExpansionSourceType(DVExpansionSourceUser);
    e.setUser_created(true);
    e.setInstalled(true);
}

// Opens the store `<name>.sqlite` in the sandbox with the user library's row, and what `fill` adds beside
// it in the same save (folders of its own, say); its main context, or null when it could not be opened or
// written.
inline std::shared_ptr<data::Context>
openStoreWithUserLibrary(const std::string& name,
                         const std::function<void(data::Context&, CDExpansion& library)>& fill = {})
{
    CoreDataManager& data = CoreDataManager::sharedInstance();
    if (!data.setupCoreDataStackWithStoreURL(sandboxFile(name + ".sqlite"))) return nullptr;
    std::shared_ptr<data::Context> context = data.getManagedContext();
    if (!context || !context->store().saveWithBlockAndWait([&fill](data::Context& c) {
            auto* library = c.insertNewObject<CDExpansion>();
            describeUserLibrary(*library);
            if (fill) fill(c, *library);
        }))
        return nullptr;
    return context;
}

// The same with the user library's default folders, as a first start leaves it.
inline std::shared_ptr<data::Context> openUserLibraryStore(const std::string& name)
{
    std::shared_ptr<data::Context> context = openStoreWithUserLibrary(name);
    if (context) CoreDataManager::sharedInstance().createDefaultUserLibraryNodes();
    return context;
}

} // namespace dvtest
