/*
 * Handles access keys, Enter and the default button of a form through one event filter. A key
 * event is matched to a button, which clickByKey clicks on the key press; focus and enabled
 * changes go to showDefault, so the default mark follows the button Enter would click. Focus left
 * on a disabled control is passed on by handsFocusOn, which requests moveFocusOn through
 * focusMove_.
 */
#include "formkeyboard.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QWidget>

#include <utility>

FormKeyboard::FormKeyboard(QWidget *form, TabOn tabOn)
    : QObject(form)
    , form_(form)
    , tabOn_(std::move(tabOn))
    , focusMove_(this, [this] { moveFocusOn(); })
{
    form->installEventFilter(this);
    // Only widgets that exist by now are filtered, so the form's controls must be made before this
    // object.
    for (QWidget *child : form->findChildren<QWidget *>())
        child->installEventFilter(this);
    // The form's original default is remembered here, since showDefault moves the flag from button
    // to button later.
    for (auto *button : form->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
        if (button->isDefault()) {
            default_ = button;
            break;
        }
    }
    showDefault();
}

bool FormKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::EnabledChange)
        showDefault();
    // Accepting the ShortcutOverride makes Qt deliver the key as a key press instead of trying it
    // as a shortcut; the click then happens once, on that press.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        QAbstractButton *button = accessKeyTarget(key);
        if (!button && event->type() == QEvent::KeyPress && isEnter(key))
            button = enterTarget();
        if (button) {
            if (event->type() == QEvent::KeyPress)
                clickByKey(button);
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool FormKeyboard::isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// Enter clicks the focused button, else the default button, while it is enabled.
QAbstractButton *FormKeyboard::enterTarget() const
{
    // A focused push button that is disabled yields null; the default button does not stand in for
    // it.
    QPushButton *button = qobject_cast<QPushButton *>(form_->focusWidget());
    if (!button)
        button = default_;
    return button && button->isEnabled() ? button : nullptr;
}

QAbstractButton *FormKeyboard::accessKeyTarget(const QKeyEvent *event) const
{
    // The keypad flag is dropped so that keypad keys count too. With Alt the key works from
    // anywhere in the form, without it only while a button has the focus.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool withAlt = modifiers == Qt::AltModifier;
    const bool onButton = modifiers == Qt::NoModifier
        && qobject_cast<QAbstractButton *>(form_->focusWidget()) != nullptr;
    if (!withAlt && !onButton)
        return nullptr;
    // Alt is put in even for a bare key, because mnemonic() returns "&Sortieren" as Alt+S.
    const QKeySequence accessKey(QKeyCombination(Qt::AltModifier, Qt::Key(event->key())));
    for (auto *button : form_->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly)) {
        if (button->isEnabled() && QKeySequence::mnemonic(button->text()) == accessKey)
            return button;
    }
    return nullptr;
}

void FormKeyboard::showDefault()
{
    QAbstractButton *target = enterTarget();
    for (auto *button : form_->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
        button->setDefault(button == target);
}

void FormKeyboard::clickByKey(QAbstractButton *button)
{
    // The user works by keyboard: the focus frame shows from now on.
    form_->setAttribute(Qt::WA_KeyboardFocusChange);
    if (QWidget *focus = form_->focusWidget())
        focus->update();
    button->click();
}

// True means a move has been requested; false means no control has the focus or the focused one is
// still enabled.
bool FormKeyboard::handsFocusOn()
{
    QWidget *focus = form_->focusWidget();
    if (!focus || focus->isEnabled())
        return false;
    focusMove_.request();
    return true;
}

// To the default button if it can be used, else as Tab would move it.
void FormKeyboard::moveFocusOn()
{
    QWidget *focus = form_->focusWidget();
    // Tested again, so that a control enabled since the request keeps its focus.
    if (!focus || focus->isEnabled())
        return;
    if (default_ && default_->isEnabled())
        default_->setFocus(Qt::OtherFocusReason);
    else if (!tabOn_())
        focus->clearFocus();
}
