#pragma once

// What the program tells an X11 window manager about its windows beyond what
// Qt tells it, and the few round trips to the X server that the placement of a
// window needs. Everything here does nothing where the program does not run
// on X11.

#include <QMargins>
#include <QPoint>
#include <QRect>

#include <optional>

class QWidget;

namespace X11Window {

// Whether the program runs on X11, so that the functions below act.
bool available();

// A fixed frame: the window manager is offered moving, minimising and closing
// the window, with the buttons for them, and neither resizing nor maximising.
// Called before the window is first shown.
void announceFixedFrame(QWidget *window);

// A dialog that has no button of its own on task bars and pagers. Called
// before the window is first shown.
void keepOffTaskbars(QWidget *window);

// Whether an event that Qt's native event filter hands over tells of a change
// of the window's place, frame or mapping; sets mapped where it tells which.
bool tellsOfFrame(const void *event, const QWidget *window, bool &mapped);

// Where the window's client area stands on the screen, in screen pixels.
QPoint clientPlace(const QWidget *window);

// The sides of the frame around the window, in screen pixels: as the window
// manager announces them, else as the outermost window that holds the window
// (a window manager that frames it without saying so), else none.
QMargins frameSides(const QWidget *window, const QRect &client);

// What the panels and task bars leave of the screen, as the window manager
// tells it (_NET_WORKAREA of the current desktop), in screen pixels; nothing
// where no one tells.
std::optional<QRect> workArea();

// Moves the window's client area to a place on the screen, in screen pixels.
void moveClient(QWidget *window, QPoint place);

} // namespace X11Window
