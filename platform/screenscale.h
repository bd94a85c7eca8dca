#pragma once

// The one rule for the scale the program draws at, on every screen.
//
// What the program draws is designed in pixels of a screen of 96 dpi (a form
// at its own pixelsPerInch, converted). On a screen it is drawn that many
// times larger, in screen pixels:
//   - the factor the user gives the screen in QT_SCREEN_SCALE_FACTORS, as Qt
//     reads it: a list in the order of the screens, or name=factor pairs,
//     separated by ';'. It takes the place of the screen's density, so that a
//     desktop that sets both, as Plasma's X11 session does, does not have the
//     program scaled twice;
//   - else the screen's density over 96 dpi;
//   - times QT_SCALE_FACTOR, on every screen.
//
// Qt is left one device pixel ratio: on X the window scale the desktop
// publishes to X programs (Gdk/WindowScalingFactor in XSETTINGS, a whole
// number, 1 where none is published), which GTK programs use too; elsewhere
// the window system's own (a Wayland output's scale). So the logical pixels
// Qt tells assistive technology of are the desktop's: X pixels divided by the
// scale the desktop publishes, which is where its magnifier looks. The rest of
// the scale the program draws itself, in the sizes of its windows and their
// type: of() gives both for a screen.
//
// The factors are read once, as the program starts; the density, and with it
// the scale of a screen without a factor, follows the desktop while the
// program runs.

#include <QList>
#include <QString>

class QScreen;

class ScreenScale
{
public:
    struct Scale
    {
        // Qt's logical pixels for a pixel of a design at 96 dpi.
        double design = 1;
        // Screen pixels for a logical pixel: Qt's device pixel ratio.
        double ratio = 1;
    };

    // Before Qt's application object exists: takes the factors the user asks
    // for over from Qt, and leaves Qt the device pixel ratio of the rule;
    // throughX tells whether the program will run through X.
    static void takeOver(bool throughX);

    static Scale of(const QScreen *screen);

private:
    struct Factor
    {
        bool named; // else for the screen at its place in the list
        QString screen;
        double factor;
    };

    static QList<Factor> parsed(const QString &factors);
    static double factorOf(const QScreen *screen, double otherwise);

    static inline QList<Factor> screenFactors_;
    static inline double userScale_ = 1;
};
