#pragma once
// Invented constants of the interface layer's behaviour, in one place so tests can name them.
namespace ui {

// How far outside its bounds a tracked touch still counts as inside a control (points).
inline constexpr double kControlTrackingSlop = 70;
// Below this alpha a view is skipped by hit testing.
inline constexpr double kHitTestMinimumAlpha = 0.01;
// The maximum possible force of a pressure touch, as the hardware reports it.
inline constexpr double kMaximumPossibleForce = 20.0 / 3.0;
// Frames are due at most this often (seconds).
inline constexpr double kFrameInterval = 1.0 / 60.0;
// One step of the activity indicator's spin (seconds) and its number of spokes.
inline constexpr double kActivityStepInterval = 1.0 / 12.0;
inline constexpr int kActivitySpokes = 12;

} // namespace ui
