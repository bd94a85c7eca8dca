#include "messagedlg.h"

#include "screencentring.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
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

// Qt's message box wraps text at 500 pixels at the most; here a line wraps only
// where it would make the box wider than half the screen.
void wrapWithinHalfTheScreen(QMessageBox &box)
{
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!label)
        return;
    int widest = 0;
    for (const QString &line : label->text().split(u'\n'))
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
    const int besideText = box.sizeHint().width() - label->sizeHint().width();
    label->setMinimumWidth(std::min(widest, box.screen()->geometry().width() / 2 - besideText));
}

} // namespace

TMsgDlgBtn MessageDlg(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons)
{
    const TypeLook look = lookOf(type);
    QMessageBox box(look.icon, QString::fromUtf8(look.caption), withLineFeeds(message),
                    QMessageBox::NoButton, QApplication::activeWindow());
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
    wrapWithinHalfTheScreen(box);
    new ScreenCentring(&box);
    box.exec();
    for (const auto &[button, kind] : added) {
        if (box.clickedButton() == button)
            return kind;
    }
    return mbCancel;
}
