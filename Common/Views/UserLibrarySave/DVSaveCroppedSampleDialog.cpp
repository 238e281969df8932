/*
 * Keeps one replaceable maker behind make(), with the user library's own dialog as the fallback.
 */
#include "Common/Views/UserLibrarySave/DVSaveCroppedSampleDialog.h"

#include "Common/Views/UserLibrarySave/DVSaveCroppedSample.h"

namespace {

DVSaveCroppedSampleDialog::Factory& factory()
{
    static DVSaveCroppedSampleDialog::Factory f;
    return f;
}

} // namespace

void DVSaveCroppedSampleDialog::setFactory(Factory f)
{
    factory() = std::move(f);
}

std::shared_ptr<DVSaveCroppedSampleDialog> DVSaveCroppedSampleDialog::make()
{
    // An empty factory, as after setFactory(nullptr), selects the default.
    if (factory()) return factory()();
    return std::make_shared<DVSaveCroppedSample>();
}
