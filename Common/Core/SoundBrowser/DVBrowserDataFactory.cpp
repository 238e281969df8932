/*
 * Picks the view model class for a browser category and type, and keeps one model that is reused
 * while both the group and the class still fit. Each ModelClass pairs a maker with a kind test, so
 * the factory can create a model and later recognise it. The media library's class is not built in
 * but registered through setMediaLibraryModelClass. Two further checks tell whether a group's kit
 * or instrument was made by the user.
 */
#include "Common/Core/SoundBrowser/DVBrowserDataFactory.h"

#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CoreDataAssert.h"
#include "Common/Core/SoundBrowser/FactoryLibrary/DVFactoryViewModels.h"
#include "Common/Core/SoundBrowser/UserLibrary/DVUserPathNodeViewModel.h"

namespace {

// The test is a dynamic_cast, so it also accepts classes derived from T. A model with derived
// models needs a narrower test, as the factory kits have.
template <typename T> DVBrowserDataFactory::ModelClass modelClass()
{
    return {[] { return std::static_pointer_cast<DVBaseBrowserViewModel>(std::make_shared<T>()); },
            [](const DVBaseBrowserViewModel& m) { return dynamic_cast<const T*>(&m) != nullptr; }};
}

std::optional<DVBrowserDataFactory::ModelClass>& mediaLibraryClass()
{
    // Shared by all factories and empty until a class is registered; until then media library
    // requests count as unsupported.
    static std::optional<DVBrowserDataFactory::ModelClass> value;
    return value;
}

} // namespace

std::optional<DVBrowserDataFactory::ModelClass> DVBrowserDataFactory::viewModelClassForCategory(int category,
                                                                                                int type)
{
    if (type == DVBrowserItemTypeMediaLibrary) {
        // The range test relies on the order of the enumerators, with sample first and instrument
        // last.
        if (category >= DVBrowserItemCategorySample && category <= DVBrowserItemCategoryInstrument)
            return mediaLibraryClass();
        return std::nullopt;
    }
    if (type == DVBrowserItemTypeUserLibrary) {
        switch (category) {
        case DVBrowserItemCategorySample:
            return modelClass<DVUserLibrarySamplesViewModel>();
        case DVBrowserItemCategoryKit:
            return modelClass<DVUserLibraryKitsViewModel>();
        case DVBrowserItemCategoryInstrument:
            return modelClass<DVUserLibraryInstrumentsViewModel>();
        default:
            return std::nullopt;
        }
    }
    if (type == DVBrowserItemTypeFactory) {
        switch (category) {
        case DVBrowserItemCategorySample:
            return modelClass<DVFactorySamplesViewModel>();
        // The instruments model derives from the kits model: an exact class test keeps them apart.
        case DVBrowserItemCategoryKit:
            // The maker is reused and only the test is replaced. With the plain test, going from
            // instruments to kits in one group would find the cached instruments model acceptable
            // and return it for the kits.
            return ModelClass{modelClass<DVFactoryKitsViewModel>().make, [](const DVBaseBrowserViewModel& m) {
                                  return dynamic_cast<const DVFactoryKitsViewModel*>(&m) != nullptr &&
                                         dynamic_cast<const DVFactoryInstrumentsViewModel*>(&m) == nullptr;
                              }};
        case DVBrowserItemCategoryInstrument:
            return modelClass<DVFactoryInstrumentsViewModel>();
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void DVBrowserDataFactory::setMediaLibraryModelClass(std::optional<ModelClass> modelClass)
{
    mediaLibraryClass() = std::move(modelClass);
}

std::shared_ptr<DVBaseBrowserViewModel> DVBrowserDataFactory::dataForCategory(int category, int type,
                                                                              GroupInfo* group)
{
    // A model is bound to one group, so another group drops it even when the class would fit.
    if (m_viewModel && m_viewModel->groupInfo() != group) m_viewModel.reset();
    const std::optional<ModelClass> kind = viewModelClassForCategory(category, type);
    CD_ASSERT(kind.has_value(), "Unsupported category/type");
    // Where the assertion lets the run go on, an unsupported pair returns null and a cached model
    // of the same group stays for the next request.
    if (!kind) return nullptr;
    if (!m_viewModel || !kind->isKind(*m_viewModel)) {
        m_viewModel = kind->make();
        m_viewModel->setGroupInfo(group);
    }
    return m_viewModel;
}

bool DVBrowserDataFactory::isUserKit(GroupInfo* group)
{
    // A kit counts only in pads mode, and one without an expansion is not the user's.
    if (group == nullptr || group->getChannelGroupMode() != eGroupDataModePads) return false;
    CDKit* kit = group->getKit();
    return kit != nullptr && kit->cdexpansion() != nullptr && kit->cdexpansion()->user_created();
}

bool DVBrowserDataFactory::isUserInstrument(GroupInfo* group)
{
    if (group == nullptr || group->getChannelGroupMode() != eGroupDataModeKeys) return false;
    // In keys mode the instrument belongs to the group's current channel, not to the group itself
    // as a kit does.
    CDInstrument* instrument = group->getMidiChannel(-1)->getInstrument();
    return instrument != nullptr && instrument->cdexpansion() != nullptr &&
           instrument->cdexpansion()->user_created();
}
