#include "statusline.h"

StatusLine::StatusLine(QWidget *window)
    : QWidget(window)
{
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
