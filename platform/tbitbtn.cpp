#include "tbitbtn.h"

#include "contrast.h"
#include "focusmark.h"
#include "glyph.h"

#include <QApplication>
#include <QEvent>
#include <QStyleOptionButton>

namespace {

const char *glyphName(TBitBtn::Kind kind)
{
    switch (kind) {
    case TBitBtn::bkOK:
        return "ok";
    case TBitBtn::bkRetry:
        return "retry";
    case TBitBtn::bkHelp:
        return "help";
    case TBitBtn::bkClose:
        return "close";
    case TBitBtn::bkCustom:
        break;
    }
    return nullptr;
}

} // namespace

TBitBtn::TBitBtn(QWidget *parent)
    : QPushButton(parent)
{
    setIconSize(QSize(20, 20));
    new FocusMark(this);
    connect(this, &QAbstractButton::clicked, this, &TBitBtn::handleClick);
    keepGreyedCaptionSeen();
}

void TBitBtn::setKind(Kind kind)
{
    kind_ = kind;
    showGlyph();
    setDefault(kind == bkOK);
    if (kind == bkClose && text().isEmpty())
        setText(QStringLiteral("&Schließen"));
}

void TBitBtn::handleClick()
{
    // While a modal message is open, the window behind it takes no input: no
    // click reaches it by mouse or key, and none by a screen reader's or a
    // switch device's action either.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != window())
        return;
    if (kind_ == bkClose)
        window()->close();
    else
        emit OnClick();
}

void TBitBtn::showGlyph()
{
    face_ = faceShades();
    const char *name = glyphName(kind_);
    setIcon(name ? QIcon(new Glyph(QLatin1String(name), face_)) : QIcon());
}

QList<QColor> TBitBtn::faceShades() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.palette = palette();
    return Glyph::faceOf(*style(), option);
}

void TBitBtn::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    const QEvent::Type type = event->type();
    if (adapting_
        || (type != QEvent::PaletteChange && type != QEvent::ApplicationPaletteChange
            && type != QEvent::StyleChange && type != QEvent::ParentChange))
        return;
    keepGreyedCaptionSeen();
    if (faceShades() != face_)
        showGlyph();
}

// A greyed caption stays greyed, and can be seen. Where the theme greys it
// into the colour of the face itself, as a white-on-black theme that greys by
// darkening does, it is drawn halfway between the caption's colour and the
// face's; the theme's own greyed caption is kept wherever it can be told from
// the face (1.5:1, which the default light theme's reaches).
void TBitBtn::keepGreyedCaptionSeen()
{
    const QPalette theme = parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    const QColor face = theme.color(QPalette::Disabled, QPalette::Button);
    const QColor caption = theme.color(QPalette::Active, QPalette::ButtonText);
    const bool seen
        = Contrast::ratio(theme.color(QPalette::Disabled, QPalette::ButtonText), face) >= 1.5;
    const QColor halfway((caption.red() + face.red()) / 2, (caption.green() + face.green()) / 2,
                         (caption.blue() + face.blue()) / 2);
    const bool own = testAttribute(Qt::WA_SetPalette);
    if (seen ? !own : own && palette().color(QPalette::Disabled, QPalette::ButtonText) == halfway)
        return;
    QPalette greyed;
    if (!seen)
        greyed.setColor(QPalette::Disabled, QPalette::ButtonText, halfway);
    adapting_ = true;
    setPalette(greyed);
    adapting_ = false;
}
