#pragma once

// The form class the program's window derives from.
//
// A form is built from its stored definition by its constructor; the
// application then calls AfterConstruction(), which adapts the sizes of the
// definition to the screen and announces OnCreate, before the form is first
// shown. The definition gives every position, size and font height in pixels
// at its pixelsPerInch; a font height is a control's dynamic property
// "fontHeight". The form is drawn at the screen's density, or smaller where
// that would not fit on the screen: all of it at one scale, so that it keeps
// its proportions. A scale the user asks for on top of the density (Qt's
// QT_SCALE_FACTOR, which the application takes over) applies to all of it.
// When the density changes while the form is shown, it is drawn again from
// its definition at the new one.
//
// Its frame is fixed: it can be moved, minimised and closed, not resized or
// maximised, and it says so to the window manager.
//
// The keyboard follows the form's own rules, not Qt's: Enter clicks the focused
// button or else the default button, Esc does nothing, and an access key (with
// Alt, or alone while a button has the focus) clicks the first enabled button,
// in creation order, whose caption carries that letter. Only the button that
// Enter would click shows as the default, on the screen and to a screen
// reader; the designed default button is the one Enter clicks while the
// focus is not on a button.
//
// When a handler greys the button that holds the focus, the focus stays there
// until the handler has returned and then moves, once, to the default button if
// it can be used, else where Tab would take it: the button the user will most
// likely want next. After a key, the button that holds the focus shows the
// style's focus frame too.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QAbstractButton;
class QPushButton;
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

    // The scale the user asks for on top of the screen's density; 1 unless
    // set before the first form is created.
    static double userScale() { return userScale_; }
    static void setUserScale(double scale) { userScale_ = scale; }

    void AfterConstruction();
    void Close();

    int pixelsPerInch() const { return pixelsPerInch_; }
    void setPixelsPerInch(int pixelsPerInch) { pixelsPerInch_ = pixelsPerInch; }

signals:
    void OnCreate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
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
    double densityScale() const;
    void scaleTo(double scale);
    void fitInto(QSize room);
    void followScreen(QScreen *screen);
    void refit();
    QAbstractButton *accessKeyTarget(const QKeyEvent *event) const;
    static bool isEnter(const QKeyEvent *event);
    QAbstractButton *enterTarget() const;
    QPushButton *defaultButton() const;
    void showDefault();
    void clickByKey(QAbstractButton *button);
    void moveFocusOn();

    static inline double userScale_ = 1;

    int pixelsPerInch_ = 96;
    QSize designSize_;
    std::vector<DesignedControl> design_;
    double scale_ = 1;
    double density_ = 0; // the density's scale the form was last drawn for
    ScreenCentring *centring_ = nullptr;
    QMetaObject::Connection densityWatch_;
    bool focusMoving_ = false;
    QPointer<QPushButton> designedDefault_;
};
