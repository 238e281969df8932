#pragma once
// Picks, keeps and reuses the one view model the sound-browser screen shows: asking twice for the same
// category, source and group gives the same model with its stack intact; another group or another class
// gives a fresh model. Main thread.

#include "Common/Core/SoundBrowser/DVBrowserViewModel.h"

#include <functional>
#include <memory>

class DVBrowserDataFactory
{
public:
    using Maker = std::function<std::shared_ptr<DVBaseBrowserViewModel>()>;
    // Tells whether a model is of the class a maker makes (or of a subclass of it).
    using IsKind = std::function<bool(const DVBaseBrowserViewModel&)>;
    struct ModelClass
    {
        Maker make;
        IsKind isKind;
    };

    // The class for (category, type), or nothing for an unsupported pair.
    static std::optional<ModelClass> viewModelClassForCategory(int category, int type);
    // The media-library source (type 3) serves every category with one model; the media-library browser
    // registers it. Until then that source has no model.
    static void setMediaLibraryModelClass(std::optional<ModelClass> modelClass);

    // The model to show; nullptr (after the assertion) for an unsupported pair.
    std::shared_ptr<DVBaseBrowserViewModel> dataForCategory(int category, int type, GroupInfo* group);
    const std::shared_ptr<DVBaseBrowserViewModel>& viewModel() const { return m_viewModel; }

    // The group's kit comes from a user-created library (the kits browser opens on the user source).
    static bool isUserKit(GroupInfo* group);
    static bool isUserInstrument(GroupInfo* group);

private:
    std::shared_ptr<DVBaseBrowserViewModel> m_viewModel;
};
