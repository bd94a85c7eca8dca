// The four commands worked through the real controls: which buttons can be
// used in each state, what the lists hold after every step, and the program
// information message.

#include "announcement.h"
#include "messagedlg.h"
#include "runtime.h"
#include "screenscale.h"
#include "statusline.h"
#include "window.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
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
    void messageFindsTheBoxsParts_data();
    void messageFindsTheBoxsParts();
    void messageKeepsItsKeys_data();
    void messageKeepsItsKeys();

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

namespace {

// One line of the message's text as its label lays it out: what it says, how
// wide it would be on one line, and the visual lines it takes.
struct LaidOutLine
{
    QString text;
    qreal unwrapped = 0;
    int visualLines = 0;
};

// The label of a message box is text-selectable, so it lays its text out in
// a document of its own, at its width, each line of the text a paragraph.
// Read from there after the label has drawn itself, the lines are those on
// the screen, in whatever face the desktop gives the message. The rectangle
// is the one the drawn lines take in the label.
QList<LaidOutLine> laidOut(QLabel *label, QRectF &inked)
{
    label->grab();
    const QTextDocument *document = label->findChild<QTextDocument *>();
    if (!document)
        return {};
    const QFontMetricsF metrics(label->font());
    QList<LaidOutLine> lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        const QRectF paragraph = document->documentLayout()->blockBoundingRect(block);
        inked |= QRectF(paragraph.left(), paragraph.top(), 0, paragraph.height());
        for (int i = 0; i < layout->lineCount(); ++i)
            inked |= layout->lineAt(i).naturalTextRect().translated(paragraph.topLeft());
        lines.append(
            { block.text(), metrics.horizontalAdvance(block.text()), layout->lineCount() });
    }
    return lines;
}

QString described(const QList<LaidOutLine> &lines)
{
    QStringList parts;
    for (const LaidOutLine &line : lines)
        parts.append(QStringLiteral("%1 on %2 (%3 px)")
                         .arg(line.text)
                         .arg(line.visualLines)
                         .arg(line.unwrapped));
    return parts.join(QStringLiteral("; "));
}

} // namespace

// The message is the window's dialog, centred on the screen; each of its lines
// stands on one line where the screen's free area can hold it, also where
// that is wider than Qt would make a message box; the box is no wider and no
// higher than its text needs, and the text stands whole inside it. Its
// picture, its button and its margins are as Qt's style draws them at 96 dpi,
// times the screen's scale. What is looked at is the text as the label lays
// it out and draws it, whatever face the desktop's fonts give it.
void TestCommands::informationKeepsItsLines()
{
    QWidget *owner = nullptr;
    QRect boxGeometry;
    QRect labelGeometry;
    QRect pictureGeometry;
    QSize picture;
    QSize button;
    QList<LaidOutLine> lines;
    QRectF inked;
    MessageAnswerer answerer(MessageAnswerer::PressEsc, [&] {
        QWidget *box = QApplication::activeModalWidget();
        owner = box->parentWidget();
        boxGeometry = box->frameGeometry();
        auto *text = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(text);
        labelGeometry = text->geometry();
        lines = laidOut(text, inked);
        if (auto *icon = box->findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label"))) {
            picture = icon->pixmap().size();
            pictureGeometry = icon->geometry();
        }
        if (auto *ok = box->findChild<QPushButton *>())
            button = ok->size();
    });
    w.click(w.bitBtnInformation);
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(owner, w.form.get());
    const QPointF off
        = (QRectF(boxGeometry).center() - QRectF(w.form->screen()->geometry()).center())
        * w.form->devicePixelRatioF();
    QVERIFY2(std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1,
             qPrintable(QStringLiteral("%1, %2 screen pixels off").arg(off.x()).arg(off.y())));

    // The picture, the button and the margins grow with the scale from their
    // size at 96 dpi: the picture's art, 32 pixels, Qt's narrowest button
    // with a caption, 80 pixels wide, and the margins of a window.
    const double scale = ScreenScale::of(w.form->screen()).design;
    QCOMPARE(picture, QSize(32, 32) * scale);
    QVERIFY2(button.width() >= std::lround(80 * scale),
             qPrintable(QStringLiteral("OK is %1 wide").arg(button.width())));
    QImage at96(1, 1, QImage::Format_RGB32);
    at96.setDotsPerMeterX(std::lround(96 / 0.0254));
    at96.setDotsPerMeterY(std::lround(96 / 0.0254));
    QStyleOption window;
    window.state = QStyle::State_Window;
    window.fontMetrics = QFontMetrics(QApplication::font(), &at96);
    const int margin = static_cast<int>(
        std::lround(w.form->style()->pixelMetric(QStyle::PM_LayoutTopMargin, &window) * scale));
    QCOMPARE(pictureGeometry.topLeft(), QPoint(margin, margin));
    QVERIFY2(QRect(QPoint(), boxGeometry.size()).contains(labelGeometry),
             qPrintable(QDebug::toString(labelGeometry) + QStringLiteral(" in a box ")
                        + QDebug::toString(boxGeometry.size())));
    const QSize label = labelGeometry.size();
    QVERIFY2(!lines.isEmpty(), "the message's label lays out no text");
    QStringList texts;
    qreal widest = 0;
    for (const LaidOutLine &line : lines) {
        texts.append(line.text);
        widest = std::max(widest, line.unwrapped);
    }
    QCOMPARE(texts, informationLines());
    // No line is cut off: all of them lie within the label.
    QVERIFY2(QRectF(QPointF(), QSizeF(label)).adjusted(-0.5, -0.5, 0.5, 0.5).contains(inked),
             qPrintable(QStringLiteral("the lines take %1 in a label of %2")
                            .arg(QDebug::toString(inked), QDebug::toString(label))));
    // What stands beside the text, frame and all.
    const int beside = boxGeometry.width() - label.width();
    const int free = w.form->screen()->availableGeometry().width();
    if (widest + 1 + beside <= free) {
        // Every line fits: each stands on one line, the text is as wide as
        // its longest line with the pixel the text cursor may take, and as
        // high as its lines.
        for (const LaidOutLine &line : lines)
            QVERIFY2(line.visualLines == 1,
                     qPrintable(QStringLiteral("wrapped in a box %1 wide on a free area %2 wide: ")
                                    .arg(boxGeometry.width())
                                    .arg(free)
                                + described(lines)));
        QVERIFY2(label.width() >= widest && label.width() <= widest + 2,
                 qPrintable(QStringLiteral("%1 for %2").arg(label.width()).arg(widest)));
        QVERIFY2(std::abs(label.height() - inked.height()) < 1,
                 qPrintable(QStringLiteral("%1 high for lines %2 high")
                                .arg(label.height())
                                .arg(inked.height())));
    } else {
        // The box takes the free area's width, and a line wraps only where it
        // is wider than that leaves it.
        QVERIFY2(std::abs(boxGeometry.width() - free) <= 1,
                 qPrintable(QStringLiteral("the box is %1 wide on a free area %2 wide")
                                .arg(boxGeometry.width())
                                .arg(free)));
        for (const LaidOutLine &line : lines)
            QVERIFY2((line.visualLines == 1) == (line.unwrapped <= label.width() - 1)
                         || std::abs(line.unwrapped - label.width()) <= 1,
                     qPrintable(described(lines)));
    }
}

