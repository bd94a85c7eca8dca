/*
 * Draws a button picture from SVG art whose colours are adapted to the face it stands on. A caller
 * can get the face's extreme shades from faceOf and hand them to the constructor; paint then asks
 * pixmap for an image in device pixels, and pixmap renders what parsedArt supplies. parsedArt
 * reads the art, lets artOn rewrite its colours, and shares one renderer among the faces that need
 * no rewriting. Art, renderers and face shades sit in function-level static tables without locks,
 * and finished pictures in QPixmapCache.
 */
#include "glyph.h"

#include "contrast.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QSvgRenderer>

#include <algorithm>

namespace {

// A picture's SVG art as drawn, read once.
const QByteArray &designedArt(const QString &name)
{
    // The returned reference points into this table, so it holds only until a call with a new name
    // inserts an entry.
    static QHash<QString, QByteArray> read;
    QByteArray &art = read[name];
    // Art that could not be read stays empty, so the next call tries the file again.
    if (art.isEmpty()) {
        QFile file(QStringLiteral(":/glyphs/%1.svg").arg(name));
        if (file.open(QIODevice::ReadOnly))
            art = file.readAll();
    }
    return art;
}

// Joins the shades as "#rrggbb" names, so a dark and a light shade give, say, "#202020#f0f0f0".
// Alpha does not enter the key.
QString faceKey(const QList<QColor> &face)
{
    QString key;
    for (const QColor &shade : face)
        key += shade.name();
    return key;
}

// The parsed art of a picture for a face.
QSvgRenderer *parsedArt(const QString &name, const QList<QColor> &face, const QString &key)
{
    // The application object owns the renderers. QPointer turns null when they are deleted with
    // it, and a null entry is parsed anew.
    static QHash<QString, QPointer<QSvgRenderer>> asDrawn;
    static QHash<QString, QPointer<QSvgRenderer>> adapted;
    QPointer<QSvgRenderer> &renderer = adapted[name + u'-' + key];
    if (!renderer) {
        const QByteArray &designed = designedArt(name);
        const QByteArray art = Glyph::artOn(designed, face);
        // Unchanged art is found by comparing bytes, which works because artOn hands back its
        // input when no colour had to move. Such art is entered under the face's key too, but
        // points to the renderer shared by name.
        if (art != designed)
            renderer = new QSvgRenderer(art, qApp);
        else if (QPointer<QSvgRenderer> &same = asDrawn[name]; same)
            renderer = same;
        else
            renderer = same = new QSvgRenderer(designed, qApp);
    }
    return renderer;
}

} // namespace

Glyph::Glyph(const QString &name, const QList<QColor> &face)
    : name_(name)
    , face_(face)
    , faceKey_(faceKey(face))
{ }

QByteArray Glyph::artOn(const QByteArray &designed, const QList<QColor> &face)
{
    // The lazy group ends at the first closing tag, so a style sheet that follows is not taken in.
    static const QRegularExpression sheet(
        QStringLiteral(R"(<style\b[^>]*\bid\s*=\s*["']on-face["'][^>]*>(.*?)</style>)"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression paint(
        QStringLiteral(R"(\b((?:stop-|flood-)?color|fill|stroke)\s*:\s*([^;}\s]+))"));
    const QString art = QString::fromUtf8(designed);
    const QRegularExpressionMatch found = sheet.match(art);
    if (!found.hasMatch())
        return designed;
    QString rules = found.captured(1);
    // From the last declaration to the first, so that each one's place in
    // the sheet holds while the later ones change length.
    QList<QRegularExpressionMatch> declarations;
    for (auto each = paint.globalMatch(rules); each.hasNext();)
        declarations.prepend(each.next());
    for (const QRegularExpressionMatch &declaration : declarations) {
        // Values that are no colour, such as "none", are left as written.
        const QColor colour = QColor::fromString(declaration.captured(2));
        if (!colour.isValid())
            continue;
        const QColor shown = Contrast::readableOn(colour, face, Contrast::graphics);
        if (shown != colour)
            rules.replace(declaration.capturedStart(2), declaration.capturedLength(2),
                          shown.name());
    }
    // Returning the input itself, not a copy converted to text and back, keeps it byte for byte
    // equal for parsedArt.
    if (rules == found.captured(1))
        return designed;
    QString written = art;
    written.replace(found.capturedStart(1), found.capturedLength(1), rules);
    return written.toUtf8();
}

