#include "announcement.h"

#include "statusline.h"

#include <QLabel>

Announcement *Announcement::of(QWidget *window)
{
    if (auto *existing = window->findChild<Announcement *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new Announcement(window);
}

Announcement::Announcement(QWidget *window)
    : QWidget(window)
    , text_(new QLabel(this))
    , status_(new StatusLine(window))
{
    setObjectName(QStringLiteral("Announcement"));
    setGeometry(0, 0, 0, 0);
    text_->setGeometry(0, 0, 0, 0);
}

void Announcement::announce(const QString &news)
{
    hide();
    text_->setText(news);
    show();
    status_->keep(news);
}

QString Announcement::news() const
{
    return text_->text();
}
