#pragma once

// Centres a top-level window on its monitor when it is first shown, frame and
// all, and then leaves it where it stands. A window stands on the primary
// monitor, a dialog on the monitor that holds its window. Where the window
// with its frame is larger than the monitor's free area (what panels and task
// bars leave of it), the window is first asked to fit a smaller size; what
// still does not fit stands with its frame's top-left corner, the title bar,
// inside that area.
//
// A placement goes through four stages, and what moves it on is in one place,
// step():
//
//   stage     what is seen                      then
//   hidden    the centring is made before the   hidden: placed, so that the
//               window system's window          window is made where it stands
//             the window is shown               placing: placed
//   placing   it stands centred                 standing
//             it stands elsewhere               placing: placed again, up to
//                                               a count of tries in one frame
//                                               (another frame counts anew),
//                                               then released
//   standing  it stands where it stood          standing
//             it is in another frame            placing: placed, the count anew
//             it moved to where the program     placing: placed again
//               asked, on older news
//             it moved elsewhere                released: the user's or the
//                                               window manager's place sticks
//   any but   the window took a new size of     placing: placed (released: the
//   hidden      its own (refitted)              middle of its frame stays)
//
// Where the window manager puts a frame around the window, that frame is known
// only once the window has been framed: on X11 its news comes as events on the
// window and on the windows that hold it (X11Window), and each round of them
// has the window looked at once more, after Qt has taken the same events in.
// Nothing is polled; an idle window costs nothing. Elsewhere (Wayland,
// offscreen) the window is placed through Qt whenever Qt sets its size, which
// the user cannot change.
//
// X tells of frames and places in screen pixels, Qt in logical ones: the
// arithmetic is done in screen pixels. On X11 the window is moved in screen
// pixels too, so that it stands centred to the pixel also where a logical
// pixel is several of them.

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

    // The window has taken a new size of its own, as a form does when the
    // screen's density changes: it is placed anew.
    void refitted();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Stage { Hidden, Placing, Standing, Released };

    // What moves a placement on.
    enum class Seen {
        Made, // the centring is made before the window system's window
        Shown, // the window is first shown
        Resized, // Qt gave it a size (where the window system tells no more)
        Refitted, // it took a new size of its own
        Centred, // it stands centred in its frame
        Stands, // it stands where it stood, in the frame it stood in
        NewFrame, // it is in a frame of other sides, or another frame window
        Asked, // it moved to where the program last asked
        Moved, // it moved elsewhere
    };

    struct Frame
    {
        QRect outer; // the frame on the screen, in screen pixels
        QMargins sides; // its sides around the window, in screen pixels
        std::uint32_t holder = 0; // on X11, the frame window it is held in, if any
    };

    void step(Seen seen);
    void lookSoon();
    void look();
    Seen seenIn(const Frame &now) const;
    void place();
    void keepMiddle();
    QScreen *monitor() const;
    QSize size() const;
    Frame frame(QSize size) const;
    Frame fitted();
    static QPoint clientOf(const Frame &frame);
    QPoint centredPlace(const Frame &frame) const;
    static QRect freeArea(const QScreen *screen);
    void moveClient(QPoint target);

    QWidget *window_;
    Fit fit_;
    Stage stage_ = Stage::Hidden;
    const bool onX11_;
    X11Window::Framing framing_;
    QueuedCall lookSoon_;
    int tries_ = 0; // placements in a row in the last frame's sides
    Frame last_; // the frame it was last placed or seen in
    QPoint asked_; // where the program last asked the client area to stand
};
