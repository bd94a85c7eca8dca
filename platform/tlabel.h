#pragma once

// A label that, while it sizes itself automatically (the default), grows to
// the size of its caption when it is first shown and whenever its font or its
// size changes, so that a caption is never clipped. It keeps its
// place, and its own size where the caption fits in it.

#include <QLabel>

class TLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)

public:
    explicit TLabel(QWidget *parent = nullptr);

    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool autoSize);

protected:
    bool event(QEvent *event) override;

private:
    void fitCaption();

    bool autoSize_ = true;
};