// Wherever the window stands, the message stands on the same screen, centred
// there, and whole in the screen's free area: on a screen too small for its
// lines, they wrap at that area's whole width rather than run off it, and
// where its type is made smaller than the desktop's, it is the largest that
// fits: the same box in a type one pixel larger, its lines taking the free
// area's whole width, would not.
void TestCommands::informationStandsWithItsWindow()
{
    for (const QScreen *screen : QGuiApplication::screens()) {
        w.form->move(screen->geometry().center() - w.form->rect().center());
        QTRY_COMPARE(w.form->screen(), screen);
        QRect box;
        QString text;
        int wrapped = 0;
        int type = 0;
        QSize larger;
        MessageAnswerer answerer(MessageAnswerer::PressEsc, [&] {
            auto *message = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(message);
            box = message->frameGeometry();
            auto *label = message->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            text = label->text();
            QRectF inked;
            for (const LaidOutLine &line : laidOut(label, inked))
                wrapped += line.visualLines > 1;
            type = QFontInfo(label->font()).pixelSize();
            if (type >= QFontInfo(QApplication::font()).pixelSize())
                return;
            QFont font = message->font();
            font.setPixelSize(type + 1);
            message->setFont(font);
            const int frame = message->frameGeometry().width() - message->width();
            label->setMinimumWidth(screen->availableGeometry().width() - frame
                                   - (message->width() - label->width()));
            message->setText(message->text());
            larger = message->frameGeometry().size();
        });
        w.click(w.bitBtnInformation);
        QCOMPARE(answerer.seen.size(), 1);
        const QString where = screen->name() + QStringLiteral(": ");
        const QSize room = screen->availableGeometry().size();
        QVERIFY2(!wrapped || box.width() >= room.width() - 1,
                 qPrintable(where
                            + QStringLiteral("%1 of its lines wrap, in a box %2 wide in the free "
                                             "area %3 wide")
                                  .arg(wrapped)
                                  .arg(box.width())
                                  .arg(room.width())));
        QVERIFY2(larger.isEmpty() || larger.width() > room.width()
                     || larger.height() > room.height(),
                 qPrintable(where
                            + QStringLiteral("the message's type, %1 px, could be a pixel larger: "
                                             "the box would be %2 in the free area %3")
                                  .arg(type)
                                  .arg(QDebug::toString(larger), QDebug::toString(room))));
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

// The message wraps its text and sizes its picture through two children of
// Qt's message box that Qt names but does not document. A Qt that names or
// nests them otherwise would leave the lines unwrapped and the picture at
// Qt's own size without a word: this says which part went missing.
void TestCommands::messageFindsTheBoxsParts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("holdsTheText");

    QTest::newRow("the text") << "qt_msgbox_label" << true;
    QTest::newRow("the picture") << "qt_msgboxex_icon_label" << false;
}

void TestCommands::messageFindsTheBoxsParts()
{
    QFETCH(QString, name);
    QFETCH(bool, holdsTheText);

    QString found;
    MessageAnswerer answerer(MessageAnswerer::PressEsc, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        const auto *part = box->findChild<QLabel *>(name);
        if (!part)
            found = QStringLiteral("none");
        else if (holdsTheText && part->text() != box->text())
            found = QStringLiteral("a label with the text \"%1\"").arg(part->text());
        else if (!holdsTheText && part->pixmap().isNull())
            found = QStringLiteral("a label without a picture");
    });
    w.click(w.bitBtnInformation);
    QCOMPARE(answerer.seen.size(), 1);
    QVERIFY2(found.isEmpty(),
             qPrintable(QStringLiteral("To fit %1 to the screen, the message looks for the label "
                                       "\"%2\" in Qt %3's message box and finds %4: this Qt "
                                       "names or places that part of QMessageBox otherwise")
                            .arg(QString::fromUtf8(QTest::currentDataTag()), name,
                                 QString::fromLatin1(qVersion()), found)));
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

// What reaches assistive technology, in order, while it lives: the focus
// arriving on a control, and the window's news being shown to it.
class Listener : public QObject
{
public:
    explicit Listener(Announcement *announcement)
    {
        qApp->installEventFilter(this);
        connect(announcement, &Announcement::announced, this,
                [this](const QString &news) { heard.append("news " + news); });
    }

    ~Listener() override { qApp->removeEventFilter(this); }

    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    QStringList heard;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType())
            heard.append("focus " + watched->objectName());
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
    QStringList heard;
    {
        const Listener listener(Announcement::of(w.form.get()));
        step(steps.last());
        heard = listener.heard;
    }

    auto *filled = w.form->findChild<QListWidget *>(list);
    QVERIFY(filled);
    const QString label = list == "LstBoxUnsortiert" ? "Unsortiert: " : "Sortiert: ";
    QCOMPARE(heard,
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
    // The window's status holds the same news, the latest, to be asked for again.
    const QList<StatusLine *> lines = w.form->findChildren<StatusLine *>();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.constFirst()->news(), announcements.constFirst()->news());
    QVERIFY(lines.constFirst()->isVisible());
    QVERIFY(lines.constFirst()->size().isEmpty());
    accessible = QAccessible::queryAccessibleInterface(lines.constFirst());
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::StatusBar);
    QCOMPARE(accessible->text(QAccessible::Name), announcements.constFirst()->news());
}

