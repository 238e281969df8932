#pragma once
// Saves a region cut out of a WAV file as a new sample of the user library: the region is written under a
// temporary name beside its target and renamed into place, the sample row follows, and the sample is
// loaded into the current channel. The region travels as a 64-bit frame range, so regions of hours-long
// recordings keep their place. Main thread only.
#include "Common/Views/UserLibrarySave/DVUserLibrarySaveDialog.h"

#include <cstdint>

class DVSaveCroppedSampleDelegate
{
public:
    virtual ~DVSaveCroppedSampleDelegate() = default;
    virtual void didSaveCroppedSample(const std::string& name) = 0;
    // The region could not be read or written; the message says why.
    virtual void didFailWithError(const std::string& message) { (void)message; }
    virtual void saveCroppedSampleDidClose() {}
};

class DVSaveCroppedSample : public DVUserLibrarySaveDialog
{
public:
    static constexpr const char* kFailedMessage = "Failed saving sample.";
    static constexpr const char* kNameSeparator = "-";

    // The preset name is the name of the current group's selected channel.
    DVSaveCroppedSample();
    void setDelegate(DVSaveCroppedSampleDelegate* delegate) { m_delegate = delegate; } // not owned

    // The region in frames of the source, end excluded, and its duration. An empty region is widened by
    // one frame.
    void setData(std::int64_t startFrame, std::int64_t endFrame, std::int64_t duration);
    void setSourcePath(std::string path) { m_sourcePath = std::move(path); }
    std::int64_t startFrame() const { return m_startFrame; }
    std::int64_t endFrame() const { return m_endFrame; }
    std::int64_t duration() const { return m_duration; }

    // The save of a confirmed name into the chosen folder. True on success.
    bool saveCroppedSample(const std::string& name);

protected:
    CDUserPathNode* getRootNode() override;
    const char* keyPath() const override { return "cdsample"; }
    std::string fileExtension() const override { return "wav"; }
    void onSave(const std::string& name) override { saveCroppedSample(name); }
    std::string presetNameForFolder(CDUserPathNode& folder) override;
    void willClose() override;

private:
    DVSaveCroppedSampleDelegate* m_delegate = nullptr;
    std::int64_t m_startFrame = 0, m_endFrame = 0, m_duration = 0;
    std::string m_sourcePath;
};
