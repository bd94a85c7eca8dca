#include "screenscale.h"

#include "xsettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <algorithm>

namespace {

// How many screens the device pixel ratio is given for: more than a desk has.
// Qt takes a list of factors in the order of its screens and leaves those
// beyond it at 1.
constexpr int listedScreens = 16;

} // namespace

void ScreenScale::takeOver(bool throughX)
{
    screenFactors_ = parsed(qEnvironmentVariable("QT_SCREEN_SCALE_FACTORS"));
    bool given = false;
    const double user = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&given);
    userScale_ = given && user > 0 ? user : 1;
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    // Qt would otherwise take the density for a device pixel ratio, also
    // where the desktop draws X programs one pixel to a pixel. A factor per
    // screen is the one way to give Qt a ratio that also reports the density
    // in its logical pixels, as everything Qt sizes by the density expects.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    const int windowScale = throughX ? XSettings::windowScale() : 1;
    if (windowScale > 1) {
        const QStringList ratios(listedScreens, QString::number(windowScale));
        qputenv("QT_SCREEN_SCALE_FACTORS", ratios.join(u';').toLatin1());
    }
}

ScreenScale::Scale ScreenScale::of(const QScreen *screen)
{
    if (!screen)
        return { userScale_, 1 };
    const double ratio = screen->devicePixelRatio();
    // Qt tells the density in its logical pixels.
    const double density = screen->logicalDotsPerInchY() * ratio / 96;
    return { factorOf(screen, density) * userScale_ / ratio, ratio };
}

// As Qt reads them: entries that are no factor above 0 are left out, and a
// factor without a name is for the screen at its place among the others.
QList<ScreenScale::Factor> ScreenScale::parsed(const QString &factors)
{
    QList<Factor> found;
    for (const QString &entry : factors.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = entry.lastIndexOf(u'=');
        bool valid = false;
        const double factor = entry.mid(equals + 1).toDouble(&valid);
        if (valid && factor > 0)
            found.append({ equals >= 0, entry.left(std::max<qsizetype>(equals, 0)), factor });
    }
    return found;
}

// The factor given for the screen, the last where several are, else the one
// it would have otherwise.
double ScreenScale::factorOf(const QScreen *screen, double otherwise)
{
    const qsizetype place = QGuiApplication::screens().indexOf(screen);
    double factor = otherwise;
    for (qsizetype i = 0; i < screenFactors_.size(); ++i) {
        const Factor &given = screenFactors_.at(i);
        if (given.named ? given.screen == screen->name() : i == place)
            factor = given.factor;
    }
    return factor;
}