void TestCommands::messageKeepsItsKeys_data()
{
    QTest::addColumn<bool>("windowHasTheKeyboard");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("answer");

    for (const bool window : { true, false }) {
        const char *where = window ? "window has the keyboard" : "message has the keyboard";
        QTest::addRow("%s, Enter", where)
            << window << int(mbOK) << int(Qt::Key_Return) << int(Qt::NoModifier) << int(mbOK);
        QTest::addRow("%s, Enter on the keypad", where)
            << window << int(mbOK) << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << int(mbOK);
        QTest::addRow("%s, Esc", where) << window << int(mbOK | mbCancel) << int(Qt::Key_Escape)
                                        << int(Qt::NoModifier) << int(mbCancel);
        QTest::addRow("%s, Alt+N", where)
            << window << int(mbYes | mbNo) << int(Qt::Key_N) << int(Qt::AltModifier) << int(mbNo);
        QTest::addRow("%s, N", where)
            << window << int(mbYes | mbNo) << int(Qt::Key_N) << int(Qt::NoModifier) << int(mbNo);
    }
}

// Where the window system gives the keyboard to the window behind an open
// message (a click on the window, on Wayland), Enter, Esc and the message's
// access keys still answer the message, as they do where it has the keyboard
// itself, each key once.
void TestCommands::messageKeepsItsKeys()
{
    QFETCH(bool, windowHasTheKeyboard);
    QFETCH(int, buttons);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, answer);

    bool active = false;
    bool typedAtTheWindow = false;
    bool closed = false;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        active = QTest::qWaitFor([box] { return box->isActiveWindow(); });
        QWindow *keyboard = box->windowHandle();
        if (windowHasTheKeyboard) {
            w.form->activateWindow();
            typedAtTheWindow = QTest::qWaitFor(
                [this] { return QGuiApplication::focusWindow() == w.form->windowHandle(); });
            keyboard = w.form->windowHandle();
        }
        QTest::keyClick(keyboard, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // An access key clicks a moment later, as Qt's own do.
        closed = QTest::qWaitFor([box] { return !box->isVisible(); }, 1000);
        if (!closed)
            box->done(-1);
    });
    const TMsgDlgBtn answered
        = MessageDlg(QStringLiteral("Frage"), TMsgDlgType::mtConfirmation, TMsgDlgButtons(buttons));

    QVERIFY2(active, "the message never had the keyboard");
    QVERIFY2(typedAtTheWindow == windowHasTheKeyboard, "the window never had the keyboard");
    QVERIFY2(closed, "the key did not reach the message");
    QCOMPARE(int(answered), answer);
}

KALVERO_WINDOW_TEST_MAIN(TestCommands)
#include "tst_commands.moc"
