#pragma once

// The window's last piece of news, kept where a screen reader looks when the
// user asks for a window's status: a control of no size that assistive
// technology sees as the window's status bar, named by the news. Until there
// is news it tells assistive technology that it is not shown, and so is not
// found; after that it holds the latest. Nothing on the screen shows it, and a screen reader does
// not speak it of its own accord: a new name on a control without the focus is not news to it.

#include <QWidget>

class StatusLine : public QWidget
{
    Q_OBJECT

public:
    explicit StatusLine(QWidget *window);

    void keep(const QString &news);
    QString news() const;
};
