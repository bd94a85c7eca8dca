#pragma once

// How the layer's classes present themselves to assistive technology, where
// Qt's own presentation of the widget they derive from would say less: a form
// is a window, a panel a heading, an announcement a notification, the last
// news kept for the status bar command a status bar, and the
// application is named by its title. One factory answers for all of them; the
// application installs it once, and Qt asks it before its own factories, for
// an object's class and then for each class it derives from.

namespace Accessibility {

// The application calls it once, after Qt has installed its own factories.
void install();

} // namespace Accessibility
