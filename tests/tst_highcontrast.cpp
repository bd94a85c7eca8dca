// The palette the program draws in while the desktop asks for high contrast:
// every colour of it set, so that nothing of the desktop's own palette shows
// through; texts at 7:1 against what they stand on, dark on light except for
// the selection; greyed texts readable and dimmer; edges at 3:1.

#include "contrast.h"
#include "highcontrast.h"

#include <QMetaEnum>
#include <QtTest>

namespace {

// Lower limit for active and inactive texts, itself included: a ratio of exactly 7.0 passes.
// Disabled texts are held to Contrast::text instead.
constexpr double strongText = 7.0;

// Looks the name up in Qt's meta-object data, for row names and failure messages. A value that the
// enum lacks has no key and gives an empty name.
QString nameOf(QPalette::ColorRole role)
{
    return QString::fromLatin1(QMetaEnum::fromType<QPalette::ColorRole>().valueToKey(role));
}

QString nameOf(QPalette::ColorGroup group)
{
    return QString::fromLatin1(QMetaEnum::fromType<QPalette::ColorGroup>().valueToKey(group));
}

struct Pair
{
    QPalette::ColorRole foreground;
    QPalette::ColorRole background;
};

// Each text and what it is drawn on.
const Pair texts[] = {
    { QPalette::WindowText, QPalette::Window },
    { QPalette::Text, QPalette::Base },
    { QPalette::Text, QPalette::AlternateBase },
    { QPalette::PlaceholderText, QPalette::Base },
    { QPalette::ButtonText, QPalette::Button },
    { QPalette::ToolTipText, QPalette::ToolTipBase },
    { QPalette::Link, QPalette::Base },
    { QPalette::LinkVisited, QPalette::Base },
    { QPalette::HighlightedText, QPalette::Highlight },
};

// Each edge colour, against each surface an edge is drawn between.
const QPalette::ColorRole edges[] = { QPalette::Mid, QPalette::Dark, QPalette::Shadow };
const QPalette::ColorRole surfaces[] = { QPalette::Window, QPalette::Button, QPalette::Base };

} // namespace

// Lets a test data column hold a Pair. It has to stand outside the namespace, since it specialises
// a Qt template.
Q_DECLARE_METATYPE(Pair)

class HighContrastPalette : public QObject
{
    Q_OBJECT

private slots:
    void everyColourIsSet();
    // Qt Test finds the rows of a test by its slot name with _data added, so the two slots have to
    // be renamed together.
    void textsStandOut_data();
    void textsStandOut();
    void greyedTextsAreReadableAndDimmer_data();
    void greyedTextsAreReadableAndDimmer();
    void edgesShow_data();
    void edgesShow();
};

void HighContrastPalette::everyColourIsSet()
{
    // Asks isBrushSet rather than comparing colours, because QPalette hands out a colour even for
    // a role that nobody set. The first unset role ends the test, and the message names its group
    // and role.
    const QPalette palette = HighContrast::palette();
    for (int group = QPalette::Active; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            // NoRole lies in the middle of the enum, with the tooltip roles after it, so the loop
            // has to step over it and go on.
            if (role == QPalette::NoRole)
                continue;
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            QVERIFY2(palette.isBrushSet(g, r), qPrintable(nameOf(g) + u' ' + nameOf(r)));
        }
    }
}

void HighContrastPalette::textsStandOut_data()
{
    // Column names and types must match the QFETCH lines of the test. Two groups times nine pairs
    // make 18 rows; Disabled has its own test with other limits.
    QTest::addColumn<QPalette::ColorGroup>("group");
    QTest::addColumn<Pair>("pair");
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        // The background belongs in the row name: Text occurs twice, on Base and on AlternateBase,
        // and would otherwise give two rows the same name.
        for (const Pair &pair : texts)
            QTest::addRow("%s %s on %s", qPrintable(nameOf(group)),
                          qPrintable(nameOf(pair.foreground)), qPrintable(nameOf(pair.background)))
                << group << pair;
    }
}

