#include "tpanel.h"

#include "contrast.h"

#include <QEvent>

TPanel::TPanel(QWidget *parent)
    : QLabel(parent)
{ }

void TPanel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (!adapting_
        && (event->type() == QEvent::PaletteChange
            || event->type() == QEvent::ApplicationPaletteChange))
        keepCaptionReadable();
}

// The caption's colour as given is the one the panel shows unless the panel
// changed it itself; the background is the window's, which shows through.
void TPanel::keepCaptionReadable()
{
    QPalette palette = this->palette();
    const QColor current = palette.color(QPalette::Active, QPalette::WindowText);
    if (current != shown_)
        designed_ = current;
    shown_ = Contrast::readableOn(designed_, palette.color(QPalette::Active, QPalette::Window),
                                  Contrast::text);
    if (shown_ == current && palette.color(QPalette::Inactive, QPalette::WindowText) == shown_)
        return;
    // The same colour whether or not the window is active.
    palette.setColor(QPalette::Active, QPalette::WindowText, shown_);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, shown_);
    adapting_ = true;
    setPalette(palette);
    adapting_ = false;
}
