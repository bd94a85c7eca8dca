/*
 * Draws a focus frame over a button from an event filter. A paint event is first handed to the
 * button, then paint() lays four strips along its edges. The width is reckoned in device pixels
 * and divided by the pixel ratio again for the painter.
 */
#include "focusmark.h"

#include "screenscale.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

FocusMark::FocusMark(QAbstractButton *button)
    : QObject(button)
    , button_(button)
{
    button->installEventFilter(this);
}

// Covered is the whole area less the inner rectangle. For 84 by 24 at one device pixel to a CSS
// pixel, 432 are needed: a width of 2 covers 2016 - 1600 = 416, a width of 3 covers 612, so 3 is
// returned. Widening also ends once the strips meet.
int FocusMark::width(QSize button, double perCssPixel)
{
    const double needed = 2 * 2 * perCssPixel * (button.width() + button.height());
    const auto covered = [&](int width) {
        return button.width() * button.height()
            - std::max(0, button.width() - 2 * width) * std::max(0, button.height() - 2 * width);
    };
    int width = static_cast<int>(std::ceil(2 * perCssPixel));
    while (covered(width) < needed && 2 * width < std::min(button.width(), button.height()))
        ++width;
    return width;
}

bool FocusMark::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != button_)
        return false;
    switch (event->type()) {
    // Returning true keeps the button from painting a second time, over the mark.
    case QEvent::Paint:
        // The button paints itself first; its filters are not asked again.
        static_cast<QObject *>(button_)->event(event);
        paint();
        return true;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        button_->update();
        break;
    default:
        break;
    }
    return false;
}

void FocusMark::paint()
{
    if (!button_->hasFocus() || !button_->isActiveWindow())
        return;
    const qreal ratio = button_->devicePixelRatioF();
    const double perCssPixel = ScreenScale::of(button_->screen()).design * ratio;
    const qreal width = FocusMark::width(button_->size() * ratio, perCssPixel) / ratio;
    // As a QRectF, right and bottom are the true edges, not one pixel short as in a QRect.
    const QRectF all = button_->rect();
    const QColor colour = button_->palette().color(QPalette::ButtonText);
    QPainter painter(button_);
    painter.fillRect(QRectF(all.left(), all.top(), all.width(), width), colour);
    painter.fillRect(QRectF(all.left(), all.bottom() - width, all.width(), width), colour);
    painter.fillRect(QRectF(all.left(), all.top(), width, all.height()), colour);
    painter.fillRect(QRectF(all.right() - width, all.top(), width, all.height()), colour);
}
