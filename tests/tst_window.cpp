// The window as it stands after start: its controls with their places, sizes,
// captions and fonts at the screen's density, their order, and what the
// keyboard and the close button do in it.

#include "announcement.h"
#include "contrast.h"
#include "glyph.h"
#include "screenscale.h"
#include "statusline.h"
#include "window.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QtTest>

#include <cmath>
#include <map>
#include <stdexcept>

namespace {

// The screen's density: logical pixels per inch times the device pixel ratio.
double screenDpi(const QWidget *widget)
{
    return widget->logicalDpiY() * widget->devicePixelRatioF();
}

// Logical pixels to a pixel of the design at 120 dpi: as the screen's density
// has it, or fewer where the window would then not fit, frame and all, into
// the free area of the primary screen; all of it at one scale.
double designScale(const QWidget *window)
{
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size()
        - (window->frameGeometry().size() - window->size());
    return std::min({ window->logicalDpiY() / 120.0, room.width() / 338.0, room.height() / 321.0 });
}

int atScreen(int designPixels, const QWidget *window)
{
    return static_cast<int>(std::lround(designPixels * designScale(window)));
}

// Whether a length in the widget's logical pixels stands, in screen pixels, at
// the design length at the design's scale: to one screen pixel, or as near as
// the logical pixels reach where one of them is three screen pixels or more.
bool exactOnScreen(int logical, int design, const QWidget *widget)
{
    const double ratio = widget->devicePixelRatioF();
    return std::abs((logical - design * designScale(widget)) * ratio) <= std::max(1.0, ratio / 2);
}

QString onScreen(QRect logical, QRect design, const QWidget *widget)
{
    const bool exact = exactOnScreen(logical.x(), design.x(), widget)
        && exactOnScreen(logical.y(), design.y(), widget)
        && exactOnScreen(logical.width(), design.width(), widget)
        && exactOnScreen(logical.height(), design.height(), widget);
    if (exact)
        return {};
    QString text;
    QDebug(&text) << logical << "at device pixel ratio" << widget->devicePixelRatioF() << "is not"
                  << design << "at" << screenDpi(widget) << "dpi";
    return text;
}

int greenPixels(const QImage &picture)
{
    int green = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor colour = picture.pixelColor(x, y);
            if (colour.alpha() > 128 && colour.green() > colour.red() + 40
                && colour.green() > colour.blue() + 40)
                ++green;
        }
    }
    return green;
}

// What is wrong with the face a widget's text is shown in, if anything. The
// form's "Arial" is shown in Liberation Sans, its metric-compatible twin, at
// the design height scaled to the screen, and the face is the one asked for:
// not a stand-in that Qt found by searching the installed fonts.
QString shownFace(const QWidget *widget, int designHeight, bool bold)
{
    const QFontInfo shown(widget->font());
    const QFontMetrics metrics(widget->font());
    const QFontMetrics twin([&] {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(atScreen(designHeight, widget->window()));
        font.setBold(bold);
        return font;
    }());
    if (shown.family() != QStringLiteral("Liberation Sans") || !shown.exactMatch())
        return QStringLiteral("shown in %1, asked for %2")
            .arg(shown.family(), widget->font().family());
    if (shown.pixelSize() != atScreen(designHeight, widget->window()) || shown.bold() != bold)
        return QStringLiteral("%1 px%2").arg(shown.pixelSize()).arg(shown.bold() ? " bold" : "");
    if (metrics.height() != twin.height() || metrics.averageCharWidth() != twin.averageCharWidth())
        return QStringLiteral("metrics differ");
    return {};
}

// The colour most of a picture's opaque pixels have: what it is drawn in.
QColor mainColour(const QImage &picture)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            if (qAlpha(pixel) == 255)
                ++counts[pixel];
        }
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](auto a, auto b) { return a.second < b.second; });
    return most == counts.end() ? QColor() : QColor(most->first);
}

