#include "tform.h"

#include "fontface.h"
#include "screencentring.h"
#include "x11window.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>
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
// buttons or the rows of a list; an invalid size where it has none.
QSize sizeProperty(const QWidget *control, const char *name)
{
    return control->property(name).toSize();
}

void scaleSizeProperty(QWidget *control, const char *name, QSize design, double factor)
{
    if (design.isValid())
        control->setProperty(name, scaled(design, factor));
}

// The width of the lines a framed control, such as a panel's bevel, is drawn
// with; 0 where it has no frame of its own.
int lineWidthOf(const QWidget *control)
{
    const auto *frame = qobject_cast<const QFrame *>(control);
    return frame ? frame->lineWidth() : 0;
}

void scaleLineWidth(QWidget *control, int design, double factor)
{
    if (design > 0)
        static_cast<QFrame *>(control)->setLineWidth(std::max(1, scaled(design, factor)));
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
    rememberDesign();
    density_ = densityScale();
    scaleTo(density_);
    installEventFilter(this);
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    centring_ = new ScreenCentring(this, [this](QSize room) { fitInto(room); });
    winId();
    X11Window::announceFixedFrame(this);
    connect(windowHandle(), &QWindow::screenChanged, this, &TForm::followScreen);
    followScreen(windowHandle()->screen());
    designedDefault_ = defaultButton();
    showDefault();
    emit OnCreate();
}

void TForm::Close()
{
    close();
}

void TForm::rememberDesign()
{
    designSize_ = size();
    for (QWidget *control : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        design_.push_back({ control, control->geometry(), sizeProperty(control, "iconSize"),
                            sizeProperty(control, "gridSize"), lineWidthOf(control) });
}

double TForm::densityScale() const
{
    return logicalDpiY() * userScale_ / pixelsPerInch_;
}

void TForm::scaleTo(double scale)
{
    scale_ = scale;
    scaleFont(this, scale);
    setFixedSize(scaled(designSize_, scale));
    for (const DesignedControl &designed : design_) {
        // The font first: a control that fits itself to its caption, as a
        // label does, then fits the caption at the new size.
        scaleFont(designed.control, scale);
        const QRect &design = designed.geometry;
        designed.control->setGeometry(scaled(design.x(), scale), scaled(design.y(), scale),
                                      scaled(design.width(), scale),
                                      scaled(design.height(), scale));
        scaleSizeProperty(designed.control, "iconSize", designed.iconSize, scale);
        scaleSizeProperty(designed.control, "gridSize", designed.gridSize, scale);
        scaleLineWidth(designed.control, designed.lineWidth, scale);
    }
}

// The form is drawn at the density of the screen it stands on, and drawn
// anew when that density changes or the form moves to another screen; it is
// then placed anew.
void TForm::followScreen(QScreen *screen)
{
    disconnect(densityWatch_);
    if (screen)
        densityWatch_ = connect(screen, &QScreen::logicalDotsPerInchChanged, this, &TForm::refit);
    refit();
}

void TForm::refit()
{
    const double density = densityScale();
    if (density == density_)
        return;
    density_ = density;
    scaleTo(density);
    centring_->refitted();
}

// The largest scale up to the screen's density at which the form fits into
// the room, in logical pixels, that the screen leaves it.
void TForm::fitInto(QSize room)
{
    const double scale = std::min({ densityScale(), room.width() / double(designSize_.width()),
                                    room.height() / double(designSize_.height()) });
    if (scale > 0 && scale != scale_)
        scaleTo(scale);
}

bool TForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::EnabledChange)
        showDefault();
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

// The default button as designed, until the form shows its own default.
QPushButton *TForm::defaultButton() const
{
    if (designedDefault_)
        return designedDefault_;
    for (auto *button : findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
        if (button->isDefault())
            return button;
    }
    return nullptr;
}

// Only the button that Enter would click wears the style's default mark,
// and tells a screen reader that it is the default: the focused button, or
// the designed default while the focus is elsewhere.
void TForm::showDefault()
{
    QAbstractButton *target = enterTarget();
    for (auto *button : findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
        button->setDefault(button == target);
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
