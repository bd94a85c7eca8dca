#pragma once

// The form class the program's window derives from.
//
// A form is built from its stored definition by its constructor; the
// application then calls AfterConstruction(), which adapts the sizes of the
// definition to the screen and announces OnCreate, before the form is first
// shown. The definition gives every position, size and font height in pixels
// at its pixelsPerInch; a font height is a control's dynamic property
// "fontHeight". The form is drawn at the scale of the screen it stands on
// (ScreenScale), or smaller where that would not fit on the screen: all of it
// at one scale, so that it keeps its proportions. When that scale changes
// while the form is shown, with the density or on a move to a screen of
// another scale, it is drawn again from its definition at the new one.
//
// Its frame is fixed: it can be moved, minimised and closed, not resized or
// maximised, and it says so to the window manager.
//
// The keyboard follows the form's own rules, not Qt's, which FormKeyboard
// holds; the form asks it first whenever Qt would move the focus on.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class FormKeyboard;
class QScreen;
class ScreenCentring;

class TForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int pixelsPerInch READ pixelsPerInch WRITE setPixelsPerInch)

public:
    explicit TForm(QWidget *parent = nullptr);

    template<typename Form> static std::unique_ptr<Form> Create()
    {
        auto form = std::make_unique<Form>();
        form->AfterConstruction();
        return form;
    }

    void AfterConstruction();
    void Close();

    int pixelsPerInch() const { return pixelsPerInch_; }
    void setPixelsPerInch(int pixelsPerInch) { pixelsPerInch_ = pixelsPerInch; }

signals:
    void OnCreate();

protected:
    bool focusNextPrevChild(bool next) override;

private:
    struct DesignedControl
    {
        QWidget *control;
        QRect geometry;
        QSize iconSize;
        QSize gridSize;
        int lineWidth;
    };

    void rememberDesign();
    double screenScale() const;
    void scaleTo(double scale);
    void fitInto(QSize room);
    void followScreen(QScreen *screen);
    void refit();

    int pixelsPerInch_ = 96;
    QSize designSize_;
    std::vector<DesignedControl> design_;
    double scale_ = 1;
    double screenScale_ = 0; // the screen's scale the form was last drawn for
    ScreenCentring *centring_ = nullptr;
    QMetaObject::Connection densityWatch_;
    QPointer<FormKeyboard> keyboard_;
};