QImage shownGlyph(const TBitBtn *button, QIcon::Mode mode = QIcon::Normal)
{
    return button->icon()
        .pixmap(button->iconSize(), button->devicePixelRatioF(), mode)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// What in a picture's art the program could not recolour: a shape's own
// colour or style, as "element attribute", and a colour in a style sheet
// that is not one Qt reads, as "style property value".
QStringList unnamedPaint(const QByteArray &art)
{
    static const QStringList paints
        = { "fill", "stroke", "color", "stop-color", "flood-color", "style" };
    static const QRegularExpression declaration(
        QStringLiteral(R"(\b((?:stop-|flood-)?color|fill|stroke)\s*:\s*([^;}]+))"));
    QStringList found;
    QXmlStreamReader reader(art);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("style")) {
            const QString sheet = reader.readElementText();
            for (auto each = declaration.globalMatch(sheet); each.hasNext();) {
                const QRegularExpressionMatch match = each.next();
                const QString value = match.captured(2).trimmed();
                if (value != QLatin1String("none") && !QColor::fromString(value).isValid())
                    found.append(QStringLiteral("style %1 %2").arg(match.captured(1), value));
            }
            continue;
        }
        for (const QXmlStreamAttribute &attribute : reader.attributes()) {
            const QString name = attribute.name().toString();
            if (paints.contains(name) && attribute.value() != QLatin1String("none"))
                found.append(reader.name().toString() + u' ' + name);
        }
    }
    if (reader.hasError())
        found.append(reader.errorString());
    return found;
}

QByteArray readArt(const QString &name)
{
    QFile file(QStringLiteral(":/glyphs/%1.svg").arg(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage drawnFrom(const QByteArray &art, QSize size)
{
    QSvgRenderer renderer(art);
    QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    renderer.render(&painter);
    painter.end();
    return drawn;
}

QImage drawnArt(const QString &name, QSize size)
{
    return drawnFrom(readArt(name), size);
}

// A palette as a desktop gives it: the window's, the buttons' and the lists'
// colours, each with its text's, and the selection's. Greyed text is the
// buttons' colour made darker, or lighter where it is dark, as Qt's reading
// of a Plasma colour scheme makes it: on black it stays black.
QPalette desktopPalette(QColor window, QColor button, QColor base, QColor text, QColor selection)
{
    QPalette palette(button, window);
    for (auto role : { QPalette::WindowText, QPalette::ButtonText, QPalette::Text }) {
        palette.setColor(role, text);
        palette.setColor(QPalette::Disabled, role, button.darker(button.value() > 128 ? 200 : 50));
    }
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Highlight, selection);
    return palette;
}

// How wide, in device pixels, the focus mark is on each side of a button,
// top, bottom, left and right, where it is thinnest: counted on each line
// from the edge inwards, over the pixels that the focus changes by 3:1.
QList<int> focusMarkWidths(const QImage &focused, const QImage &unfocused)
{
    const auto depth = [&](QPoint from, QPoint step) {
        int count = 0;
        for (QPoint at = from; focused.rect().contains(at)
             && Contrast::ratio(focused.pixelColor(at), unfocused.pixelColor(at))
                 >= Contrast::graphics;
             at += step)
            ++count;
        return count;
    };
    const int width = focused.width();
    const int height = focused.height();
    QList<int> thinnest(4, std::max(width, height));
    for (int x = 0; x < width; ++x) {
        thinnest[0] = std::min(thinnest[0], depth({ x, 0 }, { 0, 1 }));
        thinnest[1] = std::min(thinnest[1], depth({ x, height - 1 }, { 0, -1 }));
    }
    for (int y = 0; y < height; ++y) {
        thinnest[2] = std::min(thinnest[2], depth({ 0, y }, { 1, 0 }));
        thinnest[3] = std::min(thinnest[3], depth({ width - 1, y }, { -1, 0 }));
    }
    return thinnest;
}

// What is wrong, if anything, with a button's focus mark, seen in pictures of
// the button with the focus and without: the pixels the focus changes by 3:1
// run all around the button, from its edge, as wide as two CSS pixels, and
// cover at least as much as a line two CSS pixels wide around the button.
QString focusMarkFault(const QImage &focused, const QImage &unfocused, const QWidget *button)
{
    // A CSS pixel is a pixel of a design at 96 dpi, at the screen's scale.
    const double perCssPixel
        = ScreenScale::of(button->screen()).design * button->devicePixelRatioF();
    const int needed = static_cast<int>(std::ceil(2 * perCssPixel));
    const QList<int> widths = focusMarkWidths(focused, unfocused);
    int covered = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            if (Contrast::ratio(focused.pixelColor(x, y), unfocused.pixelColor(x, y))
                >= Contrast::graphics)
                ++covered;
        }
    }
    const double area = 2 * 2 * perCssPixel * (focused.width() + focused.height());
    if (std::all_of(widths.begin(), widths.end(), [&](int width) { return width >= needed; })
        && covered >= area)
        return {};
    return QStringLiteral("the focus mark on %1 is %2 (top, bottom, left, right) device pixels "
                          "wide, not %3, and covers %4 of %5 device pixels, at %6 dpi")
        .arg(button->objectName().isEmpty() ? button->metaObject()->className()
                                            : button->objectName())
        .arg(QStringList({ QString::number(widths[0]), QString::number(widths[1]),
                           QString::number(widths[2]), QString::number(widths[3]) })
                 .join(", "))
        .arg(needed)
        .arg(covered)
        .arg(std::ceil(area))
        .arg(screenDpi(button));
}

