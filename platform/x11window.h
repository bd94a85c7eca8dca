#pragma once

// What the program tells an X11 window manager about its windows beyond what
// Qt tells it, and what the X server tells of where a window stands and of
// the frame around it. Everything here does nothing where the program does
// not run on X11.
//
// Where a window stands and how it is framed is learnt from the window's own
// events, as Qt hands them to its native event filters: its configures give
// its place and size, a reparent the window that now holds it, a change of
// _NET_FRAME_EXTENTS that the window manager has announced another frame. The
// server is asked only for what an event does not carry: on a reparent, the
// windows that hold the window, up to the root, which are then watched for
// their own configures; on an announcement, the extents announced. Looking at
// what is known asks nothing of the server.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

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

// A window that holds the window, made by the window manager: where it stands
// inside its parent, its border, and whether it has an alpha channel.
struct Holder
{
    std::uint32_t id = 0;
    QRect geometry; // its border's corner inside its parent, and its size inside the border
    int border = 0;
    bool translucent = false;
};

// What is known of a window and its frame, in screen pixels.
struct Framing
{
    bool mapped = false;
    QPoint inParent; // the window's place inside its parent (the root if unframed)
    QSize size; // the window's size as the server has it
    std::vector<Holder> holders; // its parent first, up to the root's child
    bool announced = false;
    QMargins extents; // the frame the window manager announces, where it does

    // Where the window's client area stands on the screen.
    QPoint client() const;

    // The window the window manager frames the window in: the outermost that
    // holds it; 0 where none does.
    std::uint32_t frameWindow() const;

    // The sides of the frame the user sees around the window, at the size
    // the server has it: a frame window is built around that.
    //
    // A frame window with an alpha channel may hold more than the frame:
    // borders left clear to be grabbed for resizing, and shadows, as
    // compositing window managers draw them. There the frame announced is the
    // one seen. A frame window without one shows every pixel of itself: there
    // each side is the wider of the one announced and the one the frame
    // window holds, so that a window manager drawing its frame larger than it
    // announces it (one that scales its frame, not its announcement) is
    // centred by what it draws, and a frame window still being built counts
    // no less than announced.
    QMargins sides() const;
};

// What an event told of the window.
enum class News {
    None, // nothing about the window
    Told, // its place, frame or mapping may be other
};

// Takes an event that Qt's native event filter hands over into what is known
// of the window, reading what the event does not carry.
News take(const void *event, const QWidget *window, Framing &framing);

// Moves the window's client area to a place on the screen, in screen pixels.
void moveClient(QWidget *window, QPoint place);

} // namespace X11Window
