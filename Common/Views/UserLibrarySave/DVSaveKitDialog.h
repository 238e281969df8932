#pragma once
// Saves the current group's kit into the user library, with the recordings on its pads; and the keys
// sound of the current group as an instrument, with the keys channel's recording. Main thread only.
#include "Common/Views/UserLibrarySave/DVSaveGroupDialog.h"

class DVSaveKitDelegate
{
public:
    virtual ~DVSaveKitDelegate() = default;
    virtual void didSaveKit() = 0;
    // The kit was not saved; the group's kit is unchanged.
    virtual void didFailSavingKit() {}
};

class DVSaveInstrumentDelegate
{
public:
    virtual ~DVSaveInstrumentDelegate() = default;
    virtual void didSaveInstrument() = 0;
    virtual void didFailSavingInstrument() {}
};

class DVSaveKitDialog : public DVSaveGroupDialog
{
public:
    static constexpr const char* kFailedMessage = "Failed saving kit.";

    // The preset name is the current group's kit name.
    DVSaveKitDialog();
    void setDelegate(DVSaveKitDelegate* delegate) { m_delegate = delegate; } // not owned

protected:
    CDUserPathNode* getRootNode() override;
    const char* keyPath() const override { return "cdkit"; }
    std::string fileExtension() const override;
    std::vector<int> channelIndexes() const override;
    std::string recordingName(const std::string& name, int channelIndex) const override;
    CDAsset* findOrCreateAsset(const std::string& name, const std::string& relPath, CDExpansion& library,
                               data::Context& context, bool* created) override;
    bool writeDocument(const std::string& path) override;
    void didSave(CDAsset& asset, GroupInfo& group) override;
    void didFail() override;
    const char* failedMessage() const override { return kFailedMessage; }

private:
    DVSaveKitDelegate* m_delegate = nullptr;
};

class DVSaveInstrumentDialog : public DVSaveGroupDialog
{
public:
    static constexpr const char* kFailedMessage = "Save of instrument failed.";

    // The preset name is the name of the current group's selected channel.
    DVSaveInstrumentDialog();
    void setDelegate(DVSaveInstrumentDelegate* delegate) { m_delegate = delegate; } // not owned

protected:
    CDUserPathNode* getRootNode() override;
    const char* keyPath() const override { return "cdinstrument"; }
    std::string fileExtension() const override;
    std::vector<int> channelIndexes() const override;
    std::string recordingName(const std::string& name, int channelIndex) const override;
    CDAsset* findOrCreateAsset(const std::string& name, const std::string& relPath, CDExpansion& library,
                               data::Context& context, bool* created) override;
    bool writeDocument(const std::string& path) override;
    void didSave(CDAsset& asset, GroupInfo& group) override;
    void didFail() override;
    const char* failedMessage() const override { return kFailedMessage; }

private:
    DVSaveInstrumentDelegate* m_delegate = nullptr;
};