// New colours for the whole application, as the desktop's theme gives them
// while the program runs: Qt hands them on to the windows from within the
// event loop, in a later turn of it.
void setApplicationPalette(const QPalette &palette)
{
    QTimer::singleShot(0, qApp, [palette] {
        QApplication::setPalette(palette);
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(); });
    });
    QCoreApplication::exec();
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
    void glyphs_data();
    void glyphs();
    void greyedButtonShowsItsGreyedGlyph();
    void glyphArtNamesItsColours_data();
    void glyphArtNamesItsColours();
    void glyphColoursRecolouredByName_data();
    void glyphColoursRecolouredByName();
    void contrastRatios_data();
    void contrastRatios();
    void readableColours_data();
    void readableColours();
    void themes_data();
    void themes();
    void focusMark_data();
    void focusMark();
    void oneFocusMarkWithTheMessageOpen();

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
    QCOMPARE(screenDpi(w.form.get()), expected);
    // One device pixel to a screen pixel at every density: the window is
    // drawn, and tells its places, in the screen's own pixels.
    QCOMPARE(w.form->devicePixelRatioF(), 1.0);
}

void TestWindow::windowFrame()
{
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Kalvero (V1.0)"));
    const QRect design(0, 0, 338, 321);
    QCOMPARE(onScreen(QRect(QPoint(), w.form->size()), design, w.form.get()), QString());
    QCOMPARE(w.form->minimumSize(), w.form->size());
    QCOMPARE(w.form->maximumSize(), w.form->size());
    QCOMPARE(shownFace(w.form.get(), 13, false), QString());
    // The window icon is MAINICON as drawn, at its own size.
    const QIcon icon = QApplication::windowIcon();
    QCOMPARE(icon.availableSizes(), QList<QSize>({ QSize(32, 32) }));
    QCOMPARE(icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
             QImage(QStringLiteral(":/MAINICON.png"))
                 .convertToFormat(QImage::Format_ARGB32_Premultiplied));

    // Whole on the primary screen and centred there to one screen pixel, or
    // to the logical pixel where one is more: the platform here places
    // windows in logical pixels only.
    const QScreen *primary = QGuiApplication::primaryScreen();
    QVERIFY(primary->availableGeometry().contains(w.form->frameGeometry()));
    const double ratio = w.form->devicePixelRatioF();
    const QPointF off
        = (QRectF(w.form->frameGeometry()).center() - QRectF(primary->geometry()).center()) * ratio;
    QVERIFY2(std::abs(off.x()) <= std::max(1.0, ratio / 2)
                 && std::abs(off.y()) <= std::max(1.0, ratio / 2),
             qPrintable(QStringLiteral("%1, %2 screen pixels off").arg(off.x()).arg(off.y())));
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
    if (auto *label = qobject_cast<TLabel *>(control)) {
        // A label stands at its place and keeps its size where its caption
        // fits, else grows to the caption's size: no letter is cut off.
        QCOMPARE(
            onScreen(QRect(label->pos(), QSize(0, 0)), QRect(design.topLeft(), QSize(0, 0)), form),
            QString());
        const QRect needed = label->fontMetrics().boundingRect(label->text());
        QVERIFY2(label->width() >= needed.width() && label->height() >= needed.height(),
                 qPrintable(QStringLiteral("%1 is %2 wide, its caption %3")
                                .arg(name)
                                .arg(label->width())
                                .arg(needed.width())));
        const QSize sized(std::max(label->sizeHint().width(), atScreen(design.width(), form)),
                          std::max(label->sizeHint().height(), atScreen(design.height(), form)));
        QCOMPARE(label->size(), sized);
    } else {
        QCOMPARE(onScreen(control->geometry(), design, form), QString());
    }
    QCOMPARE(control->property("text").toString(), caption);
    QCOMPARE(shownFace(control, fontHeight, bold), QString());
    if (auto *button = qobject_cast<TBitBtn *>(control)) {
        QVERIFY(!button->icon().isNull());
        QCOMPARE(onScreen(QRect(QPoint(), button->iconSize()), QRect(0, 0, 20, 20), form),
                 QString());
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
    // A one-pixel bevel at the design's density, as wide as the density
    // makes it and never thinner than a pixel.
    QCOMPARE(panel->lineWidth(), std::max(1, atScreen(1, w.form.get())));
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
    // The controls of the design, not the window's news for a screen reader,
    // which nothing on the screen shows.
    for (QObject *child : w.form->children()) {
        if (child->isWidgetType() && !qobject_cast<Announcement *>(child)
            && !qobject_cast<StatusLine *>(child))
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

void TestWindow::glyphs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("art");

    QTest::newRow("Erzeugen, a tick") << "BitBtnErzeugen"
                                      << "ok";
    QTest::newRow("Sortieren, two arrows") << "BitBtnBubbleSort"
                                           << "retry";
    QTest::newRow("Information, a question mark") << "BitBtnInformation"
                                                  << "help";
    QTest::newRow("Schließen, a door") << "BitBtnSchliessen"
                                       << "close";
}

// The picture a button shows is its art drawn at the size it is shown at, in
// device pixels, not a picture of another size scaled to fit.
void TestWindow::glyphs()
{
    QFETCH(QString, name);
    QFETCH(QString, art);

    TBitBtn *button = w.button(name);
    QVERIFY(button);
    const qreal ratio = button->devicePixelRatioF();
    const QImage shown = button->icon()
                             .pixmap(button->iconSize(), ratio)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QSvgRenderer renderer(QStringLiteral(":/glyphs/%1.svg").arg(art));
    QVERIFY(renderer.isValid());
    QImage drawn(button->iconSize() * ratio, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    renderer.render(&painter);
    painter.end();
    QCOMPARE(shown.size(), drawn.size());
    QVERIFY(shown == drawn);

    // Greyed, it is the art as the style greys a picture, as Qt's own SVG
    // icons show it.
    QStyleOption option;
    option.palette = QApplication::palette();
    const QImage greyed
        = QApplication::style()
              ->generatedIconPixmap(QIcon::Disabled, QPixmap::fromImage(drawn), &option)
              .toImage()
              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY(button->icon()
                .pixmap(button->iconSize(), ratio, QIcon::Disabled)
                .toImage()
                .convertToFormat(QImage::Format_ARGB32_Premultiplied)
            == greyed);
}

void TestWindow::greyedButtonShowsItsGreyedGlyph()
{
    QCOMPARE(greenPixels(w.bitBtnBubbleSort->grab().toImage()), 0);
    w.click(w.bitBtnErzeugen);
    QVERIFY(greenPixels(w.bitBtnBubbleSort->grab().toImage()) > 0);
    QCOMPARE(greenPixels(w.bitBtnErzeugen->grab().toImage()), 0);
}

void TestWindow::glyphArtNamesItsColours_data()
{
    QTest::addColumn<QByteArray>("art");
    QTest::addColumn<QStringList>("unnamed");

    for (const char *name : { "ok", "retry", "help", "close" })
        QTest::newRow(name) << readArt(QLatin1String(name)) << QStringList {};
    QTest::newRow("a shape with a colour of its own, which would not adapt")
        << QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg"><style id="on-face">)"
                      R"(.a { fill: #008 }</style><rect class="a" width="4" height="4"/>)"
                      R"(<rect style="fill:navy" width="2" height="2"/></svg>)")
        << QStringList { "rect style" };
    QTest::newRow("a colour in a sheet that Qt does not read")
        << QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg"><style id="on-face">)"
                      R"(.a { fill: rgb(0, 0, 128) }</style><rect class="a" width="4" height="4"/>)"
                      R"(</svg>)")
        << QStringList { "style fill rgb(0, 0, 128)" };
}

// Every colour of a button's picture is named in its style sheets, so that
// the program can recolour it: no shape carries a colour or a style of its
// own.
void TestWindow::glyphArtNamesItsColours()
{
    QFETCH(QByteArray, art);
    QFETCH(QStringList, unnamed);

    QVERIFY(!art.isEmpty());
    QCOMPARE(unnamedPaint(art), unnamed);
}

void TestWindow::glyphColoursRecolouredByName_data()
{
    QTest::addColumn<QByteArray>("art");
    QTest::addColumn<bool>("onFace");

    const auto art = [](const char *sheet, const char *colour) {
        return QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)")
            + "<style id=\"" + sheet + "\" type=\"text/css\">.shape { stroke: none; fill: " + colour
            + R"( }</style><rect class="shape" width="8" height="8"/></svg>)";
    };
    QTest::newRow("six digits") << art("on-face", "#000080") << true;
    QTest::newRow("three digits") << art("on-face", "#008") << true;
    QTest::newRow("a name") << art("on-face", "navy") << true;
    QTest::newRow("drawn on the picture itself") << art("inside", "#000080") << false;
}

