#pragma once

// Keeps a top-level window centred on its screen while it is first shown.
//
// Qt knows a window's frame only once the window manager has framed it, so a
// placement made before the first show is off by the title bar; and a message
// box settles its size only after it is shown. For a few seconds after the
// first show the window is therefore placed again, on every move and resize
// and on a short timer (the frame's arrival is no event), until it stands
// centred with its frame known; on X11 the window manager's own word for the
// frame counts as well as Qt's. After that the window is left alone: the user
// can put it anywhere, and a move costs no look at the frame.

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QPoint>

class QWidget;

class ScreenCentring : public QObject
{
public:
    explicit ScreenCentring(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    QMargins knownMargins() const;
    QMargins frameMargins() const;
    QPoint centredFrame(const QMargins &margins) const;
    bool centred(const QMargins &margins) const;
    void centreIfNeeded();
    void centre(const QMargins &margins);

    QWidget *window_;
    QBasicTimer frameWatch_;
    QElapsedTimer sinceShown_;
};
