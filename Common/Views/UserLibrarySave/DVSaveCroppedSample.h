#pragma once
// Saves a region cut out of a WAV file as a new sample of the user library: the region is written under a
// temporary name beside its target and renamed into place, the sample row follows, and the sample is
// loaded into the current channel. The region travels as a 64-bit frame range, so regions of hours-long
// recordings keep their place. Main thread only.
#include "Common/Views/UserLibrarySave/DVSaveCroppedSampleDialog.h"
#include "Common/Views/UserLibrarySave/DVUserLibrarySaveDialog.h"

#include <cstdint>

class DVSaveCroppedSample : public DVUserLibrarySaveDialog, public DVSaveCroppedSampleDialog
{
public:
    static constexpr const char* kFailedMessage = "Failed saving sample.";
    static constexpr const char* kNameSeparator = "-";

    // The preset name is the name of the current group's selected channel.
    DVSaveCroppedSample();
    void setDelegate(DVSaveCroppedSampleDelegate* delegate) override { m_delegate = delegate; } // not owned

    // The region in frames of the source, end excluded, and its duration in ms. An empty region is widened
    // by one frame.
    void setData(std::int64_t startFrame, std::int64_t endFrame, double durationMs) override;
    void setSaveFileName(const std::string& name) override { DVUserLibrarySaveDialog::setSaveFileName(name); }
    void setSourcePath(const std::string& path) override { m_sourcePath = path; }
    void show() override { DVUserLibrarySaveDialog::show(); }
    void close() override { DVUserLibrarySaveDialog::close(); }
    std::int64_t startFrame() const { return m_startFrame; }
    std::int64_t endFrame() const { return m_endFrame; }
    double duration() const { return m_duration; }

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
    std::int64_t m_startFrame = 0, m_endFrame = 0;
    double m_duration = 0;
    std::string m_sourcePath;
};