// On a dark face, a navy named in the sheet of the shapes on the face comes
// out as a blue that stands out against each of the face's shades, however
// the colour is written; a colour of the shapes drawn on the picture itself
// stays as it is.
void TestWindow::glyphColoursRecolouredByName()
{
    QFETCH(QByteArray, art);
    QFETCH(bool, onFace);

    const QList<QColor> face = { QColor(0x31, 0x36, 0x3b), QColor(0x40, 0x46, 0x4c) };
    const QColor asDrawn = drawnFrom(art, QSize(8, 8)).pixelColor(4, 4);
    const QColor drawnIn = drawnFrom(Glyph::artOn(art, face), QSize(8, 8)).pixelColor(4, 4);
    if (!onFace) {
        QCOMPARE(drawnIn, asDrawn);
        return;
    }
    for (const QColor &shade : face)
        QVERIFY2(Contrast::ratio(drawnIn, shade) >= Contrast::graphics,
                 qPrintable(drawnIn.name() + " on " + shade.name()));
    QCOMPARE(drawnIn.hslHue(), 240);
    // On a light face it needs no change.
    QCOMPARE(drawnFrom(Glyph::artOn(art, { Qt::white }), QSize(8, 8)).pixelColor(4, 4), asDrawn);
}

void TestWindow::contrastRatios_data()
{
    QTest::addColumn<QColor>("one");
    QTest::addColumn<QColor>("other");
    QTest::addColumn<double>("ratio");

    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("a colour on itself")
        << QColor(0x3d, 0xae, 0xe9) << QColor(0x3d, 0xae, 0xe9) << 1.0;
    QTest::newRow("the lightest grey for text on white")
        << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
    QTest::newRow("one level lighter") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
    QTest::newRow("navy on white") << QColor(0, 0, 128) << QColor(Qt::white) << 16.01;
}

