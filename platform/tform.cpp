#include "tform.h"

#include "fontface.h"
#include "formkeyboard.h"
#include "screencentring.h"
#include "screenscale.h"
#include "x11window.h"

#include <QFrame>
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

} // namespace

TForm::TForm(QWidget *parent)
    : QWidget(parent)
{ }

void TForm::AfterConstruction()
{
    rememberDesign();
    screenScale_ = screenScale();
    scaleTo(screenScale_);
    keyboard_ = new FormKeyboard(this, [this] { return QWidget::focusNextPrevChild(true); });
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    centring_ = new ScreenCentring(this, [this](QSize room) { fitInto(room); });
    winId();
    X11Window::announceFixedFrame(this);
    // On a move to another screen the form is drawn anew once the move itself
    // has been seen, so that the centring knows whose move it was.
    connect(windowHandle(), &QWindow::screenChanged, this, &TForm::followScreen,
            Qt::QueuedConnection);
    followScreen(windowHandle()->screen());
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

// Logical pixels for a pixel of the design, at the scale of the form's screen.
double TForm::screenScale() const
{
    return ScreenScale::of(screen()).design * 96 / pixelsPerInch_;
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

// The form is drawn at the scale of the screen it stands on, and drawn anew
// when that scale changes, with the density or on a move to another screen;
// it is then placed anew.
void TForm::followScreen(QScreen *screen)
{
    disconnect(densityWatch_);
    if (screen)
        densityWatch_ = connect(screen, &QScreen::logicalDotsPerInchChanged, this, &TForm::refit);
    refit();
}

void TForm::refit()
{
    const double scale = screenScale();
    if (scale == screenScale_)
        return;
    screenScale_ = scale;
    scaleTo(scale);
    centring_->refitted();
}

// The largest scale up to the screen's at which the form fits into
// the room, in logical pixels, that the screen leaves it.
void TForm::fitInto(QSize room)
{
    const double scale = std::min({ screenScale(), room.width() / double(designSize_.width()),
                                    room.height() / double(designSize_.height()) });
    if (scale > 0 && scale != scale_)
        scaleTo(scale);
}

bool TForm::focusNextPrevChild(bool next)
{
    if (keyboard_ && keyboard_->handsFocusOn())
        return true;
    return QWidget::focusNextPrevChild(next);
}
