// The four commands worked through the real controls: which buttons can be
// used in each state, what the lists hold after every step, and the program
// information message.

#include "runtime.h"
#include "window.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stateTable_data();
    void stateTable();
    void generateListsTenNewValues();
    void sortListsTheSameValuesAscending();
    void generateAgainEmptiesBothListsFirst();
    void fillDrawsFromTheSeededSource();
    void valuesCoverTheWholeRange();

    void information_data();
    void information();
    void informationBlocksTheWindow();

private:
    void step(const QString &what);

    Window w;
};

void TestCommands::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QObject::connect")));
    QVERIFY(w.open());
}

void TestCommands::cleanup()
{
    w.form.reset();
}

// One user action: "click NAME", or a key with an optional "Alt+".
void TestCommands::step(const QString &what)
{
    if (what.startsWith("click ")) {
        auto *control = w.form->findChild<QWidget *>(what.mid(6));
        QVERIFY2(control, qPrintable(what));
        w.click(control);
    } else if (what == "Enter") {
        w.type(Qt::Key_Return);
    } else if (what == "Tab") {
        w.type(Qt::Key_Tab);
    } else if (what.startsWith("Alt+") && what.size() == 5) {
        w.type(Qt::Key(what.at(4).unicode()), Qt::AltModifier);
    } else {
        QFAIL(qPrintable("unknown step " + what));
    }
}

void TestCommands::stateTable_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("erzeugen");
    QTest::addColumn<bool>("sortieren");
    QTest::addColumn<int>("unsorted");
    QTest::addColumn<int>("sorted");
    QTest::addColumn<int>("messages");

    const QString generate = "click BitBtnErzeugen";
    const QString sort = "click BitBtnBubbleSort";
    const QString inform = "click BitBtnInformation";

    QTest::newRow("at start") << QStringList {} << true << false << 0 << 0 << 0;
    QTest::newRow("generate") << QStringList { generate } << false << true << 10 << 0 << 0;
    QTest::newRow("generate, sort")
        << QStringList { generate, sort } << true << false << 10 << 10 << 0;
    QTest::newRow("generate, sort, generate")
        << QStringList { generate, sort, generate } << false << true << 10 << 0 << 0;
    QTest::newRow("greyed sort at start") << QStringList { sort } << true << false << 0 << 0 << 0;
    QTest::newRow("greyed generate twice")
        << QStringList { generate, generate } << false << true << 10 << 0 << 0;
    QTest::newRow("greyed sort twice")
        << QStringList { generate, sort, sort } << true << false << 10 << 10 << 0;
    QTest::newRow("information on the way")
        << QStringList { inform, generate, inform, sort, inform } << true << false << 10 << 10 << 3;
    QTest::newRow("clicks on the lists")
        << QStringList { "click LstBoxUnsortiert", generate, "click LstBoxSortiert", sort } << true
        << false << 10 << 10 << 0;
    // "Erzeugen" greys itself before "Sortieren" is enabled, so the focus
    // moves on to "Information", and a second Enter opens the message.
    QTest::newRow("Enter, Enter") << QStringList { "Enter", "Enter" } << false << true << 10 << 0
                                  << 1;
    QTest::newRow("Enter, Alt+S, Alt+E")
        << QStringList { "Enter", "Alt+S", "Alt+E" } << false << true << 10 << 0 << 0;
    QTest::newRow("Alt+E, Alt+E") << QStringList { "Alt+E", "Alt+E" } << false << true << 10 << 0
                                  << 0;
    QTest::newRow("Alt+E, Tab round to Sortieren, Enter")
        << QStringList { "Alt+E", "Tab", "Tab", "Enter" } << true << false << 10 << 10 << 0;
    QTest::newRow("two whole rounds by keyboard")
        << QStringList { "Enter", "Alt+S", "Alt+I", "Alt+E", "Alt+S" } << true << false << 10 << 10
        << 1;
}

