#pragma once
// View additions: centring in another view, and showing or hiding a view with a fade or a spring.
#include "platform/ui/View.h"

namespace UIViewDVAdditional {

// The origin becomes half the difference of the two bounds sizes, each half truncated toward zero; the size
// stays. Meant for a subview centred in its parent's bounds.
void alignToCenterOf(ui::View& view, const ui::View& other);

// Fades to alpha 1 (show) or 0 (hide) over `duration` after `delay`, ease-in-out. Nothing happens when the
// view already has the target alpha and hidden state. The view is made visible first; when the fade ends at
// alpha 0 the view is hidden as asked. A later fade of the same view replaces a running one.
void showViewWithFade(ui::View& view, bool show, double duration, double delay);

// Grows from a zero-size frame at the centre to the frame (show), or shrinks to it (hide), with a spring
// (damping 0.8, initial velocity 1, ease-out). The view is made visible with alpha 1 first; a hidden one ends
// at zero size, neither hidden nor transparent.
void showViewWithSpring(ui::View& view, bool show, double duration, double delay);

// The ease-in-out curve and the spring of the two functions, as progress 0..1 over time fraction 0..1.
double easeInOut(double t);
double springProgress(double t, double damping, double initialVelocity);

} // namespace UIViewDVAdditional
