#include "tlabel.h"

#include <QEvent>

TLabel::TLabel(QWidget *parent)
    : QLabel(parent)
{ }

void TLabel::setAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    fitCaption();
}

bool TLabel::event(QEvent *event)
{
    const bool handled = QLabel::event(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::Polish)
        fitCaption();
    return handled;
}

void TLabel::fitCaption()
{
    if (autoSize_)
        resize(sizeHint());
}