void TestCommands::stateTable()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, erzeugen);
    QFETCH(bool, sortieren);
    QFETCH(int, unsorted);
    QFETCH(int, sorted);
    QFETCH(int, messages);

    MessageAnswerer answerer(MessageAnswerer::PressEsc);
    for (const QString &what : steps) {
        step(what);
        if (QTest::currentTestFailed())
            return;
        // Whatever came before, the window is in one of its three states.
        const bool readyToSort = w.bitBtnBubbleSort->isEnabled();
        QCOMPARE(w.bitBtnErzeugen->isEnabled(), !readyToSort);
        QCOMPARE(w.lstBoxSortiert->count(), readyToSort ? 0 : w.lstBoxUnsortiert->count());
        QVERIFY(w.bitBtnInformation->isEnabled());
        QVERIFY(w.bitBtnSchliessen->isEnabled());
        QVERIFY(w.form->isVisible());
    }

    QCOMPARE(w.bitBtnErzeugen->isEnabled(), erzeugen);
    QCOMPARE(w.bitBtnBubbleSort->isEnabled(), sortieren);
    QCOMPARE(w.lstBoxUnsortiert->count(), unsorted);
    QCOMPARE(w.lstBoxSortiert->count(), sorted);
    QCOMPARE(answerer.seen.size(), messages);
    if (sorted) {
        QList<int> ascending = Window::numbers(w.lstBoxUnsortiert);
        std::sort(ascending.begin(), ascending.end());
        QCOMPARE(Window::numbers(w.lstBoxSortiert), ascending);
    }
}

void TestCommands::generateListsTenNewValues()
{
    w.click(w.bitBtnErzeugen);

    const QStringList texts = Window::texts(w.lstBoxUnsortiert);
    QCOMPARE(texts.size(), 10);
    for (const QString &text : texts) {
        bool isNumber = false;
        const int value = text.toInt(&isNumber);
        QVERIFY2(isNumber && value >= 1 && value <= 100, qPrintable(text));
        QCOMPARE(text, QString::number(value));
    }
    QCOMPARE(w.lstBoxSortiert->count(), 0);
    QVERIFY(!w.lstBoxUnsortiert->verticalScrollBar()->isVisible());
    // The focus left the greyed button for the next one that could be used
    // at that moment.
    QCOMPARE(QApplication::focusWidget(), w.bitBtnInformation);
}

void TestCommands::sortListsTheSameValuesAscending()
{
    w.click(w.bitBtnErzeugen);
    const QStringList drawn = Window::texts(w.lstBoxUnsortiert);

    w.click(w.bitBtnBubbleSort);

    QCOMPARE(Window::texts(w.lstBoxUnsortiert), drawn);
    QList<int> ascending = Window::numbers(w.lstBoxUnsortiert);
    std::sort(ascending.begin(), ascending.end());
    QCOMPARE(Window::numbers(w.lstBoxSortiert), ascending);
    QVERIFY(!w.lstBoxSortiert->verticalScrollBar()->isVisible());
    QCOMPARE(QApplication::focusWidget(), w.bitBtnInformation);
}

void TestCommands::generateAgainEmptiesBothListsFirst()
{
    w.click(w.bitBtnErzeugen);
    w.click(w.bitBtnBubbleSort);

    // The lists' models tell the order of events: both lists are emptied
    // before the first new value arrives.
    QStringList events;
    QObject listening;
    connect(w.lstBoxUnsortiert->model(), &QAbstractItemModel::modelReset, &listening,
            [&] { events.append("unsorted emptied"); });
    connect(w.lstBoxSortiert->model(), &QAbstractItemModel::modelReset, &listening,
            [&] { events.append("sorted emptied"); });
    connect(w.lstBoxUnsortiert->model(), &QAbstractItemModel::rowsInserted, &listening,
            [&] { events.append("value"); });
    w.click(w.bitBtnErzeugen);

    QCOMPARE(events.mid(0, 2), QStringList({ "unsorted emptied", "sorted emptied" }));
    QCOMPARE(events.mid(2), QStringList(10, QStringLiteral("value")));
    QCOMPARE(w.lstBoxSortiert->count(), 0);
}

