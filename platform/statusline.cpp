#include "statusline.h"

#include <QAccessibleWidget>

namespace {

QAccessibleInterface *statusBarFor(const QString &, QObject *object)
{
    if (auto *line = qobject_cast<StatusLine *>(object))
        return new QAccessibleWidget(line, QAccessible::StatusBar);
    return nullptr;
}

} // namespace

StatusLine::StatusLine(QWidget *window)
    : QWidget(window)
{
    static const bool installed = (QAccessible::installFactory(statusBarFor), true);
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("StatusLine"));
    setGeometry(0, 0, 0, 0);
    hide();
}

void StatusLine::keep(const QString &news)
{
    setAccessibleName(news);
    show();
}

QString StatusLine::news() const
{
    return accessibleName();
}