// The ratio as the accessibility guidelines give it for known pairs, to two
// decimals.
void TestWindow::contrastRatios()
{
    QFETCH(QColor, one);
    QFETCH(QColor, other);
    QFETCH(double, ratio);

    QCOMPARE(std::round(Contrast::ratio(one, other) * 100) / 100, ratio);
}

void TestWindow::readableColours_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QList<QColor>>("backgrounds");
    QTest::addColumn<double>("needed");
    QTest::addColumn<QColor>("readable");
    QTest::addColumn<QList<double>>("ratios");

    const QColor navy(0, 0, 128);
    const QColor dark(0x60, 0x60, 0x60);
    const QColor light(0xa0, 0xa0, 0xa0);
    QTest::newRow("already readable, kept")
        << navy << QList<QColor> { Qt::white } << 4.5 << navy << QList<double> { 16.01 };
    QTest::newRow("two shades, the dark first")
        << navy << QList<QColor> { dark, light } << 3.0 << QColor(0, 0, 0x4e)
        << QList<double> { 3.01, 7.23 };
    QTest::newRow("two shades, the light first")
        << navy << QList<QColor> { light, dark } << 3.0 << QColor(0, 0, 0x4e)
        << QList<double> { 7.23, 3.01 };
    QTest::newRow("out of reach, the best: black")
        << QColor(0x80, 0x80, 0x80) << QList<QColor> { dark, light } << 4.5 << QColor(Qt::black)
        << QList<double> { 3.34, 8.03 };
}