void TestCommands::fillDrawsFromTheSeededSource()
{
    // The generator is seeded once, when the window is created; each fill
    // draws the next ten values 0..99 and shows each plus one.
    SetRandSeed(20261222);
    QStringList expected;
    for (int i = 0; i < 20; ++i)
        expected.append(QString::number(Random(100) + 1));
    SetRandSeed(20261222);

    w.click(w.bitBtnErzeugen);
    QCOMPARE(Window::texts(w.lstBoxUnsortiert), expected.mid(0, 10));
    w.click(w.bitBtnBubbleSort);
    w.click(w.bitBtnErzeugen);
    QCOMPARE(Window::texts(w.lstBoxUnsortiert), expected.mid(10));
}

void TestCommands::valuesCoverTheWholeRange()
{
    SetRandSeed(1);
    QList<int> seen;
    for (int round = 0; round < 100; ++round) {
        w.bitBtnErzeugen->click();
        seen += Window::numbers(w.lstBoxUnsortiert);
        w.bitBtnBubbleSort->click();
    }
    QCOMPARE(seen.size(), 1000);
    QCOMPARE(*std::min_element(seen.begin(), seen.end()), 1);
    QCOMPARE(*std::max_element(seen.begin(), seen.end()), 100);
}

void TestCommands::information_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("answer");

    const QStringList atStart;
    const QStringList readyToSort = { "click BitBtnErzeugen" };
    const QStringList afterSort = { "click BitBtnErzeugen", "click BitBtnBubbleSort" };

    QTest::newRow("at start, Enter") << atStart << int(MessageAnswerer::PressEnter);
    QTest::newRow("at start, Esc") << atStart << int(MessageAnswerer::PressEsc);
    QTest::newRow("ready to sort, OK clicked") << readyToSort << int(MessageAnswerer::ClickOk);
    QTest::newRow("ready to sort, box closed") << readyToSort << int(MessageAnswerer::CloseBox);
    QTest::newRow("after a sort, Esc") << afterSort << int(MessageAnswerer::PressEsc);
    QTest::newRow("after a sort, Enter") << afterSort << int(MessageAnswerer::PressEnter);
}

void TestCommands::information()
{
    QFETCH(QStringList, before);
    QFETCH(int, answer);

    for (const QString &what : before)
        step(what);
    const QStringList unsorted = Window::texts(w.lstBoxUnsortiert);
    const QStringList sorted = Window::texts(w.lstBoxSortiert);
    const bool erzeugen = w.bitBtnErzeugen->isEnabled();
    const bool sortieren = w.bitBtnBubbleSort->isEnabled();

    MessageAnswerer answerer { MessageAnswerer::Answer(answer) };
    w.click(w.bitBtnInformation);

    QCOMPARE(answerer.seen.size(), 1);
    const MessageAnswerer::Seen &box = answerer.seen.constFirst();
    QCOMPARE(box.title, QStringLiteral("Informationen"));
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.buttons, QStringList { "OK" });
    QVERIFY(box.defaultAndEscapeAreOne);
    QCOMPARE(box.text.split(u'\n'), informationLines());

    QCOMPARE(Window::texts(w.lstBoxUnsortiert), unsorted);
    QCOMPARE(Window::texts(w.lstBoxSortiert), sorted);
    QCOMPARE(w.bitBtnErzeugen->isEnabled(), erzeugen);
    QCOMPARE(w.bitBtnBubbleSort->isEnabled(), sortieren);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestCommands::informationBlocksTheWindow()
{
    QRect boxGeometry;
    MessageAnswerer answerer(MessageAnswerer::PressEsc, [&] {
        // While the box is open, a click that reaches the window from the
        // screen does nothing.
        const QPoint erzeugen = w.bitBtnErzeugen->geometry().center();
        QTest::mouseClick(w.form->windowHandle(), Qt::LeftButton, {}, erzeugen);
        boxGeometry = QApplication::activeModalWidget()->frameGeometry();
    });
    w.click(w.bitBtnInformation);

    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(w.lstBoxUnsortiert->count(), 0);
    QVERIFY(w.bitBtnErzeugen->isEnabled());
    QCOMPARE(boxGeometry.center(), w.form->screen()->geometry().center());
}

KALVERO_WINDOW_TEST_MAIN(TestCommands)
#include "tst_commands.moc"
