// The window as it stands after start: its controls with their places, sizes,
// captions and fonts at the screen's density, their order, and what the
// keyboard and the close button do in it.

#include "window.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <stdexcept>

namespace {

int atScreen(int designPixels, const QWidget *window)
{
    return static_cast<int>(std::lround(designPixels * window->logicalDpiY() / 120.0));
}

} // namespace

class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void densityIsTheTestedOne();
    void windowFrame();
    void controls_data();
    void controls();
    void heading();
    void creationAndTabOrder();
    void initialState();

    void keys_data();
    void keys();
    void closeButtonClosesWithoutItsHandler();
    void closingByTheWindowManagerNeedsNoAnswer();
    void failureInAHandlerIsShownAndSurvived();
    void titleFromTheExecutable_data();
    void titleFromTheExecutable();

private:
    void enterState(const QString &state);

    Window w;
};

void TestWindow::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QObject::connect")));
    QVERIFY(w.open());
}

void TestWindow::cleanup()
{
    w.form.reset();
}

void TestWindow::densityIsTheTestedOne()
{
    const int expected = qEnvironmentVariableIntValue("QT_FONT_DPI");
    if (expected == 0)
        QSKIP("QT_FONT_DPI is not set: the layout is checked at the screen's own density");
    QCOMPARE(w.form->logicalDpiY(), expected);
    QCOMPARE(w.form->devicePixelRatioF(), 1.0);
}

void TestWindow::windowFrame()
{
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Kalvero (V1.0)"));
    const QSize client(atScreen(338, w.form.get()), atScreen(321, w.form.get()));
    QCOMPARE(w.form->size(), client);
    QCOMPARE(w.form->minimumSize(), client);
    QCOMPARE(w.form->maximumSize(), client);
    QCOMPARE(w.form->font().family(), QStringLiteral("Arial"));
    QCOMPARE(w.form->font().pixelSize(), atScreen(13, w.form.get()));
    QCOMPARE(QFontInfo(w.form->font()).family(), QStringLiteral("Liberation Sans"));
    QVERIFY(!QApplication::windowIcon().isNull());

    const QRect screen = w.form->screen()->geometry();
    QCOMPARE(w.form->frameGeometry().center(), screen.center());
}

void TestWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("design");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("fontHeight");
    QTest::addColumn<bool>("bold");

    QTest::newRow("LblUnsortiert")
        << "LblUnsortiert" << QRect(16, 104, 65, 16) << "Unsortiert:" << 13 << true;
    QTest::newRow("LblSortiert") << "LblSortiert" << QRect(112, 104, 51, 16) << "Sortiert:" << 13
                                 << true;
    QTest::newRow("PnlUeberschrift")
        << "PnlUeberschrift" << QRect(16, 16, 305, 57) << "Kalvero (V1.0)" << 27 << true;
    QTest::newRow("LstBoxUnsortiert")
        << "LstBoxUnsortiert" << QRect(16, 128, 73, 177) << "" << 13 << false;
    QTest::newRow("LstBoxSortiert")
        << "LstBoxSortiert" << QRect(112, 128, 73, 177) << "" << 13 << false;
    QTest::newRow("BitBtnErzeugen")
        << "BitBtnErzeugen" << QRect(216, 128, 105, 30) << "&Erzeugen" << 13 << false;
    QTest::newRow("BitBtnBubbleSort")
        << "BitBtnBubbleSort" << QRect(216, 168, 105, 30) << "&Sortieren" << 13 << false;
    QTest::newRow("BitBtnInformation")
        << "BitBtnInformation" << QRect(216, 235, 105, 30) << "&Information" << 13 << false;
    QTest::newRow("BitBtnSchliessen")
        << "BitBtnSchliessen" << QRect(216, 275, 105, 30) << "&Schließen" << 13 << false;
}

void TestWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, design);
    QFETCH(QString, caption);
    QFETCH(int, fontHeight);
    QFETCH(bool, bold);

    auto *control = w.form->findChild<QWidget *>(name);
    QVERIFY(control);
    const QWidget *form = w.form.get();
    QCOMPARE(control->geometry(),
             QRect(atScreen(design.x(), form), atScreen(design.y(), form),
                   atScreen(design.width(), form), atScreen(design.height(), form)));
    QCOMPARE(control->property("text").toString(), caption);
    QCOMPARE(control->font().pixelSize(), atScreen(fontHeight, form));
    QCOMPARE(control->font().bold(), bold);
    QCOMPARE(QFontInfo(control->font()).family(), QStringLiteral("Liberation Sans"));
    if (auto *button = qobject_cast<TBitBtn *>(control)) {
        QVERIFY(!button->icon().isNull());
        QCOMPARE(button->iconSize(), QSize(atScreen(20, form), atScreen(20, form)));
    }
    if (auto *list = qobject_cast<QListWidget *>(control)) {
        QCOMPARE(list->gridSize().height(), atScreen(16, form));
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(!list->isSortingEnabled());
        QCOMPARE(list->accessibleName(),
                 w.form->findChild<QLabel *>(name.replace("LstBox", "Lbl"))->text().chopped(1));
    }
}