// A colour made readable against every shade it is shown on, whichever
// order they come in: the nearest lighter or darker colour of its hue that
// reaches the ratio, or, where none does, the one that comes nearest.
void TestWindow::readableColours()
{
    QFETCH(QColor, colour);
    QFETCH(QList<QColor>, backgrounds);
    QFETCH(double, needed);
    QFETCH(QColor, readable);
    QFETCH(QList<double>, ratios);

    const QColor shown = Contrast::readableOn(colour, backgrounds, needed);
    QCOMPARE(shown.name(), readable.name());
    for (int i = 0; i < backgrounds.size(); ++i)
        QCOMPARE(std::round(Contrast::ratio(shown, backgrounds[i]) * 100) / 100, ratios[i]);
}

void TestWindow::themes_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("asDesigned");

    QTest::newRow("light") << desktopPalette(QColor(239, 240, 241), QColor(252, 252, 252),
                                             Qt::white, QColor(35, 38, 41), QColor(61, 174, 233))
                           << true;
    QTest::newRow("dark") << desktopPalette(QColor(42, 46, 50), QColor(49, 54, 59),
                                            QColor(27, 30, 32), QColor(252, 252, 252),
                                            QColor(61, 174, 233))
                          << false;
    QTest::newRow("white on black")
        << desktopPalette(Qt::black, Qt::black, Qt::black, Qt::white, Qt::yellow) << false;
    QTest::newRow("Qt default") << QApplication::style()->standardPalette() << true;
}

