// The baseline Kalvero is measured against: a bare Qt window with the same
// nine controls, texts, fonts, pictures and places, and no logic at all.

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

namespace {

// The window is the label's parent and deletes it, so the returned pointer serves only for further
// settings.
QLabel *label(QWidget *window, const char *text, QRect place, int pixels)
{
    auto *label = new QLabel(QString::fromUtf8(text), window);
    // Starting from the label's own font keeps the family it takes from the window; only weight
    // and size change.
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(pixels);
    label->setFont(font);
    label->setGeometry(place);
    return label;
}

QPushButton *button(QWidget *window, const char *text, const char *glyph, QRect place)
{
    // Read as UTF-8 because a caption may hold letters beyond ASCII, as "&Schließen" does.
    auto *button = new QPushButton(QString::fromUtf8(text), window);
    // The glyph is a bare name: "ok" becomes ":/glyphs/ok.svg".
    button->setIcon(QIcon(QStringLiteral(":/glyphs/%1.svg").arg(QLatin1String(glyph))));
    button->setIconSize(QSize(16, 16));
    button->setGeometry(place);
    return button;
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to come before the application object is made. Floor drops the fraction of a scale
    // factor, so 1.5 is drawn as 1.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Floor);
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON.png")));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Kalvero (V1.0)"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(10);
    window.setFont(font);
    // The size leaves a margin of 13 beyond the controls: 173 + 84 + 13 = 270 across, 220 + 24 +
    // 13 = 257 down.
    window.setFixedSize(270, 257);

    label(&window, "Unsortiert:", { 13, 83, 52, 13 }, 10);
    label(&window, "Sortiert:", { 90, 83, 41, 13 }, 10);
    QLabel *heading = label(&window, "Kalvero (V1.0)", { 13, 13, 244, 46 }, 22);
    heading->setFrameStyle(QFrame::Panel | QFrame::Raised);
    heading->setAlignment(Qt::AlignCenter);
    for (int left : { 13, 90 }) {
        auto *list = new QListWidget(&window);
        list->setGeometry(left, 102, 58, 142);
        // A click focuses a list, but Tab passes it by.
        list->setFocusPolicy(Qt::ClickFocus);
    }
    button(&window, "&Erzeugen", "ok", { 173, 102, 84, 24 })->setDefault(true);
    button(&window, "&Sortieren", "retry", { 173, 134, 84, 24 })->setEnabled(false);
    button(&window, "&Information", "help", { 173, 188, 84, 24 });
    button(&window, "&Schließen", "close", { 173, 220, 84, 24 });

    window.show();
    return application.exec();
}
