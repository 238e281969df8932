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

namespace ui {

// Gestures. A tap fails when its finger moves further than this (points).
inline constexpr double kTapMaximumMovement = 10;
// The second tap of a double tap must land within this time after the first lifts (seconds) and this near it.
inline constexpr double kDoubleTapInterval = 0.35;
inline constexpr double kDoubleTapMaximumDistance = 45;
// A pan begins once a finger moved this far from where it landed (points).
inline constexpr double kPanSlop = 10;
// A pinch begins once the distance between its fingers changed by this much (points).
inline constexpr double kPinchSlop = 8;

} // namespace ui
