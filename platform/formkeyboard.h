#pragma once

// The keyboard rules of a form, which are the form's own, not Qt's: Enter
// clicks the focused button or else the form's default button, Esc does
// nothing, and an access key (with Alt, or alone while a button has the focus)
// clicks the first enabled button, in creation order, whose caption carries
// that letter. The default button is the one designed so, which Enter clicks
// while the focus is not on a button; it is taken from the buttons once, when
// the rules start.
//
// Only the button that Enter would click shows as the default, on the screen
// and to a screen reader: the rules give Qt's default mark to that button
// alone, anew whenever the focus or a button's enabled state changes.
//
// When a handler greys the button that holds the focus, the focus stays there
// until the handler has returned and then moves, once, to the default button if
// it can be used, else where Tab would take it: the button the user will most
// likely want next. After a key, the button that holds the focus shows the
// style's focus frame too.
//
// The rules watch the form and every control on it, all of which exist when
// they start.

#include "queuedcall.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QKeyEvent;
class QPushButton;
class QWidget;

class FormKeyboard : public QObject
{
public:
    // Moves the focus on as Tab would; false where there is nowhere to go.
    using TabOn = std::function<bool()>;

    FormKeyboard(QWidget *form, TabOn tabOn);

    // Asked when Qt moves the focus on from a control of the form: true where
    // the focused button is being greyed and the rules hand the focus on
    // themselves, once its handler has returned.
    bool handsFocusOn();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractButton *accessKeyTarget(const QKeyEvent *event) const;
    static bool isEnter(const QKeyEvent *event);
    QAbstractButton *enterTarget() const;
    void showDefault();
    void clickByKey(QAbstractButton *button);
    void moveFocusOn();

    QWidget *form_;
    TabOn tabOn_;
    QPointer<QPushButton> default_;
    QueuedCall focusMove_;
};
