#pragma once
// The base of every input page (pads, keys, audio input, the step grid): the group the page belongs to and
// the activation protocol through which the page's owner starts and stops it. The owners call, for a switch
// from group p to group g: willDeactivateView on p's page (p >= 0), willActivateView on g's page, the slide,
// then deactivateView on p's page and activateView on g's page. For a mode change: willDeactivateView and
// deactivateView on the old page, then activateView on the new page when its group is on screen. Before a
// panel opens over the pages: resetLiveEvents on the page on screen. Main thread only.
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <string>

// What covers the input pages on phones, posted with a nil object: the pattern-edit panel starting to open
// (by the pager) and a tool overlay about to show (by the phone's root). A page closes its own panels then.
namespace inputpagenote {
inline constexpr const char* kPatternEditWillShow = "DVPatternEditWillShow";
inline constexpr const char* kToolOverlayWillShow = "DVToolOverlayWillShow";
} // namespace inputpagenote

class DVBaseInputViewController : public ui::ViewController
{
public:
    // A page made in code has no group yet (-1).
    DVBaseInputViewController();
    // A page made from its layout starts with group 0; its owner sets the group right after making it.
    explicit DVBaseInputViewController(std::string layoutName);

    std::int64_t groupIndex() const { return _groupIndex; }
    void setGroupIndex(std::int64_t group) { _groupIndex = group; }

    // The page is about to become the page on screen (the owner's group switch has begun).
    virtual void willActivateView() {}
    // The page is on screen: start timers and observers.
    virtual void activateView() {}
    // The page is about to leave the screen: stop timers, release held notes.
    virtual void willDeactivateView() {}
    // The page has left the screen: stop observing, forget transient state.
    virtual void deactivateView() {}
    // Release every note held live (pads or keys pressed) without waiting for the fingers to lift.
    virtual void resetLiveEvents() {}
    // Whether the page is started (activateView ran and deactivateView has not since).
    bool isActivated() const { return isActivated_; }

protected:
    // Set by subclasses when activateView has run, cleared in deactivateView, so that activateView runs once
    // per activation. The base never reads or writes it.
    bool isActivated_ = false;

private:
    std::int64_t _groupIndex;
};
