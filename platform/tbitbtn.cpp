#include "tbitbtn.h"

#include "contrast.h"
#include "screenscale.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionButton>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <cmath>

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

// A kind's SVG art as drawn, read once.
const QByteArray &designedArt(TBitBtn::Kind kind)
{
    static std::array<QByteArray, TBitBtn::bkClose + 1> read;
    QByteArray &art = read.at(kind);
    if (art.isEmpty()) {
        QFile file(QStringLiteral(":/glyphs/%1.svg").arg(QLatin1String(glyphName(kind))));
        if (file.open(QIODevice::ReadOnly))
            art = file.readAll();
    }
    return art;
}

// The art with each of its colours made to stand out against the face of
// the button it is shown on, in every shade the style paints the face in, as
// much as a picture's shapes must: a colour that already does is kept. The
// colours of a shape drawn on the picture itself rather than on the face,
// such as a door's knob, are kept too; the art marks such a shape with
// class="inside".
QByteArray artOn(const QByteArray &designed, const QList<QColor> &face)
{
    QByteArray art = designed;
    for (qsizetype at = art.indexOf("\"#"); at >= 0; at = art.indexOf("\"#", at + 1)) {
        const qsizetype start = art.lastIndexOf('<', at);
        const qsizetype end = art.indexOf('>', at);
        if (start < 0 || end < 0 || at + 8 >= art.size() || art.at(at + 8) != '"'
            || art.sliced(start, end - start).contains("class=\"inside\""))
            continue;
        const QColor colour(QLatin1String(art.sliced(at + 1, 7)));
        if (!colour.isValid())
            continue;
        const QColor shown = Contrast::readableOn(colour, face, Contrast::graphics);
        art.replace(at + 1, 7, shown.name().toLatin1());
    }
    return art;
}

QString faceKey(const QList<QColor> &face)
{
    QString key;
    for (const QColor &shade : face)
        key += shade.name();
    return key;
}

// The parsed art of a kind for a face, kept while the application runs.
// Where the art's colours need no change for the face, as on every light
// face, it is the art as drawn, parsed once for all such faces.
QSvgRenderer *parsedArt(TBitBtn::Kind kind, const QList<QColor> &face, const QString &key)
{
    static std::array<QPointer<QSvgRenderer>, TBitBtn::bkClose + 1> asDrawn;
    static QHash<QString, QPointer<QSvgRenderer>> adapted;
    QPointer<QSvgRenderer> &renderer = adapted[QString::number(kind) + key];
    if (!renderer) {
        const QByteArray &designed = designedArt(kind);
        const QByteArray art = artOn(designed, face);
        if (art != designed)
            renderer = new QSvgRenderer(art, qApp);
        else if (QPointer<QSvgRenderer> &same = asDrawn.at(kind); same)
            renderer = same;
        else
            renderer = same = new QSvgRenderer(designed, qApp);
    }
    return renderer;
}

// The stock picture of a kind on a face, drawn from its SVG art for the
// size, in device pixels, that it is shown at. A disabled, active or
// selected button shows the picture as the style makes it for that state
// (greyed while disabled), as Qt's own SVG icons do.
class Glyph : public QIconEngine
{
public:
    Glyph(TBitBtn::Kind kind, const QList<QColor> &face)
        : kind_(kind)
        , face_(face)
        , faceKey_(faceKey(face))
    { }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        const QString key = QStringLiteral("kalvero-glyph-%1-%2x%3-%4")
                                .arg(kind_)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(mode)
            + faceKey_;
        QPixmap shown;
        if (QPixmapCache::find(key, &shown))
            return shown;
        QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        parsedArt(kind_, face_, faceKey_)->render(&painter);
        painter.end();
        shown = QPixmap::fromImage(drawn);
        if (mode != QIcon::Normal) {
            QStyleOption option;
            option.palette = QApplication::palette();
            shown = QApplication::style()->generatedIconPixmap(mode, shown, &option);
        }
        QPixmapCache::insert(key, shown);
        return shown;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

