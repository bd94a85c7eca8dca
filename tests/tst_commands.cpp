// The four commands worked through the real controls: which buttons can be
// used in each state, what the lists hold after every step, and the program
// information message.

#include "announcement.h"
#include "runtime.h"
#include "window.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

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

    void focusFollowsTheWork_data();
    void focusFollowsTheWork();
    void focusMovesOnceTheHandlerHasReturned();
    void defaultMarkFollowsTheFocus_data();
    void defaultMarkFollowsTheFocus();
    void resultsAreAnnounced_data();
    void resultsAreAnnounced();

    void information_data();
    void information();
    void informationBlocksTheWindow_data();
    void informationBlocksTheWindow();
    void informationKeepsItsLines();
    void informationStandsWithItsWindow();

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
    if (what.startsWith("focus ")) {
        auto *control = w.form->findChild<QWidget *>(what.mid(6));
        QVERIFY2(control, qPrintable(what));
        control->setFocus(Qt::TabFocusReason);
    } else if (what.startsWith("click ")) {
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
    // The focus follows the work, so Enter again and again draws and sorts in turn.
    QTest::newRow("Enter, Enter") << QStringList { "Enter", "Enter" } << true << false << 10 << 10
                                  << 0;
    QTest::newRow("Enter, Enter, Enter")
        << QStringList { "Enter", "Enter", "Enter" } << false << true << 10 << 0 << 0;
    QTest::newRow("Enter, Alt+S, Alt+E")
        << QStringList { "Enter", "Alt+S", "Alt+E" } << false << true << 10 << 0 << 0;
    QTest::newRow("Alt+E, Alt+E") << QStringList { "Alt+E", "Alt+E" } << false << true << 10 << 0
                                  << 0;
    QTest::newRow("Alt+E, Tab round to Sortieren, Enter")
        << QStringList { "Alt+E", "Tab", "Tab", "Tab", "Enter" } << true << false << 10 << 10 << 0;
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
    // The focus left the greyed button for the next one, Sortieren.
    QCOMPARE(QApplication::focusWidget(), w.bitBtnBubbleSort);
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
    // The focus left the greyed button for the default button, Erzeugen.
    QCOMPARE(QApplication::focusWidget(), w.bitBtnErzeugen);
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
    QVERIFY(box.modal);
    QCOMPARE(box.text.split(u'\n'), informationLines());

    QCOMPARE(Window::texts(w.lstBoxUnsortiert), unsorted);
    QCOMPARE(Window::texts(w.lstBoxSortiert), sorted);
    QCOMPARE(w.bitBtnErzeugen->isEnabled(), erzeugen);
    QCOMPARE(w.bitBtnBubbleSort->isEnabled(), sortieren);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestCommands::informationBlocksTheWindow_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("input");

    for (const char *state : { "at start", "ready to sort" }) {
        for (const char *input : { "mouse", "access key", "accessibility action" })
            QTest::addRow("%s, %s", state, input) << state << input;
    }
}

// While the message is open, nothing in the window behind it can be set off:
// no button by the mouse, by its access key or by the action a screen reader
// or a switch device sends.
void TestCommands::informationBlocksTheWindow()
{
    QFETCH(QString, state);
    QFETCH(QString, input);

    if (state == "ready to sort")
        step("click BitBtnErzeugen");
    const QStringList unsorted = Window::texts(w.lstBoxUnsortiert);
    const bool readyToSort = w.bitBtnBubbleSort->isEnabled();
    QList<std::shared_ptr<QSignalSpy>> handlers;
    for (TBitBtn *button : w.buttons())
        handlers.append(std::make_shared<QSignalSpy>(button, &TBitBtn::OnClick));

    QStringList tried;
    bool modal = false;
    MessageAnswerer answerer(MessageAnswerer::PressEsc, [&] {
        modal = QApplication::activeModalWidget() != nullptr;
        for (TBitBtn *button : w.buttons()) {
            if (!button->isEnabled())
                continue;
            tried.append(button->objectName());
            if (input == "mouse") {
                QTest::mouseClick(w.form->windowHandle(), Qt::LeftButton, {},
                                  button->geometry().center());
            } else if (input == "access key") {
                const QKeySequence key = QKeySequence::mnemonic(button->text());
                QTest::keyClick(w.form.get(), Qt::Key(key[0].key()), Qt::AltModifier);
            } else {
                QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
                QSignalSpy clicked(button, &QAbstractButton::clicked);
                accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                // The action clicks a moment later, still while the message is open.
                QTRY_COMPARE(clicked.count(), 1);
            }
        }
    });
    w.click(w.bitBtnInformation);

    QCOMPARE(answerer.seen.size(), 1);
    QVERIFY(modal);
    QVERIFY(answerer.seen.constFirst().modal);
    QCOMPARE(tried.size(), 3);
    // Information ran once, to open the message; nothing ran while it was open.
    for (int i = 0; i < handlers.size(); ++i) {
        TBitBtn *button = w.buttons()[i];
        QVERIFY2(handlers[i]->size() == (button == w.bitBtnInformation ? 1 : 0),
                 qPrintable(button->objectName()));
    }
    QVERIFY(w.form->isVisible());
    QCOMPARE(Window::texts(w.lstBoxUnsortiert), unsorted);
    QCOMPARE(w.bitBtnBubbleSort->isEnabled(), readyToSort);

    // Once the message is gone, the window works as before.
    step(readyToSort ? "click BitBtnBubbleSort" : "click BitBtnErzeugen");
    QCOMPARE(w.bitBtnBubbleSort->isEnabled(), !readyToSort);
}

