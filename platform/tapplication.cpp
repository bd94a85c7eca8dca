#include "tapplication.h"

#include "accessibility.h"
#include "highcontrast.h"
#include "screenscale.h"

#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QPixmap>

#include <exception>

namespace {

char platformOption[] = "-platform";
// Through X where it can be had, else natively on Wayland.
char xFirst[] = "xcb;wayland";

bool waylandWithX()
{
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && !qEnvironmentVariableIsEmpty("DISPLAY");
}

// Whether Qt will take X for the window system.
bool throughX()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    return platform.startsWith(QStringLiteral("xcb"))
        || (platform.isEmpty() && !qEnvironmentVariableIsEmpty("DISPLAY"));
}

} // namespace

TApplicationStartup::TApplicationStartup(char *programName)
    : argv_ { programName, nullptr, nullptr, nullptr }
{
    if (waylandWithX()) {
        argv_[1] = platformOption;
        argv_[2] = xFirst;
        argc_ = 3;
    }
    ScreenScale::takeOver(throughX());
    // A theme plug-in that loads GTK would also start GTK's accessibility
    // bridge, which registers the program a second time, with nothing in it.
    qputenv("NO_AT_BRIDGE", "1");
}

TApplication::TApplication(char *programName)
    : TApplicationStartup(programName)
    , QApplication(argc_, argv_)
{
    Accessibility::install();
}

void TApplication::Initialize()
{
    // The application id names the window class, so that the desktop finds
    // the program's entry and icon for its window.
    setApplicationName(QStringLiteral(KALVERO_APP_ID));
    setDesktopFileName(QStringLiteral(KALVERO_APP_ID));
    // Read as the PNG it is: left to guess, even with the format given, the
    // reader loads every image format plugin to ask it about the file first.
    QImageReader icon(QStringLiteral(":/MAINICON.png"), "PNG");
    icon.setAutoDetectImageFormat(false);
    setWindowIcon(QIcon(QPixmap::fromImage(icon.read())));
    new HighContrast(this);
}

int TApplication::Run()
{
    if (mainForm_)
        mainForm_->show();
    return exec();
}

QString TApplication::Title() const
{
    return TitleOf(applicationFilePath());
}

QString TApplication::TitleOf(const QString &executablePath)
{
    const QString name = QFileInfo(executablePath).fileName().section(u'.', 0, 0);
    return name.left(1) + name.mid(1).toLower();
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &failure) {
        ShowException(QString::fromLocal8Bit(failure.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unbekannter Fehler."));
    }
    return false;
}

void TApplication::ShowException(const QString &message)
{
    QMessageBox::critical(activeWindow(), Title(), message);
}
