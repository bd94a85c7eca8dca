#pragma once

// News for a screen reader that nothing on the screen shows: a control of no
// size that assistive technology sees as a notification of its window, with
// the news as its text. It is shown anew to assistive technology with each
// piece of news, which is what makes a screen reader present it, and a
// screen reader that keeps a
// history of notifications keeps the text. The latest news is also kept in
// the window's status line, where the user can ask for it again. There is one
// for each window.

#include <QWidget>

class QLabel;
class StatusLine;

class Announcement : public QWidget
{
    Q_OBJECT

public:
    // The window's announcement, made when it is first asked for: best
    // before the window is first shown, which then shows it too.
    static Announcement *of(QWidget *window);

    void announce(const QString &news);
    QString news() const;

signals:
    // The news has been shown to assistive technology.
    void announced(const QString &news);

private:
    explicit Announcement(QWidget *window);

    QLabel *text_;
    StatusLine *status_;
};
