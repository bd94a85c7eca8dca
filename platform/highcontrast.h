#pragma once

// The desktop's high-contrast switch, followed from start and while the
// program runs, as the desktop's own programs follow it.
//
// The desktop publishes the switch through its settings portal on the
// session bus: GNOME's accessibility setting (high-contrast in
// org.gnome.desktop.a11y.interface) and, where the portal is new enough,
// the desktop-wide contrast preference (contrast in org.freedesktop.appearance,
// 1 for more contrast). Either one asks for high contrast. The settings are
// asked for once, without waiting for the answer, and the portal's news of a
// change is listened to; where there is no bus or no portal the question is
// answered with an error, or never, and nothing changes.
//
// While high contrast is asked for, the application draws in a palette of its
// own: dark text on a light window, every text at 7:1 or more against what it
// stands on, every edge colour at 3:1 or more, and a dark selection under
// white text. When it is no longer asked for, the application's palette is
// given back to the desktop's theme, whatever that gives. Widgets that adapt
// their colours to the palette see each change as an application palette
// change.

#include <QObject>
#include <QPalette>

class QDBusMessage;
class QVariant;

class HighContrast : public QObject
{
    Q_OBJECT

public:
    explicit HighContrast(QObject *parent = nullptr);

    static QPalette palette();

private slots:
    void settingChanged(const QDBusMessage &change);

private:
    bool asked() const { return gnome_ || appearance_; }
    void take(const QString &group, const QString &key, const QVariant &value);
    void takeAll(const QDBusMessage &reply);
    void show();

    bool gnome_ = false;
    bool appearance_ = false;
    bool shown_ = false;
};
