#pragma once

// The keyboard focus shown on a push button: while the button has the focus
// and its window is the active one, a frame in the caption's colour runs
// around the whole button, over the style's own outline and its ring for the
// default button. It covers at least as much of the button as a line two CSS
// pixels wide around it would (the accessibility guidelines' measure for a
// focus mark), at the screen's density and the scale the user asks for, so
// it is three pixels wide at 96 dpi. With a second window active, a message,
// the button shows no focus: the one mark on the screen is the message's.
//
// The mark is drawn after the button has painted itself, by a filter on the
// button's events, so that any push button can wear it: the window's
// buttons and the message's.

#include <QObject>
#include <QSize>

class QAbstractButton;

class FocusMark : public QObject
{
public:
    // The button wears the mark from now on; the mark belongs to it.
    explicit FocusMark(QAbstractButton *button);

    // The mark's width, in device pixels, on a button of a size in device
    // pixels, at so many device pixels to a CSS pixel.
    static int width(QSize button, double perCssPixel);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paint();

    QAbstractButton *button_;
};
