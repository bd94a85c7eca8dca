#include "messagedlg.h"

#include "screencentring.h"
#include "tform.h"
#include "x11window.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

struct TypeLook
{
    const char *caption;
    QMessageBox::Icon icon;
};

TypeLook lookOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning:
        return { "Warnung", QMessageBox::Warning };
    case TMsgDlgType::mtError:
        return { "Fehler", QMessageBox::Critical };
    case TMsgDlgType::mtInformation:
        return { "Informationen", QMessageBox::Information };
    case TMsgDlgType::mtConfirmation:
        return { "Bestätigen", QMessageBox::Question };
    }
    return { "", QMessageBox::NoIcon };
}

struct ButtonLook
{
    TMsgDlgBtn button;
    QMessageBox::ButtonRole role;
    const char *caption;
};

constexpr ButtonLook buttonLooks[] = {
    { mbYes, QMessageBox::YesRole, "&Ja" },
    { mbNo, QMessageBox::NoRole, "&Nein" },
    { mbOK, QMessageBox::AcceptRole, "OK" },
    { mbCancel, QMessageBox::RejectRole, "Abbrechen" },
};

QString withLineFeeds(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

// The text stands in lines of at most half the screen's width: a line wraps
// only where it is longer than that. Qt's message box would wrap at a narrower
// limit of its own, so the text is given the width of its longest line, up to
// that half. Where the box is then too large for the room its screen leaves
// it, the lines may take all of the room's width, and where it is still too
// high, its type is made smaller, the lines still taking that width, until it
// fits.
class Wrapping
{
public:
    explicit Wrapping(QMessageBox &box)
        : box_(box)
        , label_(box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        , font_(box.font())
    { }

    void fitInto(QSize room)
    {
        if (!label_ || room == room_)
            return;
        room_ = room;
        box_.setFont(font_);
        wrapAt(box_.screen()->geometry().width() / 2);
        if (fits(room))
            return;
        // What stands beside the text, the picture and the margins, keeps
        // its width whatever the type.
        const int beside = box_.width() - label_->width();
        QFont font = font_;
        for (;;) {
            wrapAt(room.width() - beside);
            const int pixels = QFontInfo(font).pixelSize();
            if (fits(room) || pixels <= smallest)
                return;
            font.setPixelSize(pixels - 1);
            box_.setFont(font);
        }
    }

private:
    // The smallest type, in pixels, that the text is made smaller to.
    static constexpr int smallest = 6;

    // Lays the box out with the text's lines wrapped at a width at the most.
    void wrapAt(int width)
    {
        label_->setMinimumWidth(std::min(unwrappedWidth(), width));
        // Setting the text again lays the box out for the label's width.
        box_.setText(box_.text());
    }

    // The width of the text with each of its lines on one line. The label
    // lays its text out in fractions of a pixel: its width is the longest
    // line's rounded up, with the pixel the text cursor may take.
    int unwrappedWidth() const
    {
        const QFontMetricsF metrics(label_->font());
        qreal widest = 0;
        for (const QString &line : label_->text().split(u'\n'))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        return static_cast<int>(std::ceil(widest)) + 1;
    }

    bool fits(QSize room) const
    {
        return box_.width() <= room.width() && box_.height() <= room.height();
    }

    QMessageBox &box_;
    QLabel *label_;
    const QFont font_;
    QSize room_;
};

// The window the message belongs to: the active one, else the program's
// visible main window, so that the message is its dialog even when the
// window system has not made any window active.
QWidget *ownerWindow()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && qobject_cast<TForm *>(window))
            return window;
    }
    return nullptr;
}

} // namespace

TMsgDlgBtn MessageDlg(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons)
{
    const TypeLook look = lookOf(type);
    QMessageBox box(look.icon, QString::fromUtf8(look.caption), withLineFeeds(message),
                    QMessageBox::NoButton, ownerWindow());
    std::vector<std::pair<QPushButton *, TMsgDlgBtn>> added;
    for (const ButtonLook &candidate : buttonLooks) {
        if (buttons.testFlag(candidate.button))
            added.emplace_back(box.addButton(QString::fromUtf8(candidate.caption), candidate.role),
                               candidate.button);
    }
    if (added.empty())
        added.emplace_back(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole), mbOK);
    box.setDefaultButton(added.front().first);
    QPushButton *escape = added.front().first;
    for (const auto &[button, kind] : added) {
        if (kind == mbCancel)
            escape = button;
    }
    box.setEscapeButton(escape);
    if (auto *buttonRow = box.findChild<QDialogButtonBox *>())
        buttonRow->setCenterButtons(true);
    Wrapping wrapping(box);
    box.winId();
    X11Window::keepOffTaskbars(&box);
    new ScreenCentring(&box, [&wrapping](QSize room) { wrapping.fitInto(room); });
    box.exec();
    for (const auto &[button, kind] : added) {
        if (box.clickedButton() == button)
            return kind;
    }
    return mbCancel;
}