// The message is the window's dialog, centred on the screen; each of its lines
// stands on one line where it fits within half the screen's width, and the box
// is no wider than its text needs.
void TestCommands::informationKeepsItsLines()
{
    QWidget *owner = nullptr;
    QRect boxGeometry;
    int labelWidth = 0;
    int labelHeight = 0;
    QFontMetrics metrics(QApplication::font());
    QFont font;
    MessageAnswerer answerer(MessageAnswerer::PressEsc, [&] {
        QWidget *box = QApplication::activeModalWidget();
        owner = box->parentWidget();
        boxGeometry = box->frameGeometry();
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        labelWidth = label->width();
        labelHeight = label->height();
        metrics = label->fontMetrics();
        font = label->font();
    });
    w.click(w.bitBtnInformation);
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(owner, w.form.get());
    const QPointF off
        = (QRectF(boxGeometry).center() - QRectF(w.form->screen()->geometry()).center())
        * w.form->devicePixelRatioF();
    QVERIFY2(std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1,
             qPrintable(QStringLiteral("%1, %2 screen pixels off").arg(off.x()).arg(off.y())));

    const int half = w.form->screen()->geometry().width() / 2;
    int widest = 0;
    int lines = 0;
    for (const QString &line : informationLines()) {
        const int width = metrics.horizontalAdvance(line);
        widest = std::max(widest, width);
        lines += width <= half ? 1 : 2;
    }
    if (widest <= half) {
        // Every line fits: the text is as wide as its longest line, and as
        // high as its lines.
        QVERIFY2(labelWidth >= widest && labelWidth <= widest + 2,
                 qPrintable(QStringLiteral("%1 for %2").arg(labelWidth).arg(widest)));
        QCOMPARE(labelHeight,
                 metrics
                     .boundingRect(QRect(0, 0, labelWidth, 10000), Qt::TextWordWrap,
                                   informationLines().join(u'\n'))
                     .height());
        // The label lays its lines out in fractions of a pixel.
        QCOMPARE(qRound(labelHeight / QFontMetricsF(font).lineSpacing()),
                 informationLines().size());
    } else {
        QCOMPARE(labelWidth, half);
        QVERIFY(labelHeight / metrics.lineSpacing() >= lines);
    }
}

// Wherever the window stands, the message stands on the same screen, centred
// there, and whole in the screen's free area: on a screen too small for its
// lines, they wrap within that area rather than run off it.
void TestCommands::informationStandsWithItsWindow()
{
    for (const QScreen *screen : QGuiApplication::screens()) {
        w.form->move(screen->geometry().center() - w.form->rect().center());
        QTRY_COMPARE(w.form->screen(), screen);
        QRect box;
        QString text;
        MessageAnswerer answerer(MessageAnswerer::PressEsc, [&] {
            QWidget *message = QApplication::activeModalWidget();
            box = message->frameGeometry();
            text = message->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))->text();
        });
        w.click(w.bitBtnInformation);
        QCOMPARE(answerer.seen.size(), 1);
        const QString where = screen->name() + QStringLiteral(": ");
        QVERIFY2(screen->availableGeometry().contains(box),
                 qPrintable(where + QDebug::toString(box)));
        const double ratio = screen->devicePixelRatio();
        const QPointF off = (QRectF(box).center() - QRectF(screen->geometry()).center()) * ratio;
        QVERIFY2(std::abs(off.x()) <= std::max(1.0, ratio / 2)
                     && std::abs(off.y()) <= std::max(1.0, ratio / 2),
                 qPrintable(
                     where + QStringLiteral("%1, %2 screen pixels off").arg(off.x()).arg(off.y())));
        QCOMPARE(text, informationLines().join(u'\n'));
    }
}

