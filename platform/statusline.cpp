/*
 * The accessible name is the only store: keep() overwrites it and news() reads it back.
 */
#include "statusline.h"

StatusLine::StatusLine(QWidget *window)
    : QWidget(window)
{
    setObjectName(QStringLiteral("StatusLine"));
    setGeometry(0, 0, 0, 0);
}

void StatusLine::keep(const QString &news)
{
    setAccessibleName(news);
}

QString StatusLine::news() const
{
    return accessibleName();
}
