#include "screencentring.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

ScreenCentring::ScreenCentring(QWidget *window)
    : QObject(window)
    , window_(window)
{
    window->installEventFilter(this);
}

bool ScreenCentring::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Show:
            shown_ = true;
            centre();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
        case QEvent::Paint:
            if (shown_ && window_->frameGeometry().size() != placedFrame_)
                centre();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ScreenCentring::centre()
{
    const QRect screen = window_->screen()->geometry();
    const QRect frame = window_->frameGeometry();
    placedFrame_ = frame.size();
    window_->move(screen.x() + (screen.width() - frame.width()) / 2,
                  screen.y() + (screen.height() - frame.height()) / 2);
}
