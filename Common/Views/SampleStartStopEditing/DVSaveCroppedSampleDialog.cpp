/*
 * Builds the dialog through a factory installed at run time; make returns null until setFactory
 * has been given a non-empty one.
 */
#include "Common/Views/SampleStartStopEditing/DVSaveCroppedSampleDialog.h"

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
    return factory() ? factory()() : nullptr;
}
