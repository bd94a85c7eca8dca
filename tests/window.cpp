#include "window.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QtTest>

bool Window::open()
{
    form = TForm::Create<TForm1>();
    lblUnsortiert = form->findChild<QLabel *>("LblUnsortiert");
    lblSortiert = form->findChild<QLabel *>("LblSortiert");
    pnlUeberschrift = form->findChild<QLabel *>("PnlUeberschrift");
    lstBoxUnsortiert = form->findChild<QListWidget *>("LstBoxUnsortiert");
    lstBoxSortiert = form->findChild<QListWidget *>("LstBoxSortiert");
    bitBtnErzeugen = form->findChild<TBitBtn *>("BitBtnErzeugen");
    bitBtnBubbleSort = form->findChild<TBitBtn *>("BitBtnBubbleSort");
    bitBtnInformation = form->findChild<TBitBtn *>("BitBtnInformation");
    bitBtnSchliessen = form->findChild<TBitBtn *>("BitBtnSchliessen");
    const QObject *controls[]
        = { lblUnsortiert,  lblSortiert,      pnlUeberschrift,   lstBoxUnsortiert, lstBoxSortiert,
            bitBtnErzeugen, bitBtnBubbleSort, bitBtnInformation, bitBtnSchliessen };
    for (const QObject *control : controls) {
        if (!control)
            return false;
    }
    form->show();
    return QTest::qWaitForWindowActive(form.get());
}

TBitBtn *Window::button(const QString &name) const
{
    return form->findChild<TBitBtn *>(name);
}

QList<TBitBtn *> Window::buttons() const
{
    return { bitBtnErzeugen, bitBtnBubbleSort, bitBtnInformation, bitBtnSchliessen };
}

QStringList Window::texts(const QListWidget *list)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        result.append(list->item(row)->text());
    return result;
}

QList<int> Window::numbers(const QListWidget *list)
{
    QList<int> result;
    for (const QString &text : texts(list))
        result.append(text.toInt());
    return result;
}

QStringList informationLines()
{
    QFile file(QStringLiteral(KALVERO_TEST_DATA "/information.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // The file ends its last line; the message does not.
    return QString::fromUtf8(file.readAll()).chopped(1).split(u'\n');
}

void Window::type(Qt::Key key, Qt::KeyboardModifiers modifiers) const
{
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target ? target : form.get(), key, modifiers);
    settle();
}

void Window::click(QWidget *control) const
{
    QTest::mouseClick(control, Qt::LeftButton);
    settle();
}

// What the handlers left for the event loop (the focus moving on, news for a
// screen reader) is done before the user's next input can arrive.
void Window::settle()
{
    QCoreApplication::sendPostedEvents();
}

MessageAnswerer::MessageAnswerer(Answer answer, std::function<void()> whileOpen)
    : MessageAnswerer([answer] { return answer; })
{
    whileOpen_ = std::move(whileOpen);
}

MessageAnswerer::MessageAnswerer(std::function<Answer()> chooseAnswer)
    : chooseAnswer_(std::move(chooseAnswer))
{
    timer_.setInterval(0);
    timer_.callOnTimeout(this, &MessageAnswerer::look);
    timer_.start();
}

void MessageAnswerer::look()
{
    // Any message box that shows is answered, modal or not, so that a test of
    // one that is not modal fails on what it saw instead of waiting for ever.
    QPointer<QMessageBox> box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<QMessageBox *>(window); !box && found && found->isVisible())
            box = found;
    }
    if (!box || box == actingOn_)
        return;
    Seen what;
    what.title = box->windowTitle();
    what.text = box->text();
    what.icon = box->icon();
    for (QAbstractButton *button : box->buttons())
        what.buttons.append(button->text());
    what.defaultAndEscapeAreOne
        = box->defaultButton() && box->defaultButton() == box->escapeButton();
    what.modal = box->isModal() && QApplication::activeModalWidget() == box;
    // A box that opens while the test acts on the first is answered at once.
    if (whileOpen_ && !actingOn_) {
        // A timer does not fire again while its own call runs: a second one
        // answers the boxes that open meanwhile.
        QTimer meanwhile;
        meanwhile.setInterval(0);
        meanwhile.callOnTimeout(this, &MessageAnswerer::look);
        meanwhile.start();
        actingOn_ = box;
        whileOpen_();
        actingOn_ = nullptr;
    }
    seen.append(what);

    switch (chooseAnswer_()) {
    case PressEnter:
        QTest::keyClick(box, Qt::Key_Return);
        break;
    case PressEsc:
        QTest::keyClick(box, Qt::Key_Escape);
        break;
    case ClickOk:
        if (!box->buttons().isEmpty())
            QTest::mouseClick(box->buttons().constFirst(), Qt::LeftButton);
        break;
    case CloseBox:
        box->close();
        break;
    }
}
