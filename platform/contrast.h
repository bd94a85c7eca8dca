#pragma once

// How well one colour stands out against another, as the accessibility
// guidelines measure it: the ratio of the two colours' relative luminances,
// each plus 0.05, from 1 (the same) to 21 (black on white). Text needs 4.5,
// the shapes of a picture or a focus mark 3.
//
// A colour that does not reach a ratio against its background is made to by
// changing its lightness, its hue and saturation kept: navy on a dark face
// becomes a lighter blue, not white. Of the lighter and the darker colours
// that reach it, the one nearest the colour is taken; a colour that already
// reaches it is returned as it is. Where the background is drawn in several
// shades, as a button's face, the colour is made to reach the ratio against
// each of them, in whatever order they are given; where no lightness reaches
// it against all, the colour is the one that stands out most against the
// shade it stands out least against.

#include <QColor>
#include <QList>

namespace Contrast {

constexpr double text = 4.5;
constexpr double graphics = 3.0;

double ratio(const QColor &one, const QColor &other);
QColor readableOn(const QColor &colour, const QList<QColor> &backgrounds, double needed);
QColor readableOn(const QColor &colour, const QColor &background, double needed);

} // namespace Contrast
