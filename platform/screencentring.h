#pragma once

// Keeps a top-level window centred on its screen while it is first shown.
//
// Qt knows a window's frame only once the window manager has framed it, so a
// placement made before the first show is off by the title bar; and a message
// box settles its size only after it is shown. The window is therefore placed
// again whenever the size of its frame is seen to change. The frame arrives
// without an event of its own, so every move, resize, activation and paint is
// a chance to look. Moving a window does not change its size, so the user can
// still put it anywhere.

#include <QObject>
#include <QSize>

class QWidget;

class ScreenCentring : public QObject
{
public:
    explicit ScreenCentring(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void centre();

    QWidget *window_;
    QSize placedFrame_;
    bool shown_ = false;
};
