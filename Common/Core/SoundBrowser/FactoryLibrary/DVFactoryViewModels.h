#pragma once
// The three browsers over factory and sound-pack content: kits (for a group), instruments and samples
// (for the group's current channel). Each loads the tapped item through the asset loaders, counts the use,
// and remembers the path of levels that led to it (kits and instruments per group, samples per channel).

#include "Common/Core/SoundBrowser/FactoryLibrary/DVGenreViewModel.h"

class DVFactoryKitsViewModel : public DVGenreViewModel
{
public:
    std::string rootTitle() const override { return "Kits"; }
    std::string allTitle() const override;
    std::string getKeyPath() const override { return "cdkit"; }
    DVBrowserItemCategory category() const override { return DVBrowserItemCategoryKit; }
    std::optional<DVStackPath> getSavedStackPath() override;
    void clearSavedStackPath() override;
    data::Object* selectedObjectInContext(data::Context& context) override;
    DVNodePtr createFirstLevelWithTitle(const std::string& title, data::Context& context) override;
    void userDidSelectData(const DVNodePtr& row) override;

protected:
    // Adds Favorites, Expansions (when there are any) and the All row in front of the genres.
    DVNodePtr withPseudoFolders(const DVNodePtr& level, data::Context& context);
    // Opens a genre, pack or pseudo-folder row, or loads an item row. Main thread.
    void selectRow(const DVNodePtr& row);
    virtual void loadFromRow(const DVNodePtr& row, data::Object* object);
};

class DVFactoryInstrumentsViewModel : public DVFactoryKitsViewModel
{
public:
    std::string rootTitle() const override { return "Instruments"; }
    std::string allTitle() const override;
    std::string getKeyPath() const override { return "cdinstrument"; }
    DVBrowserItemCategory category() const override { return DVBrowserItemCategoryInstrument; }
    std::optional<DVStackPath> getSavedStackPath() override;
    void clearSavedStackPath() override;
    data::Object* selectedObjectInContext(data::Context& context) override;

protected:
    void loadFromRow(const DVNodePtr& row, data::Object* object) override;
};

class DVFactorySamplesViewModel : public DVGenreViewModel
{
public:
    std::string rootTitle() const override { return "Samples"; }
    std::string allTitle() const override { return {}; }
    std::string getKeyPath() const override { return "cdsample"; }
    DVBrowserItemCategory category() const override { return DVBrowserItemCategorySample; }
    bool isSamplesModel() const override { return true; }
    std::optional<DVStackPath> getSavedStackPath() override;
    void clearSavedStackPath() override;
    data::Object* selectedObjectInContext(data::Context& context) override;
    // Root genres and the Favorites row only, whatever title is passed.
    DVNodePtr createFirstLevelWithTitle(const std::string& title, data::Context& context) override;
    DVNodePtr createChildrenForCustomMetadata(const DVNodePtr& row, bool failOnMissingTarget,
                                              data::Context& context) override;
    void userDidSelectData(const DVNodePtr& row) override;

private:
    int currentChannelNumber() const;
};