void TestWindow::heading()
{
    QLabel *panel = w.pnlUeberschrift;
    QCOMPARE(panel->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    QCOMPARE(panel->frameShape(), QFrame::Panel);
    QCOMPARE(panel->frameShadow(), QFrame::Raised);
    QCOMPARE(panel->lineWidth(), 1);
    QCOMPARE(panel->alignment(), Qt::AlignCenter);
    QCOMPARE(panel->accessibleName(), panel->text());
    QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(panel);
    QVERIFY(heading);
    QCOMPARE(heading->role(), QAccessible::Heading);
    QCOMPARE(heading->text(QAccessible::Name), panel->text());
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(w.form.get());
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Kalvero (V1.0)"));
}

void TestWindow::creationAndTabOrder()
{
    QStringList created;
    for (QObject *child : w.form->children()) {
        if (child->isWidgetType())
            created.append(child->objectName());
    }
    QCOMPARE(created,
             QStringList({ "LblUnsortiert", "LblSortiert", "PnlUeberschrift", "LstBoxUnsortiert",
                           "LstBoxSortiert", "BitBtnErzeugen", "BitBtnBubbleSort",
                           "BitBtnInformation", "BitBtnSchliessen" }));

    QStringList tabStops;
    QWidget *next = w.bitBtnErzeugen;
    do {
        if (next->focusPolicy() & Qt::TabFocus)
            tabStops.append(next->objectName());
        next = next->nextInFocusChain();
    } while (next != w.bitBtnErzeugen);
    QCOMPARE(tabStops,
             QStringList({ "BitBtnErzeugen", "BitBtnBubbleSort", "BitBtnInformation",
                           "BitBtnSchliessen" }));
    QCOMPARE(w.lstBoxUnsortiert->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(w.lstBoxSortiert->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(w.pnlUeberschrift->focusPolicy(), Qt::NoFocus);

    // Tab walks the enabled buttons only, and wraps.
    QCOMPARE(QApplication::focusWidget(), w.bitBtnErzeugen);
    const QList<QWidget *> walk = { w.bitBtnInformation, w.bitBtnSchliessen, w.bitBtnErzeugen };
    for (QWidget *expected : walk) {
        w.type(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), expected);
    }
    w.type(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), w.bitBtnSchliessen);
}

void TestWindow::initialState()
{
    QCOMPARE(w.lstBoxUnsortiert->count(), 0);
    QCOMPARE(w.lstBoxSortiert->count(), 0);
    QCOMPARE(QApplication::focusWidget(), w.bitBtnErzeugen);
    QVERIFY(w.bitBtnErzeugen->isEnabled());
    QVERIFY(w.bitBtnErzeugen->isDefault());
    QVERIFY(!w.bitBtnBubbleSort->isEnabled());
    QVERIFY(w.bitBtnInformation->isEnabled());
    QVERIFY(w.bitBtnSchliessen->isEnabled());
    for (TBitBtn *button : w.buttons())
        QCOMPARE(button->isDefault(), button == w.bitBtnErzeugen);
    QCOMPARE(w.bitBtnErzeugen->kind(), TBitBtn::bkOK);
    QCOMPARE(w.bitBtnBubbleSort->kind(), TBitBtn::bkRetry);
    QCOMPARE(w.bitBtnInformation->kind(), TBitBtn::bkHelp);
    QCOMPARE(w.bitBtnSchliessen->kind(), TBitBtn::bkClose);

    // A greyed button ignores the mouse.
    QSignalSpy sorted(w.bitBtnBubbleSort, &QAbstractButton::clicked);
    w.click(w.bitBtnBubbleSort);
    QCOMPARE(sorted.count(), 0);
}

void TestWindow::enterState(const QString &state)
{
    if (state == "ready to sort" || state == "after a sort")
        w.click(w.bitBtnErzeugen);
    if (state == "after a sort")
        w.click(w.bitBtnBubbleSort);
}

void TestWindow::keys_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("clicked");

    const auto alt = Qt::KeyboardModifiers(Qt::AltModifier);
    const auto none = Qt::KeyboardModifiers(Qt::NoModifier);
    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);

    // Access keys: the first enabled button in creation order that carries the letter.
    QTest::newRow("Alt+E at start")
        << "start"
        << "BitBtnErzeugen" << int(Qt::Key_E) << alt << "BitBtnErzeugen";
    QTest::newRow("Alt+S at start closes")
        << "start"
        << "BitBtnErzeugen" << int(Qt::Key_S) << alt << "BitBtnSchliessen";
    QTest::newRow("Alt+S ready to sort sorts")
        << "ready to sort"
        << "BitBtnBubbleSort" << int(Qt::Key_S) << alt << "BitBtnBubbleSort";
    QTest::newRow("Alt+S after a sort closes")
        << "after a sort"
        << "BitBtnErzeugen" << int(Qt::Key_S) << alt << "BitBtnSchliessen";
    QTest::newRow("Alt+E ready to sort, Erzeugen greyed")
        << "ready to sort"
        << "BitBtnBubbleSort" << int(Qt::Key_E) << alt << "";
    QTest::newRow("Alt+I") << "start"
                           << "BitBtnErzeugen" << int(Qt::Key_I) << alt << "BitBtnInformation";
    QTest::newRow("Alt+E on a list")
        << "start"
        << "LstBoxUnsortiert" << int(Qt::Key_E) << alt << "BitBtnErzeugen";
    QTest::newRow("S alone on a button, ready to sort")
        << "ready to sort"
        << "BitBtnBubbleSort" << int(Qt::Key_S) << none << "BitBtnBubbleSort";
    QTest::newRow("S alone on a button at start")
        << "start"
        << "BitBtnInformation" << int(Qt::Key_S) << none << "BitBtnSchliessen";
    QTest::newRow("I alone on a button")
        << "start"
        << "BitBtnErzeugen" << int(Qt::Key_I) << none << "BitBtnInformation";
    QTest::newRow("E alone on a list") << "start"
                                       << "LstBoxUnsortiert" << int(Qt::Key_E) << none << "";
    QTest::newRow("Ctrl+E") << "start"
                            << "BitBtnErzeugen" << int(Qt::Key_E) << ctrl << "";
    QTest::newRow("Alt+X, no such key") << "start"
                                        << "BitBtnErzeugen" << int(Qt::Key_X) << alt << "";

    // Enter: the focused button, else the default button while it is enabled.
    QTest::newRow("Enter at start")
        << "start"
        << "BitBtnErzeugen" << int(Qt::Key_Return) << none << "BitBtnErzeugen";
    QTest::newRow("Enter on Information")
        << "start"
        << "BitBtnInformation" << int(Qt::Key_Return) << none << "BitBtnInformation";
    QTest::newRow("keypad Enter on a list at start")
        << "start"
        << "LstBoxSortiert" << int(Qt::Key_Enter) << none << "BitBtnErzeugen";
    QTest::newRow("Enter on a list, Erzeugen greyed")
        << "ready to sort"
        << "LstBoxUnsortiert" << int(Qt::Key_Return) << none << "";
    QTest::newRow("Enter ready to sort")
        << "ready to sort"
        << "BitBtnBubbleSort" << int(Qt::Key_Return) << none << "BitBtnBubbleSort";

    // Esc: no button is a cancel button.
    QTest::newRow("Esc at start") << "start"
                                  << "BitBtnErzeugen" << int(Qt::Key_Escape) << none << "";
    QTest::newRow("Esc on a list ready to sort")
        << "ready to sort"
        << "LstBoxUnsortiert" << int(Qt::Key_Escape) << none << "";
}

