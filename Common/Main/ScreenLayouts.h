#pragma once
// Every screen layout the program builds, registered once at start-up by the application delegates before
// they make their root, so every screen is built the one way (from its registered layout) and the layout
// check sees the same list the program has. Main thread.

void registerScreenLayouts();
