#pragma once

// A button's stock picture, drawn from its SVG art (":/glyphs/NAME.svg") at
// the size, in device pixels, that it is shown at. A disabled, active or
// selected button shows it as the style makes a picture for that state
// (greyed while disabled), as Qt's own SVG icons do.
//
// The art names its colours: a style sheet with the id "on-face" holds, by
// class, how each shape that stands on the button's face is painted, and a
// style sheet "inside" how the shapes drawn on the picture itself are, such
// as a door's knob. The shapes carry no colours of their own. On a face that
// a colour of "on-face" does not stand out against, in one of the shades the
// style paints the face in, that sheet is written anew with the colour
// lightened, or darkened, until it does; a colour that already stands out is
// kept, and so is every colour of "inside". A colour is one Qt reads, as
// "#rrggbb", "#rgb" or a name.
//
// Parsed art and drawn pictures are kept while the application runs: the art
// as drawn is parsed once for all faces it needs no change on, as every light
// face, and art written anew once for each face.

#include <QColor>
#include <QIconEngine>
#include <QList>
#include <QString>

class QStyle;
class QStyleOptionButton;

class Glyph : public QIconEngine
{
public:
    Glyph(const QString &name, const QList<QColor> &face);

    // The art with its colours on the face made to stand out against each
    // shade of the face, as much as a picture's shapes must.
    static QByteArray artOn(const QByteArray &designed, const QList<QColor> &face);

    // The darkest and the lightest of the shades the style paints a button's
    // face in behind its picture: as it is, as the default button and under
    // the mouse, from the picture's top to its bottom.
    static QList<QColor> faceOf(const QStyle &style, const QStyleOptionButton &button);

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;

private:
    QString name_;
    QList<QColor> face_;
    QString faceKey_;
};
