#pragma once
// Invented constants of the interface layer's behaviour, in one place so tests can name them.
#include "platform/ui/Geometry.h"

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

// Gestures. A tap fails when its finger moves further than this (points).
inline constexpr double kTapMaximumMovement = 10;
// The second tap of a double tap must land within this time after the first lifts (seconds) and this near it.
inline constexpr double kDoubleTapInterval = 0.35;
inline constexpr double kDoubleTapMaximumDistance = 45;
// A pan begins once a finger moved this far from where it landed (points).
inline constexpr double kPanSlop = 10;
// A pinch begins once the distance between its fingers changed by this much (points).
inline constexpr double kPinchSlop = 8;

// Scroll views. Deceleration rates: the fraction of its speed a flick keeps per millisecond.
inline constexpr double kDecelerationNormal = 0.998;
inline constexpr double kDecelerationFast = 0.99;
// Beyond its ends, dragged content follows the finger by this fraction.
inline constexpr double kScrollRubberBand = 0.5;
// A paging flick faster than this (points per second) goes to the next page even before half of it shows.
inline constexpr double kPagingFlickVelocity = 300;
// Content returning from beyond its ends, or settling on a page, decays at this rate (per second).
inline constexpr double kScrollSettleRate = 12;
// An animated setContentOffset takes this long (seconds).
inline constexpr double kScrollAnimationDuration = 0.3;

// Tables. Row, header and footer heights where the delegate names none (points).
inline constexpr double kTableDefaultRowHeight = 44;
inline constexpr double kTableGroupedHeaderHeight = 22;
// Left and right inset of a cell's text label, and the width of its delete button (points).
inline constexpr double kTableCellTextInset = 15;
inline constexpr double kTableDeleteButtonWidth = 82;
// Row insertions, deletions and moves animate over this time (seconds).
inline constexpr double kTableRowAnimationDuration = 0.3;
// Scroll indicators: thickness, inset from the edge, shortest length (points), how long they stay after
// motion or a flash (seconds) and their fade.
inline constexpr double kScrollIndicatorThickness = 2.5;
inline constexpr double kScrollIndicatorInset = 3;
inline constexpr double kScrollIndicatorMinimumLength = 7;
inline constexpr double kScrollIndicatorLinger = 0.5;
inline constexpr double kScrollIndicatorFade = 0.25;
// A scroll view that delays content touches hands a touch to its content after this time (seconds), unless
// a drag took it first.
inline constexpr double kContentTouchDelay = 0.15;

// Text fields: the default font size, the clear button's size and its inset from the right edge (points).
inline constexpr double kTextFieldFontSize = 17;
inline constexpr double kTextFieldClearButtonSize = 19;
inline constexpr double kTextFieldClearButtonInset = 6;

// Presentation: how long a modal slides or a popover fades (seconds), the form sheet's size and the
// dimming behind it, a popover's default size, arrow length and distance kept from the window's edges.
inline constexpr double kPresentationDuration = 0.3;
inline constexpr Size kFormSheetSize{540, 620};
inline constexpr double kFormSheetDimming = 0.4;
inline constexpr Size kPopoverDefaultSize{320, 480};
inline constexpr double kPopoverArrowLength = 13;
inline constexpr double kPopoverScreenMargin = 10;
// A navigation controller's push and pop slide (seconds) and its bar's height (points).
inline constexpr double kNavigationTransitionDuration = 0.35;
inline constexpr double kNavigationBarHeight = 44;

// Alerts: the box's width and a button's height (points).
inline constexpr double kAlertWidth = 270;
inline constexpr double kAlertButtonHeight = 44;

} // namespace ui