void HighContrastPalette::textsStandOut()
{
    QFETCH(QPalette::ColorGroup, group);
    QFETCH(Pair, pair);
    const QPalette palette = HighContrast::palette();
    const QColor text = palette.color(group, pair.foreground);
    const QColor behind = palette.color(group, pair.background);
    QVERIFY2(Contrast::ratio(text, behind) >= strongText,
             qPrintable(QStringLiteral("%1 on %2: %3:1")
                            .arg(text.name(), behind.name())
                            .arg(Contrast::ratio(text, behind), 0, 'f', 2)));
    // Dark on light, the selection light on dark.
    const bool selected = pair.foreground == QPalette::HighlightedText;
    // Compares HSL lightness, 0 to 255. Black on white gives 0 < 255, true, as expected of an
    // ordinary text; white on a dark selection gives false, which is what !selected asks for
    // there.
    QCOMPARE(text.lightness() < behind.lightness(), !selected);
}

void HighContrastPalette::greyedTextsAreReadableAndDimmer_data()
{
    QTest::addColumn<Pair>("pair");
    // Selection and tooltip texts are left out, so a greyed form of them is not checked here;
    // seven rows remain.
    for (const Pair &pair : texts) {
        if (pair.foreground != QPalette::HighlightedText
            && pair.foreground != QPalette::ToolTipText)
            QTest::addRow("%s on %s", qPrintable(nameOf(pair.foreground)),
                          qPrintable(nameOf(pair.background)))
                << pair;
    }
}

void HighContrastPalette::greyedTextsAreReadableAndDimmer()
{
    QFETCH(Pair, pair);
    const QPalette palette = HighContrast::palette();
    const double greyed = Contrast::ratio(palette.color(QPalette::Disabled, pair.foreground),
                                          palette.color(QPalette::Disabled, pair.background));
    QVERIFY2(greyed >= Contrast::text, qPrintable(QString::number(greyed)));
    // Dimmer means a lower ratio, each group measured on its own background. The comparison is
    // strict: a Disabled group that merely repeats the Active colours fails. With active text at
    // 21:1, greyed text has to lie below 21 and at or above Contrast::text.
    QVERIFY(greyed < Contrast::ratio(palette.color(QPalette::Active, pair.foreground),
                                     palette.color(QPalette::Active, pair.background)));
}

void HighContrastPalette::edgesShow_data()
{
    QTest::addColumn<QPalette::ColorGroup>("group");
    QTest::addColumn<QPalette::ColorRole>("edge");
    QTest::addColumn<QPalette::ColorRole>("surface");
    // Runs over Disabled too, so edges have to stay visible around greyed controls: three groups,
    // three edges and three surfaces make 27 rows.
    for (int group = QPalette::Active; group < QPalette::NColorGroups; ++group) {
        for (const QPalette::ColorRole edge : edges) {
            for (const QPalette::ColorRole surface : surfaces) {
                const auto g = static_cast<QPalette::ColorGroup>(group);
                QTest::addRow("%s %s against %s", qPrintable(nameOf(g)), qPrintable(nameOf(edge)),
                              qPrintable(nameOf(surface)))
                    << g << edge << surface;
            }
        }
    }
}

void HighContrastPalette::edgesShow()
{
    QFETCH(QPalette::ColorGroup, group);
    QFETCH(QPalette::ColorRole, edge);
    QFETCH(QPalette::ColorRole, surface);
    const QPalette palette = HighContrast::palette();
    const double ratio = Contrast::ratio(palette.color(group, edge), palette.color(group, surface));
    QVERIFY2(ratio >= Contrast::graphics, qPrintable(QString::number(ratio)));
}

// Starts a QCoreApplication only, so the tests need no display; QPalette and QColor are plain
// values that work without a QGuiApplication.
QTEST_GUILESS_MAIN(HighContrastPalette)
#include "tst_highcontrast.moc"
