// The number series without its window: the bubble sort, counted comparison by
// comparison and exchange by exchange, and the random source and decimal text
// the series is filled and shown with.

#include "bubblesort.h"
#include "runtime.h"

#include <QtTest>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// A series element that counts what the sort does with it: every comparison,
// and every value held aside, which happens once per exchange. Its tag records
// where it stood before the sort.
struct Probe
{
    int value;
    int tag;

    // Static, because the sort copies elements freely and the totals must outlive each copy. Tests
    // that sort twice have to reset them in between.
    static inline int comparisons = 0;
    static inline int exchanges = 0;

    Probe(int v, int t)
        : value(v)
        , tag(t)
    { }
    // Declaring this copy constructor suppresses the implicit move constructor, so a value moved
    // aside is counted as well. The assignments that complete an exchange are not counted.
    Probe(const Probe &other)
        : value(other.value)
        , tag(other.tag)
    {
        ++exchanges;
    }
    Probe &operator=(const Probe &) = default;

    // The only ordering operator offered, so the sort has to compare with >. It is false for equal
    // values, which therefore give no reason to exchange.
    bool operator>(const Probe &other) const
    {
        ++comparisons;
        return value > other.value;
    }
};

// Builds the sort's input, tagging each element with its index, and leaves both counters at zero.
std::vector<Probe> probesOf(const QList<int> &values)
{
    std::vector<Probe> probes;
    probes.reserve(static_cast<std::size_t>(values.size()));
    for (int i = 0; i < values.size(); ++i)
        probes.emplace_back(values[i], i);
    // Reset last, so nothing done while filling the vector counts. Returning the vector hands over
    // its storage and copies no element.
    Probe::comparisons = 0;
    Probe::exchanges = 0;
    return probes;
}

QList<int> valuesOf(const std::vector<Probe> &probes)
{
    QList<int> values;
    // Taken by reference: a copy would raise the exchange count, which sorts() checks after
    // calling this function.
    for (const Probe &probe : probes)
        values.append(probe.value);
    return values;
}

QList<std::int32_t> draws(int count, std::int32_t range)
{
    QList<std::int32_t> values;
    for (int i = 0; i < count; ++i)
        values.append(Random(range));
    return values;
}

} // namespace

class TestSeries : public QObject
{
    Q_OBJECT

private slots:
    void sorts_data();
    void sorts();
    void sortingASortedSeriesChangesNothing();

    void randomStaysInItsRange_data();
    void randomStaysInItsRange();
    void randomIsUniform();
    void seedRepeatsASeries();
    void randomizeSeedsFromTheClock();

    void intToStr_data();
    void intToStr();
};

void TestSeries::sorts_data()
{
    QTest::addColumn<QList<int>>("series");
    QTest::addColumn<int>("comparisons");
    QTest::addColumn<int>("exchanges");

    // Each pair is compared once, so ten elements need 10 × 9 / 2 = 45 comparisons in whatever
    // order they come. Exchanges equal the pairs standing in the wrong order: none here, all 45
    // when descending.
    QTest::newRow("ten ascending") << QList<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } << 45 << 0;
    QTest::newRow("ten descending") << QList<int> { 10, 9, 8, 7, 6, 5, 4, 3, 2, 1 } << 45 << 45;
    QTest::newRow("ten equal") << QList<int> { 7, 7, 7, 7, 7, 7, 7, 7, 7, 7 } << 45 << 0;
    // The values with smaller ones behind them add up to the exchanges: 5 for 42, 2 for 7, 7 for
    // 100, 2 for the second 7, 3 for 63, 2 for the second 42 and 2 for 99, making 23.
    QTest::newRow("ten drawn, with repeats")
        << QList<int> { 42, 7, 100, 7, 1, 63, 42, 99, 1, 18 } << 45 << 23;
    QTest::newRow("ten, the largest first")
        << QList<int> { 100, 1, 2, 3, 4, 5, 6, 7, 8, 9 } << 45 << 9;
    // Four elements make 4 × 3 / 2 = 6 comparisons. The first 7 passes 3 and 1, the 3 passes 1,
    // and the second 7 passes 1: four exchanges.
    QTest::newRow("repeats side by side") << QList<int> { 7, 3, 7, 1 } << 6 << 4;
    QTest::newRow("two in order") << QList<int> { 1, 2 } << 1 << 0;
    QTest::newRow("two out of order") << QList<int> { 2, 1 } << 1 << 1;
    QTest::newRow("one") << QList<int> { 5 } << 0 << 0;
    // No pairs exist, so nothing may be compared; a loop bound of size minus one in an unsigned
    // type would wrap around here.
    QTest::newRow("empty") << QList<int> {} << 0 << 0;
}

