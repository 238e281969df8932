#pragma once
// What a user cannot see or reach on a built screen: a visible control or label that lies wholly or partly
// outside the visible area of an ancestor that clips it (a view that clips to its bounds or masks to them,
// a scroll view's scrollable area where the user can scroll it, the top view itself), a one-line label or
// button title that is cut with an ellipsis at the width it was given, and a visible control or label that an
// opaque view drawn over it hides, wholly or in part, where the screen shows it now. Main thread only.
#include "platform/ui/View.h"

#include <string>
#include <vector>

namespace ui {

class ViewController;

// The controller's class as the source spells it ("DVMixerViewController"), to name a screen or a panel.
std::string className(const ViewController& controller);

// Each finding as "<accessibility label or class> (<x>, <y>, <w> x <h>): <what>", in `top`'s coordinates.
// Hidden and transparent subtrees are skipped, and so is a subtree that lies wholly outside what its
// ancestors show (a page parked off screen): only its visible neighbours are judged.
std::vector<std::string> findCutControls(const View& top);

// Each control or label meant to be seen that an opaque view drawn after it (not inside it) hides, wholly
// or any strip of it past half a point, at the present scroll offsets: "<name> (<x>, <y>, <w> x <h>):
// partly hidden under <name> (...)", or "wholly hidden under". Not meant to be seen, and not judged: a
// hidden or transparent one, the part of one outside its scroll view's bounds, one hidden together with
// the whole of the screen or panel it belongs to (the view of the nearest view controller above it: a
// panel opened over that screen), and one behind a modal panel that takes every touch on the screen.
std::vector<std::string> findHiddenControls(const View& top);

// The view's class as the source spells it ("DVPadButton"), to name a view in a finding.
std::string className(const View& view);

} // namespace ui
