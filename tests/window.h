#pragma once

// What the window tests share: the window built as the program builds it, its
// controls found by name, and a hand that answers message boxes.

#include "tapplication.h"
#include "tbitbtn.h"
#include "tlabel.h"
#include "uKalvero.h"

#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

struct Window
{
    std::unique_ptr<TForm1> form;
    QLabel *lblUnsortiert = nullptr;
    QLabel *lblSortiert = nullptr;
    QLabel *pnlUeberschrift = nullptr;
    QListWidget *lstBoxUnsortiert = nullptr;
    QListWidget *lstBoxSortiert = nullptr;
    TBitBtn *bitBtnErzeugen = nullptr;
    TBitBtn *bitBtnBubbleSort = nullptr;
    TBitBtn *bitBtnInformation = nullptr;
    TBitBtn *bitBtnSchliessen = nullptr;

    // Builds and shows the window; false if a control is missing or the window
    // never became active.
    bool open();

    TBitBtn *button(const QString &name) const;
    QList<TBitBtn *> buttons() const;
    static QStringList texts(const QListWidget *list);
    static QList<int> numbers(const QListWidget *list);

    // Types a key at whatever has the keyboard focus, as the keyboard would.
    void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    void click(QWidget *control) const;
    static void settle();
};

// Answers every message box that opens while it lives, in one of the ways a
// user can, and notes what each box showed.
class MessageAnswerer : public QObject
{
public:
    enum Answer { PressEnter, PressEsc, ClickOk, CloseBox };

    struct Seen
    {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        bool defaultAndEscapeAreOne = false;
        bool modal = false;
    };

    explicit MessageAnswerer(Answer answer, std::function<void()> whileOpen = {});
    // Answers each box in the way chooseAnswer() picks for it.
    explicit MessageAnswerer(std::function<Answer()> chooseAnswer);

    QList<Seen> seen;

private:
    void look();

    std::function<Answer()> chooseAnswer_;
    std::function<void()> whileOpen_;
    QPointer<QMessageBox> actingOn_;
    QTimer timer_;
};

// The tests run under the program's own application object, as the window does.
#define KALVERO_WINDOW_TEST_MAIN(TestClass)                                                        \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TApplication application(argv[0]);                                                         \
        application.Initialize();                                                                  \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

// The program information message, line by line, as the tests expect it.
QStringList informationLines();
