#include "highcontrast.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QStringList>
#include <QVariant>

namespace {

const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings = QStringLiteral("org.freedesktop.portal.Settings");
const QString gnomeGroup = QStringLiteral("org.gnome.desktop.a11y.interface");
const QString gnomeKey = QStringLiteral("high-contrast");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString appearanceKey = QStringLiteral("contrast");

// A value as the portal sends it: older portals wrap a value read alone in
// a second variant.
QVariant unwrapped(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

struct Role
{
    QPalette::ColorRole role;
    QColor normal;
    QColor disabled;
};

// Texts: 13.9:1 against the window and the buttons' faces (GNOME's own
// high-contrast labels), 21:1 in the lists, 13.6:1 selected; greyed texts
// 5.2:1, readable but dimmer. Edges: 5.2:1 (Mid), 8.7:1 (Dark) and 21:1
// (Shadow) against the window.
const Role roles[] = {
    { QPalette::Window, QColor(0xfd, 0xfd, 0xfc), QColor(0xfd, 0xfd, 0xfc) },
    { QPalette::WindowText, QColor(0x27, 0x2c, 0x2e), QColor(0x6b, 0x6b, 0x6b) },
    { QPalette::Base, QColor(0xff, 0xff, 0xff), QColor(0xfd, 0xfd, 0xfc) },
    { QPalette::AlternateBase, QColor(0xf4, 0xf4, 0xf3), QColor(0xf4, 0xf4, 0xf3) },
    { QPalette::Text, QColor(0x00, 0x00, 0x00), QColor(0x6b, 0x6b, 0x6b) },
    { QPalette::PlaceholderText, QColor(0x4f, 0x4f, 0x4f), QColor(0x6b, 0x6b, 0x6b) },
    { QPalette::Button, QColor(0xfd, 0xfd, 0xfc), QColor(0xfd, 0xfd, 0xfc) },
    { QPalette::ButtonText, QColor(0x27, 0x2c, 0x2e), QColor(0x6b, 0x6b, 0x6b) },
    { QPalette::BrightText, QColor(0xff, 0xff, 0xff), QColor(0xff, 0xff, 0xff) },
    { QPalette::ToolTipBase, QColor(0xff, 0xff, 0xff), QColor(0xff, 0xff, 0xff) },
    { QPalette::ToolTipText, QColor(0x00, 0x00, 0x00), QColor(0x00, 0x00, 0x00) },
    { QPalette::Highlight, QColor(0x0c, 0x2d, 0x5a), QColor(0x6b, 0x6b, 0x6b) },
    { QPalette::HighlightedText, QColor(0xff, 0xff, 0xff), QColor(0xff, 0xff, 0xff) },
    { QPalette::Link, QColor(0x0b, 0x3d, 0x91), QColor(0x6b, 0x6b, 0x6b) },
    { QPalette::LinkVisited, QColor(0x5c, 0x2c, 0x91), QColor(0x6b, 0x6b, 0x6b) },
    { QPalette::Light, QColor(0xff, 0xff, 0xff), QColor(0xff, 0xff, 0xff) },
    { QPalette::Midlight, QColor(0xd6, 0xd6, 0xd5), QColor(0xd6, 0xd6, 0xd5) },
    { QPalette::Mid, QColor(0x6b, 0x6b, 0x6b), QColor(0x6b, 0x6b, 0x6b) },
    { QPalette::Dark, QColor(0x4a, 0x4a, 0x4a), QColor(0x4a, 0x4a, 0x4a) },
    { QPalette::Shadow, QColor(0x00, 0x00, 0x00), QColor(0x00, 0x00, 0x00) },
};

} // namespace

HighContrast::HighContrast(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // From any sender: naming the portal would make the bus be asked, and
    // waited for, who holds its name. The slot takes the whole message: one
    // that takes the value as a D-Bus variant is refused where nothing in
    // the program has made that type known yet.
    bus.connect(QString(), portalPath, settings, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QDBusMessage)));
    QDBusMessage question
        = QDBusMessage::createMethodCall(portal, portalPath, settings, QStringLiteral("ReadAll"));
    question << QStringList { gnomeGroup, appearanceGroup };
    auto *answer = new QDBusPendingCallWatcher(bus.asyncCall(question), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *call) {
                if (!call->isError())
                    takeAll(call->reply());
                call->deleteLater();
            });
}

QPalette HighContrast::palette()
{
    QPalette palette;
    for (const Role &role : roles) {
        palette.setColor(QPalette::Active, role.role, role.normal);
        palette.setColor(QPalette::Inactive, role.role, role.normal);
        palette.setColor(QPalette::Disabled, role.role, role.disabled);
    }
    return palette;
}

// The news of a change: the group, the setting's name and its value.
void HighContrast::settingChanged(const QDBusMessage &change)
{
    const QVariantList arguments = change.arguments();
    if (arguments.size() != 3)
        return;
    take(arguments.at(0).toString(), arguments.at(1).toString(), arguments.at(2));
    show();
}

// The answer holds, for each group asked for that the desktop knows, its
// settings by name.
void HighContrast::takeAll(const QDBusMessage &reply)
{
    if (reply.arguments().isEmpty())
        return;
    const auto all = reply.arguments().constFirst().value<QDBusArgument>();
    if (all.currentSignature() != QLatin1String("a{sa{sv}}"))
        return;
    all.beginMap();
    while (!all.atEnd()) {
        QString group;
        QVariantMap values;
        all.beginMapEntry();
        all >> group >> values;
        all.endMapEntry();
        for (auto value = values.cbegin(); value != values.cend(); ++value)
            take(group, value.key(), value.value());
    }
    all.endMap();
    show();
}

void HighContrast::take(const QString &group, const QString &key, const QVariant &value)
{
    const QVariant given = unwrapped(value);
    if (group == gnomeGroup && key == gnomeKey)
        gnome_ = given.toBool();
    else if (group == appearanceGroup && key == appearanceKey)
        appearance_ = given.toUInt() == 1;
}

void HighContrast::show()
{
    if (asked() == shown_)
        return;
    shown_ = asked();
    // An empty palette gives the application's palette back to the theme.
    QApplication::setPalette(shown_ ? palette() : QPalette());
}
