/*
 * Filters a list's events to draw a visible edge over its frame and to keep selected text
 * readable. Paint events go to the list first and then to paintEdge; palette and parent changes
 * run keepSelectionReadable, as the constructor does once. Both take their colours from themeOf,
 * not from the list's own palette, which this code overwrites.
 */
#include "listcolours.h"

#include "contrast.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace {

// The theme the list stands in: its window's colours, as the desktop gives
// them.
QPalette themeOf(const QWidget *list)
{
    return list->parentWidget() ? list->parentWidget()->palette() : QApplication::palette(list);
}

} // namespace

ListColours::ListColours(QAbstractScrollArea *list)
    : QObject(list)
    , list_(list)
{
    list->installEventFilter(this);
    keepSelectionReadable();
}

bool ListColours::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != list_)
        return false;
    switch (event->type()) {
    // QWidget makes event() protected, hence the call through QObject; it still reaches the list's
    // override. Returning true stops Qt from delivering the event again, which would paint the
    // frame over the edge.
    case QEvent::Paint:
        // The list paints itself first; its filters are not asked again.
        static_cast<QObject *>(list_)->event(event);
        paintEdge();
        return true;
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::ParentChange:
        // setPalette sends a palette change back here before it returns; the flag stops that from
        // starting another round.
        if (!adapting_)
            keepSelectionReadable();
        break;
    default:
        break;
    }
    return false;
}

void ListColours::keepSelectionReadable()
{
    const QPalette theme = themeOf(list_);
    QPalette palette = list_->palette();
    bool same = true;
    for (auto group : { QPalette::Active, QPalette::Inactive }) {
        const QColor selection = theme.color(group, QPalette::Highlight);
        QColor text = theme.color(group, QPalette::HighlightedText);
        // White on a yellow selection (#ffff00) reaches about 1.07:1, black about 19.6:1, so black
        // is taken.
        if (Contrast::ratio(text, selection) < Contrast::text)
            text = Contrast::ratio(Qt::black, selection) > Contrast::ratio(Qt::white, selection)
                ? QColor(Qt::black)
                : QColor(Qt::white);
        same = same && palette.color(group, QPalette::Highlight) == selection
            && palette.color(group, QPalette::HighlightedText) == text;
        palette.setColor(group, QPalette::Highlight, selection);
        palette.setColor(group, QPalette::HighlightedText, text);
    }
    // Colours that match but are only inherited are still set, so that the list holds them itself.
    if (same && list_->testAttribute(Qt::WA_SetPalette))
        return;
    adapting_ = true;
    list_->setPalette(palette);
    adapting_ = false;
}

// Over the outermost line of the style's frame, one pixel wide as the
// style draws it.
void ListColours::paintEdge()
{
    if (list_->frameWidth() <= 0)
        return;
    const QPalette theme = themeOf(list_);
    const QColor edge
        = Contrast::readableOn(theme.color(QPalette::Active, QPalette::Dark),
                               theme.color(QPalette::Active, QPalette::Window), Contrast::graphics);
    QPainter painter(list_);
    painter.setPen(QPen(edge, 1));
    // The half-pixel inset centres the pen on the outermost pixels: a width of 100 gives lines at
    // 0.5 and 99.5, which cover columns 0 and 99.
    painter.drawRect(QRectF(list_->rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