// The face is shaded from top to bottom, so a slice of it, as high as the
// button, shows all its shades. Buttons of one height, style and colours
// share them: they are looked at once.
QList<QColor> Glyph::faceOf(const QStyle &style, const QStyleOptionButton &button)
{
    const QPalette &colours = button.palette;
    const int height = button.rect.height();
    const int pictureHeight = button.iconSize.height();
    QString key
        = QStringLiteral("%1-%2-%3").arg(height).arg(pictureHeight).arg(quintptr(&style), 0, 16);
    // A theme change that alters one of these colours gives a new key, so old shades are not
    // reused for it.
    for (auto role : { QPalette::Button, QPalette::Window, QPalette::Highlight, QPalette::Light,
                       QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow })
        key += colours.color(QPalette::Active, role).name();
    static QHash<QString, QList<QColor>> seen;
    if (const auto known = seen.constFind(key); known != seen.constEnd())
        return *known;

    QStyleOptionButton option = button;
    option.rect = QRect(0, 0, 16, height);
    // Focus, press, check and hover are cleared so that the result does not depend on the button's
    // state at the moment of asking.
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_Sunken | QStyle::State_On
                      | QStyle::State_MouseOver);
    option.state |= QStyle::State_Enabled | QStyle::State_Active;
    QImage face(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    QList<QColor> shades;
    // Variant 0 is the plain face, 1 the default button, 2 the face under the mouse. A height of
    // zero gives a null image, and the loop is skipped.
    for (int variant = 0; variant < 3 && !face.isNull(); ++variant) {
        QStyleOptionButton shown = option;
        if (variant == 1)
            shown.features |= QStyleOptionButton::DefaultButton;
        if (variant == 2)
            shown.state |= QStyle::State_MouseOver;
        // Where the style leaves the bevel transparent, the window's colour shows through and is
        // sampled.
        face.fill(colours.color(QPalette::Window));
        QPainter painter(&face);
        style.drawControl(QStyle::CE_PushButtonBevel, &shown, &painter, nullptr);
        painter.end();
        // For a height of 30 and a picture of 16, rows 7 to 23 are read. A picture higher than the
        // button is clamped to the button's rows.
        const int top = std::max(0, (face.height() - pictureHeight) / 2);
        const int bottom = std::min(face.height() - 1, top + pictureHeight);
        for (int y = top; y <= bottom; ++y)
            shades.append(face.pixelColor(face.width() / 2, y));
    }
    // With nothing sampled, the palette's button colour stands in, and it is not remembered.
    if (shades.isEmpty())
        return { colours.color(QPalette::Active, QPalette::Button) };
    // A colour that stands out against the lightest and the darkest of them
    // stands out against all.
    const auto lightness = [](const QColor &one, const QColor &other) {
        // Contrast against black grows with lightness, so it serves as the sort order.
        return Contrast::ratio(one, Qt::black) < Contrast::ratio(other, Qt::black);
    };
    const auto [darkest, lightest] = std::minmax_element(shades.begin(), shades.end(), lightness);
    const QList<QColor> extremes = *darkest == *lightest ? QList<QColor> { *darkest }
                                                         : QList<QColor> { *darkest, *lightest };
    seen.insert(key, extremes);
    return extremes;
}

QPixmap Glyph::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State)
{
    // The key carries all that sets one picture apart here: name, size, mode and face. The on/off
    // state is ignored, as it does not change the drawing.
    const QString key = QStringLiteral("kalvero-glyph-%1-%2x%3-%4")
                            .arg(name_)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(mode)
        + faceKey_;
    QPixmap shown;
    if (QPixmapCache::find(key, &shown))
        return shown;
    // A new QImage holds undefined pixels, so it is cleared before the art is drawn over it.
    QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    parsedArt(name_, face_, faceKey_)->render(&painter);
    painter.end();
    shown = QPixmap::fromImage(drawn);
    // The style derives the other modes from the normal picture, and the result is cached under
    // its own mode.
    if (mode != QIcon::Normal) {
        QStyleOption option;
        option.palette = QApplication::palette();
        shown = QApplication::style()->generatedIconPixmap(mode, shown, &option);
    }
    QPixmapCache::insert(key, shown);
    return shown;
}

void Glyph::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    // A 16 by 16 rectangle at a ratio of 2 asks for 32 by 32 pixels, drawn back into the 16 by 16
    // rectangle, so the picture stays sharp.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
}

// The caller owns the copy; its face key is worked out again by the constructor.
QIconEngine *Glyph::clone() const
{
    return new Glyph(name_, face_);
}
