#pragma once

// Centres a top-level window on its monitor when it is first shown, frame and
// all, and then leaves it where it stands. A window stands on the primary
// monitor, a dialog on the monitor that holds its window. Where the window
// with its frame is larger than the monitor's free area (what panels and task
// bars leave of it), the window is first asked to fit a smaller size; what
// still does not fit stands with its frame's top-left corner, the title bar,
// inside that area.
//
// Where the window manager puts a frame around the window, that frame is known
// only once the window has been framed, so the window is placed when it is
// first shown and placed again as the window system tells of its frame. On X11
// that news comes as events on the window: its map, a reparent into a frame, a
// configure, the announcement of the frame's extents; and as a configure of
// the frame window it is held in, which the window manager may size while it
// builds the frame or change alone. Each of them makes the window be looked
// at once more, after Qt has taken the same events in, until it stands
// centred with its frame known. From then on it is only watched: a
// new frame (a window manager that starts, or frames the window, late) has it
// centred again, and a move by anyone else ends the watch for good, so that the
// user's or the window manager's place sticks, across minimise and restore
// too. Nothing is polled; an idle window costs nothing.
//
// When the screen's density changes while the window is shown (the desktop's
// text size), the window is asked to fit its room again, at the new density,
// and stands anew: centred where it has been left to the program, else with
// the middle of its frame where the user or the window manager put it, inside
// the monitor's free area.
//
// The frame is the one that is there: on X11 the window the window manager
// holds the window in, below the root, also where it announces another (a
// window manager that draws its frame scaled may announce it unscaled).
//
// X tells of frames and places in screen pixels, Qt in logical ones: the
// arithmetic is done in screen pixels. On X11 the window is moved in screen
// pixels too, so that it stands centred to the pixel also where a logical
// pixel is several of them. Elsewhere (Wayland, offscreen) the window is
// placed through Qt whenever Qt sets its size, which the user cannot change.

#include "queuedcall.h"
#include "x11window.h"

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QRect>

#include <cstdint>
#include <functional>

class QScreen;
class QWidget;

class ScreenCentring : public QObject, public QAbstractNativeEventFilter
{
public:
    // Asked to fit the window's client area into a size, in logical pixels.
    using Fit = std::function<void(QSize room)>;

    explicit ScreenCentring(QWidget *window, Fit fit = {});
    ~ScreenCentring() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Stage { Hidden, Placing, Standing, Released };

    struct Frame
    {
        QRect outer; // the frame on the screen, in screen pixels
        QMargins sides; // its sides around the window, in screen pixels
        std::uint32_t holder = 0; // on X11, the frame window it is held in, if any
    };

    void watchDensity(QScreen *screen);
    void densityChanged();
    void firstShown();
    void review();
    void release();
    QScreen *monitor() const;
    Frame frame() const;
    Frame fitted(const Frame &frame) const;
    static QPoint clientOf(const Frame &frame);
    QPoint centredPlace(const Frame &frame) const;
    static QRect freeArea(const QScreen *screen);
    void place(const Frame &frame);
    void moveClient(QPoint target);

    QWidget *window_;
    Fit fit_;
    Stage stage_ = Stage::Hidden;
    bool watchingX_ = false;
    bool mapped_ = false;
    // The review waits until Qt has taken in the events of this round, so
    // that Qt's idea of the window's place and screen is the window system's.
    QueuedCall reviewSoon_ { this, [this] { review(); } };
    int placements_ = 0;
    QMargins placedIn_; // the sides of the frame it was last placed in
    QPoint asked_; // where the program last asked the client area to stand
    Frame standing_;
    QMetaObject::Connection densityWatch_;
    mutable std::uint32_t frameWindow_ = 0; // the frame window last seen holding it
};
