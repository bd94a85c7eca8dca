#include "tform.h"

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
        if (QAbstractButton *button = accessKeyTarget(static_cast<QKeyEvent *>(event))) {
            if (event->type() == QEvent::KeyPress)
                button->click();
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        auto *button = qobject_cast<QPushButton *>(focusWidget());
        if (!button)
            button = defaultButton();
        if (button && button->isEnabled())
            button->click();
        break;
    }
    case Qt::Key_Escape:
        break;
    default:
        QWidget::keyPressEvent(event);
    }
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
