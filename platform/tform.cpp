#include "tform.h"

#include "fontface.h"
#include "screencentring.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>

#include <cmath>

namespace {

int scaled(int designPixels, double factor)
{
    return static_cast<int>(std::lround(designPixels * factor));
}

QSize scaled(QSize designSize, double factor)
{
    return { scaled(designSize.width(), factor), scaled(designSize.height(), factor) };
}

void scaleFont(QWidget *widget, double factor)
{
    const QVariant height = widget->property("fontHeight");
    if (!height.isValid())
        return;
    QFont font = widget->font();
    if (font.resolveMask() & (QFont::FamilyResolved | QFont::FamiliesResolved))
        font.setFamily(fontFace(font.family()));
    font.setPixelSize(scaled(height.toInt(), factor));
    widget->setFont(font);
}

// Sizes that a control keeps apart from its geometry, such as the pictures of
// buttons or the rows of a list.
void scaleSizeProperties(QWidget *widget, double factor)
{
    for (const char *name : { "iconSize", "gridSize" }) {
        const QVariant size = widget->property(name);
        if (size.isValid() && size.toSize().isValid())
            widget->setProperty(name, scaled(size.toSize(), factor));
    }
}

// A form is a window to a screen reader, not a plain pane.
QAccessibleInterface *windowFor(const QString &, QObject *object)
{
    if (auto *form = qobject_cast<TForm *>(object); form && form->isWindow())
        return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

} // namespace

TForm::TForm(QWidget *parent)
    : QWidget(parent)
{
    static const bool announced = (QAccessible::installFactory(windowFor), true);
    Q_UNUSED(announced);
}

void TForm::AfterConstruction()
{
    scaleToScreen();
    installEventFilter(this);
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    new ScreenCentring(this);
    emit OnCreate();
}

void TForm::Close()
{
    close();
}

void TForm::scaleToScreen()
{
    const double factor = logicalDpiY() / static_cast<double>(pixelsPerInch_);
    scaleFont(this, factor);
    setFixedSize(scaled(size(), factor));
    for (QWidget *control : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QRect design = control->geometry();
        control->setGeometry(scaled(design.x(), factor), scaled(design.y(), factor),
                             scaled(design.width(), factor), scaled(design.height(), factor));
        scaleFont(control, factor);
        scaleSizeProperties(control, factor);
    }
}

bool TForm::eventFilter(QObject *watched, QEvent *event)
{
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
    return QWidget::eventFilter(watched, event);
}

// Enter with no button to click and Esc end here, doing nothing.
void TForm::keyPressEvent(QKeyEvent *event)
{
    if (!isEnter(event) && event->key() != Qt::Key_Escape)
        QWidget::keyPressEvent(event);
}

bool TForm::isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// Enter clicks the focused button, else the default button, while it is enabled.
QAbstractButton *TForm::enterTarget() const
{
    QPushButton *button = qobject_cast<QPushButton *>(focusWidget());
    if (!button)
        button = defaultButton();
    return button && button->isEnabled() ? button : nullptr;
}

QAbstractButton *TForm::accessKeyTarget(const QKeyEvent *event) const
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool withAlt = modifiers == Qt::AltModifier;
    const bool onButton
        = modifiers == Qt::NoModifier && qobject_cast<QAbstractButton *>(focusWidget()) != nullptr;
    if (!withAlt && !onButton)
        return nullptr;
    const QKeySequence accessKey(QKeyCombination(Qt::AltModifier, Qt::Key(event->key())));
    for (auto *button : findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly)) {
        if (button->isEnabled() && QKeySequence::mnemonic(button->text()) == accessKey)
            return button;
    }
    return nullptr;
}

QPushButton *TForm::defaultButton() const
{
    for (auto *button : findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
        if (button->isDefault())
            return button;
    }
    return nullptr;
}

void TForm::clickByKey(QAbstractButton *button)
{
    // The user works by keyboard: the focus frame shows from now on.
    setAttribute(Qt::WA_KeyboardFocusChange);
    if (QWidget *focus = focusWidget())
        focus->update();
    button->click();
}

bool TForm::focusNextPrevChild(bool next)
{
    QWidget *focus = focusWidget();
    if (!focus || focus->isEnabled())
        return QWidget::focusNextPrevChild(next);
    // The button that holds the focus is being greyed, by a handler that is
    // still at work: the focus moves on once it has returned.
    if (!focusMoving_) {
        focusMoving_ = true;
        QMetaObject::invokeMethod(this, &TForm::moveFocusOn, Qt::QueuedConnection);
    }
    return true;
}

// To the default button if it can be used, else as Tab would move it.
void TForm::moveFocusOn()
{
    focusMoving_ = false;
    QWidget *focus = focusWidget();
    if (!focus || focus->isEnabled())
        return;
    if (QPushButton *button = defaultButton(); button && button->isEnabled())
        button->setFocus(Qt::OtherFocusReason);
    else if (!QWidget::focusNextPrevChild(true))
        focus->clearFocus();
}