    QIconEngine *clone() const override { return new Glyph(kind_, face_); }

private:
    TBitBtn::Kind kind_;
    QList<QColor> face_;
    QString faceKey_;
};

} // namespace

TBitBtn::TBitBtn(QWidget *parent)
    : QPushButton(parent)
{
    setIconSize(QSize(20, 20));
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
    setIcon(glyphName(kind_) ? QIcon(new Glyph(kind_, face_)) : QIcon());
}

// The darkest and the lightest of the shades the style paints the face in
// behind the picture: as it is, as the default button and under the mouse,
// from the picture's top to its bottom. The face is shaded from top to
// bottom, so a slice of it, as high as the button, shows them all. Buttons of
// one height, style and colours share them: they are looked at once.
QList<QColor> TBitBtn::faceShades() const
{
    const QPalette &colours = palette();
    const QSize slice(16, height());
    QString key = QStringLiteral("%1-%2-%3")
                      .arg(height())
                      .arg(iconSize().height())
                      .arg(quintptr(style()), 0, 16);
    for (auto role : { QPalette::Button, QPalette::Window, QPalette::Highlight, QPalette::Light,
                       QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow })
        key += colours.color(QPalette::Active, role).name();
    static QHash<QString, QList<QColor>> seen;
    if (const auto known = seen.constFind(key); known != seen.constEnd())
        return *known;

    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = QRect(QPoint(), slice);
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_Sunken | QStyle::State_On
                      | QStyle::State_MouseOver);
    option.state |= QStyle::State_Enabled | QStyle::State_Active;
    option.palette = colours;
    QImage face(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    QList<QColor> shades;
    for (int variant = 0; variant < 3 && !face.isNull(); ++variant) {
        QStyleOptionButton shown = option;
        if (variant == 1)
            shown.features |= QStyleOptionButton::DefaultButton;
        if (variant == 2)
            shown.state |= QStyle::State_MouseOver;
        face.fill(colours.color(QPalette::Window));
        QPainter painter(&face);
        style()->drawControl(QStyle::CE_PushButtonBevel, &shown, &painter, nullptr);
        painter.end();
        const int top = std::max(0, (face.height() - iconSize().height()) / 2);
        const int bottom = std::min(face.height() - 1, top + iconSize().height());
        for (int y = top; y <= bottom; ++y)
            shades.append(face.pixelColor(face.width() / 2, y));
    }
    if (shades.isEmpty())
        return { colours.color(QPalette::Active, QPalette::Button) };
    // A colour that stands out against the lightest and the darkest of them
    // stands out against all.
    const auto lightness = [](const QColor &one, const QColor &other) {
        return Contrast::ratio(one, Qt::black) < Contrast::ratio(other, Qt::black);
    };
    const auto [darkest, lightest] = std::minmax_element(shades.begin(), shades.end(), lightness);
    const QList<QColor> extremes = *darkest == *lightest ? QList<QColor> { *darkest }
                                                         : QList<QColor> { *darkest, *lightest };
    seen.insert(key, extremes);
    return extremes;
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

// The focus mark: a frame in the caption's colour around the whole button,
// just inside the style's outline, which tells whether the button is the
// default; two screen pixels wide at 96 dpi and as much wider as the screen
// is denser. It shows whenever the button has the focus, not only after a
// key: a user who sees badly needs to find the focus from the start.
void TBitBtn::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (!hasFocus())
        return;
    const qreal ratio = devicePixelRatioF();
    const qreal width = std::ceil(2 * ScreenScale::of(screen()).design * ratio) / ratio;
    const QRectF all = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor colour = palette().color(QPalette::ButtonText);
    QPainter painter(this);
    painter.fillRect(QRectF(all.left(), all.top(), all.width(), width), colour);
    painter.fillRect(QRectF(all.left(), all.bottom() - width, all.width(), width), colour);
    painter.fillRect(QRectF(all.left(), all.top(), width, all.height()), colour);
    painter.fillRect(QRectF(all.right() - width, all.top(), width, all.height()), colour);
}