void TestWindow::keys()
{
    QFETCH(QString, state);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, clicked);

    enterState(state);
    auto *focusTarget = w.form->findChild<QWidget *>(focus);
    QVERIFY(focusTarget);
    focusTarget->setFocus();
    QCOMPARE(QApplication::focusWidget(), focusTarget);

    QList<std::shared_ptr<QSignalSpy>> spies;
    for (TBitBtn *button : w.buttons())
        spies.append(std::make_shared<QSignalSpy>(button, &QAbstractButton::clicked));
    MessageAnswerer answerer(MessageAnswerer::PressEsc);

    w.type(Qt::Key(key), modifiers);

    for (int i = 0; i < spies.size(); ++i) {
        const QString name = w.buttons()[i]->objectName();
        QVERIFY2(spies[i]->count() == (name == clicked ? 1 : 0), qPrintable(name));
    }
    QCOMPARE(answerer.seen.size(), clicked == "BitBtnInformation" ? 1 : 0);
    QCOMPARE(w.form->isVisible(), clicked != "BitBtnSchliessen");
}

void TestWindow::closeButtonClosesWithoutItsHandler()
{
    QSignalSpy handlerCalls(w.bitBtnSchliessen, &TBitBtn::OnClick);
    w.click(w.bitBtnSchliessen);
    QVERIFY(!w.form->isVisible());
    QCOMPARE(handlerCalls.count(), 0);
}

void TestWindow::closingByTheWindowManagerNeedsNoAnswer()
{
    enterState("ready to sort");
    MessageAnswerer answerer(MessageAnswerer::PressEsc);
    QVERIFY(w.form->close());
    QVERIFY(!w.form->isVisible());
    QCOMPARE(answerer.seen.size(), 0);
}

void TestWindow::failureInAHandlerIsShownAndSurvived()
{
    connect(w.bitBtnErzeugen, &TBitBtn::OnClick, w.form.get(),
            [] { throw std::runtime_error("Zu wenig Arbeitsspeicher."); });
    MessageAnswerer answerer(MessageAnswerer::ClickOk);

    w.click(w.bitBtnErzeugen);

    QCOMPARE(answerer.seen.size(), 1);
    const auto &box = answerer.seen.constFirst();
    QCOMPARE(box.title, static_cast<TApplication *>(qApp)->Title());
    QCOMPARE(box.title, QStringLiteral("tst_window"));
    QCOMPARE(box.text, QStringLiteral("Zu wenig Arbeitsspeicher."));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(w.lstBoxUnsortiert->count(), 10);

    w.click(w.bitBtnBubbleSort);
    QCOMPARE(w.lstBoxSortiert->count(), 10);
    QVERIFY(w.form->isVisible());
}

void TestWindow::titleFromTheExecutable_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");

    QTest::newRow("installed") << "/usr/bin/Kalvero"
                               << "Kalvero";
    QTest::newRow("upper case") << "/opt/KALVERO"
                                << "Kalvero";
    QTest::newRow("lower case first") << "kalVero"
                                      << "kalvero";
    QTest::newRow("everything from the first full stop") << "Kalvero.Test.bin"
                                                         << "Kalvero";
    QTest::newRow("full stop in a folder only") << "/home/a.b/Kalvero"
                                                << "Kalvero";
    QTest::newRow("umlaut") << "/tmp/SORTIERÜBUNG"
                            << "Sortierübung";
}

void TestWindow::titleFromTheExecutable()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(TApplication::TitleOf(path), title);
}

KALVERO_WINDOW_TEST_MAIN(TestWindow)
#include "tst_window.moc"
