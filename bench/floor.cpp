// The toolkit's floor: a bare Qt window with the same nine controls, texts
// and places as Kalvero, in one font, Liberation Sans (the face Kalvero's
// window is shown in), with no pictures and no logic at all.

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

int main(int argc, char *argv[])
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Floor);
    QApplication application(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Kalvero (V1.0)"));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(10);
    window.setFont(font);
    window.setFixedSize(270, 257);

    (new QLabel(QStringLiteral("Unsortiert:"), &window))->setGeometry(13, 83, 52, 13);
    (new QLabel(QStringLiteral("Sortiert:"), &window))->setGeometry(90, 83, 41, 13);
    auto *heading = new QLabel(QStringLiteral("Kalvero (V1.0)"), &window);
    heading->setGeometry(13, 13, 244, 46);
    heading->setFrameStyle(QFrame::Panel | QFrame::Raised);
    heading->setAlignment(Qt::AlignCenter);
    for (int left : { 13, 90 }) {
        auto *list = new QListWidget(&window);
        list->setGeometry(left, 102, 58, 142);
        list->setFocusPolicy(Qt::ClickFocus);
    }
    auto *generate = new QPushButton(QStringLiteral("&Erzeugen"), &window);
    generate->setGeometry(173, 102, 84, 24);
    generate->setDefault(true);
    auto *sort = new QPushButton(QStringLiteral("&Sortieren"), &window);
    sort->setGeometry(173, 134, 84, 24);
    sort->setEnabled(false);
    (new QPushButton(QStringLiteral("&Information"), &window))->setGeometry(173, 188, 84, 24);
    (new QPushButton(QString::fromUtf8("&Schließen"), &window))->setGeometry(173, 220, 84, 24);

    window.show();
    return application.exec();
}
