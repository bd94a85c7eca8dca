#include "contrast.h"

#include <algorithm>
#include <cmath>

namespace {

double linear(int channel)
{
    const double value = channel / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.red()) + 0.7152 * linear(rgb.green()) + 0.0722 * linear(rgb.blue());
}

} // namespace

namespace Contrast {

double ratio(const QColor &one, const QColor &other)
{
    const double a = luminance(one) + 0.05;
    const double b = luminance(other) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

QColor readableOn(const QColor &colour, const QList<QColor> &backgrounds, double needed)
{
    const auto reaches = [&](const QColor &candidate) {
        return std::all_of(backgrounds.begin(), backgrounds.end(), [&](const QColor &background) {
            return ratio(candidate, background) >= needed;
        });
    };
    if (backgrounds.isEmpty() || reaches(colour))
        return colour;
    // Towards white where white stands out more against the backgrounds than
    // black does, else towards black; in steps of one level of 255.
    const QColor &first = backgrounds.constFirst();
    const bool lighter = ratio(Qt::white, first) > ratio(Qt::black, first);
    const QColor hsl = colour.toHsl();
    int lightness = hsl.lightness();
    QColor moved = colour;
    while (!reaches(moved) && lightness != (lighter ? 255 : 0)) {
        lightness += lighter ? 1 : -1;
        moved
            = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness, colour.alpha()).toRgb();
    }
    return moved;
}

QColor readableOn(const QColor &colour, const QColor &background, double needed)
{
    return readableOn(colour, QList<QColor> { background }, needed);
}

} // namespace Contrast
