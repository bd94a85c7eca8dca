#pragma once

// A panel that carries a caption: a label with a raised frame, which a screen
// reader presents as a heading.

#include <QLabel>

class TPanel : public QLabel
{
    Q_OBJECT

public:
    explicit TPanel(QWidget *parent = nullptr);
};
