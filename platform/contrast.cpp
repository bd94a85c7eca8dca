/*
 * Measures the contrast of two colours and moves a colour's lightness until it is readable on
 * given backgrounds. Each channel is made linear, the three are weighed into a luminance, and two
 * luminances give the ratio that the search in readableOn tests for each candidate. Nothing is
 * kept between calls.
 */
#include "contrast.h"

#include <algorithm>
#include <cmath>

namespace {

// Takes a channel from 0 to 255. The darkest levels lie on a straight line, the rest on a power
// curve: 10 / 255 = 0.039 is divided by 12.92, 11 / 255 = 0.043 is raised to 2.4.
double linear(int channel)
{
    const double value = channel / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    // The weights add up to 1, so black gives 0 and white 1.
    return 0.2126 * linear(rgb.red()) + 0.7152 * linear(rgb.green()) + 0.0722 * linear(rgb.blue());
}

} // namespace

namespace Contrast {

double ratio(const QColor &one, const QColor &other)
{
    const double a = luminance(one) + 0.05;
    const double b = luminance(other) + 0.05;
    // The larger value goes on top, so the order of the arguments does not matter.
    return std::max(a, b) / std::min(a, b);
}

QColor readableOn(const QColor &colour, const QList<QColor> &backgrounds, double needed)
{
    const auto least = [&](const QColor &candidate) {
        double lowest = 21;
        for (const QColor &background : backgrounds)
            lowest = std::min(lowest, ratio(candidate, background));
        return lowest;
    };
    // Without backgrounds there is nothing to measure against, and the colour stays as it is.
    if (backgrounds.isEmpty() || least(colour) >= needed)
        return colour;
    // Lighter and darker, a level of 255 at a time, in turns: the first
    // colour that reaches the ratio is the nearest one that does. Where none
    // does, the one that stands out most.
    const QColor hsl = colour.toHsl();
    const int start = hsl.lightness();
    const auto at = [&](int lightness) {
        return QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness, colour.alpha())
            .toRgb();
    };
    QColor best = colour;
    double bestRatio = least(colour);
    for (int step = 1; step <= 255; ++step) {
        // From 100 the order is 101, 99, 102, 98, so the lighter colour wins at equal distance.
        for (const int lightness : { start + step, start - step }) {
            if (lightness < 0 || lightness > 255)
                continue;
            const QColor moved = at(lightness);
            const double reached = least(moved);
            if (reached >= needed)
                return moved;
            if (reached > bestRatio) {
                best = moved;
                bestRatio = reached;
            }
        }
    }
    return best;
}

QColor readableOn(const QColor &colour, const QColor &background, double needed)
{
    return readableOn(colour, QList<QColor> { background }, needed);
}

} // namespace Contrast
