#pragma once
// What the start/stop editor needs of the save-cropped-sample dialog: it names the part of a file chosen in
// the editor, writes it as a new user-library sample and loads it. make() gives the user library's dialog
// (DVSaveCroppedSample) unless another maker was registered with setFactory (tests). Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class DVSaveCroppedSampleDelegate
{
public:
    virtual ~DVSaveCroppedSampleDelegate() = default;
    // The sample was written and loaded under this name.
    virtual void didSaveCroppedSample(const std::string& name) = 0;
    // The region could not be read or written; the message says why.
    virtual void didFailWithError(const std::string& message) { (void)message; }
    virtual void saveCroppedSampleDidClose() {}
};

class DVSaveCroppedSampleDialog
{
public:
    using Factory = std::function<std::shared_ptr<DVSaveCroppedSampleDialog>()>;

    virtual ~DVSaveCroppedSampleDialog() = default;
    virtual void setDelegate(DVSaveCroppedSampleDelegate* delegate) = 0; // not owned
    // Frames start .. end of the source (equal frames are widened by one), and the length in ms.
    virtual void setData(std::int64_t startFrame, std::int64_t endFrame, double durationMs) = 0;
    virtual void setSaveFileName(const std::string& name) = 0;
    virtual void setSourcePath(const std::string& path) = 0;
    virtual void show() = 0;
    virtual void close() = 0;

    static void setFactory(Factory factory);
    static std::shared_ptr<DVSaveCroppedSampleDialog> make();
};