void TestCommands::focusFollowsTheWork_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("focus");

    QTest::newRow("at start") << QStringList {} << "BitBtnErzeugen";
    QTest::newRow("Erzeugen by Enter") << QStringList { "Enter" } << "BitBtnBubbleSort";
    QTest::newRow("Erzeugen by Alt+E") << QStringList { "Alt+E" } << "BitBtnBubbleSort";
    QTest::newRow("Erzeugen by a click")
        << QStringList { "click BitBtnErzeugen" } << "BitBtnBubbleSort";
    QTest::newRow("Sortieren by Enter") << QStringList { "Enter", "Enter" } << "BitBtnErzeugen";
    QTest::newRow("Sortieren by Alt+S") << QStringList { "Enter", "Alt+S" } << "BitBtnErzeugen";
    QTest::newRow("Sortieren by a click")
        << QStringList { "click BitBtnErzeugen", "click BitBtnBubbleSort" } << "BitBtnErzeugen";
    QTest::newRow("Information by Alt+I") << QStringList { "Alt+I" } << "BitBtnErzeugen";
    QTest::newRow("Information by Enter on it, ready to sort")
        << QStringList { "Enter", "focus BitBtnInformation", "Enter" } << "BitBtnInformation";
    QTest::newRow("Erzeugen by Alt+E from Information")
        << QStringList { "focus BitBtnInformation", "Alt+E" } << "BitBtnInformation";
    QTest::newRow("Sortieren by Alt+S from Information")
        << QStringList { "Enter", "focus BitBtnInformation", "Alt+S" } << "BitBtnInformation";
    QTest::newRow("Erzeugen by Alt+E from Schließen")
        << QStringList { "focus BitBtnSchliessen", "Alt+E" } << "BitBtnSchliessen";
    QTest::newRow("Erzeugen by Enter on a list")
        << QStringList { "click LstBoxUnsortiert", "Enter" } << "LstBoxUnsortiert";
    QTest::newRow("Sortieren by Alt+S from Sortieren's neighbour")
        << QStringList { "Enter", "Tab", "Tab", "Tab", "Alt+S" } << "BitBtnErzeugen";
}

// When a command greys the button that holds the focus, the focus goes to the
// default button if it can be used, else to the next button that can.
void TestCommands::focusFollowsTheWork()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, focus);

    MessageAnswerer answerer(MessageAnswerer::PressEsc);
    for (const QString &what : steps)
        step(what);
    // The offscreen platform leaves the window inactive after a message.
    if (!w.form->isActiveWindow())
        w.form->activateWindow();
    QTRY_VERIFY(w.form->isActiveWindow());
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
}

void TestCommands::focusMovesOnceTheHandlerHasReturned()
{
    QStringList focusOnTheWay;
    QObject listening;
    connect(qApp, &QApplication::focusChanged, &listening,
            [&](QWidget *, QWidget *now) { focusOnTheWay.append(now ? now->objectName() : ""); });
    QString focusAtTheEndOfTheHandler;
    connect(w.bitBtnErzeugen, &TBitBtn::OnClick, &listening,
            [&] { focusAtTheEndOfTheHandler = QApplication::focusWidget()->objectName(); });

    step("Enter");

    QCOMPARE(focusAtTheEndOfTheHandler, QStringLiteral("BitBtnErzeugen"));
    QCOMPARE(focusOnTheWay, QStringList { "BitBtnBubbleSort" });
}

