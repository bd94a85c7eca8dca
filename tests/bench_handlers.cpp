// How long the commands take in the running window, so that a regression in
// them shows: "Erzeugen", "Sortieren" and the bubble sort alone. A benchmark,
// not a test: it reports times and passes whatever they are.

#include "bubblesort.h"
#include "runtime.h"
#include "window.h"

#include <QtTest>

#include <numeric>
#include <vector>

class BenchHandlers : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(w.open()); }
    void cleanup() { w.form.reset(); }

    void generate()
    {
        QBENCHMARK
        {
            w.form->BitBtnErzeugenClick();
        }
        QCOMPARE(w.lstBoxUnsortiert->count(), 10);
    }

    void generateAndSort()
    {
        QBENCHMARK
        {
            w.form->BitBtnErzeugenClick();
            w.form->BitBtnBubbleSortClick();
        }
        QCOMPARE(w.lstBoxSortiert->count(), 10);
    }

    void bubbleSortOfTenDescending()
    {
        std::vector<std::int32_t> zahlen(10);
        QBENCHMARK
        {
            std::iota(zahlen.rbegin(), zahlen.rend(), 1);
            bubbleSort(zahlen);
        }
        QVERIFY(std::is_sorted(zahlen.begin(), zahlen.end()));
    }

private:
    Window w;
};

KALVERO_WINDOW_TEST_MAIN(BenchHandlers)
#include "bench_handlers.moc"
