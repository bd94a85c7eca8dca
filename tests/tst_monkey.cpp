// A seeded random user: thousands of clicks on every control, greyed ones
// and the lists included, access keys with and without Alt, Enter, Esc, Tab,
// Shift+Tab and stray letters, and the information message answered every
// way. After every step the window must be in one of its three states, with
// lists that agree with the command that ran, and nothing else changed.
//
// A failing run names its seed and the step it failed at: the actions up to
// that step are the shortest prefix that fails, since every step is checked.

#include "runtime.h"
#include "window.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <random>

namespace {

constexpr int stepsPerSeed = 5000;
// Each seed becomes one data row, so a full run makes 3 × 5000 = 15,000 steps.
const QList<std::uint32_t> seeds = { 1, 2, 3 };

} // namespace

class TestMonkey : public QObject
{
    Q_OBJECT

private slots:
    void randomUse_data();
    void randomUse();

private:
    QString act(std::mt19937 &chance);
    QString violatedRule(const QStringList &unsortedBefore, const QStringList &sortedBefore,
                         bool generated, bool sorted) const;

    // Shared by all methods; its form is dropped and reopened whenever a step has closed it.
    Window w;
};

// Performs one random action on the open window and returns its label for the failure log. Greyed
// controls and labels are clicked like the others, because a click that must do nothing is tested
// too.
QString TestMonkey::act(std::mt19937 &chance)
{
    // The distribution includes both ends, so the upper one is count - 1: pick(4) gives 0 to 3.
    // The count must be at least 1.
    const auto pick
        = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(chance); };
    const QList<QWidget *> controls = {
        w.lblUnsortiert,    w.lblSortiert,       w.pnlUeberschrift,
        w.lstBoxUnsortiert, w.lstBoxSortiert,    w.bitBtnErzeugen,
        w.bitBtnBubbleSort, w.bitBtnInformation, w.bitBtnSchliessen,
    };
    const QList<Qt::Key> keys
        = { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Space, Qt::Key_E,
            Qt::Key_S,      Qt::Key_I,     Qt::Key_X,      Qt::Key_A,   Qt::Key_Down,  Qt::Key_Up };

    // Clicks and Alt keys get a quarter of the steps each. Case 2 spends half its quarter on
    // Shift+Tab and falls through with the rest, so plain keys get 1/4 + 1/8 = 3/8.
    switch (pick(4)) {
    case 0: {
        QWidget *control = controls[pick(int(controls.size()))];
        w.click(control);
        return "click " + control->objectName();
    }
    case 1: {
        const Qt::Key key = keys[pick(int(keys.size()))];
        w.type(key, Qt::AltModifier);
        return "Alt+" + QKeySequence(key).toString();
    }
    case 2:
        if (pick(2) == 0) {
            w.type(Qt::Key_Backtab, Qt::ShiftModifier);
            return "Shift+Tab";
        }
        [[fallthrough]];
    default: {
        const Qt::Key key = keys[pick(int(keys.size()))];
        w.type(key);
        return QKeySequence(key).toString();
    }
    }
}

