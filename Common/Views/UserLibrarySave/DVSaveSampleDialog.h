#pragma once
// Saves the take the current channel plays into a folder of the user library under a typed name: the
// recording leaves "Unsaved Recordings", its row follows, and the channel reloads it from its new place.
// Main thread only.
#include "Common/Views/UserLibrarySave/DVUserLibrarySaveDialog.h"

#include <cstdint>

class DVSaveSampleDelegate
{
public:
    virtual ~DVSaveSampleDelegate() = default;
    // The take at that position of the channel's history went into the library.
    virtual void didSaveSampleAtPos(std::int32_t pos) = 0;
    // The take did not move: the channel and its history are as they were.
    virtual void didFailSavingSampleAtPos(std::int32_t pos) { (void)pos; }
};

class DVSaveSampleDialog : public DVUserLibrarySaveDialog
{
public:
    static constexpr const char* kFailedMessage = "Failed saving sample.";

    DVSaveSampleDialog();
    void setDelegate(DVSaveSampleDelegate* delegate) { m_delegate = delegate; } // not owned

    // The save of a confirmed name, also for callers that ask for the name themselves. True on success.
    bool saveSample(const std::string& name);

protected:
    CDUserPathNode* getRootNode() override;
    const char* keyPath() const override { return "cdsample"; }
    std::string fileExtension() const override { return "wav"; }
    void onSave(const std::string& name) override { saveSample(name); }

private:
    DVSaveSampleDelegate* m_delegate = nullptr;
};