// On the desktop's colours, given while the window is open, the heading and
// the pictures keep their colours where they can be read, and are drawn
// lighter where they cannot; they follow the colours back.
void TestWindow::themes()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, asDesigned);

    const QPalette before = QApplication::palette();
    auto restore = qScopeGuard([&] { setApplicationPalette(before); });
    setApplicationPalette(palette);

    QLabel *panel = w.pnlUeberschrift;
    const QColor heading = panel->palette().color(QPalette::WindowText);
    const double headingContrast
        = Contrast::ratio(heading, panel->palette().color(QPalette::Window));
    QVERIFY2(headingContrast >= Contrast::text,
             qPrintable(QStringLiteral("the heading in %1 stands at %2:1")
                            .arg(heading.name())
                            .arg(headingContrast)));
    QCOMPARE(heading.hslHue(), 240);
    QCOMPARE(panel->palette().color(QPalette::Inactive, QPalette::WindowText), heading);
    if (asDesigned)
        QCOMPARE(heading, QColor(0, 0, 128));

    // The greyed Sortieren is drawn dimmer than the others' captions, yet can
    // be told from its face.
    const QPalette &sortieren = w.bitBtnBubbleSort->palette();
    const double greyed = Contrast::ratio(sortieren.color(QPalette::Disabled, QPalette::ButtonText),
                                          sortieren.color(QPalette::Disabled, QPalette::Button));
    QVERIFY2(greyed >= 1.5
                 && greyed
                     < Contrast::ratio(sortieren.color(QPalette::Active, QPalette::ButtonText),
                                       sortieren.color(QPalette::Active, QPalette::Button)),
             qPrintable(QStringLiteral("the greyed caption stands at %1:1").arg(greyed)));

    // The edges of the heading's panel and of each list stand out against
    // the window on every side; a selected number reads on its selection.
    const QColor window = w.form->palette().color(QPalette::Window);
    for (QWidget *control : QList<QWidget *> { panel, w.lstBoxUnsortiert, w.lstBoxSortiert }) {
        const QImage shown = control->grab().toImage();
        const int ratio = static_cast<int>(std::lround(control->devicePixelRatioF()));
        const int middleX = shown.width() / 2;
        const int middleY = shown.height() / 2;
        for (const QPoint edge : { QPoint(middleX, 0), QPoint(middleX, shown.height() - ratio),
                                   QPoint(0, middleY), QPoint(shown.width() - ratio, middleY) }) {
            const QColor drawn = shown.pixelColor(edge);
            QVERIFY2(Contrast::ratio(drawn, window) >= Contrast::graphics,
                     qPrintable(QStringLiteral("the edge of %1 at (%2, %3) is %4 on %5")
                                    .arg(control->objectName())
                                    .arg(edge.x())
                                    .arg(edge.y())
                                    .arg(drawn.name(), window.name())));
        }
    }
    for (QListWidget *list : { w.lstBoxUnsortiert, w.lstBoxSortiert }) {
        for (auto group : { QPalette::Active, QPalette::Inactive }) {
            const QColor selection = list->palette().color(group, QPalette::Highlight);
            const QColor text = list->palette().color(group, QPalette::HighlightedText);
            QVERIFY2(Contrast::ratio(text, selection) >= Contrast::text,
                     qPrintable(text.name() + " on " + selection.name()));
            // Black or white reads on any selection: the theme's is kept.
            QCOMPARE(selection, palette.color(group, QPalette::Highlight));
        }
    }

    const QStringList arts = { "ok", "retry", "help", "close" };
    for (int i = 0; i < arts.size(); ++i) {
        TBitBtn *button = w.buttons().at(i);
        const QImage shown = shownGlyph(button);
        const QImage designed = drawnArt(arts[i], shown.size());
        // Where the art has its main colour, the picture shows that colour,
        // or one of the same hue that stands out against the face.
        const QColor main = mainColour(designed);
        std::map<QRgb, int> there;
        for (int y = 0; y < designed.height(); ++y) {
            for (int x = 0; x < designed.width(); ++x) {
                if (designed.pixel(x, y) == main.rgba())
                    ++there[shown.pixel(x, y)];
            }
        }
        const QColor drawnIn(std::max_element(there.begin(), there.end(), [](auto a, auto b) {
                                 return a.second < b.second;
                             })->first);
        const QColor face = button->palette().color(QPalette::Button);
        QVERIFY2(
            Contrast::ratio(drawnIn, face) >= Contrast::graphics
                && std::abs(drawnIn.hslHue() - main.hslHue()) <= 8,
            qPrintable(QStringLiteral("%1 is drawn in %2 on %3, the art in %4")
                           .arg(button->objectName(), drawnIn.name(), face.name(), main.name())));
        if (asDesigned)
            QVERIFY(shown == designed);
    }

    restore.dismiss();
    setApplicationPalette(before);
    QCOMPARE(panel->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    for (int i = 0; i < arts.size(); ++i) {
        const QImage shown = shownGlyph(w.buttons().at(i));
        QVERIFY(shown == drawnArt(arts[i], shown.size()));
    }
}