// Returns the first broken rule as text, or an empty string when all hold. It reads the live
// controls, so the window must still be open, and at most one of the two flags may be true.
QString TestMonkey::violatedRule(const QStringList &unsortedBefore, const QStringList &sortedBefore,
                                 bool generated, bool sorted) const
{
    const bool readyToSort = w.bitBtnBubbleSort->isEnabled();
    // Exactly one of the two buttons may be enabled; equal values mean both or neither.
    if (w.bitBtnErzeugen->isEnabled() == readyToSort)
        return "Erzeugen and Sortieren are both enabled or both greyed";
    if (!w.bitBtnInformation->isEnabled() || !w.bitBtnSchliessen->isEnabled())
        return "Information or Schließen is greyed";
    // No focus at all is accepted; only a focused but disabled control breaks the rule.
    if (QWidget *focus = QApplication::focusWidget(); focus && !focus->isEnabled())
        return "the focus is on a greyed control";

    const QStringList unsorted = Window::texts(w.lstBoxUnsortiert);
    const QStringList sortedTexts = Window::texts(w.lstBoxSortiert);
    if (generated && sorted)
        return "one step both generated and sorted";
    if (generated) {
        if (unsorted.size() != 10 || !sortedTexts.isEmpty() || !readyToSort)
            return "Erzeugen did not list a new series alone";
        for (const QString &text : unsorted) {
            const int value = text.toInt();
            // Text that is no number converts to 0 and fails the lower bound. Converting back also
            // rejects spellings such as "007", which reads as 7 but is not "7".
            if (value < 1 || value > 100 || text != QString::number(value))
                return "a drawn value is not a number from 1 to 100: " + text;
        }
    } else if (sorted) {
        // The expected order is numeric: compared as text, "100" would come before "42".
        QList<int> ascending;
        for (const QString &text : unsortedBefore)
            ascending.append(text.toInt());
        std::sort(ascending.begin(), ascending.end());
        if (unsorted != unsortedBefore || Window::numbers(w.lstBoxSortiert) != ascending
            || readyToSort)
            return "Sortieren did not list the series ascending";
    } else if (unsorted != unsortedBefore || sortedTexts != sortedBefore) {
        return "a list changed without a command";
    }
    // Holds after every step, whatever ran. With both lists empty, Sortieren must be greyed; with
    // ten unsorted values and an empty second list, enabled; once the second list is filled,
    // greyed again.
    if (readyToSort != (unsorted.size() == 10 && sortedTexts.isEmpty()))
        return "the lists do not fit the button states";
    return {};
}

void TestMonkey::randomUse_data()
{
    QTest::addColumn<std::uint32_t>("seed");
    for (std::uint32_t seed : seeds)
        QTest::addRow("seed %u", seed) << seed;
}

void TestMonkey::randomUse()
{
    QFETCH(std::uint32_t, seed);
    // A failed row returns before the reset at the end, so a window left over from it is dropped
    // here.
    w.form.reset();
    std::mt19937 chance(seed);
    // Answers are drawn from the same generator as the actions, so one seed fixes both. An extra
    // draw anywhere shifts everything that follows it.
    MessageAnswerer answerer(
        [&] { return MessageAnswerer::Answer(std::uniform_int_distribution<int>(0, 3)(chance)); });

    QStringList actions;
    int windows = 0;
    for (int step = 0; step < stepsPerSeed; ++step) {
        if (!w.form || !w.form->isVisible()) {
            w.form.reset();
            QVERIFY(w.open());
            // The series has its own random source, seeded here so that its values repeat with the
            // run: seed 2 with a window opened at step index 40 gives 42.
            SetRandSeed(seed + std::uint32_t(step));
            ++windows;
            actions.append("-- a new window");
        }
        // The spies are new in each step, so their counts cover that step alone. They must follow
        // the reopening above, since they attach to the current window's buttons.
        QSignalSpy generated(w.bitBtnErzeugen, &TBitBtn::OnClick);
        QSignalSpy sorted(w.bitBtnBubbleSort, &TBitBtn::OnClick);
        // Schließen is watched through clicked, because closing by this button does not emit
        // OnClick.
        QSignalSpy closing(w.bitBtnSchliessen, &QAbstractButton::clicked);
        const QStringList unsortedBefore = Window::texts(w.lstBoxUnsortiert);
        const QStringList sortedBefore = Window::texts(w.lstBoxSortiert);

        actions.append(act(chance));

        QString broken;
        // Tested first, because the == 1 comparisons below would pass a count of 2 on as "did not
        // run".
        if (generated.count() > 1 || sorted.count() > 1)
            broken = "a command ran twice in one step";
        else if (w.form->isVisible())
            broken = violatedRule(unsortedBefore, sortedBefore, generated.count() == 1,
                                  sorted.count() == 1);
        else if (closing.count() != 1)
            broken = "the window closed without Schließen";
        // Checked even when the window has closed, and it replaces any rule found above.
        if (QApplication::activeModalWidget())
            broken = "a message box stayed open";

        if (!broken.isEmpty()) {
            qWarning().noquote() << "seed" << seed << "fails after step" << step + 1 << ":"
                                 << broken << "\nthe steps:" << actions.join(", ");
            QFAIL("the monkey broke a rule; the seed and the steps are above");
        }
    }
    qInfo("monkey: seed %u, %d steps, %d windows, %d information messages", seed, stepsPerSeed,
          windows, int(answerer.seen.size()));
    w.form.reset();
}

KALVERO_WINDOW_TEST_MAIN(TestMonkey)
#include "tst_monkey.moc"
