#pragma once

// Centres a top-level window on its screen when it is first shown, frame and
// all, and then leaves it where it stands.
//
// Where the window manager puts a frame around the window, that frame is known
// only once the window has been framed, so the window is placed when it is
// first shown and placed again as the window system tells of its frame. On X11
// that news comes as events on the window: its map, a reparent into a frame, a
// configure, the announcement of the frame's extents. Each of them makes the
// window be looked at once more, after Qt has taken the same events in, until
// it stands centred with its frame known. From then on it is only watched: a
// new frame (a window manager that starts, or frames the window, late) has it
// centred again, and a move by anyone else ends the watch for good, so that the
// user's or the window manager's place sticks, across minimise and restore
// too. Nothing is polled; an idle window costs nothing.
//
// X tells of frames and places in screen pixels, Qt in logical ones: the
// arithmetic is done in screen pixels and converted once, where the window is
// moved. Elsewhere (Wayland, offscreen) the window is placed whenever Qt sets
// its size, which the user cannot change.

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QRect>

class QWidget;

class ScreenCentring : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit ScreenCentring(QWidget *window);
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
    };

    void firstShown();
    void reviewSoon();
    void review();
    void release();
    Frame frame() const;
    QPoint centredPlace(const Frame &frame) const;
    bool standsCentred(const Frame &frame) const;
    void place(const Frame &frame);

    QWidget *window_;
    Stage stage_ = Stage::Hidden;
    bool watchingX_ = false;
    bool mapped_ = false;
    bool reviewPending_ = false;
    int placements_ = 0;
    Frame standing_;
};
