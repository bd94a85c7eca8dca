#pragma once

// A list box that tells a screen reader what it lists: once items have been
// added, and the handler that added them has returned, its label and all its
// items are announced in one line, "Unsortiert: 17, 7, 98". Nothing changes
// on the screen.

#include "queuedcall.h"

#include <QListWidget>

class TListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit TListBox(QWidget *parent = nullptr);

    // The label and the items as one line.
    QString Contents() const;

private:
    void announce();

    QueuedCall announceSoon_;
};