void TestWindow::focusMark_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("focused");

    QTest::newRow("Erzeugen at start, before any key") << QStringList {} << "BitBtnErzeugen";
    QTest::newRow("Information by Tab") << QStringList { "Tab" } << "BitBtnInformation";
    QTest::newRow("Schließen by Tab") << QStringList { "Tab", "Tab" } << "BitBtnSchliessen";
    QTest::newRow("Sortieren after a click on Erzeugen")
        << QStringList { "click" } << "BitBtnBubbleSort";
}

// The focused button wears a mark around the whole of it, over the style's
// outline, that changes every pixel it covers by 3:1 against the same button
// without the focus.
void TestWindow::focusMark()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, focused);

    for (const QString &step : steps) {
        if (step == "Tab")
            w.type(Qt::Key_Tab);
        else
            w.click(w.bitBtnErzeugen);
    }
    TBitBtn *button = w.button(focused);
    QVERIFY(button);
    QTRY_COMPARE(QApplication::focusWidget(), button);
    const QImage withFocus = button->grab().toImage();
    w.lstBoxUnsortiert->setFocus();
    QCOMPARE(QApplication::focusWidget(), w.lstBoxUnsortiert);
    const QImage withoutFocus = button->grab().toImage();
    const QString fault = focusMarkFault(withFocus, withoutFocus, button);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// With the message open, its OK wears the focus mark and the window's
// focused button none: one mark on the screen. Closed, the button wears it
// again.
void TestWindow::oneFocusMarkWithTheMessageOpen()
{
    TBitBtn *button = w.bitBtnInformation;
    w.type(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button);
    const QImage withFocus = button->grab().toImage();
    QImage whileOpen;
    QString okFault = QStringLiteral("no message opened");
    MessageAnswerer answerer(MessageAnswerer::PressEsc, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QAbstractButton *ok = box ? box->defaultButton() : nullptr;
        if (!ok || !QTest::qWaitFor([&] { return ok->hasFocus() && box->isActiveWindow(); })) {
            okFault = QStringLiteral("the message's OK has not the focus");
            return;
        }
        whileOpen = button->grab().toImage();
        const QImage okWithFocus = ok->grab().toImage();
        ok->clearFocus();
        okFault = focusMarkFault(okWithFocus, ok->grab().toImage(), ok);
    });
    w.type(Qt::Key_Return);
    QCOMPARE(answerer.seen.size(), 1);
    QVERIFY2(okFault.isEmpty(), qPrintable(okFault));
    // The offscreen platform leaves no window active when the message goes.
    w.form->activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), button);
    QVERIFY(button->grab().toImage() == withFocus);
    w.lstBoxUnsortiert->setFocus();
    const QImage withoutFocus = button->grab().toImage();
    QVERIFY2(!focusMarkFault(whileOpen, withoutFocus, button).isEmpty(),
             "the window's button wears the focus mark while the message is open");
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
