#pragma once
// What the tablet's right panel and the phone's main view share about the groups' input pages: which page
// a group's mode shows, the mode a group plays when its stored mode is none of the three, the count-in beat
// of a music time, and the undo strip's zones, states and images. Main thread only.
#include "Common/Views/Input/DVBaseInputViewController.h"
#include "Common/Views/Timeline/DVUndoRedoView.h"

#include <cstdint>

namespace dvgrouppages {

inline constexpr int kGroupCount = 4;

// The group's stored mode; pads without a session.
int groupMode(int group);
// A mode from a project file may lie outside pads, keys and audio input; such a group plays pads, so that
// every group always has a page.
int playableMode(int mode);
// The mode a page shows; -1 for a page of none of the three kinds.
int modeOfPage(const DVBaseInputViewController* page);
// A new page for the mode (a mode outside the three gets the pads page). `keysLayout` names the keys
// page's layout variant.
ui::Ref<DVBaseInputViewController> makePage(int mode, const std::string& keysLayout);

// Where a music time lies in its bar: the beats since the bar's start and the beat number (1 to 4). The
// count-in runs on negative times; the bar is the one holding t.
struct CountInBeat
{
    double beatsIntoBar = 0;
    std::int64_t beat = 1;
    bool onTheBeat() const;
};
CountInBeat countInBeat(std::int64_t musicTime);

} // namespace dvgrouppages

// The undo strip's answers that do not depend on the screen: its zones, whether a step to undo or redo
// exists, and its images.
class DVUndoStripAnswers : public DVUndoRedoViewDelegate
{
public:
    std::int64_t inactiveZoneLenght() override { return 40; }
    std::int64_t firstActionZoneLenght() override { return 180; }
    std::int64_t maxZoneLenght() override { return 180; }
    bool isActiveUndo() override;
    bool isActiveRedo() override;
    ui::Ref<ui::Image> undoImage() override;
    ui::Ref<ui::Image> undoDisableImage() override;
    ui::Ref<ui::Image> redoImage() override;
    ui::Ref<ui::Image> redoDisableImage() override;
    ui::Ref<ui::Image> clearImage() override;
    ui::Ref<ui::Image> historyImage() override;
};
