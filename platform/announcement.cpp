#include "announcement.h"

#include "statusline.h"

#include <QAccessible>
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

// Shown anew to assistive technology, not to the window system: the widget
// itself stays shown, as hiding and showing a widget has Qt ask the window
// system where the pointer is.
void Announcement::announce(const QString &news)
{
    text_->setText(news);
    status_->keep(news);
    if (!isVisibleTo(window()))
        show();
    QAccessibleEvent hidden(this, QAccessible::ObjectHide);
    QAccessible::updateAccessibility(&hidden);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    emit announced(news);
}

QString Announcement::news() const
{
    return text_->text();
}
