#pragma once

// Keeps a top-level window centred on its screen while it is first shown.
//
// Qt knows a window's frame only once the window manager has framed it, so a
// placement made before the first show is off by the title bar. The window is
// therefore placed again as soon as the size of its frame is seen to change
// (the frame arrives without an event of its own, so every move, resize,
// activation and paint is a chance to look), until it has been placed with a
// frame of its own; after that the user may move it freely.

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
    bool settled_ = false;
};
