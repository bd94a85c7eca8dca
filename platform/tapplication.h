#pragma once

// The application object: it creates the forms, shows the main form (the
// first one created) and runs the event loop, which Qt ends when the last
// window is closed, and it guards every event. A
// failure that escapes a handler is shown in an error box captioned with the
// application's title, and the loop goes on with the next event.
//
// The program takes nothing from its command line: Qt is handed the program's
// own name alone, so no argument can change what it does. Two choices are made
// for Qt. The window system: in a Wayland session that also offers X
// (Xwayland), the program runs through X, where the desktop decorates and
// centres its window, unless the user has chosen a platform himself. And the
// scale: the program takes the scales the user asks Qt for over, and leaves Qt
// the device pixel ratio of its own rule (ScreenScale).

#include "tform.h"

#include <QApplication>

#include <memory>
#include <vector>

// Work that has to happen before Qt's application object exists.
class TApplicationStartup
{
protected:
    explicit TApplicationStartup(char *programName);

    int argc_ = 1;
    char *argv_[4];
};

class TApplication : private TApplicationStartup, public QApplication
{
public:
    explicit TApplication(char *programName);

    // Gives the application its name on the desktop and its icon, and has
    // it follow the desktop's high-contrast switch.
    void Initialize();

    template<typename Form> void CreateForm(Form *&reference)
    {
        auto form = TForm::Create<Form>();
        reference = form.get();
        if (!mainForm_)
            mainForm_ = reference;
        forms_.push_back(std::move(form));
    }

    int Run();

    // The executable's name up to its first full stop, lower case after the
    // first letter.
    QString Title() const;
    static QString TitleOf(const QString &executablePath);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    void ShowException(const QString &message);

    std::vector<std::unique_ptr<TForm>> forms_;
    TForm *mainForm_ = nullptr;
};
