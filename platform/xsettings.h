#pragma once

// What the desktop's settings manager publishes to X programs (XSETTINGS):
// the settings are a property of the window that owns the screen's selection
// _XSETTINGS_S<n>, read once, over a connection of their own, before Qt has
// one. Where the program is not built for X, or no manager runs, nothing is
// published.

namespace XSettings {

// The whole-number scale the desktop draws X programs' windows at
// (Gdk/WindowScalingFactor); 1 where it publishes none.
int windowScale();

} // namespace XSettings
