#include "tpanel.h"

#include "contrast.h"

#include <QApplication>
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
        keepColoursSeen();
}

// The caption's colour as given is the one the panel shows unless the panel
// changed it itself; the background is the window's, which shows through.
// The bevel's lines are the theme's, each made to stand out against the
// window as the edge of a control must; the theme's own are taken anew from
// the window the panel stands in.
void TPanel::keepColoursSeen()
{
    QPalette palette = this->palette();
    const QColor current = palette.color(QPalette::Active, QPalette::WindowText);
    if (current != shown_)
        designed_ = current;
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    shown_ = Contrast::readableOn(designed_, window, Contrast::text);
    const QPalette theme = parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    bool same
        = shown_ == current && palette.color(QPalette::Inactive, QPalette::WindowText) == shown_;
    // The same colours whether or not the window is active.
    for (auto group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::WindowText, shown_);
        for (auto role : { QPalette::Light, QPalette::Dark }) {
            const QColor edge = Contrast::readableOn(theme.color(QPalette::Active, role), window,
                                                     Contrast::graphics);
            same = same && palette.color(group, role) == edge;
            palette.setColor(group, role, edge);
        }
    }
    if (same)
        return;
    adapting_ = true;
    setPalette(palette);
    adapting_ = false;
}
