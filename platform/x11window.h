#pragma once

// What the program tells an X11 window manager about its windows beyond what
// Qt tells it, and the few round trips to the X server that the placement of a
// window needs. Everything here does nothing where the program does not run
// on X11.

#include <QMargins>
#include <QPoint>
#include <QSize>

#include <cstdint>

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
// of the window's place, frame or mapping, or of a change of its frame window
// (one that framing() found); sets mapped where it tells which.
bool tellsOfFrame(const void *event, const QWidget *window, std::uint32_t frameWindow,
                  bool &mapped);

// Where the window's client area stands on the screen and the sides of the
// frame around it, in screen pixels.
struct Framing
{
    QPoint client;
    QMargins sides;
    std::uint32_t frameWindow = 0; // the window that holds the window, if any
};

// Where the window, of a size in screen pixels, stands, and the frame that is
// there: on each side the wider of the frame the window manager announces
// (_NET_FRAME_EXTENTS) and the one it draws, the outermost window below the
// root that holds the window (the frame window). So a frame drawn larger than
// announced counts as drawn, and a frame window still being built counts no
// less than announced. A frame window larger than the frame drawn in it
// (borders left clear for resizing) is taken whole: the window stands centred
// all the same where those borders are alike, and its drawn frame stays that
// much further inside the free area. A frame window's own changes are told
// from then on too, as a window manager may change it without a word to the
// window.
Framing framing(const QWidget *window, QSize size);

// Moves the window's client area to a place on the screen, in screen pixels.
void moveClient(QWidget *window, QPoint place);

} // namespace X11Window
