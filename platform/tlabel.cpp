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
    // Before it is first shown, the label's font and caption may still change
    // several times: it is fitted once, with the last of them, and then again
    // whenever its font or its size changes.
    const bool polished = testAttribute(Qt::WA_WState_Polished);
    if (event->type() == QEvent::Polish
        || (polished && (event->type() == QEvent::FontChange || event->type() == QEvent::Resize)))
        fitCaption();
    return handled;
}

void TLabel::fitCaption()
{
    if (autoSize_)
        resize(size().expandedTo(sizeHint()));
}