void TestSeries::sorts()
{
    QFETCH(QList<int>, series);
    QFETCH(int, comparisons);
    QFETCH(int, exchanges);

    std::vector<Probe> probes = probesOf(series);
    bubbleSort(probes);

    QList<int> ascending = series;
    std::sort(ascending.begin(), ascending.end());
    QCOMPARE(valuesOf(probes), ascending);
    QCOMPARE(Probe::comparisons, comparisons);
    QCOMPARE(Probe::exchanges, exchanges);
    // Stability: equal values are neighbours after sorting, and their original indexes must still
    // rise. Starting at 1 skips empty and single-element series.
    for (std::size_t i = 1; i < probes.size(); ++i) {
        if (probes[i - 1].value == probes[i].value)
            QVERIFY2(probes[i - 1].tag < probes[i].tag, "equal values changed places");
    }
}

void TestSeries::sortingASortedSeriesChangesNothing()
{
    std::vector<Probe> probes = probesOf({ 42, 7, 100, 7, 1, 63, 42, 99, 1, 18 });
    bubbleSort(probes);
    const QList<int> once = valuesOf(probes);
    Probe::comparisons = 0;
    Probe::exchanges = 0;

    bubbleSort(probes);

    QCOMPARE(valuesOf(probes), once);
    // The full 45 comparisons are expected even on sorted input, so a sort that stops early after
    // a pass without exchanges would fail here.
    QCOMPARE(Probe::comparisons, 45);
    QCOMPARE(Probe::exchanges, 0);
}

void TestSeries::randomStaysInItsRange_data()
{
    QTest::addColumn<std::int32_t>("range");
    QTest::addColumn<std::int32_t>("highest");

    QTest::newRow("the series' range") << 100 << 99;
    QTest::newRow("a single value") << 1 << 0;
    QTest::newRow("no range") << 0 << 0;
    // For ranges of zero or below, the lowest and highest draw must both be 0, so every draw is 0.
    QTest::newRow("a negative range") << -5 << 0;
}

void TestSeries::randomStaysInItsRange()
{
    QFETCH(std::int32_t, range);
    QFETCH(std::int32_t, highest);

    SetRandSeed(1);
    // With 5000 draws from 100 values, both 0 and 99 are practically certain to appear, so the
    // checks below prove that the ends are reached as well as not exceeded.
    const QList<std::int32_t> values = draws(5000, range);

    QCOMPARE(*std::min_element(values.begin(), values.end()), 0);
    QCOMPARE(*std::max_element(values.begin(), values.end()), highest);
}

void TestSeries::randomIsUniform()
{
    // 100 000 draws from 0..99: each value is expected 1000 times, give or take
    // about 31; a bias of a few per cent lies well outside the bounds.
    SetRandSeed(20261222);
    std::vector<int> counts(100);
    for (std::int32_t value : draws(100000, 100))
        ++counts[static_cast<std::size_t>(value)];
    const auto [fewest, most] = std::minmax_element(counts.begin(), counts.end());
    // The bounds lie 130 from the expected 1000, about four times the usual spread of 31. The
    // fixed seed makes the outcome the same on each run.
    QVERIFY2(*fewest > 870, qPrintable(QString::number(*fewest)));
    QVERIFY2(*most < 1130, qPrintable(QString::number(*most)));
}

void TestSeries::seedRepeatsASeries()
{
    SetRandSeed(7);
    const QList<std::int32_t> first = draws(10, 100);
    SetRandSeed(7);
    QCOMPARE(draws(10, 100), first);
    // A neighbouring seed must give another series, which rules out a generator that ignores its
    // seed.
    SetRandSeed(8);
    QVERIFY(draws(10, 100) != first);
}

void TestSeries::randomizeSeedsFromTheClock()
{
    // A set drops duplicates, so its size reaches 5 only if all five series differ. The calls
    // follow each other at once, so seeds must differ even between calls made in quick succession.
    std::set<QList<std::int32_t>> series;
    for (int run = 0; run < 5; ++run) {
        Randomize();
        series.insert(draws(10, 100));
    }
    QCOMPARE(series.size(), std::size_t(5));
}

void TestSeries::intToStr_data()
{
    QTest::addColumn<std::int32_t>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("smallest value of the series") << 1 << "1";
    QTest::newRow("two digits") << 42 << "42";
    QTest::newRow("largest value of the series") << 100 << "100";
    QTest::newRow("zero") << 0 << "0";
    QTest::newRow("negative") << -7 << "-7";
    // The upper limit of std::int32_t, 2^31 - 1, has to come out with all ten digits.
    QTest::newRow("largest 32-bit") << 2147483647 << "2147483647";
}

void TestSeries::intToStr()
{
    QFETCH(std::int32_t, value);
    QFETCH(QString, text);
    QCOMPARE(IntToStr(value), text);
}

QTEST_GUILESS_MAIN(TestSeries)
#include "tst_series.moc"
