#include "accessibility.h"

#include "announcement.h"
#include "statusline.h"
#include "tapplication.h"
#include "tform.h"
#include "tpanel.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QString>

namespace {

// A screen reader and a braille display name the program by its title, as a
// task bar does; the application id stays its name on the desktop.
class AccessibleApplication : public QAccessibleApplication
{
public:
    QString text(QAccessible::Text text) const override
    {
        if (text == QAccessible::Name)
            return TApplication::TitleOf(QCoreApplication::applicationFilePath());
        return QAccessibleApplication::text(text);
    }
};

// The status line is seen only once it holds news.
class AccessibleStatusLine : public QAccessibleWidget
{
public:
    explicit AccessibleStatusLine(QWidget *line)
        : QAccessibleWidget(line, QAccessible::StatusBar)
    { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (widget()->accessibleName().isEmpty())
            state.invisible = true;
        return state;
    }
};

template<typename Class> bool is(const QString &className)
{
    return className == QLatin1StringView(Class::staticMetaObject.className());
}

QAccessibleInterface *interfaceFor(const QString &className, QObject *object)
{
    if (object == QCoreApplication::instance())
        return new AccessibleApplication;
    if (!object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (is<TForm>(className) && widget->isWindow())
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (is<TPanel>(className))
        return new QAccessibleWidget(widget, QAccessible::Heading);
    if (is<Announcement>(className))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    if (is<StatusLine>(className))
        return new AccessibleStatusLine(widget);
    return nullptr;
}

} // namespace

void Accessibility::install()
{
    QAccessible::installFactory(interfaceFor);
}
