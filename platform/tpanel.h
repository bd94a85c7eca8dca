#pragma once

// A panel that carries a caption: a label with a raised frame, which a screen
// reader presents as a heading.
//
// Its caption keeps the colour it is given (the heading's navy) wherever that
// can be read against the window's background, and else is drawn in that
// colour lightened, or darkened, until it can: on a dark or a white-on-black
// theme navy becomes a light blue. Its bevel's lines are drawn darker, or
// lighter, where they would not stand out against the window, so that the
// panel's edge shows on every theme. It follows the theme when the desktop
// changes it.

#include <QColor>
#include <QLabel>

class TPanel : public QLabel
{
    Q_OBJECT

public:
    explicit TPanel(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void keepColoursSeen();

    QColor designed_;
    QColor shown_;
    bool adapting_ = false;
};
