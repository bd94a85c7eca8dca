#pragma once

// A push button with a kind. The kind gives the button a stock picture, shown
// left of the caption and greyed while the button is disabled, and some
// behaviour: bkOK makes it the form's default button, bkClose gives it the
// caption "&Schließen" when it has none of its own and makes a click close its
// window. Every other click is announced as OnClick. A click while a modal
// window other than the button's own is open does nothing.
//
// The picture (a Glyph) is drawn for the shades the style paints the face
// in, and drawn anew when the desktop changes the theme. A greyed caption
// stays greyed, and is drawn lighter where the theme greys it into the face
// itself. The button wears the focus mark (a FocusMark).

#include <QColor>
#include <QList>
#include <QPushButton>

class TBitBtn : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(Kind kind READ kind WRITE setKind)

public:
    enum Kind { bkCustom, bkOK, bkRetry, bkHelp, bkClose };
    Q_ENUM(Kind)

    explicit TBitBtn(QWidget *parent = nullptr);

    Kind kind() const { return kind_; }
    void setKind(Kind kind);

signals:
    void OnClick();

protected:
    void changeEvent(QEvent *event) override;

private:
    void handleClick();
    void showGlyph();
    QList<QColor> faceShades() const;
    void keepGreyedCaptionSeen();

    Kind kind_ = bkCustom;
    QList<QColor> face_;
    bool adapting_ = false;
};
