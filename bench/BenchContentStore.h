#pragma once
// A private sandbox holding an empty content store, for the benchmarks that query the content database.
// Declare it as a fixture's first member: it shuts the store down and removes the sandbox after the
// fixture has dropped its contexts and view models.
#include "Common/Core/CoreData/CoreDataManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchstore {

class ContentSandbox
{
public:
    ContentSandbox()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "drumvale-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) std::abort();
        m_root = tmpl;
        foundation::setSandboxRootOverride(m_root);
        foundation::markMainThread();
        if (!CoreDataManager::sharedInstance().setupCoreDataStackWithStoreURL(std::filesystem::path(m_root) /
                                                                              "content.sqlite"))
            std::abort();
    }
    ~ContentSandbox()
    {
        CoreDataManager::sharedInstance().shutDown();
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    ContentSandbox(const ContentSandbox&) = delete;
    ContentSandbox& operator=(const ContentSandbox&) = delete;

    const std::string& root() const { return m_root; }

private:
    std::string m_root;
};

} // namespace benchstore
