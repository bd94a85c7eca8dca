#pragma once

// The form class the program's window derives from.
//
// A form is built from its stored definition by its constructor; the
// application then calls AfterConstruction(), which adapts the sizes of the
// definition to the screen and announces OnCreate, before the form is first
// shown. The definition gives every position, size and font height in pixels
// at its pixelsPerInch; a font height is a control's dynamic property
// "fontHeight".
//
// The keyboard follows the form's own rules, not Qt's: Enter clicks the focused
// button or else the default button, Esc does nothing, and an access key (with
// Alt, or alone while a button has the focus) clicks the first enabled button,
// in creation order, whose caption carries that letter.
//
// When a handler greys the button that holds the focus, the focus stays there
// until the handler has returned and then moves, once, to the default button if
// it can be used, else where Tab would take it: the button the user will most
// likely want next. After a key, the button that holds the focus shows its
// focus frame.

#include <QWidget>

#include <memory>

class QAbstractButton;
class QPushButton;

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
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void scaleToScreen();
    QAbstractButton *accessKeyTarget(const QKeyEvent *event) const;
    static bool isEnter(const QKeyEvent *event);
    QAbstractButton *enterTarget() const;
    QPushButton *defaultButton() const;
    void clickByKey(QAbstractButton *button);
    void moveFocusOn();

    int pixelsPerInch_ = 96;
    bool focusMoving_ = false;
};
