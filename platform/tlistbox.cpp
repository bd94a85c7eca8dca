/*
 * Inserted rows request a queued call, which hands the window's Announcement the whole list, not
 * just the new rows.
 */
#include "tlistbox.h"

#include "announcement.h"
#include "listcolours.h"

#include <QLabel>
#include <QStringList>

TListBox::TListBox(QWidget *parent)
    : QListWidget(parent)
    , announceSoon_(this, [this] { announce(); })
{
    new ListColours(this);
    Announcement::of(window());
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { announceSoon_.request(); });
}

QString TListBox::Contents() const
{
    // A label whose buddy is this list overrides the accessible name; the last such label wins.
    QString caption = accessibleName();
    if (parentWidget()) {
        for (const QLabel *label : parentWidget()->findChildren<QLabel *>()) {
            if (label->buddy() == this)
                caption = label->text();
        }
    }
    QStringList texts;
    for (int row = 0; row < count(); ++row)
        texts.append(item(row)->text());
    return caption + u' ' + texts.join(QStringLiteral(", "));
}

void TListBox::announce()
{
    // The list may have been emptied or hidden since the request.
    if (count() > 0 && isVisible())
        Announcement::of(window())->announce(Contents());
}