void TestCommands::defaultMarkFollowsTheFocus_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shownDefault");

    QTest::newRow("at start") << QStringList {} << "BitBtnErzeugen";
    QTest::newRow("Tab to Information") << QStringList { "Tab" } << "BitBtnInformation";
    QTest::newRow("Tab to Schließen") << QStringList { "Tab", "Tab" } << "BitBtnSchliessen";
    QTest::newRow("Tab round to Erzeugen")
        << QStringList { "Tab", "Tab", "Tab" } << "BitBtnErzeugen";
    QTest::newRow("focus on a list") << QStringList { "click LstBoxSortiert" } << "BitBtnErzeugen";
    QTest::newRow("Tab, then a list")
        << QStringList { "Tab", "click LstBoxUnsortiert" } << "BitBtnErzeugen";
    QTest::newRow("after Erzeugen") << QStringList { "Enter" } << "BitBtnBubbleSort";
    QTest::newRow("a list, Erzeugen greyed")
        << QStringList { "Enter", "click LstBoxUnsortiert" } << "";
    QTest::newRow("after Sortieren") << QStringList { "Enter", "Enter" } << "BitBtnErzeugen";
    QTest::newRow("Information by a click, ready to sort")
        << QStringList { "Enter", "click BitBtnInformation" } << "BitBtnInformation";
}

// Only the button that Enter would click shows as the default: the focused
// one, or Erzeugen while the focus is on a list and Erzeugen can be used.
void TestCommands::defaultMarkFollowsTheFocus()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, shownDefault);

    MessageAnswerer answerer(MessageAnswerer::PressEsc);
    for (const QString &what : steps)
        step(what);
    if (!w.form->isActiveWindow())
        w.form->activateWindow();
    QTRY_VERIFY(w.form->isActiveWindow());
    QStringList defaults;
    for (TBitBtn *button : w.buttons()) {
        if (button->isDefault())
            defaults.append(button->objectName());
    }
    QCOMPARE(defaults, shownDefault.isEmpty() ? QStringList() : QStringList { shownDefault });
    // Enter clicks that button.
    if (!shownDefault.isEmpty()) {
        QSignalSpy clicked(w.button(shownDefault), &QAbstractButton::clicked);
        step("Enter");
        QCOMPARE(clicked.count(), 1);
    }
}

namespace {

// What reaches assistive technology, in order: the focus arriving on a control,
// and a notification being shown with its text.
class Listener : public QObject
{
public:
    QStringList heard;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType())
            heard.append("focus " + watched->objectName());
        else if (auto *news = qobject_cast<Announcement *>(watched);
                 news && event->type() == QEvent::Show)
            heard.append("news " + news->news());
        return false;
    }
};

} // namespace

void TestCommands::resultsAreAnnounced_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("list");

    QTest::newRow("Erzeugen by Enter") << QStringList { "Enter" } << "BitBtnBubbleSort"
                                       << "LstBoxUnsortiert";
    QTest::newRow("Sortieren by Alt+S") << QStringList { "Enter", "Alt+S" } << "BitBtnErzeugen"
                                        << "LstBoxSortiert";
    QTest::newRow("Erzeugen by a click after a sort")
        << QStringList { "Enter", "Alt+S", "click BitBtnErzeugen" } << "BitBtnBubbleSort"
        << "LstBoxUnsortiert";
}

// After a command, a screen reader hears where the focus went and then, once,
// the list the command filled, introduced by its label, in its order.
void TestCommands::resultsAreAnnounced()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, focus);
    QFETCH(QString, list);

    for (int i = 0; i + 1 < steps.size(); ++i)
        step(steps[i]);
    Listener listener;
    qApp->installEventFilter(&listener);
    step(steps.last());
    qApp->removeEventFilter(&listener);

    auto *filled = w.form->findChild<QListWidget *>(list);
    QVERIFY(filled);
    const QString label = list == "LstBoxUnsortiert" ? "Unsortiert: " : "Sortiert: ";
    QCOMPARE(listener.heard,
             QStringList({ "focus " + focus, "news " + label + Window::texts(filled).join(", ") }));
    // One notification for the window, of no size, seen as such.
    const QList<Announcement *> announcements = w.form->findChildren<Announcement *>();
    QCOMPARE(announcements.size(), 1);
    QVERIFY(announcements.constFirst()->isVisible());
    QVERIFY(announcements.constFirst()->size().isEmpty());
    QAccessibleInterface *accessible
        = QAccessible::queryAccessibleInterface(announcements.constFirst());
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Notification);
}

KALVERO_WINDOW_TEST_MAIN(TestCommands)
#include "tst_commands.moc"
