#pragma once

// Keeps a top-level window centred on its screen while it is first shown.
//
// Qt knows a window's frame only once the window manager has framed it, so a
// placement made before the first show is off by the title bar; and a message
// box settles its size only after it is shown. The window is therefore placed
// again whenever the size of its frame is seen to change. A resize is an
// event, but the frame's arrival is none, so for a few seconds after the
// first show the frame is also looked at on a short timer, until it is known;
// on X11 the window manager's own word for the frame counts as well as Qt's.
// Moving a window does not change its size, so the user can still put it
// anywhere.

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QSize>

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
    void centreIfTheFrameChanged();
    void centre();

    QWidget *window_;
    QSize placedFrame_;
    QBasicTimer frameWatch_;
    QElapsedTimer sinceShown_;
};
